// The 64-slot socket table and sock_select: a register pass that stops at the first condition
// already holding, a sleep on a private waiter with a timer, and a collect pass that keeps only
// the bits whose conditions hold.
#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/ip/sock.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/time/timer.h"

u32 sock_table[SOCK_TABLE];

namespace {

const SockSelectOps* g_ops[SOCK_TABLE];
LockWord g_lock;

bool bit(const u32* set, u32 i) {
    return set && (set[i / 32] >> (i % 32)) & 1;
}

void clear_bit(u32* set, u32 i) {
    set[i / 32] &= ~(1u << (i % 32));
}

// The operation of a set: 0 write, 1 read, 2 exception.
SockPollFn op_of(const SockSelectOps* ops, int which) {
    return which == 0 ? ops->writable : which == 1 ? ops->readable : ops->exception;
}

} // namespace

u32 sock_protocol(s32 slot) {
    if (slot < 0 || u32(slot) >= SOCK_TABLE || !sock_table[slot]) return 0;
    const SockSelectOps* ops = g_ops[slot];
    return ops == &tcp_select_ops ? 6 : ops == &udp_select_ops ? 17 : 0;
}

s32 sock_register(void* socket, const SockSelectOps* ops) {
    lock_acquire(&g_lock);
    for (u32 i = 0; i < SOCK_TABLE; i++) {
        if (!sock_table[i]) {
            g_ops[i] = ops;
            sock_table[i] = ptr_word(socket);
            lock_release(&g_lock);
            return s32(i);
        }
    }
    lock_release(&g_lock);
    return -1;
}

void sock_unregister(s32 slot) {
    if (slot < 0 || u32(slot) >= SOCK_TABLE) return;
    lock_acquire(&g_lock);
    sock_table[slot] = 0;
    g_ops[slot] = nullptr;
    lock_release(&g_lock);
}

s32 sock_select(u32 count, u32* read_set, u32* write_set, u32* except_set, s32 timeout_ms) {
    if (count > SOCK_TABLE) count = SOCK_TABLE;
    u32* sets[3] = {write_set, read_set, except_set};
    Semaphore* waiter = sem_create();
    if (is_error_ptr(waiter)) return s32(ptr_word(waiter));
    bool held = false;
    for (int w = 0; w < 3 && !held; w++) {
        for (u32 i = 0; i < count && !held; i++) {
            if (!bit(sets[w], i) || !sock_table[i] || !g_ops[i]) continue;
            held = op_of(g_ops[i], w)(word_ptr<void>(sock_table[i]), waiter, 1);
        }
    }
    bool interrupted = false;
    if (!held && timeout_ms < 0) {
        interrupted = sem_wait(waiter) != 0; // no limit: only a socket or an interruption ends it
    } else if (!held && timeout_ms > 0) {
        KernelTimer* t = timer_create(waiter);
        if (!is_error_ptr(t)) {
            timer_start(t, u64(timeout_ms) * TICKS_PER_MS);
            interrupted = sem_wait(waiter) != 0;
            timer_destroy(t);
        }
    }
    s32 n = 0;
    for (int w = 0; w < 3; w++) {
        for (u32 i = 0; i < count; i++) {
            if (!bit(sets[w], i)) continue;
            bool holds = sock_table[i] && g_ops[i] &&
                         op_of(g_ops[i], w)(word_ptr<void>(sock_table[i]), waiter, 0);
            if (!holds)
                clear_bit(sets[w], i);
            else if (!interrupted)
                n++;
        }
    }
    sem_destroy(waiter);
    return interrupted ? s32(SOCK_E_INTERRUPTED) : n;
}

u32 net_zero_query(void*, u32) {
    return 0;
}
