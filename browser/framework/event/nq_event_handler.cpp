// The named event handler lists.
#include "browser/framework/event/nq_event_handler.h"

#include <cstring>

#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/common/nq_array.h"
#include "browser/framework/common/nq_ostream.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/view/NqApplication.h"

namespace {
struct Record {
    char* name;
    NqEventHandler::Proc proc;
    void* user;
};

NqMutex gGlobalMutex;
NqMID* gGlobalList;

bool valid_name(const char* name) {
    return name && *name;
}

NqMID** app_list() {
    NqApplication* app = NqApplication::GetCurrApp();
    return app ? app->eventHandlerList() : nullptr;
}

// The record of a name (copied out), so that the list is not locked while a procedure runs.
bool find(NqMID* list, const char* name, Record* out, int32_t* index) {
    if (!list) return false;
    NqAutoMidArray a(list, sizeof(Record));
    if (a.count() == 0) return false;
    int32_t i = nq_str_find(a[0], a.count(), sizeof(Record), name, -1, nullptr);
    if (i < 0) return false;
    if (out) *out = a.get<Record>(i);
    if (index) *index = i;
    return true;
}

bool remove(NqMID** list, const char* name) {
    Record r;
    int32_t i;
    if (!find(*list, name, &r, &i)) return false;
    {
        // In name order, as the lookup's binary search needs: the unordered removal would move
        // the last name into the hole and hide names from the search.
        NqAutoMidArrayEditor a(list, sizeof(Record));
        a.Remove(i, 1, nullptr);
    }
    r.proc(NqEventHandler::kExit_Verb, r.name, r.user, nullptr);
    nq_stdc_free(r.name);
    return true;
}

bool offer(NqMID* list, const char* name, NqEvent* event) {
    Record r;
    return find(list, name, &r, nullptr) &&
           r.proc(NqEventHandler::kHandle_Verb, r.name, r.user, event);
}
} // namespace

bool NqEventHandler::insert(NqMID** list, const char* name, Proc proc, void* user) {
    if (!valid_name(name) || !proc) return false;
    int32_t at = ~0;
    if (*list) {
        NqAutoMidArray a(*list, sizeof(Record));
        if (a.count() > 0) at = nq_str_find(a[0], a.count(), sizeof(Record), name, -1, nullptr);
    }
    if (at >= 0) return false;
    Record r = {nq_stdc_strdup(name), proc, user};
    NqAutoMidArrayEditor a(list, sizeof(Record));
    void* slot = a.InsertSpace(~at, 1, kNqMemSeverityFatal);
    memcpy(slot, &r, sizeof r);
    return true;
}

bool NqEventHandler::Register(const char* name, Proc proc, void* user, int32_t type) {
    if (!NQ_CHECK(valid_name(name)) || !NQ_CHECK(proc != nullptr)) return false;
    if (type == kApp_Search) {
        NqMID** list = app_list();
        return list && insert(list, name, proc, user);
    }
    if (type != kGlobal_Search) return false;
    gGlobalMutex.lock();
    NqAutoMutex guard(&gGlobalMutex);
    bool done = insert(&gGlobalList, name, proc, user);
    gGlobalMutex.unlock();
    return done;
}

bool NqEventHandler::Unregister(const char* name, int32_t type) {
    if (!valid_name(name)) return false;
    if (type == kApp_Search) {
        NqMID** list = app_list();
        return list && remove(list, name);
    }
    if (type != kGlobal_Search) return false;
    gGlobalMutex.lock();
    NqAutoMutex guard(&gGlobalMutex);
    bool done = remove(&gGlobalList, name);
    gGlobalMutex.unlock();
    return done;
}

bool NqEventHandler::Dispatch(const char* name, NqEvent* event, int32_t bits) {
    if (!valid_name(name)) return false;
    if (bits & kApp_Search) {
        NqMID** list = app_list();
        if (list && offer(*list, name, event)) return true;
    }
    if (!(bits & kGlobal_Search)) return false;
    gGlobalMutex.lock();
    NqAutoMutex guard(&gGlobalMutex);
    bool taken = offer(gGlobalList, name, event);
    gGlobalMutex.unlock();
    return taken;
}

void NqEventHandler::DispatchOrDelete(const char* name, NqEvent* event, int32_t bits) {
    if (!Dispatch(name, event, bits)) delete event;
}

bool NqEventHandler::IsRegistered(const char* name, int32_t bits) {
    if (!valid_name(name)) return false;
    if (bits & kApp_Search) {
        NqMID** list = app_list();
        if (list && find(*list, name, nullptr, nullptr)) return true;
    }
    if (!(bits & kGlobal_Search)) return false;
    gGlobalMutex.lock();
    bool found = find(gGlobalList, name, nullptr, nullptr);
    gGlobalMutex.unlock();
    return found;
}

void NqEventHandler::ClearList(NqMID** list) {
    if (!list) return;
    // Every record is taken out first: a procedure told of its end sees a list without it.
    NqMID* mid = *list;
    *list = nullptr;
    if (!mid) return;
    int32_t n;
    {
        NqAutoMidArray a(mid, sizeof(Record));
        n = a.count();
    }
    for (int32_t i = 0; i < n; i++) {
        Record r;
        {
            NqAutoMidArray a(mid, sizeof(Record));
            r = a.get<Record>(i);
        }
        r.proc(kExit_Verb, r.name, r.user, nullptr);
        nq_stdc_free(r.name);
    }
    NqMidDelete(mid);
}

void NqEventHandler_Stop() {
    gGlobalMutex.lock();
    NqAutoMutex guard(&gGlobalMutex);
    NqEventHandler::ClearList(&gGlobalList);
    gGlobalMutex.unlock();
}
