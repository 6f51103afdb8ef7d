// Synchronous requests: the caller's thread hands the stack a request and waits for its confirm.
// A waiter is a slot of a small table, not the caller's stack frame: when the wait is
// interrupted the caller leaves and a confirm that comes later finds the slot abandoned and
// touches nothing of the caller's.
#include "bluetooth/bt_request.h"

#include <string.h>

#include "bluetooth/profile.h"
#include "bluetooth/port/diziv_port.h"
#include "kits/btstack/btstack.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/sem.h"

namespace {

struct Waiter {
    u8 state; // 0 free, 1 waiting, 2 abandoned by an interrupted caller
    u8 answered;
    u16 expect;
    u32 status;
    Semaphore* sem;
    u32 value;
    u8 address[6];
    char text[257];
};
constexpr u32 kWaiters = 8;
Waiter g_waiters[kWaiters];
LockWord g_waiters_lock;

s32 claim(u16 expect) {
    Semaphore* sem = sem_create();
    if (is_error_ptr(sem)) return -1;
    lock_acquire(&g_waiters_lock);
    s32 slot = -1;
    for (u32 i = 0; i < kWaiters && slot < 0; i++) {
        if (g_waiters[i].state) continue;
        g_waiters[i] = {};
        g_waiters[i].state = 1;
        g_waiters[i].expect = expect;
        g_waiters[i].status = 8;
        g_waiters[i].sem = sem;
        slot = s32(i);
    }
    lock_release(&g_waiters_lock);
    if (slot < 0) sem_destroy(sem);
    return slot;
}

void release(s32 slot) {
    lock_acquire(&g_waiters_lock);
    Waiter& w = g_waiters[slot];
    Semaphore* sem = w.sem;
    w.state = 0;
    w.sem = nullptr;
    lock_release(&g_waiters_lock);
    sem_destroy(sem);
}

void cache_name(const u8* address, const char* name) {
    BtAddr a;
    bt_addr_from_bytes(&a, address);
    btname_lock();
    if (!btname_update(&a, ~0u, 0, name)) btname_add(&a, ~0u, 0, name);
    btname_unlock();
}

// The stack thread: the confirm's status and kept value, then the waiter is woken.
void request_done(u16 type, u32 context, const BtConfirm* c) {
    if (type != 0 || context >= kWaiters) return;
    if (c->id == BT_CONFIRM_REMOTE_NAME && c->status == 0) cache_name(c->address, c->text);
    lock_acquire(&g_waiters_lock);
    Waiter& w = g_waiters[context];
    if (w.state == 2) {
        // Its caller is gone: the slot is free again, the semaphore with it.
        Semaphore* sem = w.sem;
        w.state = 0;
        w.sem = nullptr;
        lock_release(&g_waiters_lock);
        sem_destroy(sem);
        return;
    }
    if (w.state != 1 || c->id != w.expect) {
        lock_release(&g_waiters_lock); // other confirms never wake a waiter
        return;
    }
    w.status = c->status;
    w.answered = 1;
    if (c->status == 0) {
        w.value = c->value;
        memcpy(w.address, c->address, 6);
        strncpy(w.text, c->text ? c->text : "", sizeof w.text - 1);
    }
    Semaphore* sem = w.sem;
    lock_release(&g_waiters_lock);
    sem_signal(sem);
}

using Start = u32 (*)(u32 slot, const void* arg);

// Runs one request; on 0 the slot holds the result until released.
u32 run(u16 expect, Start start, const void* arg, s32* out_slot) {
    s32 slot = claim(expect);
    if (slot < 0) return 8;
    diziv_enter();
    u32 st = start(u32(slot), arg);
    diziv_exit();
    if (st) {
        release(slot);
        return st;
    }
    if (sem_wait(g_waiters[slot].sem) != 0) {
        lock_acquire(&g_waiters_lock);
        bool answered = g_waiters[slot].answered;
        if (!answered) g_waiters[slot].state = 2; // the confirm frees the slot when it comes
        lock_release(&g_waiters_lock);
        if (answered) release(slot);
        return 8;
    }
    u32 status = g_waiters[slot].status;
    if (status) {
        release(slot);
        return 8;
    }
    *out_slot = slot;
    return 0;
}

u32 start_local_name(u32 slot, const void*) {
    return btstack_get_local_name(request_done, slot);
}
u32 start_set_local_name(u32 slot, const void* name) {
    return btstack_set_local_name(static_cast<const char*>(name), request_done, slot);
}
u32 start_local_address(u32 slot, const void*) {
    return btstack_get_local_address(request_done, slot);
}
u32 start_class(u32 slot, const void*) {
    return btstack_get_class(request_done, slot);
}
u32 start_set_class(u32 slot, const void* cod) {
    return btstack_set_class(*static_cast<const u32*>(cod), request_done, slot);
}

u32 start_test_enable(u32 slot, const void*) {
    return btstack_test_enable(request_done, slot);
}
u32 start_test_setting(u32 slot, const void* arg) {
    const u32* v = static_cast<const u32*>(arg);
    return btstack_test_setting(v[0], v[1], request_done, slot);
}
u32 start_test_filter(u32 slot, const void* arg) {
    const u32* v = static_cast<const u32*>(arg);
    return btstack_test_filter(v[0], v[1], v[2], request_done, slot);
}

u32 status_only(u16 confirm, Start start, const void* arg) {
    s32 slot;
    u32 st = run(confirm, start, arg, &slot);
    if (!st) release(slot);
    return st;
}

struct NameArgs {
    u8 address[6];
    u16 clock_offset;
};
u32 start_remote_name(u32 slot, const void* arg) {
    const NameArgs* n = static_cast<const NameArgs*>(arg);
    return btstack_remote_name(n->address, n->clock_offset, request_done, slot);
}

} // namespace

void bt_addr_to_bytes(const BtAddr* addr, u8* b) {
    b[0] = u8(addr->lap);
    b[1] = u8(addr->lap >> 8);
    b[2] = u8(addr->lap >> 16);
    b[3] = addr->uap;
    b[4] = u8(addr->nap);
    b[5] = u8(addr->nap >> 8);
}

u32 bt_get_local_name(char* out) {
    s32 slot;
    u32 st = run(BT_CONFIRM_LOCAL_NAME, start_local_name, nullptr, &slot);
    if (st) return st;
    strcpy(out, g_waiters[slot].text);
    release(slot);
    return 0;
}

u32 bt_set_local_name(const char* name) {
    s32 slot;
    u32 st = run(BT_CONFIRM_SET_LOCAL_NAME, start_set_local_name, name, &slot);
    if (!st) release(slot);
    return st;
}

u32 bt_get_local_address(char* out) {
    s32 slot;
    u32 st = run(BT_CONFIRM_LOCAL_ADDRESS, start_local_address, nullptr, &slot);
    if (st) return st;
    BtAddr a;
    bt_addr_from_bytes(&a, g_waiters[slot].address);
    release(slot);
    bt_addr_to_text(a.lap, u32(a.uap) | u32(a.nap) << 16, out);
    return 0;
}

u32 bt_get_device_class(u32* out) {
    s32 slot;
    u32 st = run(BT_CONFIRM_CLASS, start_class, nullptr, &slot);
    if (st) return st;
    *out = g_waiters[slot].value;
    release(slot);
    return 0;
}

u32 bt_set_device_class(u32 cod) {
    s32 slot;
    u32 st = run(BT_CONFIRM_SET_CLASS, start_set_class, &cod, &slot);
    if (!st) release(slot);
    return st;
}

u32 bt_remote_name(const BtAddr* addr, char* out) {
    NameArgs args = {};
    bt_addr_to_bytes(addr, args.address);
    // A clock offset from an inquiry response goes with the request, once.
    btname_lock();
    BtNameEntry* e = btname_find(addr);
    if (e && e->value & 0x8000) {
        args.clock_offset = u16(e->value);
        e->value = 0x10000; // used (non-zero, so it is not taken for absent)
    }
    btname_unlock();
    s32 slot;
    u32 st = run(BT_CONFIRM_REMOTE_NAME, start_remote_name, &args, &slot);
    if (st) return st;
    if (out) strcpy(out, g_waiters[slot].text);
    release(slot);
    return 0;
}

u32 bt_fetch_name(const BtAddr* addr) {
    btname_lock();
    BtNameEntry* e = btname_find(addr);
    bool cached = e && e->name;
    btname_unlock();
    return cached ? 0 : bt_remote_name(addr, nullptr);
}

u32 bt_test_enable() {
    return status_only(BT_CONFIRM_TEST_ENABLE, start_test_enable, nullptr);
}

u32 bt_test_setting(u32 a, u32 b) {
    u32 v[2] = {a, b};
    return status_only(BT_CONFIRM_TEST_SETTING, start_test_setting, v);
}

u32 bt_test_filter(u32 type, u32 condition, u32 value) {
    u32 v[3] = {type, condition, value};
    return status_only(BT_CONFIRM_TEST_FILTER, start_test_filter, v);
}
