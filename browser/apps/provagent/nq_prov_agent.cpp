// The agent's queue: coalescing a new request with the one shown, enqueueing with the tail's
// replacements, the next request to show, and the "provagent" service.
#include "browser/apps/provagent/nq_prov_agent.h"

#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/nq_apps_neighbours.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/prov/param/nq_prov_session.h"
#include "browser/framework/prov/param/nq_prov_ui_event.h"

namespace {

struct Agent {
    NqCriticalSection lock;
    NqProvUIEvent* queue[NqProvAgent::kMaxQueue];
    int32_t count = 0;
    NqProvUIEvent* current = nullptr;
    int32_t state = NqProvAgent::kNotRunning;
    int32_t nesting = 0;
    NqProvAgent::Display display{};
    bool hasDisplay = false;
    bool registered = false;
    NqEventSink* serviceSink = nullptr;
};
Agent* gAgent;

struct Locked {
    Locked() { gAgent->lock.enter(); }
    ~Locked() { gAgent->lock.leave(); }
};

uint16_t kind(const NqProvUIEvent* e) {
    return e ? e->GetRequest() : uint16_t(kNqProvRequestLast);
}

bool question(uint16_t r) {
    return r == kNqProvRequestSessionStart || r == kNqProvRequestLogin ||
           r == kNqProvRequestBootPIN || r == kNqProvRequestConfirmation ||
           r == kNqProvRequestPromptText;
}

// Gives the request's handler its done answer and deletes it.
void drop(NqProvUIEvent* e) {
    if (!e) return;
    if (NqProvHandler* h = e->GetHandler()) h->Done();
    delete e;
}

void remove_at(int32_t i) {
    for (int32_t j = i; j + 1 < gAgent->count; j++)
        gAgent->queue[j] = gAgent->queue[j + 1];
    gAgent->count--;
}

void show(NqProvUIEvent* e) {
    gAgent->current = e;
    if (gAgent->hasDisplay && gAgent->display.show) gAgent->display.show(gAgent->display.user, e);
}

void command(int32_t c) {
    if (gAgent->hasDisplay && gAgent->display.command)
        gAgent->display.command(gAgent->display.user, c);
}

// The agent's application is started through its URL; a display of its own launch (a test's)
// is asked instead.
void launch() {
    gAgent->state = NqProvAgent::kLaunching;
    if (gAgent->hasDisplay && gAgent->display.launch)
        gAgent->display.launch(gAgent->display.user);
    else
        NqService::RequestURL(NqProvAgent::kAppURL);
}

void wake() {
    if (gAgent->state == NqProvAgent::kNotRunning) {
        launch();
    } else if (gAgent->state == NqProvAgent::kIdle) {
        gAgent->state = NqProvAgent::kShowing;
        command(NqProvAgent::kWake);
    }
}

// A new request against the one shown: true when it was taken at once.
bool coalesce(NqProvUIEvent* e) {
    uint16_t r = kind(e), c = kind(gAgent->current);
    if (question(r) && (c == kNqProvRequestNotify || c == kNqProvRequestProgress)) {
        if (gAgent->count >= NqProvAgent::kMaxQueue) return false;
        for (int32_t j = gAgent->count; j > 0; j--)
            gAgent->queue[j] = gAgent->queue[j - 1];
        gAgent->queue[0] = gAgent->current; // shown again afterwards
        gAgent->count++;
        gAgent->current = nullptr;
        command(NqProvAgent::kDropCurrent);
        show(e);
        return true;
    }
    if ((r == kNqProvRequestProgress || r == kNqProvRequestNotify) && c == r) {
        delete gAgent->current; // the dialog is updated; its handler stays with the new one
        show(e);
        return true;
    }
    if ((r == kNqProvRequestProgressDone && c == kNqProvRequestProgress) ||
        (r == kNqProvRequestSessionEnd && c == kNqProvRequestNotify)) {
        delete gAgent->current;
        show(e);
        return true;
    }
    if (r == kNqProvRequestActivityStart) {
        gAgent->nesting++;
        delete e;
        return true;
    }
    return false;
}

void enqueue(NqProvUIEvent* e) {
    uint16_t r = kind(e);
    NqProvUIEvent* tail = gAgent->count ? gAgent->queue[gAgent->count - 1] : nullptr;
    uint16_t t = kind(tail);
    if ((r == kNqProvRequestProgress && t == kNqProvRequestProgress) ||
        (r == kNqProvRequestNotify && t == kNqProvRequestNotify)) {
        delete tail;
        gAgent->queue[gAgent->count - 1] = e;
        return;
    }
    if ((r == kNqProvRequestProgressDone && t == kNqProvRequestProgress) ||
        (r == kNqProvRequestSessionEnd && t == kNqProvRequestNotify) ||
        (r == kNqProvRequestActivityEnd && t == kNqProvRequestActivityStart)) {
        delete tail;
        gAgent->count--;
        delete e;
        return;
    }
    if (gAgent->count >= NqProvAgent::kMaxQueue) {
        drop(e); // the queue is full: the request is answered as dismissed
        return;
    }
    gAgent->queue[gAgent->count++] = e;
    if (gAgent->count == 1) wake();
}

// The next request to show, taken off the queue (nil: none).
void next_locked() {
    delete gAgent->current;
    gAgent->current = nullptr;
    while (gAgent->count > 0 && gAgent->state == NqProvAgent::kShowing) {
        int32_t take = 0;
        uint16_t h = kind(gAgent->queue[0]);
        if (h == kNqProvRequestProgress || h == kNqProvRequestNotify) {
            for (int32_t i = 1; i < gAgent->count; i++) {
                uint16_t k = kind(gAgent->queue[i]);
                if (question(k) || k == kNqProvRequestActivityStart) {
                    take = i;
                    break;
                }
            }
        }
        NqProvUIEvent* e = gAgent->queue[take];
        remove_at(take);
        uint16_t k = kind(e);
        if (k == kNqProvRequestActivityStart) {
            gAgent->nesting++;
            delete e;
            continue;
        }
        if (k == kNqProvRequestActivityEnd) {
            if (gAgent->nesting > 0) gAgent->nesting--;
            delete e;
            continue;
        }
        if (k == kNqProvRequestProgressDone || k == kNqProvRequestSessionEnd) {
            delete e; // nothing of theirs is shown
            continue;
        }
        show(e);
        return;
    }
    if (gAgent->count == 0 && gAgent->state == NqProvAgent::kShowing) {
        if (gAgent->nesting > 0) {
            gAgent->state = NqProvAgent::kIdle;
        } else {
            gAgent->state = NqProvAgent::kClosing;
            command(NqProvAgent::kQueueEmpty);
        }
    }
}

bool service(uint16_t, const char*, NqEvent*, int32_t* result, NqEvent* request) {
    NqProvUIEvent* u = NqProvDetachUIEvent(request);
    *result = u != nullptr;
    if (u) NqProvAgent::Receive(u);
    return false;
}

// The service's sink: the service events that the registry's "provagent" factory sends here.
class ServiceSink : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        NqProvUIEvent* u = NqProvDetachUIEvent(e);
        if (!u) return NqEventSink::HandleEvent(e);
        NqProvAgent::Receive(u);
        return true;
    }
};

// The agent starts with the services.
class AgentInit : public NqInitObject {
  public:
    AgentInit() : NqInitObject(kNet) {}
    void Init() override { NqProvAgent::Start(); }
    void Terminate() override { NqProvAgent::Stop(); }
};
AgentInit gAgentInit;

} // namespace

void NqProvAgent::Start() {
    if (!gAgent) gAgent = new Agent;
    // The sink and the registration live in the suite's heap: a start before the memory
    // manager makes neither (the registry's factory makes the sink at its first call).
    if (!gAgent->serviceSink && NqMemoryManager_Running()) gAgent->serviceSink = new ServiceSink;
    if (!NqMemoryManager_Running()) return;
    if (!gAgent->registered && !NqService::IsRegistered("provagent"))
        gAgent->registered = NqService::RegisterProc("provagent", &service);
}

void NqProvAgent::Stop() {
    if (!gAgent) return;
    Flush();
    if (gAgent->registered) NqEventHandler::Unregister("provagent", NqEventHandler::kGlobal_Search);
    if (gAgent->serviceSink) gAgent->serviceSink->Release();
    delete gAgent;
    gAgent = nullptr;
}

void NqProvAgent::SetDisplay(const Display* display) {
    if (!gAgent) return;
    Locked lock;
    gAgent->hasDisplay = display != nullptr;
    if (display) gAgent->display = *display;
    if (!display) {
        // Requests that came while the application was closing start it again.
        bool waiting = gAgent->state == kClosing && gAgent->count > 0;
        gAgent->state = kNotRunning;
        if (waiting) launch();
        return;
    }
    gAgent->state = kShowing;
    if (!gAgent->current) next_locked();
}

void NqProvAgent::Receive(NqProvUIEvent* request) {
    if (!request) return;
    if (!gAgent) {
        drop(request);
        return;
    }
    Locked lock;
    if (gAgent->state == kShowing && gAgent->current && coalesce(request)) return;
    if (kind(request) == kNqProvRequestActivityStart && gAgent->state == kShowing &&
        !gAgent->current && gAgent->count == 0) {
        gAgent->nesting++;
        delete request;
        return;
    }
    bool idle = gAgent->state == kShowing && !gAgent->current && gAgent->count == 0;
    enqueue(request);
    if (idle) next_locked();
}

void NqProvAgent::Next() {
    if (!gAgent) return;
    Locked lock;
    next_locked();
}

void NqProvAgent::Flush() {
    if (!gAgent) return;
    Locked lock;
    for (int32_t i = 0; i < gAgent->count; i++) {
        uint16_t k = kind(gAgent->queue[i]);
        if (k == kNqProvRequestActivityStart) gAgent->nesting++;
        if (k == kNqProvRequestActivityEnd && gAgent->nesting > 0) gAgent->nesting--;
        drop(gAgent->queue[i]);
    }
    gAgent->count = 0;
    drop(gAgent->current);
    gAgent->current = nullptr;
}

// The registry's factory of the "provagent" service: the agent's sink, 0 while it is stopped.
uint32_t provagent(int32_t, const char*, void*, NqEvent*) {
    if (!gAgent) return 0;
    if (!gAgent->serviceSink && NqMemoryManager_Running()) gAgent->serviceSink = new ServiceSink;
    return gAgent->serviceSink ? gAgent->serviceSink->getSinkID() : 0;
}

int32_t NqProvAgent::GetState() {
    return gAgent ? gAgent->state : kNotRunning;
}

int32_t NqProvAgent::Nesting() {
    return gAgent ? gAgent->nesting : 0;
}

int32_t NqProvAgent::QueueLength() {
    return gAgent ? gAgent->count : 0;
}

uint16_t NqProvAgent::QueuedRequest(int32_t index) {
    if (!gAgent || index < 0 || index >= gAgent->count) return kNqProvRequestLast;
    return kind(gAgent->queue[index]);
}

const NqProvUIEvent* NqProvAgent::Current() {
    return gAgent ? gAgent->current : nullptr;
}
