// The least configuration store the toolkit needs until the provisioning services land: a
// small table of keys with integer or string values, and listeners by key prefix that get a
// posted change event (type 5, string parameter "key") for each change.
#include <cstring>

#include "browser/framework/event/nq_event.h"
#include "browser/framework/view/nq_config.h"

namespace {
constexpr int32_t kMaxKeys = 32, kMaxListeners = 16, kKeyLength = 64, kValueLength = 32;
struct Entry {
    char key[kKeyLength];
    char text[kValueLength];
    int32_t value;
    bool isText;
    bool used;
};
struct Listener {
    char prefix[kKeyLength];
    uint32_t sink;
};
Entry g_entries[kMaxKeys];
Listener g_listeners[kMaxListeners];

Entry* find(const char* key) {
    for (Entry& e : g_entries)
        if (e.used && strcmp(e.key, key) == 0) return &e;
    return nullptr;
}

Entry* make(const char* key) {
    if (!key || strlen(key) >= kKeyLength) return nullptr;
    if (Entry* e = find(key)) return e;
    for (Entry& e : g_entries)
        if (!e.used) {
            memset(&e, 0, sizeof e);
            strcpy(e.key, key);
            e.used = true;
            return &e;
        }
    return nullptr;
}

void notify(const char* key) {
    for (const Listener& l : g_listeners)
        if (l.sink && strncmp(key, l.prefix, strlen(l.prefix)) == 0) {
            NqEvent* e = new NqEvent(kConfigChange_NqEvent, l.sink);
            e->addString("key", key);
            NqEvent::Post(e);
        }
}
} // namespace

bool NqConfigGetInt(const char* key, int32_t* value) {
    Entry* e = key ? find(key) : nullptr;
    if (!e || e->isText) return false;
    *value = e->value;
    return true;
}

bool NqConfigGetString(const char* key, char* buffer, int32_t size) {
    Entry* e = key ? find(key) : nullptr;
    if (!e || !e->isText || size <= 0) return false;
    strncpy(buffer, e->text, size_t(size) - 1);
    buffer[size - 1] = '\0';
    return true;
}

void NqConfigSetInt(const char* key, int32_t value) {
    Entry* e = make(key);
    if (!e) return;
    e->isText = false;
    e->value = value;
    notify(key);
}

void nq_config_standin_set_string(const char* key, const char* value) {
    Entry* e = make(key);
    if (!e || !value) return;
    e->isText = true;
    strncpy(e->text, value, kValueLength - 1);
    notify(key);
}

void nq_config_standin_remove(const char* key) {
    Entry* e = key ? find(key) : nullptr;
    if (!e) return;
    e->used = false;
    notify(key);
}

void nq_config_standin_reset() {
    memset(g_entries, 0, sizeof g_entries);
    memset(g_listeners, 0, sizeof g_listeners);
}

void NqConfigAddListener(const char* key, uint32_t sinkID) {
    if (!key || !sinkID || strlen(key) >= kKeyLength) return;
    for (Listener& l : g_listeners)
        if (!l.sink) {
            strcpy(l.prefix, key);
            l.sink = sinkID;
            return;
        }
}

void NqConfigRemoveListener(const char* key, uint32_t sinkID) {
    for (Listener& l : g_listeners)
        if (l.sink == sinkID && key && strncmp(l.prefix, key, strlen(key)) == 0) l.sink = 0;
}

void NqConfigRemoveAllListeners(uint32_t sinkID) {
    for (Listener& l : g_listeners)
        if (l.sink == sinkID) l.sink = 0;
}
