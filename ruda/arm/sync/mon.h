// Monitors: a word that points to a submonitor (owner, recursion count, entry queue, wait set)
// made on first use. Recursive, interruptible on request, with timed waits and notification.
#pragma once

#include "ruda/port/errors/errors.h"

using Monitor = u32;

struct Submonitor {
    u32 owner;      // KernelThread, 0 when free
    u32 count;      // recursion count
    u32 entry_head; // KernelThread, oldest first through queue_link
    u32 wait_head;  // KernelThread, oldest first through mon_next
    u32 entry_tail; // KernelThread: the newest of entry_head's queue, 0 when it is empty
    u32 wait_tail;  // KernelThread: the newest of wait_head's queue, 0 when it is empty
};

constexpr u32 ERR_NOT_OWNER = 0x80900000u;

enum : u32 {
    SWI_MON_ENTER = 0x35,
    SWI_MON_EXIT = 0x36,
    SWI_MON_WAIT = 0x37,
    SWI_MON_NOTIFY = 0x38
};

void mon_subsystem_init();
void mon_init(volatile Monitor* word);
u32 mon_enter(volatile Monitor* word);                // 0
u32 mon_enter_interruptible(volatile Monitor* word);  // 0 or ERR_INTERRUPTED
u32 mon_exit(volatile Monitor* word);                 // 0 or ERR_NOT_OWNER
u32 mon_wait(volatile Monitor* word, s32 timeout_ms); // 0, ERR_INTERRUPTED or ERR_NOT_OWNER
u32 mon_notify(volatile Monitor* word, u32 all);      // 0 or ERR_NOT_OWNER
void mon_destroy(volatile Monitor* word);
void mon_free_submonitor(Submonitor* sub);
bool mon_is_owner(volatile Monitor* word);
bool mon_is_held(volatile Monitor* word);
u32 mon_owner(volatile Monitor* word);
u32 mon_count(volatile Monitor* word);
u32 mon_entry_queue(volatile Monitor* word);
u32 mon_wait_set(volatile Monitor* word);

struct KernelThread;
// With IRQs masked: take an interruptibly entering thread off its monitor's entry queue and wake
// it.
void mon_interrupt_entry_waiter(KernelThread* t);
