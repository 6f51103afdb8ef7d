// The initialisation system: one list of objects, ascending while starting and reversed
// (descending) while stopping; the current position is the first object not yet started while
// running and the next object to stop while terminating. Used from the event loop's thread only.
#include "browser/framework/core/init_object.h"

#include "browser/framework/core/nq_assert.h"

namespace {
NqInitObject* g_head;
NqInitObject* g_current;
NqInitObject::State g_state = NqInitObject::kNone_state;
bool g_descending;
NqInitDeferred* g_deferred;
} // namespace

int32_t gLastLevel;

NqInitObject* NqInitObject::Reverse(NqInitObject* head) {
    NqInitObject* previous = nullptr;
    while (head) {
        NqInitObject* next = head->fNext;
        head->fNext = previous;
        previous = head;
        head = next;
    }
    return previous;
}

NqInitObject::NqInitObject(int32_t level) : fLevel(level) {
    NQ_ASSERT_MSG(g_state == kNone_state, "State() == kNone_state");
    Insert(this);
}

NqInitObject::~NqInitObject() {
    if (g_current == this) g_current = fNext;
    for (NqInitObject** p = &g_head; *p; p = &(*p)->fNext)
        if (*p == this) {
            *p = fNext;
            break;
        }
}

void NqInitObject::Insert(NqInitObject* object) {
    if (g_descending) { // constructed while stopping (reported): keep the list's order
        NqInitObject** p = &g_head;
        while (*p && (*p)->fLevel >= object->fLevel)
            p = &(*p)->fNext;
        object->fNext = *p;
        *p = object;
        return;
    }
    NqInitObject** p = &g_head;
    while (*p && (*p)->fLevel <= object->fLevel)
        p = &(*p)->fNext;
    object->fNext = *p;
    *p = object;
}

void NqInitObject::InitToLevel(int32_t level) {
    if (g_state == kNone_state) {
        NqInitDeferred* d = g_deferred; // newest first
        g_deferred = nullptr;
        while (d) {
            NqInitDeferred* next = d->next;
            d->next = nullptr;
            d->routine(d->argument);
            d = next;
        }
    }
    if (g_state == kTerminating_state) {
        // Starting again after a partial stop: the object after the next one to stop is the
        // first one not started.
        NqInitObject* last_running = g_current;
        g_head = Reverse(g_head);
        g_descending = false;
        g_current = last_running ? last_running->fNext : g_head;
        g_state = kRunning_state;
    }
    bool from_head = g_state == kNone_state;
    if (from_head) gLastLevel = 0;
    NQ_ASSERT_MSG(level > gLastLevel, "end > gLastLevel");
    gLastLevel = level;
    NqInitObject* o = from_head ? g_head : g_current;
    g_state = g_state == kShutdown_state ? kShutdown_state : kRunning_state;
    // The position moves before each Init, so that an exception out of an Init leaves the
    // object counted as started (its Terminate runs at the stop) and the rest not.
    g_current = o;
    while (o && o->GetLevel() <= level) {
        g_current = o->fNext;
        if (!o->fStarted) {
            o->fStarted = true;
            o->Init();
        }
        o = g_current;
    }
}

void NqInitObject::TerminateToLevel(int32_t level) {
    if (g_state != kTerminating_state) {
        gLastLevel = g_state == kShutdown_state ? int32_t(kShutdown) : gLastLevel + 1;
        // Everything before the current position (ascending) started; after the reversal the
        // walk begins just past it. With no current position every object started.
        NqInitObject* first_not_started = g_state == kNone_state ? nullptr : g_current;
        g_head = Reverse(g_head);
        g_descending = true;
        g_current = first_not_started ? first_not_started->fNext : g_head;
        g_state = kTerminating_state;
    }
    NQ_ASSERT_MSG(level < gLastLevel, "end < gLastLevel");
    gLastLevel = level;
    NqInitObject* o = g_current;
    while (o && o->GetLevel() >= level) {
        g_current = o->fNext;
        if (o->fStarted) { // an object whose Init never ran is passed over
            o->fStarted = false;
            o->Terminate();
        }
        o = g_current;
    }
}

bool NqInitObject::AtLevel(int32_t level) {
    return gLastLevel == level;
}

bool NqInitObject::IsIdle() {
    return g_state == kNone_state;
}

bool NqInitObject::IsTerminating() {
    return g_state == kTerminating_state;
}

void NqInitObject::SetShutdown() {
    g_state = kShutdown_state;
}

void NqInitObject::Reset() {
    if (g_descending) g_head = Reverse(g_head);
    g_descending = false;
    for (NqInitObject* o = g_head; o; o = o->fNext)
        o->fStarted = false;
    g_current = nullptr;
    g_state = kNone_state;
    gLastLevel = 0;
}

NqInitObject::State NqInitObject::GetState() {
    return g_state;
}

int32_t NqInitObject::LastLevel() {
    return gLastLevel;
}

void NqInitObject::DeferUntilInit(NqInitDeferred* record, DeferredProc routine, void* argument) {
    if (g_state != kNone_state) {
        routine(argument);
        return;
    }
    record->routine = routine;
    record->argument = argument;
    record->next = g_deferred;
    g_deferred = record;
}
