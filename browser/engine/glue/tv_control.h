// The browser's control verbs for the development host: "open URL", "state" and "save NAME",
// and "config get KEY", which reads a setting back from the suite's configuration store.
// Another thread (the engineering host port's) hands a command line over with
// TVControlSubmit; it runs on the suite's event-loop thread, in the handler of a sink that the
// glue makes at its start, and its one-line answer waits in the mailbox until the submitting
// thread takes it. Only one command is under way at a time.
#pragma once

#include <cstdint>

// The loop thread: the control sink, made at the glue's start and gone at its stop.
void TVControlStart();
void TVControlStop();
bool TVControlRunning(); // whether the sink is there (the suite runs with the glue)

// Runs one command (words[0] is "browser" or "config") on the loop thread; answer "ok ..." or
// "error browser: ..." ("error config: ...").
void TVControlRun(uint32_t count, char** words, char* answer, uint32_t size);

// Any thread. Submit: kTVControlQueued when the command went to the loop; kTVControlNoSuite
// when the suite is not running; kTVControlBusy while an earlier command is under way.
enum TVControlSubmitResult : int32_t {
    kTVControlQueued = 0,
    kTVControlNoSuite = 1,
    kTVControlBusy = 2,
};
TVControlSubmitResult TVControlSubmit(const char* line);
// Copies the answer of the submitted command once it is there (true; the mailbox is free
// again); false while it runs.
bool TVControlTakeAnswer(char* answer, uint32_t size);
// The submitting thread gives up waiting: a command not yet started is dropped, one that runs
// frees the mailbox when it ends.
void TVControlAbandon();

// 1 while a browser application exists (tv_app.cpp keeps it), for the Java side's observers.
extern "C" volatile uint8_t gTVBrowserAppExists;
