// libFuzzer target: the RAM file system rebuilt from whatever pages a reset left. The input is a
// list of page records: a control byte (bit 0: the page carries its right checksum; bits 1-2:
// header magic, data magic, or the record's own first word), then up to 40 bytes laid over the
// page's fields from its id on; the rest of the page holds a pattern. Every recovered file is
// read whole, then the tree is taken down again.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ruda/arm/crash/panic.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/new_ramfs/ramfs.h"
#include "ruda/port/new_ramfs/ramfs_internal.h"
#include "ruda/port/new_ramfs/ramfs_pages.h"
#include "ruda/port/threads/rwlock.h"

extern RamfsNode* ramfs_root_node;

namespace {

constexpr u32 kMaxPages = 24;
constexpr u32 kRecord = 41;
u8* g_rescued[kMaxPages];
u32 g_rescued_count, g_rescued_next;
long g_pages_out;

void read_tree(RamfsNode* dir, u32 depth) {
    for (RamfsNode* n = dir->child; n; n = n->sibling) {
        if (node_is_directory(n)) {
            if (depth < 16) read_tree(n, depth + 1);
            continue;
        }
        RamfsFile* f = ramfs_open(n, kRamfsModeRead);
        if (is_error_ptr(f)) continue;
        static u8 buffer[5000];
        for (int i = 0; i < 64 && ramfs_read(f, buffer, sizeof buffer) > 0; i++) {
        }
        ramfs_release(f);
    }
}

void take_down(RamfsNode* dir) {
    while (RamfsNode* child = dir->child) {
        take_down(child);
        ramfs_unlink(dir, child);
    }
}

} // namespace

// The file system's memory: pages of the test heap, which end at an unmapped page.
AddressSpace ramfs_range;
u8* ramfs_page_get() {
    void* p = emalloc(kRamfsPageSize);
    if (is_error_ptr(p)) return word_ptr<u8>(kRamfsNoSpace);
    g_pages_out++;
    return static_cast<u8*>(p);
}
void ramfs_page_put(u8* page) {
    g_pages_out--;
    efree(page);
}
void ramfs_page_clean(u8*) {}
u8* ramfs_rescued_next() {
    return g_rescued_next < g_rescued_count ? g_rescued[g_rescued_next++] : nullptr;
}
u32 ramfs_total_pages() {
    return 4096;
}
u32 ramfs_reserved_pages() {
    return 64;
}
u32 ramfs_free_pages() {
    return 2048;
}
u32 ramfs_group_reserve() {
    return 0;
}
u32 ramfs_clock_seconds() {
    return 1000;
}
u32 ramfs_rtc_to_true(u32 seconds) {
    return seconds;
}
u32 ramfs_true_to_rtc(u32 seconds) {
    return seconds;
}
u32 vm_virt_to_phys(u32 va) {
    return va;
}
VmStatsObject vm_stats_object;
VmStats& vm_stats = vm_stats_object.stats;

// The recovery stops the system only when it is called twice, which this target never does.
void panic(const char*, int, const char*, ...) {
    __builtin_trap();
}

// One thread: the node locks always succeed.
void rw_init(RwLock* lock) {
    memset(lock, 0, sizeof *lock);
}
ErrorCode rw_read_lock(RwLock*) {
    return 0;
}
void rw_read_unlock(RwLock*) {}
ErrorCode rw_write_lock(RwLock*) {
    return 0;
}
void rw_write_unlock(RwLock*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_rescued_count = g_rescued_next = 0;
    for (size_t at = 0; at < size && g_rescued_count < kMaxPages; at += kRecord) {
        u8* page = ramfs_page_get();
        if (is_error_ptr(page)) break;
        u8 control = data[at];
        size_t n = size - at - 1 < kRecord - 1 ? size - at - 1 : kRecord - 1;
        for (u32 i = 0; i < kRamfsPageSize; i++)
            page[i] = u8(i * 7 + control);
        memcpy(page + kPageId, data + at + 1, n);
        u32 kind = (control >> 1) & 3;
        if (kind == 0) pg32_set(page, kPageMagic, kRamfsHeaderMagic);
        if (kind == 1) pg32_set(page, kPageMagic, kRamfsDataMagic);
        if (control & 1) pg32_set(page, kPageCrc, ramfs_page_crc(page));
        g_rescued[g_rescued_count++] = page;
    }
    RamfsNode* root = ramfs_recover();
    if (!is_error_ptr(root)) {
        read_tree(root, 0);
        take_down(root);
        ramfs_unref(root);
    }
    ramfs_root_node = nullptr;
    // Every page given to the recovery is in the tree or was freed: none may be left over.
    if (g_pages_out != 0) __builtin_trap();
    return 0;
}

// A pointer above 4 GB stored in a word: a fault of the code under test.
extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}
