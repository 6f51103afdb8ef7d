// Thread-local keys and the thread-local registry, each table under its own lock word. A
// registered thread's key holds its block of slots, allocated through the kit's allocator.
#include "kits/mediakit/kit_alloc.h"
#include "kits/mediakit/kit_leave.h"
#include "kits/mediakit/oscl.h"

#include "ruda/arm/sched/thread.h"

namespace {

struct Key {
    void* value;
    KernelThread* owner;
};
LockWord g_key_lock;
Key g_keys[OSCL_TLS_KEYS];

struct Registered {
    s32* key_holder; // a block holding one key
    KernelThread* thread;
};
LockWord g_registry_lock;
Registered g_registry[OSCL_TLS_THREADS];
u32 g_registered;

bool valid(s32 key) {
    return key >= 0 && u32(key) < OSCL_TLS_KEYS;
}

// The calling thread's entry index, or -1 (under the registry lock).
s32 find_locked(KernelThread* t) {
    for (u32 i = 0; i < g_registered; i++)
        if (g_registry[i].thread == t) return s32(i);
    return -1;
}

} // namespace

bool oscl_tls_key_alloc(s32* key) {
    lock_acquire(&g_key_lock);
    for (u32 i = 0; i < OSCL_TLS_KEYS; i++) {
        if (!g_keys[i].owner) {
            g_keys[i].owner = thr_current();
            g_keys[i].value = nullptr;
            lock_release(&g_key_lock);
            *key = s32(i);
            return true;
        }
    }
    lock_release(&g_key_lock);
    return false;
}

void oscl_tls_key_free(s32 key) {
    if (!valid(key)) return;
    lock_acquire(&g_key_lock);
    g_keys[key].value = nullptr;
    g_keys[key].owner = nullptr;
    lock_release(&g_key_lock);
}

void* oscl_tls_key_get(s32 key) {
    return valid(key) ? g_keys[key].value : nullptr;
}

bool oscl_tls_key_set(s32 key, void* value) {
    if (!valid(key)) return false;
    g_keys[key].value = value;
    return true;
}

void oscl_tls_registry_init(KitAllocator* allocator) {
    KernelThread* self = thr_current();
    lock_acquire(&g_registry_lock);
    bool known = find_locked(self) >= 0;
    lock_release(&g_registry_lock);
    if (known) kit_leave(KIT_LEAVE_FAILED);
    auto* holder = static_cast<s32*>(allocator->allocate(allocator, sizeof(s32)));
    if (!holder) kit_leave(KIT_LEAVE_NO_MEMORY);
    if (!oscl_tls_key_alloc(holder)) {
        allocator->release(allocator, holder);
        kit_leave(KIT_LEAVE_NO_MEMORY);
    }
    lock_acquire(&g_registry_lock);
    bool full = g_registered == OSCL_TLS_THREADS;
    if (!full) g_registry[g_registered++] = {holder, self};
    lock_release(&g_registry_lock);
    if (full) {
        oscl_tls_key_free(*holder);
        allocator->release(allocator, holder);
        kit_leave(KIT_LEAVE_NO_MEMORY);
    }
    auto** block =
        static_cast<void**>(allocator->allocate(allocator, OSCL_TLS_SLOTS * sizeof(void*)));
    if (!block) {
        oscl_tls_registry_cleanup(allocator);
        kit_leave(KIT_LEAVE_NO_MEMORY);
    }
    for (u32 i = 0; i < OSCL_TLS_SLOTS; i++) block[i] = nullptr;
    oscl_tls_key_set(*holder, block);
}

void** oscl_tls_registry_find() {
    lock_acquire(&g_registry_lock);
    s32 i = find_locked(thr_current());
    s32 key = i >= 0 ? *g_registry[i].key_holder : OSCL_TLS_INVALID_KEY;
    lock_release(&g_registry_lock);
    return static_cast<void**>(oscl_tls_key_get(key));
}

void* oscl_tls_registry_get(u32 slot) {
    void** block = oscl_tls_registry_find();
    if (!block || slot >= OSCL_TLS_SLOTS) kit_leave(KIT_LEAVE_FAILED);
    return block[slot];
}

void oscl_tls_registry_set(u32 slot, void* value) {
    void** block = oscl_tls_registry_find();
    if (!block || slot >= OSCL_TLS_SLOTS) kit_leave(KIT_LEAVE_FAILED);
    block[slot] = value;
}

void oscl_tls_registry_cleanup(KitAllocator* allocator) {
    lock_acquire(&g_registry_lock);
    s32 i = find_locked(thr_current());
    if (i < 0) {
        lock_release(&g_registry_lock);
        return;
    }
    s32* holder = g_registry[i].key_holder;
    for (u32 j = u32(i); j + 1 < g_registered; j++) g_registry[j] = g_registry[j + 1];
    g_registered--;
    g_registry[g_registered] = {};
    lock_release(&g_registry_lock);
    if (void* block = oscl_tls_key_get(*holder)) allocator->release(allocator, block);
    oscl_tls_key_set(*holder, nullptr);
    oscl_tls_key_free(*holder);
    allocator->release(allocator, holder);
}
