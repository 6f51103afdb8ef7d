// The pager: frames for the paged region, hard and soft faults, the clock with second-chance
// aging, eviction, the pager thread that inflates pages through an alias of the frames that
// stays mapped, lending of frames.
#include "ruda/arm/paging/vmipaging.h"

#include "ruda/arm/crash/panic.h"
#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/arm/vmem/vm_internal.h"
#include "ruda/port/board/page_reader.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/flash/flash.h"
#include "ruda/port/print/print.h"

// Bounds of the paged region, placed by the linker script of images that page their text.
extern "C" char __ip_region_start[] __attribute__((weak));
extern "C" char __ip_region_end[] __attribute__((weak));

u32 vmiFlashDirAddress = 0xFFFFFFFFu;
u8 PagingCapable = 1;
const bool vmip_linked = true;

namespace {

constexpr u32 kImageBase = 0x10400000u;
constexpr u32 kDirLow = 0x10000000u, kDirHigh = 0x10400000u;
constexpr u16 kAgeAfter = 0x80, kEvictAfter = 0x200;
constexpr u32 kNoMemory = 0x80115000u;
constexpr u32 kMinFrames = 3;
constexpr u32 kMappedBits = 0xE, kLoadingBit = 0x20, kAgedBit = 0x10, kOutBits = 8;

struct Globals {
    u32 region_start, region_end;
    u32 frames, frame_base, page_base;
    u32 dir_after;
    // Every frame at window + f * PAGESIZE, writable: the pager inflates a page into its frame
    // there, so a hard fault changes no mapping but the faulting page's and the evicted one's.
    u32 window;
    u32 saved_frames, lent, returned;
    u8 lending;
    VmiCounters c;
    KernelThread* pager_thread;
    u32 last_address, last_entry, last_frame, last_evicted;
    LockWord lock;
    u32 repeats, repeat_address;
    u32 hand;
    CzStream stream;
} g;

struct Request {
    Semaphore* request;
    Semaphore* done;
    u32 destination, start, end;
} req;

PageFrame* frames;
u32 region_pages;
u32 dir_length;
u32* region_dir; // the directory words of the region's pages and the one after, read at start

u16 stamp_now() {
    u16 s = u16(ticks_now() >> 16);
    return s ? s : 1;
}

u32* region_entry(u32 page) {
    return vm_entry(g.region_start + page * PAGESIZE, false);
}

void tlb_drop(u32 va) {
    cp15_write(CP15_TLB_INV_MVA, va & ~0xFFFu);
}

u32 frame_pa(u32 f) {
    return g.frame_base + f * PAGESIZE;
}

// The inflate state and its window come from a fixed arena: zlib takes the window only on the
// first page that needs it, long after the boot allocator has closed.
constexpr u32 kInflateArena = 48u << 10;
u8 inflate_arena[kInflateArena] __attribute__((aligned(8)));
u32 inflate_arena_used;

void* zone_alloc_boot(void*, uInt items, uInt size) {
    u64 n = (u64(items) * size + 7) & ~7ull;
    if (n > kInflateArena - inflate_arena_used) panic(__FILE__, __LINE__, "prevm_malloc failure");
    void* p = inflate_arena + inflate_arena_used;
    inflate_arena_used += u32(n);
    return p;
}
void zone_free_boot(void*, void*) {
    panic(__FILE__, __LINE__, "--");
}

void age_frame(u32 f, u16 now) {
    PageFrame& fr = frames[f];
    u32* e = region_entry(fr.page);
    // Keep the subpage rights and the cacheable bit of the mapped entry.
    *e = (frame_pa(f) | (*e & 0xF04u)) | kAgedBit;
    tlb_drop(g.region_start + fr.page * PAGESIZE);
    fr.aged_at = now;
    fr.state = kFrameAged;
    g.c.active_frames--;
    g.c.aged_frames++;
}

u32 getFreeFrame() {
    u16 now = stamp_now();
    s32 best = -1;
    u32 best_score = 0;
    for (u32 n = 0; n < g.frames; n++) {
        u32 f = g.hand;
        g.hand = (g.hand + 1) % g.frames;
        PageFrame& fr = frames[f];
        u32 score = 0;
        switch (fr.state) {
        case kFrameFree:
            return f;
        case kFrameAged: {
            u16 age = u16(now - fr.aged_at);
            if (age >= kEvictAfter) {
                fr.aged_at = now;
                return f;
            }
            score = u32(age) + kAgeAfter;
            break;
        }
        case kFrameLoading:
            kprintf(" gff --  [%d] loading\n", f);
            continue;
        case kFrameActive: {
            u16 age = u16(now - fr.last_use);
            if (age > kAgeAfter) age_frame(f, now);
            score = age;
            break;
        }
        case kFrameLent:
            continue;
        default:
            kprintf("** vmip getFreeFrame: invalid 'state' %x\n", fr.state);
            panic(__FILE__, __LINE__, "vmip getFreeFrame: invalid 'state'");
        }
        if (best < 0 || score > best_score) {
            best = s32(f);
            best_score = score;
        }
    }
    if (best < 0) panic(__FILE__, __LINE__, "vmi getFreeFrame: nothing free!! cannot happen");
    return u32(best);
}

u32 next_dir_word(u32 page) {
    if (page + 1 >= region_pages) return g.dir_after;
    u32 e = *region_entry(page + 1);
    if ((e & 0xF) == kOutBits) return e >> 4;
    for (u32 f = 0; f < g.frames; f++)
        if (frames[f].state != kFrameFree && frames[f].state != kFrameLent &&
            frames[f].page == page + 1)
            return frames[f].dir_word;
    return e >> 4;
}

void loadFromFlash(u32 page, u32* e, u32 f) {
    PageFrame& fr = frames[f];
    u32 va = g.region_start + page * PAGESIZE;
    u32 dir = *e >> 4;
    *e = frame_pa(f) | kLoadingBit;
    tlb_drop(va);
    fr.dir_word = dir;
    fr.page = u16(page);
    fr.state = kFrameLoading;
    req.destination = g.window + f * PAGESIZE;
    req.start = dir;
    req.end = next_dir_word(page);
    sem_signal(req.request);
    bool interrupted = false;
    while (sem_wait(req.done) != 0) {
        if (!interrupted) kprintf("vmip: interrupt during loadFromFlash");
        interrupted = true;
    }
    cp15_write(CP15_DCACHE_CLEAN_ALL, 0);
    *e = frame_pa(f) | kMappedBits;
    tlb_drop(va);
    fr.state = kFrameActive;
    fr.last_use = stamp_now();
    g.c.free_frames--;
    g.c.active_frames++;
    lock_release(&g.lock);
    if (interrupted) {
        kprintf("vmip: interrupt during loadFromFlash to %x\n", va);
        thr_interrupt(thr_current());
    }
}

u32 pager_body(u32) {
    CzStream* s = &g.stream;
    for (;;) {
        while (sem_wait(req.request) != 0) {
        }
        s->start_offset = req.start;
        s->end_offset = req.end;
        s->status = 1;
        s->reader(s);
        if (s->status != 0)
            panic(__FILE__, __LINE__, "Unable to read compressed page at offset 0x%04ulx",
                  req.start);
        int r = cz_inflate_page(s, req.destination);
        if (r == kCzResetFailed)
            panic(__FILE__, __LINE__,
                  "Unable to reset compression algorithm for page at offset 0x%04ulx", req.start);
        if (r != 0)
            panic(__FILE__, __LINE__,
                  "Decompression of page 0x%04ulx to 0x%04ulx failed with return value of %d",
                  req.start, req.destination, r);
        sem_signal(req.done);
    }
}

void evict_top(u32 n) {
    for (u32 f = g.frames - n; f < g.frames; f++) {
        evictPage(frames[f].state, f);
        frames[f].state = kFrameLent;
        g.c.free_frames--;
    }
}

u64 h_evict_top(u32 n, u32, u32, u32) {
    if (n == 0 || n > g.frames) return swi_result(0xFFFFFFFFu);
    evict_top(n);
    return swi_result(g.frames - n);
}

} // namespace

s32 vmip_code_fault(u32 a, u32 pc) {
    return vm_data_abort(a, pc);
}

bool vmip_in_region(u32 a) {
    return PagingCapable && frames && a >= g.region_start && a <= g.region_end;
}

u32 vmiPagingInit1() {
    if (vmiFlashDirAddress == 0xFFFFFFFFu) {
        kprintf("Paging Disabled - Kernel not backed to Flash\n");
        PagingCapable = 0;
        return 0;
    }
    if (vmiFlashDirAddress < kDirLow || vmiFlashDirAddress >= kDirHigh)
        panic(__FILE__, __LINE__, " ** vmiPagingInit1: bad vmiFlashDirAddress pointer? %x",
              vmiFlashDirAddress);
    u32 start = ptr_word(__ip_region_start) & ~0xFFFu;
    u32 end = ptr_word(__ip_region_end);
    if (!__ip_region_start || !__ip_region_end || end <= start) PagingCapable = 0;
    if (PagingCapable) {
        // The directory must hold the region's words and the one after it, inside RAM.
        u32 last_word = (end - kImageBase) / PAGESIZE + 2;
        u32 length = *word_ptr<u32>(vmiFlashDirAddress);
        if (start < kImageBase || length < last_word ||
            u64(vmiFlashDirAddress) + 4ull * (last_word + 1) > kDirHigh)
            panic(__FILE__, __LINE__, " ** vmiPagingInit1: bad vmiFlashDirAddress pointer? %x",
                  vmiFlashDirAddress);
    }
    if (!PagingCapable) {
        kprintf("vmiPagingInit1 -- not PagingCapable\n");
        return 0;
    }
    g.region_start = start;
    g.region_end = end;
    region_pages = (end - start) / PAGESIZE + 1;
    g.frames = region_pages * 20 / 100;
    // One instruction of this processor may straddle two pages and take an operand from a
    // third: with fewer frames its pages would push each other out for ever.
    if (g.frames < kMinFrames) g.frames = region_pages < kMinFrames ? region_pages : kMinFrames;
    g.frame_base = start;
    g.page_base = (start - kImageBase) / PAGESIZE;
    frames = word_ptr<PageFrame>(prevm_malloc(g.frames * sizeof(PageFrame), 4));
    // The directory lies in memory that is free once the unit is on: keep the region's words.
    u32* dir = word_ptr<u32>(vmiFlashDirAddress);
    dir_length = dir[0];
    region_dir = word_ptr<u32>(prevm_malloc((region_pages + 1) * 4, 4));
    for (u32 p = 0; p <= region_pages; p++)
        region_dir[p] = dir[1 + g.page_base + p];
    for (u32 f = 0; f < g.frames; f++)
        frames[f] = {0, 0, kFrameFree, 0, 0};
    g.c = {};
    g.c.free_frames = g.frames;
    g.hand = 0;
    vm_stats.paged_code_pages = region_pages;
    vm_stats.frames_in_service = g.frames;
    kprintf(" vmiPagingInit1: %d frames (%d%% : -%d)  pages %p to %p.. \n", g.frames, 20,
            region_pages - g.frames, (void*)uptr(start), (void*)uptr(end));
    swi_register(0x3c, h_evict_top);
    g.stream = {};
    g.stream.reader = nor_boot_flash() ? cz_nor_read_page : cz_nand_read_page;
    g.stream.page_size = PAGESIZE;
    g.stream.zs.zalloc = zone_alloc_boot;
    g.stream.zs.zfree = zone_free_boot;
    if (inflateInit(&g.stream.zs) != Z_OK)
        panic(__FILE__, __LINE__, "Unable to initialise decompression engine for paging");
    return (region_pages - g.frames) * PAGESIZE;
}

void vmiPagingInit2() {
    if (!PagingCapable) {
        kprintf("vmiPagingInit2 -- not PagingCapable\n");
        return;
    }
    kprintf(" vmiPagingInit2 -- flash Dir @%x, length %d;  offset %x\n", vmiFlashDirAddress,
            dir_length, g.page_base + 1);
    for (u32 p = 0; p < region_pages; p++) {
        u32* e = region_entry(p);
        if (!e)
            panic(__FILE__, __LINE__,
                  "reference to non-existent memory (? ?)(no 2nd lvl PTE for this va)");
        *e = (region_dir[p] << 4) | kOutBits;
        tlb_drop(g.region_start + p * PAGESIZE);
    }
    g.dir_after = region_dir[region_pages];
    g.window = vmem_map_physical(0, g.frame_base, g.frames * PAGESIZE, 0);
    if (is_error(g.window)) panic(__FILE__, __LINE__, "no window for the pager: %R", g.window);
    for (u32 f = 0; f < g.frames; f++) {
        *vm_entry(g.window + f * PAGESIZE, false) = frame_pa(f) | 0xFFE;
        tlb_drop(g.window + f * PAGESIZE);
    }
    // The region's memory beyond the frames is free memory from now on.
    for (u32 pa = g.frame_base + g.frames * PAGESIZE; pa < g.region_start + region_pages * PAGESIZE;
         pa += PAGESIZE)
        pagemap_release_page(pa);
}

void vmiPagingInit3() {
    if (!PagingCapable || !frames) return;
    req.request = sem_create();
    req.done = sem_create();
    if (is_error_ptr(req.request) || is_error_ptr(req.done))
        panic(__FILE__, __LINE__, "no semaphores for the pager");
    g.pager_thread = thr_create(nullptr, pager_body, 0);
    if (is_error_ptr(g.pager_thread)) panic(__FILE__, __LINE__, "no pager thread");
    thr_set_priority(g.pager_thread, 25);
    kprintf("%s: _vmiGlobals.pager_thread = %p\n", "vmiPagingInit3", (void*)g.pager_thread);
}

s32 handle_ipagefault(u32 a, u32 pc) {
    g.c.faults++;
    if (!frames || a < g.region_start || a > g.region_end) {
        kprintf("** handle_ipagefault:  illegal memory reference?? : ref to %p from instr at %p\n",
                (void*)uptr(a), (void*)uptr(pc));
        return -1;
    }
    u32* e = vm_entry(a, false);
    if (!e) {
        kprintf("** bad page table info for reference -- seen by vmipaging\n** ref: va=%x, L1 page "
                "table @%p has  %x ((vpagetable @%p))\n",
                a, (void*)vm_l1, vm_l1[a >> 20], (void*)uptr(vm_l2va[a >> 20]));
        panic(__FILE__, __LINE__,
              "reference to non-existent memory (? ?)(no 2nd lvl PTE for this va)");
    }
    lock_acquire(&g.lock);
    u32 v = *e;
    g.last_address = a;
    g.last_entry = v;
    u32 page = (a - g.region_start) / PAGESIZE;
    if ((v & 3) == 2) {
        if ((a & ~0xFFFu) == g.repeat_address) {
            if (++g.repeats > 100)
                panic(__FILE__, __LINE__, "** apparent infinite ref loop, page 'OK'  %x", a);
        } else {
            g.repeat_address = a & ~0xFFFu;
            g.repeats = 1;
        }
        kprintf(" -- vmip: situation now ok, ref from %p to page %p is 'in', pte: %x @%p %d, \n",
                (void*)uptr(pc), (void*)uptr(a), v, (void*)e, g.repeats);
        lock_release(&g.lock);
        return 0;
    }
    g.repeats = 0;
    g.repeat_address = 0;
    if ((v & 0xF) != kOutBits && (v & 0xB) == 0 && (v & kAgedBit)) {
        g.c.soft_faults++;
        vm_stats.soft_faults++;
        u32 f = ((v & ~0xFFFu) - g.frame_base) / PAGESIZE;
        frames[f].state = kFrameActive;
        frames[f].last_use = stamp_now();
        *e = (v & ~0xFFFu) | kMappedBits;
        tlb_drop(a);
        g.c.aged_frames--;
        g.c.active_frames++;
        lock_release(&g.lock);
        return 0;
    }
    if ((v & 0xB) == 0 && (v & kLoadingBit)) {
        lock_release(&g.lock);
        panic(__FILE__, __LINE__, "loading...NYI .. should have been stopped with lock, now");
    }
    if ((v & 0xF) != kOutBits) {
        lock_release(&g.lock);
        kprintf("*** unexpected situation here, xtype not OUT\n");
        kprintf("*** at t=%d va=%p: pt2 entry %x @ %x \n", u32(ticks_now()), (void*)uptr(a), v,
                ptr_word(e));
        panic(__FILE__, __LINE__, "unexpected situation, entry %x at va %p", v, (void*)uptr(a));
    }
    g.c.hard_faults++;
    u32 f = getFreeFrame();
    g.last_frame = f;
    evictPage(frames[f].state, f);
    loadFromFlash(page, e, f);
    return 0;
}

void evictPage(u32 state, u32 f) {
    PageFrame& fr = frames[f];
    switch (state) {
    case kFrameFree:
    case kFrameLent:
        g.c.free_frames--;
        break;
    case kFrameAged:
    case kFrameActive: {
        if (state == kFrameAged)
            g.c.aged_frames--;
        else
            g.c.active_frames--;
        g.c.evictions++;
        vm_stats.evictions++;
        u32* e = region_entry(fr.page);
        g.last_evicted = *e;
        *e = (fr.dir_word << 4) | kOutBits;
        tlb_drop(g.region_start + fr.page * PAGESIZE);
        break;
    }
    default:
        panic(__FILE__, __LINE__, "evictPage - bad state");
    }
    g.c.free_frames++;
    fr.state = kFrameFree;
}

u32 vmip_borrowMemory(u32 bytes) {
    u32 n = (bytes + PAGESIZE - 1) / PAGESIZE;
    if (s32(g.frames) - s32(n) <= 127) {
        kprintf("vmip.borrowMemory: requesting too many pages %d, lim is %d\n", n,
                s32(g.frames) - 128);
        return kNoMemory;
    }
    lock_acquire(&g.lock);
    u32 first = swi_result_low(swi_call(0x3c, h_evict_top, n));
    g.saved_frames = g.frames;
    g.frames -= n;
    vm_stats.frames_in_service = g.frames;
    g.lent = n;
    g.lending = 1;
    g.returned = 0;
    if (g.hand >= g.frames) g.hand = 0;
    lock_release(&g.lock);
    return g.frame_base + first * PAGESIZE;
}

u32 vmip_returnMemory() {
    if (!g.lending) return 0;
    lock_acquire(&g.lock);
    g.frames = g.saved_frames;
    vm_stats.frames_in_service = g.frames;
    g.lending = 0;
    lock_release(&g.lock);
    return g.lent;
}

bool vmip_frame_release(u32 pa) {
    if (!frames || pa < g.frame_base ||
        pa >= g.frame_base + (g.lending ? g.saved_frames : g.frames) * PAGESIZE)
        return false;
    u32 f = (pa - g.frame_base) / PAGESIZE;
    if (frames[f].state == kFrameLent) {
        frames[f].state = kFrameFree;
        g.c.free_frames++;
        g.returned++;
    }
    return true;
}

const VmiCounters& vmip_counters() {
    return g.c;
}
u32 vmip_frame_count() {
    return g.frames;
}
u32 vmip_region_pages() {
    return region_pages;
}
const PageFrame* vmip_frame(u32 i) {
    return frames ? &frames[i] : nullptr;
}
