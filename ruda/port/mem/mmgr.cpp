// The Java-process memory manager's decisions and messages.
#include "ruda/port/mem/mmgr.h"

#include "ruda/arm/vmem/vm_internal.h"
#include "ruda/port/print/print.h"

void (*mmgr_request_hook)(u32 code);

namespace {

u32 state = MEM_NORMAL;
s32 pressure;

constexpr u32 kNormalBytes = 4194304, kLowBytes = 2621440;
constexpr u32 kNormalPages = 384, kLowPages = 320;

// A negative estimate means the heaps hold more than there is: that is critical, not plenty.
u32 level_of(s32 free_bytes) {
    if (free_bytes < 0) return MEM_CRITICAL;
    u32 f = u32(free_bytes), pages = vm_stats.free_pages;
    if (f > kNormalBytes && pages > kNormalPages) return MEM_NORMAL;
    if (f > kLowBytes && pages > kLowPages) return MEM_LOW;
    return MEM_CRITICAL;
}

void post(u32 code) {
    if (mmgr_request_hook) mmgr_request_hook(code);
}

} // namespace

void mmgr_reset() {
    state = MEM_NORMAL;
    pressure = 0;
}

u32 mmgr_state() {
    return state;
}

s32 mmgr_free_memory() {
    s64 heap_size = s64(vm_stats.heap_bytes) + vm_stats.large_bytes;
    s64 f = heap_size - (s64(vm_stats.jalloc_bytes) + vm_stats.kalloc_bytes);
    if (vm_stats.free_pages > 64) f += s64(vm_stats.free_pages - 64) * PAGESIZE;
    if (f > 0x7FFFFFFF) f = 0x7FFFFFFF;
    if (f < -0x7FFFFFFF) f = -0x7FFFFFFF;
    return s32(f);
}

void mmgr_note_thread_end() {
    pressure += 4;
}
void mmgr_note_exception() {
    pressure += 1;
}
void mmgr_note_pressure() {
    pressure += 12;
}

u32 mmgr_gc_worthwhile() {
    if (pressure > 10) return 1;
    if (vm_stats.jalloc_bytes > vm_stats.jalloc_bytes_after_gc &&
        vm_stats.jalloc_bytes - vm_stats.jalloc_bytes_after_gc > 131072)
        return 1;
    if (vm_stats.jalloc_count > vm_stats.jalloc_count_after_gc &&
        vm_stats.jalloc_count - vm_stats.jalloc_count_after_gc > 512)
        return 1;
    return 0;
}

u32 mmgr_may_expand(u32 bytes) {
    return u64(vm_stats.free_pages) > u64(vm_group_reserve_pages()) + bytes / PAGESIZE ? 1 : 0;
}

u32 mmgr_gc_advice(u32 bytes) {
    u32 level = level_of(s32(s64(mmgr_free_memory()) - bytes < -0x7FFFFFFF
                                 ? -0x7FFFFFFF
                                 : s64(mmgr_free_memory()) - bytes));
    if (level > state) {
        if (!mmgr_gc_worthwhile()) return 0;
        return level == MEM_CRITICAL ? 2 : 1;
    }
    if (mmgr_may_expand(bytes)) return 0;
    if (!mmgr_gc_worthwhile()) return 0;
    return state == MEM_CRITICAL ? 2 : 1;
}

u32 mmgr_after_gc() {
    pressure = 0;
    u32 s = level_of(mmgr_free_memory());
    u32 old = state;
    if (s != old) {
        state = s;
        if (s > old) {
            kprintf(s == MEM_LOW ? "MemoryManager: Some non-permanent background applications will "
                                   "be asked to exit\n"
                                 : "MemoryManager: Some non-permanent background applications will "
                                   "be forced to exit\n");
        } else {
            kprintf(old == MEM_LOW ? "MemoryManager: Memory state switched from low to normal\n"
                                   : "MemoryManager: Memory state switched from critical to low\n");
        }
    }
    if (s == MEM_LOW && old == MEM_NORMAL) {
        vm_stats.low_memory_entries++;
        post(1);
    } else if (s == MEM_CRITICAL) {
        vm_stats.critical_reports++;
        post(2);
    }
    return s;
}

u32 mmgr_can_start_jproc() {
    if (mmgr_free_memory() <= 1048576) {
        kprintf("%s() : system resources depleted - operation failing\n", "mmgr_can_start_jproc");
        return 0;
    }
    if (state == MEM_LOW) {
        kprintf("MemoryManager: Some non-permanent background applications will be asked to exit "
                "again\n");
        post(1);
    }
    return 1;
}
