// Listeners, change reports and batches. One lock guards the list, the batch depth and the
// pending event; it is held while an event goes out, and taken inside a store's own lock.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/prov/config/store/nq_config_change_event.h"
#include "browser/framework/prov/config/store/nq_config_listeners.h"
#include "browser/framework/prov/config/nq_config_lock.h"
#include "browser/framework/prov/config/store/nq_config_store.h"

namespace {

struct Listener {
    Listener* next;
    uint32_t sink;
    char path[1]; // and the rest of the text
};

NqCriticalSection gListenerLock;
Listener* gListeners; // newest first
int32_t gBatchDepth;
NqEvent* gPending;

// Posts a copy of the event to every matching registration, then destroys it (lock held).
void dispatch(NqEvent* event) {
    for (Listener* l = gListeners; l; l = l->next)
        if (NqConfigChangeEvent::MatchesPath(event, l->path))
            NqEvent::PostTo(new NqEvent(*event), l->sink);
    delete event;
}

// The path is the record's, or a path below it: the record's path continues it with NUL, '.'
// or ':'.
bool at_or_below(const char* recorded, const char* path) {
    size_t n = strlen(path);
    if (strncmp(recorded, path, n) != 0) return false;
    char c = recorded[n];
    return c == '\0' || c == '.' || c == ':';
}

} // namespace

bool NqConfigAddListener(const char* path, uint32_t sinkID) {
    if (!NQ_CHECK_MSG(path != nullptr, "path != nil")) return false;
    size_t n = strlen(path);
    auto* l = static_cast<Listener*>(NqMalloc(int32_t(sizeof(Listener) + n)));
    if (!l) return false;
    l->sink = sinkID;
    memcpy(l->path, path, n + 1);
    NqConfigLockGuard guard(&gListenerLock);
    l->next = gListeners;
    gListeners = l;
    return true;
}

void NqConfigRemoveListener(const char* path, uint32_t sinkID) {
    if (!path) return;
    Listener* gone = nullptr;
    {
        NqConfigLockGuard guard(&gListenerLock);
        for (Listener** link = &gListeners; *link; link = &(*link)->next)
            if ((*link)->sink == sinkID && at_or_below((*link)->path, path)) {
                gone = *link;
                *link = gone->next;
                break;
            }
    }
    if (gone) NqFree(gone);
}

void NqConfigRemoveAllListeners(uint32_t sinkID) {
    Listener* gone = nullptr;
    {
        NqConfigLockGuard guard(&gListenerLock);
        for (Listener** link = &gListeners; *link;) {
            Listener* l = *link;
            if (l->sink != sinkID) {
                link = &l->next;
                continue;
            }
            *link = l->next;
            l->next = gone;
            gone = l;
        }
    }
    while (gone) {
        Listener* next = gone->next;
        NqFree(gone);
        gone = next;
    }
}

void NqConfigNotify(const char* key, int32_t changeType) {
    if (!key) return;
    NqConfigLockGuard guard(&gListenerLock);
    if (gBatchDepth > 0) {
        if (!gPending) gPending = new NqConfigChangeEvent;
        NqConfigChangeEvent::AddChange(gPending, key, changeType);
        return;
    }
    if (!gListeners) return; // an event nobody hears
    NqEvent* e = new NqConfigChangeEvent;
    NqConfigChangeEvent::AddChange(e, key, changeType);
    dispatch(e);
}

void NqConfigBeginBatch() {
    NqConfigLockGuard guard(&gListenerLock);
    gBatchDepth++;
}

void NqConfigEndBatch() {
    NqConfigLockGuard guard(&gListenerLock);
    if (!NQ_CHECK(gBatchDepth > 0)) return;
    if (--gBatchDepth > 0 || !gPending) return;
    NqEvent* e = gPending;
    gPending = nullptr;
    dispatch(e);
}

void NqConfigListenersReset() {
    NqEvent* e;
    {
        NqConfigLockGuard guard(&gListenerLock);
        e = gPending;
        gPending = nullptr;
        gBatchDepth = 0;
    }
    delete e;
}

void NqConfigListenersFree() {
    Listener* l;
    {
        NqConfigLockGuard guard(&gListenerLock);
        l = gListeners;
        gListeners = nullptr;
    }
    while (l) {
        Listener* next = l->next;
        NqFree(l);
        l = next;
    }
}
