// Event types by name: the built-in table and the custom types registered at run time (a
// name-to-id dictionary under its own lock), and the fixed receivers.
#include <cstring>

#include "browser/framework/common/nq_dict.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_internal.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/text/nq_string.h"

namespace {

const char* const kTypeNames[kBuiltinTypeCount_NqEvent] = {
    "app",    "app-status", "camera",     "click",   "cmd",       "config-change", "custom",
    "data-source", nullptr, "hook",       "image",   "key",       "key-up",        "network",
    "notify", "plugin",     "rpc",        "script",  "service",   "socket",        "sys-notify",
    "textedit", "timer",    "transfer",   "unicode", "widget",    "view-notify",   "file",
};

NqCriticalSection gTypeLock;
NqMDict* gCustomTypes; // name -> u32 id
uint32_t gEventTypeCustomID = kFirstCustom_NqEvent - 1;
uint32_t gReceivers[kReceiverCount];

bool valid_name(const char* name) {
    if (!name || !name[0]) return false;
    size_t n = strnlen(name, size_t(kNqEventTypeNameMax) + 1);
    return n <= size_t(kNqEventTypeNameMax);
}

int32_t builtin_type(const char* name) {
    for (int32_t i = 0; i < kBuiltinTypeCount_NqEvent; i++)
        if (kTypeNames[i] && strcmp(kTypeNames[i], name) == 0) return i;
    return -1;
}

} // namespace

bool NqEvent::LookupType(const char* name, uint16_t* id) {
    if (!NqEvent_Started() || !valid_name(name)) return false;
    int32_t b = builtin_type(name);
    if (b >= 0) {
        if (id) *id = uint16_t(b);
        return true;
    }
    uint32_t v = 0;
    gTypeLock.enter();
    bool found = gCustomTypes && gCustomTypes->Get(name, &v);
    gTypeLock.leave();
    if (found && id) *id = uint16_t(v);
    return found;
}

bool NqEvent::RegisterCustomType(const char* name, uint16_t* id) {
    if (!NqEvent_Started()) return false;
    if (!NQ_CHECK_MSG(valid_name(name), "event type name empty or too long")) return false;
    if (builtin_type(name) >= 0) return false;
    gTypeLock.enter();
    NqAutoCriticalSection guard(&gTypeLock);
    bool ok = false;
    if (!gCustomTypes) gCustomTypes = new NqMDict(sizeof(uint32_t));
    if (!gCustomTypes->Get(name, nullptr) &&
        NQ_CHECK(gEventTypeCustomID < 0xFFFE)) {
        uint32_t v = gEventTypeCustomID + 1;
        gCustomTypes->Set(name, &v, nullptr);
        gEventTypeCustomID = v;
        if (id) *id = uint16_t(v);
        ok = true;
    }
    gTypeLock.leave();
    return ok;
}

bool NqEvent::UnregisterCustomType(const char* name) {
    if (!NqEvent_Started() || !valid_name(name)) return false;
    gTypeLock.enter();
    bool ok = gCustomTypes && gCustomTypes->Remove(name, nullptr);
    gTypeLock.leave();
    return ok;
}

bool NqEvent::GetTypeName(uint16_t id, NqString* name) {
    if (id < kBuiltinTypeCount_NqEvent) {
        if (!kTypeNames[id]) return false;
        if (name) name->set(kTypeNames[id]);
        return true;
    }
    if (id < kFirstCustom_NqEvent) return false;
    bool found = false;
    gTypeLock.enter();
    NqAutoCriticalSection guard(&gTypeLock);
    int32_t n = gCustomTypes ? gCustomTypes->Count() : 0;
    for (int32_t i = 0; i < n && !found; i++) {
        char* key = nullptr;
        uint32_t v = 0;
        gCustomTypes->GetAt(i, &key, &v);
        if (v == id) {
            if (name) name->set(key);
            found = true;
        }
        if (key) NqFree(key);
    }
    gTypeLock.leave();
    return found;
}

void nq_event_types_stop() {
    gTypeLock.enter();
    delete gCustomTypes;
    gCustomTypes = nullptr;
    gEventTypeCustomID = kFirstCustom_NqEvent - 1;
    gTypeLock.leave();
}

void NqEvent::SetReceiver(int32_t index, uint32_t sinkID) {
    if (!NQ_CHECK(unsigned(index) < kReceiverCount)) return;
    gReceivers[index] = sinkID;
}

uint32_t NqEvent::GetReceiver(int32_t index) {
    if (!NQ_CHECK(unsigned(index) < kReceiverCount)) return 0;
    return gReceivers[index];
}

void nq_event_clear_receivers() {
    for (uint32_t& r : gReceivers)
        r = 0;
}
