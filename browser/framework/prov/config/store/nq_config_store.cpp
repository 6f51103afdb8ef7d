// The store base and the registry.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/prov/config/store/nq_config_listeners.h"
#include "browser/framework/prov/config/nq_config_lock.h"
#include "browser/framework/prov/config/store/nq_config_store.h"

namespace {

NqCriticalSection gRegistryLock;
NqConfigStore* gStores; // named stores newest first, the default store last

} // namespace

NqConfigStore::NqConfigStore(const char* name) {
    if (!name) return; // the default store
    size_t n = strlen(name);
    char last = n ? name[n - 1] : '\0';
    bool hasSeparator = last == '.' || last == ':';
    size_t size = n + (hasSeparator ? 0 : 1);
    fPrefix = static_cast<char*>(NqMalloc(int32_t(size + 1)));
    if (!fPrefix) {
        fPrefixLen = -1;
        return;
    }
    memcpy(fPrefix, name, n);
    if (!hasSeparator) fPrefix[n] = strchr(name, ':') ? '.' : ':';
    fPrefix[size] = '\0';
    fPrefixLen = int32_t(size);
}

NqConfigStore::~NqConfigStore() {
    if (fPrefix) NqFree(fPrefix);
}

bool NqConfigStore::Register() {
    return NqConfigStoreLink(this);
}

bool NqConfigStore::Check(uint32_t) {
    return true;
}

bool NqConfigStoreLink(NqConfigStore* store) {
    if (!store || store->fPrefixLen < 0) return false;
    NqConfigLockGuard guard(&gRegistryLock);
    NqConfigStore** tail = &gStores;
    for (NqConfigStore* s = gStores; s; s = s->fNext) {
        if (s == store) return false;
        if (store->IsDefault() && s->IsDefault()) return false; // one default store
        if (!store->IsDefault() && !s->IsDefault()) {
            int32_t n = s->fPrefixLen < store->fPrefixLen ? s->fPrefixLen : store->fPrefixLen;
            if (memcmp(s->fPrefix, store->fPrefix, size_t(n)) == 0) return false;
        }
        tail = &s->fNext;
    }
    if (store->IsDefault()) {
        *tail = store;
    } else {
        store->fNext = gStores;
        gStores = store;
    }
    return true;
}

NqConfigStore* NqConfigFindStore(const char* key, bool listing) {
    if (!key) return nullptr;
    size_t length = strlen(key);
    NqConfigLockGuard guard(&gRegistryLock);
    for (NqConfigStore* s = gStores; s; s = s->fNext) {
        if (s->IsDefault()) return s;
        size_t n = size_t(s->fPrefixLen);
        if (length >= n && memcmp(key, s->fPrefix, n) == 0) return s;
        if (listing && length == n - 1 && memcmp(key, s->fPrefix, n - 1) == 0) return s;
    }
    NqAssertFailed("default config store not yet registered", __FILE__, __LINE__);
    return nullptr;
}

bool NqConfigForEachStore(bool (*function)(NqConfigStore*, void*), void* user) {
    NqConfigLockGuard guard(&gRegistryLock);
    for (NqConfigStore* s = gStores; s; s = s->fNext)
        if (!function(s, user)) return false;
    return true;
}

void NqConfigUnregisterAll() {
    NqConfigStore* s;
    {
        NqConfigLockGuard guard(&gRegistryLock);
        s = gStores;
        gStores = nullptr;
    }
    while (s) {
        NqConfigStore* next = s->fNext;
        delete s;
        s = next;
    }
    NqConfigListenersReset();
}

bool NqConfigStore::Stage(uint32_t, NqConfigStore*, uint32_t, bool* staged) {
    *staged = false;
    return true;
}

bool NqConfigStore::Changed(uint32_t) {
    return true;
}
