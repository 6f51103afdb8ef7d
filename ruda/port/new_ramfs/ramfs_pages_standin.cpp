// Provisional memory of the RAM file system until the kernel address space and the physical page
// map land: a pool of pages in the image's data, a scan of that pool for pages with a file-system
// magic in place of the page map's rescued list, and a clock of fixed seconds.
#include "ruda/port/new_ramfs/ramfs_internal.h"
#include "ruda/port/new_ramfs/ramfs_pages.h"
#include "ruda/port/new_ramfs/ramfs_standin.h"

namespace {

constexpr u32 kPoolPages = 512;
constexpr u32 kOutOfPages = 0x80114000u;
alignas(4096) u8 pool[kPoolPages][kRamfsPageSize];
bool used[kPoolPages];
u32 rescued[kPoolPages];
u32 rescued_count, rescued_next;
u32 clock_seconds = 1000000;

u32 index_of(const u8* page) {
    return u32((page - &pool[0][0]) / kRamfsPageSize);
}

} // namespace

u8* ramfs_page_get() {
    for (u32 i = 0; i < kPoolPages; i++) {
        if (!used[i]) {
            used[i] = true;
            return pool[i];
        }
    }
    return word_ptr<u8>(kOutOfPages);
}

void ramfs_page_put(u8* page) {
    used[index_of(page)] = false;
}
void ramfs_page_clean(u8*) {}

u8* ramfs_rescued_next() {
    if (rescued_next >= rescued_count) return nullptr;
    u32 i = rescued[rescued_next++];
    used[i] = true;
    return pool[i];
}

u32 ramfs_total_pages() {
    return kPoolPages + 2048;
}
u32 ramfs_reserved_pages() {
    return 0;
}
u32 ramfs_free_pages() {
    u32 n = 0;
    for (bool u : used)
        n += !u;
    return n;
}

u32 ramfs_clock_seconds() {
    return clock_seconds;
}
u32 ramfs_rtc_to_true(u32 seconds) {
    return seconds;
}
u32 ramfs_true_to_rtc(u32 seconds) {
    return seconds;
}

void ramfs_standin_reset() {
    rescued_count = rescued_next = 0;
    for (u32 i = 0; i < kPoolPages; i++) {
        used[i] = false;
        u32 magic = pg32(pool[i], kPageMagic);
        if (magic == kRamfsHeaderMagic || magic == kRamfsDataMagic) rescued[rescued_count++] = i;
    }
    ramfs_root_node = nullptr;
    ramfs_next_id = 0;
    ramfs_page_limit = 0;
    ramfs_pages_held = 0;
}

void ramfs_standin_set_clock(u32 seconds) {
    clock_seconds = seconds;
}
u8* ramfs_standin_page(u32 index) {
    return index < kPoolPages ? pool[index] : nullptr;
}
