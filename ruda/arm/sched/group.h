// Thread groups: the kernel's processes, arranged in a tree under "init".
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/port/errors/errors.h"

struct KernelThread;

using GroupEndCallback = void (*)(u32 arg);

struct ThreadGroup {
    u32 access_bits;
    u32 access_mask;
    LockWord lock;
    u32 first_thread; // KernelThread, newest first through group_link
    u32 name;         // const char*
    u32 end_callback; // GroupEndCallback
    u32 end_arg;
    u32 exit_code;
    u32 parent, next_sibling, first_child; // ThreadGroup
    u32 space;                             // AddressSpace: normally space_desc below
    AddressSpace space_desc;               // the group's range; for "init" the kernel's
    u32 vm_words[5];
    u32 vm_stats[13]; // the Java process's statistics, counted by the VM
    u32 std_device[3]; // in, out, err: character device records
    u32 stopped;
    // Free physical pages that must stay free when the group's threads ask for more (0: none).
    u32 page_reserve;
    // The group's own IP routes, replaced whole by the network natives: a RouteEntry array
    // (ruda/ip/ip.h), its capacity and the entries in use.
    u32 route_entries, route_capacity, route_count;
};

// The range a new group reserves: offsets 1 MB up to 32 MB of a 32 MB block.
constexpr u32 GROUP_RANGE_LO = 0x100000;
constexpr u32 GROUP_RANGE_HI = 0x2000000;
constexpr u32 GROUP_RANGE_SIZE = GROUP_RANGE_HI - GROUP_RANGE_LO;

// Domain of the ranges of the children of "init"; deeper groups share their parent's domain.
extern u32 group_default_domain;

// The scheduler and the group calls touch group records on behalf of threads of any group:
// when the running thread's domain access does not reach the record's domain, all domains are
// opened until group_record_close. Returns the domain access to restore.
u32 group_record_open(const ThreadGroup* group);
void group_record_close(u32 saved);

enum : u32 {
    SWI_GROUP_CREATE = 0x0e,
    SWI_GROUP_DESTROY = 0x0f,
    SWI_GROUP_ENDED = 0x10,
    SWI_GROUP_SET_END_CALLBACK = 0x11,
    SWI_GROUP_STOP = 0x12,
    SWI_GROUP_RESUME = 0x13,
    SWI_GROUP_WAIT = 0x14,
};

extern ThreadGroup group_init_record; // "init"

inline ThreadGroup* group_current() {
    extern u32 group_current_word;
    return word_ptr<ThreadGroup>(group_current_word);
}

void group_init();
ThreadGroup* group_create(ThreadGroup* parent); // or an ErrorCode
void group_destroy(ThreadGroup* group);
void group_ended(ThreadGroup* group, u32 code);
void group_set_end_callback(ThreadGroup* group, GroupEndCallback callback, u32 arg);
void group_stop(ThreadGroup* group);
void group_resume(ThreadGroup* group);
u32 group_wait(ThreadGroup* group);
u32 group_joinable(ThreadGroup* group); // 0 or an ErrorCode

// Standard devices of the current group: 0 in, 1 out, 2 err (0 for any other number).
u32 group_std_device(int which);
void group_set_std_device(ThreadGroup* group, int which, u32 device);
