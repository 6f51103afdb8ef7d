// The agent's dialog application: shows the request the agent hands it as a dialog built from
// one of the "ProvDialogs" layouts, checks what the user types, answers through the request's
// handler and asks the agent for the next one. Every soft key of a dialog sends its command to
// the application's sink with the dialog counter as argument; closing a dialog raises the
// counter, so a command of an older dialog is ignored.
#pragma once

#include <cstdint>

#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"

class NqCanvas;
class NqMDict;
class NqProvHandler;
class NqProvUIEvent;

// The application's commands (the argument is the dialog counter for 0 to 4).
enum NqProvAgentCommand : uint32_t {
    kCmdCompleteDialog = 0,
    kCmdConfirmYes = 1,
    kCmdConfirmNo = 2,
    kCmdReadInput = 3,
    kCmdCancel = 4,
    kCmdQueueEmpty = 5,
    kCmdDropDialog = 6,
    kCmdWake = 7,
    kCmdShow = 8, // the agent handed over a request
};

// The layout of a request (1-8; "ProvDialogs"), nil for another number.
const char* NqProvAgentLayout(int32_t number);
// The layout number of a request, 0 for a request without a dialog.
int32_t NqProvAgentLayoutOf(uint16_t request);

// Gives each command entry aimed at the handler the dialog counter as its argument.
class NqProvAgentSoftKeysVisitor : public NqSoftKeys::Visitor {
  public:
    NqProvAgentSoftKeysVisitor(uint16_t counter, uint32_t handler)
        : fCommandID(counter), fHandler(handler) {}
    bool visitCommand(uint32_t command, uint16_t extra16, uint32_t target, Entry& entry) override;

  private:
    uint16_t fCommandID;
    uint32_t fHandler;
};

class NqProvAgentSink : public NqEventSink {
  public:
    NqProvAgentSink();
    ~NqProvAgentSink() override;
    bool HandleEvent(NqEvent* event) override;

    uint16_t counter() const { return fCounter; }
    uint32_t dialogID() const { return fDialogID; }
    uint16_t shownRequest() const { return fShown; }
    // The entry id of a named entry of the open dialog ("msg", "pin", "progress" ...), -1 none.
    int32_t entry(const char* name) const;
    // Gives an open handler its done answer and closes the dialog.
    void stop();

  private:
    void command(uint32_t command, uint16_t argument, NqEvent* event);
    void onShow();
    void build(const NqProvUIEvent* request);
    void close();
    void next();
    void releaseHandler();
    void doneHandler();
    const char* prompt(const NqProvUIEvent* request) const;

    uint32_t fDialogID = 0;
    uint16_t fShown = 0xFFFF;
    uint16_t fCounter = 0;
    NqProvHandler* fHandler = nullptr;
    char* fFormat = nullptr;
    NqMDict* fIds = nullptr;
    uint32_t fTimer = 0;
};

// The application's life: Start makes the sink (in the application's context) and gives the
// agent its display; Stop (of the application that started it) answers and closes what is
// open, gives the waiting requests their done answer unless the application closed itself on
// an empty queue, and takes the display away.
class NqProvAgentApp {
  public:
    static void Start(NqApplication* app);
    static void Stop(NqApplication* app);
    static void SetForeground(NqApplication* app, bool on);
    static NqProvAgentSink* Sink();
    static NqApplication* Owner();
};

// The agent's application "provagentapp" (started through "provagentapp://"): its start shows
// the agent's next request, an empty queue closes it, its end stops the sink. Its activity
// priority is "HIGH" while a provisioning activity is announced.
class NqProvAgentApplication : public NqApplication {
  public:
    // The application messages it takes.
    enum : uint16_t { kStart = 0, kStartForRequest = 1, kPause = 3, kResume = 4 };
    NqProvAgentApplication();
    ~NqProvAgentApplication() override;
    void onDraw(NqCanvas* canvas) override;
    bool handleAppEvent(uint16_t message, NqEvent* event) override;
    bool HandleEvent(NqEvent* event) override;
    const char* getActivityPriority() override;
};
