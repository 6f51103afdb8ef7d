// The list of running containers and the dispatch pass with the close path.
#include "browser/framework/apps/NqAppContainerList.h"

#include <cstring>

#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/common/nq_array.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/NqApplication.h"

namespace {
struct Entry {
    NqAppContainer* container;
    const char* name;
};

NqMutex gListMutex;
NqMID* gList;
const NqAppContainerOps* gOps;
uint32_t gChanges; // moved under the list lock, read without it

// The containers of the last dispatch pass, newest first, as the list stood at `changes`
// (read and written under the list lock).
struct Pass {
    bool valid;
    uint32_t changes;
    int32_t n;
    uint32_t ids[NQ_MAX_APPS];
    NqAppContainer* listed[NQ_MAX_APPS];
} gPass;
int32_t gPassReaders; // passes under way that read gPass

void note_change() {
    __atomic_store_n(&gChanges, gChanges + 1, __ATOMIC_RELEASE);
}

uint32_t id_of(const NqAppContainer* ac) {
    return static_cast<const NqEventSink*>(ac)->getSinkID();
}

// Runs fn on entries newest first until it answers true; the index it stopped at, or -1. The
// list lock keeps the entries as they are while they are read.
template <typename F> int32_t find_newest(F fn) {
    return NqArrayMid_FindLast<Entry>(gList, [&](const Entry& e, int32_t) { return fn(e); });
}

NqAppContainer* container_of(uint32_t acID) {
    NqAppContainer* found = nullptr;
    find_newest([&](const Entry& e) {
        if (id_of(e.container) != acID) return false;
        found = e.container;
        return true;
    });
    return found;
}

// The containers listed, newest first, with their ids (lock held); how many.
int32_t walk_list(uint32_t* ids, NqAppContainer** listed) {
    int32_t n = 0;
    find_newest([&](const Entry& e) {
        listed[n] = e.container;
        ids[n++] = id_of(e.container);
        return n == NQ_MAX_APPS;
    });
    return n;
}

// Ends a context whose container is gone: its queue (with what is still queued) and its number.
void end_context(int32_t ctx) {
    if (NqEventQ* q = NqEventQ::Get(ctx)) delete q;
    NqSetCurrAppCtx(0);
    NqFreeAppCtx(ctx);
}

// The close event: the container, its queue and its context end; the completion runs last.
void close_container(NqAppContainer* ac, NqEvent* e) {
    int32_t ctx = NqEventSink::IDToAppCtx(id_of(ac));
    ac->Release(); // the creator's reference: the container leaves the list on its way out
    end_context(ctx);
    NqEvent::ReportPostResult(e, kNqEventHandled);
}

// One event for one container; answers whether one was delivered.
bool serve(NqAppContainer* ac) {
    int32_t ctx = NqEventSink::IDToAppCtx(id_of(ac));
    NqEventQ* q = NqEventQ::Get(ctx);
    NqEvent* taken;
    if (!q || !q->queue().Take(&taken)) return false;
    NqEvent* volatile e = taken;
    volatile bool ended = false;
    NQ_TRY(frame) {
        NqSetCurrAppCtx(ctx);
        NqApplication* app = ac->getApp();
        NQ_ASSERT(app == NqApplication::GetCurrApp());
        NQ_ASSERT(NqEventSink::IDToAppCtx(e->getSinkID()) == ctx);
        if (e->getType() == kACClose_EventType) {
            close_container(ac, e);
            ended = true;
        } else if (gOps) {
            gOps->dispatch(ac, e);
        }
    }
    NQ_CATCH(frame) {
        bool accepted = frame.fType && strcmp(frame.fType, kNqExceptionType) == 0 &&
                        ac->getApp()->handleException(frame.fValue);
        if (!accepted && !ended) {
            // The container ends at once, and with it its queue (the close event the launcher
            // posts for it among the rest) and its context.
            if (gOps) gOps->endAfterException(ac);
            ac->Release();
            end_context(ctx);
            ended = true;
        }
    }
    NQ_END_TRY
    delete e;
    return true;
}
} // namespace

void NqAppContainerList::SetOps(const NqAppContainerOps* ops) {
    gOps = ops;
}

void NqAppContainerList::Add(NqAppContainer* ac, const char* name) {
    gListMutex.lock();
    NqAutoMutex guard(&gListMutex);
    Entry e = {ac, name};
    {
        NqAutoMidArrayEditor a(&gList, sizeof(Entry));
        a.Write(-1, 1, &e, kNqMemSeverityFatal);
    }
    note_change(); // after the write: a pass reads the list as it stands at the count
    gListMutex.unlock();
}

bool NqAppContainerList::Remove(NqAppContainer* ac) {
    gListMutex.lock();
    NqAutoMutex guard(&gListMutex);
    int32_t i = find_newest([&](const Entry& e) { return e.container == ac; });
    if (i >= 0) {
        NqAutoMidArrayEditor a(&gList, sizeof(Entry));
        a.RemoveAt(i, nullptr);
        note_change();
    }
    gListMutex.unlock();
    return i >= 0;
}

bool NqAppContainerList::IsEmpty() {
    return Count() == 0;
}

int32_t NqAppContainerList::Count() {
    gListMutex.lock();
    int32_t n = NqArrayMid_Count(gList);
    gListMutex.unlock();
    return n;
}

uint32_t NqAppContainerList::Changes() {
    return __atomic_load_n(&gChanges, __ATOMIC_ACQUIRE);
}

uint32_t NqAppContainerList::ACToAppID(uint32_t acID) {
    gListMutex.lock();
    NqAppContainer* ac = container_of(acID);
    uint32_t id = ac && ac->getApp() ? ac->getApp()->getSinkID() : 0;
    gListMutex.unlock();
    return id;
}

const char* NqAppContainerList::ACToAppName(uint32_t acID) {
    gListMutex.lock();
    const char* name = nullptr;
    find_newest([&](const Entry& e) {
        if (id_of(e.container) != acID) return false;
        name = e.name;
        return true;
    });
    gListMutex.unlock();
    return name;
}

int32_t NqAppContainerList::CountByName(const char* name) {
    if (!name) return 0;
    gListMutex.lock();
    int32_t n = 0;
    find_newest([&](const Entry& e) {
        if (e.name && strcmp(e.name, name) == 0) n++;
        return false;
    });
    gListMutex.unlock();
    return n;
}

uint32_t NqAppContainerList::FindByName(const char* name) {
    if (!name) return 0;
    gListMutex.lock();
    uint32_t id = 0;
    find_newest([&](const Entry& e) {
        if (!e.name || strcmp(e.name, name) != 0) return false;
        id = id_of(e.container);
        return true;
    });
    gListMutex.unlock();
    return id;
}

void NqAppContainerList::Broadcast(const NqEvent* event) {
    if (!NQ_CHECK(event != nullptr)) return;
    gListMutex.lock();
    NqAutoMutex guard(&gListMutex);
    int32_t n = NqArrayMid_Count(gList);
    for (int32_t i = 0; i < n; i++) {
        uint32_t id;
        {
            NqAutoMidArray a(gList, sizeof(Entry));
            id = id_of(a.get<Entry>(i).container);
        }
        NqEvent::PostTo(new NqEvent(*event), id);
    }
    gListMutex.unlock();
}

int32_t NqAppContainerList::DispatchAll() {
    // With no event waiting in any queue the pass would deliver none: the loop asks again and
    // again when it is idle, so that answer comes without the list lock. An event is counted
    // under its queue's lock when it is linked, so a post still under way is one that comes
    // after this pass.
    if (__atomic_load_n(&gMsgCount, __ATOMIC_ACQUIRE) == 0) return 0;
    gListMutex.lock();
    NqAutoMutex guard(&gListMutex);
    // The containers of this pass, newest first: one that a delivery ends is passed over, one
    // that a delivery creates waits for the next pass.
    // Until a delivery has run in this pass the containers walked are still the ones listed.
    // The walk of the list is kept while the list stands still (the loop passes again and
    // again over the same containers); the lock is held, so the count cannot move under it. A
    // pass run by a delivery of another one walks the list into its own arrays, so the kept
    // walk does not change under the pass that reads it (one left by an exception only makes
    // the later passes walk the list each time).
    uint32_t ownIds[NQ_MAX_APPS];
    NqAppContainer* ownListed[NQ_MAX_APPS];
    const uint32_t* ids = ownIds;
    NqAppContainer* const* listed = ownListed;
    int32_t n = 0;
    bool kept = gPassReaders == 0;
    if (kept) {
        if (!gPass.valid || gPass.changes != gChanges) {
            gPass.n = walk_list(gPass.ids, gPass.listed);
            gPass.changes = gChanges;
            gPass.valid = true;
        }
        ids = gPass.ids;
        listed = gPass.listed;
        n = gPass.n;
        gPassReaders++;
    } else {
        n = walk_list(ownIds, ownListed);
    }
    int32_t delivered = 0;
    bool ran = false;
    for (int32_t i = 0; i < n; i++) {
        NqAppContainer* ac = ran ? container_of(ids[i]) : listed[i];
        if (!ac) continue;
        bool one = serve(ac);
        ran = ran || one;
        delivered += one ? 1 : 0;
    }
    if (kept) gPassReaders--;
    gListMutex.unlock();
    return delivered;
}
