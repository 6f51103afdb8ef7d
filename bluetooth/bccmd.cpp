// Chip commands: one exchange at a time under the command lock; the answer comes back on the
// stack thread through the channel-2 receiver. A chip that does not answer within
// BCCMD_REPLY_MS fails the exchange, so that the callers queued behind it are served.
#include "bluetooth/bccmd.h"

#include <string.h>

#include "bluetooth/port/diziv_port.h"
#include "kits/btstack/btstack.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/time/timer.h"

namespace {

LockWord g_command_lock;
LockWord g_reply_lock;
StackBuf* g_reply;
Semaphore* g_reply_sem;
KernelTimer* g_reply_timer; // signals the reply semaphore when an answer is overdue

void put16(u8* p, u16 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}

u16 get16(const u8* p) {
    return u16(p[0] | p[1] << 8);
}

void drop_reply() {
    if (g_reply) sb_free(g_reply);
    g_reply = nullptr;
}

// A 32-bit value as the chip keeps it: the high word first, each word little-endian.
void put32(u8* p, u32 v) {
    put16(p, u16(v >> 16));
    put16(p + 2, u16(v));
}

u32 get32(const u8* p) {
    return u32(get16(p)) << 16 | get16(p + 2);
}

} // namespace

void bccmd_init() {
    g_reply_sem = sem_create();
    g_reply_timer = nullptr;
    if (g_reply_sem && !is_error_ptr(g_reply_sem)) {
        KernelTimer* t = timer_create(g_reply_sem);
        if (t && !is_error_ptr(t)) g_reply_timer = t;
    }
    btstack_bcsp_register(2, bccmd_receive);
}

void bccmd_receive(StackBuf* chain) {
    lock_acquire(&g_reply_lock);
    drop_reply(); // an answer nobody took
    g_reply = chain;
    if (g_reply_sem && !is_error_ptr(g_reply_sem)) sem_set_count(g_reply_sem, 0);
    lock_release(&g_reply_lock);
}

u32 bccmd_send(u16 type, u16 varid, void* payload, u32 length, u32 wait) {
    lock_acquire(&g_command_lock);
    if ((type != BCCMD_GET && type != BCCMD_SET) || (length == 0 && payload) || (length & 1) ||
        length > 1024 || !g_reply_sem || is_error_ptr(g_reply_sem) || !g_reply_timer) {
        lock_release(&g_command_lock);
        return BCCMD_FAILED;
    }
    if (length == 0) length = 8;
    u32 total = length + 10;
    StackBuf* b = sb_alloc(total);
    u8* p = sb_data(b);
    put16(p, type);
    put16(p + 2, u16(total / 2));
    put16(p + 4, BCCMD_SEQ);
    put16(p + 6, varid);
    put16(p + 8, 0);
    if (payload) memcpy(p + 10, payload, length);
    else memset(p + 10, 0, length);

    lock_acquire(&g_reply_lock);
    drop_reply();
    sem_set_count(g_reply_sem, 0); // a time-out that fired after the last answer
    if (!btstack_bcsp_send(b, 2, true)) {
        sb_free(b);
        lock_release(&g_reply_lock);
        lock_release(&g_command_lock);
        return BCCMD_FAILED;
    }
    if (!wait) {
        lock_release(&g_reply_lock);
        lock_release(&g_command_lock);
        return 0;
    }
    timer_start(g_reply_timer, ticks_from_ms(BCCMD_REPLY_MS));
    while (!g_reply) {
        sem_wait_prepare(g_reply_sem);
        lock_release(&g_reply_lock);
        u32 r = sem_wait_complete();
        lock_acquire(&g_reply_lock);
        if (r || (!g_reply && timer_has_fired(g_reply_timer))) {
            timer_disarm_read(g_reply_timer);
            drop_reply();
            lock_release(&g_reply_lock);
            lock_release(&g_command_lock);
            return BCCMD_FAILED;
        }
    }
    timer_disarm_read(g_reply_timer);
    StackBuf* answer = g_reply;
    g_reply = nullptr;
    u32 result = BCCMD_FAILED;
    u8 head[10];
    if (sb_chain_length(answer) == total && sb_copy_out(answer, 0, head, 10) == 10 &&
        get16(head + 4) == BCCMD_SEQ) {
        result = get16(head + 8);
        if (result == 0 && payload) sb_copy_out(answer, 10, payload, length);
    }
    sb_free(answer);
    lock_release(&g_reply_lock);
    lock_release(&g_command_lock);
    return result;
}

u32 bccmd_get32(u16 varid, u32* out) {
    u8 v[8] = {};
    u32 r = bccmd_send(BCCMD_GET, varid, v, 8, 1);
    if (!r) *out = get32(v);
    return r;
}

u32 bccmd_get16(u16 varid, u16* out) {
    u8 v[8] = {};
    u32 r = bccmd_send(BCCMD_GET, varid, v, 8, 1);
    if (!r) *out = get16(v);
    return r;
}

u32 bccmd_set32(u16 varid, u32 value) {
    u8 v[8] = {};
    put32(v, value);
    return bccmd_send(BCCMD_SET, varid, v, 8, 1);
}

u32 bccmd_set16(u16 varid, u16 value) {
    u8 v[8] = {};
    put16(v, value);
    return bccmd_send(BCCMD_SET, varid, v, 8, 1);
}

u32 bccmd_set(u16 varid, u32 wait) {
    u8 v[8] = {};
    return bccmd_send(BCCMD_SET, varid, v, 8, wait);
}

namespace {

u32 ps_exchange(u16 type, u16 key, void* buffer, const void* in, u32 length) {
    if (length & 1) return BCCMD_FAILED;
    u8* block = static_cast<u8*>(pmalloc(length + 6));
    put16(block, key);
    put16(block + 2, u16(length / 2));
    put16(block + 4, 0);
    if (in) memcpy(block + 6, in, length);
    else memset(block + 6, 0, length);
    u32 r = bccmd_send(type, BCCMD_VARID_PS, block, length + 6, 1);
    if (!r && buffer) memcpy(buffer, block + 6, length);
    pfree(block);
    return r;
}

} // namespace

u32 ps_get(u16 key, void* buffer, u32 length) {
    return ps_exchange(BCCMD_GET, key, buffer, nullptr, length);
}

u32 ps_set(u16 key, const void* data, u32 length) {
    return ps_exchange(BCCMD_SET, key, nullptr, data, length);
}

u32 ps_get32(u16 key, u32* out) {
    u8 v[4];
    u32 r = ps_get(key, v, 4);
    if (!r) *out = get32(v);
    return r;
}

u32 ps_get16(u16 key, u16* out) {
    u8 v[2];
    u32 r = ps_get(key, v, 2);
    if (!r) *out = get16(v);
    return r;
}

u32 ps_set32(u16 key, u32 value) {
    u8 v[4];
    put32(v, value);
    return ps_set(key, v, 4);
}

u32 ps_set16(u16 key, u16 value) {
    u8 v[2];
    put16(v, value);
    return ps_set(key, v, 2);
}

void bt_uart_set_rate(u32 rate) {
    diziv_set_baud(rate);
}
