// The provisioning agent: the "provagent" service that every provisioning UI request without a
// target of its own reaches. It keeps the requests in a queue, gives one at a time to its
// display (the agent's dialog application), lets a PIN or question take over from a progress or
// notice that is shown and brings that one back afterwards, and keeps the activity nesting.
#pragma once

#include <cstdint>

class NqProvUIEvent;

class NqProvAgent {
  public:
    enum State : int32_t { kNotRunning = 0, kLaunching = 1, kShowing = 2, kIdle = 3, kClosing = 4 };
    // Commands to the display.
    enum Command : int32_t { kQueueEmpty = 5, kDropCurrent = 6, kWake = 7 };
    static constexpr int32_t kMaxQueue = 64;
    // The URL that starts the agent's application ("provagentapp").
    static constexpr const char* kAppURL = "provagentapp://";

    // What the agent asks of its display: show a request (the display holds it until the next
    // Next), take a command, launch.
    struct Display {
        void (*show)(void* user, NqProvUIEvent* request);
        void (*command)(void* user, int32_t command);
        void (*launch)(void* user);
        void* user;
    };

    // Registers the service (the process-wide queue) and forgets it again.
    static void Start();
    static void Stop();
    // The display, from its start (it shows the next request) until its stop (nil; requests
    // that came while it was closing launch it again).
    static void SetDisplay(const Display* display);
    // The service entry: takes the request.
    static void Receive(NqProvUIEvent* request);
    // The dialog of the current request closed: the next one is shown (or the queue is empty).
    static void Next();
    // Gives every queued request's handler its done answer and drops them.
    static void Flush();

    static int32_t GetState();
    static int32_t Nesting();
    static int32_t QueueLength();
    static uint16_t QueuedRequest(int32_t index); // kNqProvRequestLast past the end
    static const NqProvUIEvent* Current();
};

// The agent's input check: the text against a format of elements (a count or '*', then one of
// A a N n X x M m), one UTF-8 character at a time.
bool NqProvAgentFormatCheck(const char* format, const char* text);
