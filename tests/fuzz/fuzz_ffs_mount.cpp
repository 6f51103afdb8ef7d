// libFuzzer target: the flash file system's mount, listing and reads over a damaged volume.
// The DiskOnChip's linear page calls work on a byte array holding a clean volume 0, cut down to
// 64 blocks and filled at start with a few files and directories; a page programmed twice
// without an erase holds the AND of both, as on the chip. The input is a list
// of 5-byte records (page number: 2 bytes, offset in the page: 2 bytes, new byte) laid over the
// pages a clean mount reads. The target mounts volume 0, lists the whole tree and reads every file;
// when the mount is writable it writes a file, remounts and checks the file reads back equal.
// Every page the run changed is put back from an undo log before the next run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ruda/fs/ffs/ffs.h"
#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/omap/3.2/flcustom/mdoc.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/queue/osevent.h"
#include "tests/support/host_kernel.h"

// The harness's own page work is not what is fuzzed: it is left out of the coverage, so that a
// run spends its time in the file system.
#define HARNESS __attribute__((no_sanitize("coverage")))

namespace {

std::vector<uint8_t> g_image;
struct Undo {
    uint32_t offset;
    uint8_t bytes[kMdocPage];
};
std::vector<Undo> g_undo;
std::vector<uint8_t> g_saved;    // per page: already in the undo log of this run
std::set<uint32_t> g_read_pages; // page offsets a clean mount and walk read
std::vector<uint32_t> g_targets;
bool g_recording;

HARNESS bool in_image(uint32_t a, uint32_t count) {
    return a % kMdocPage == 0 && uint64_t(a) + uint64_t(count) * kMdocPage <= g_image.size();
}

HARNESS void save_page(uint32_t a) {
    if (g_saved[a / kMdocPage]) return;
    g_saved[a / kMdocPage] = 1;
    Undo u;
    u.offset = a;
    memcpy(u.bytes, &g_image[a], kMdocPage);
    g_undo.push_back(u);
}

HARNESS void restore_all() {
    for (const Undo& u : g_undo) {
        memcpy(&g_image[u.offset], u.bytes, kMdocPage);
        g_saved[u.offset / kMdocPage] = 0;
    }
    g_undo.clear();
}

// Reads a file whole, with a bound on what a damaged length can make it read.
void read_file(const std::string& path) {
    FfsFile* f = ffs_open(0, path.c_str(), "r");
    if (is_error_ptr(f)) return;
    static uint8_t buffer[16384];
    for (int i = 0; i < 256 && fs_read(buffer, 1, sizeof buffer, f) > 0; i++) {
    }
    ffs_close(f);
}

void walk(const std::string& dir, int depth, int* budget) {
    FfsDirList* d = ffs_opendir(0, dir.c_str());
    if (is_error_ptr(d)) return;
    char name[300];
    std::vector<std::string> subdirs;
    while (--*budget > 0 && ffs_readdir(name, sizeof name, d) >= 0) {
        std::string full = dir == "/" ? "/" + std::string(name) : dir + "/" + name;
        FfsStat st{};
        if (ffs_stat(0, full.c_str(), &st)) continue;
        if (st.mode & 1)
            subdirs.push_back(full);
        else
            read_file(full);
    }
    ffs_closedir(d);
    if (depth < 12)
        for (auto& s : subdirs)
            walk(s, depth + 1, budget);
}

void mount_and_walk() {
    int budget = 2000;
    walk("/", 0, &budget);
}

// The template: volume 0 cut down to kVolumeBlocks blocks (a mount's work grows with the
// volume), formatted and filled by the file system itself as nandimg fills its images: a few
// directories, a small file, a file of several clusters written over a removed one, an empty
// file and a long name.
constexpr uint32_t kVolumeBlocks = 64;

void put_file(const char* path, const std::string& body) {
    FfsFile* f = ffs_open(0, path, "w");
    bool written = !is_error_ptr(f) &&
                   (body.empty() || ffs_write(body.data(), 1, u32(body.size()), f) == body.size());
    if (!is_error_ptr(f) && ffs_close(f)) written = false;
    if (!written) {
        fprintf(stderr, "fuzz_ffs_mount: the template's %s cannot be written\n%s", path,
                host_kernel::take_output().c_str());
        abort();
    }
}

void make_template() {
    FfsBoardVolume& v = ffs_board_volumes[0];
    v.end = v.start + kVolumeBlocks;
    g_image.assign(size_t(v.end) * kMdocBlock, 0xFF);
    g_saved.assign(g_image.size() / kMdocPage, 0);
    ffs_volumes_init();
    ErrorCode e = ffs_mount_volume(0, 0);
    if ((e && e != kFfsErrFormat) || ffs_format(0) || ffs_mkdir(0, "/dir") ||
        ffs_mkdir(0, "/dir/sub")) {
        fprintf(stderr, "fuzz_ffs_mount: the template cannot be formatted\n%s",
                host_kernel::take_output().c_str());
        abort();
    }
    std::string big;
    for (int i = 0; i < 312; i++)
        big += "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+-";
    put_file("/a.txt", "hello flash\n");
    put_file("/dir/big.bin", big);
    put_file("/dir/sub/empty", "");
    put_file("/dir/sub/long name.with.dots", "hello flash\n");
    if (ffs_delete(0, "/a.txt")) abort();
    put_file("/a.txt", big);
    ffs_volumes_reset();
    g_undo.clear();
    std::fill(g_saved.begin(), g_saved.end(), 0);
}

void setup() {
    make_template();
    ffs_volumes_init();
    g_recording = true;
    if (ffs_mount_volume(0, 0)) {
        fprintf(stderr, "fuzz_ffs_mount: the clean image does not mount\n");
        abort();
    }
    mount_and_walk();
    g_recording = false;
    ffs_volumes_reset();
    restore_all();
    g_targets.assign(g_read_pages.begin(), g_read_pages.end());
    host_kernel::take_output();
}

constexpr uint32_t kProbeLength = 3000;
uint8_t probe_byte(uint32_t i) {
    return uint8_t(i * 131 + (i >> 8) * 7 + 1);
}

// A writable mount must keep what is written after it.
void write_and_remount() {
    FfsFile* f = ffs_open(0, "/fuzz.new", "w");
    if (is_error_ptr(f)) return;
    static uint8_t data[kProbeLength];
    for (uint32_t i = 0; i < kProbeLength; i++)
        data[i] = probe_byte(i);
    uint32_t wrote = ffs_write(data, 1, kProbeLength, f);
    ErrorCode closed = ffs_close(f);
    if (wrote != kProbeLength || closed) return; // a full or failing volume may refuse it
    ffs_volumes_reset();
    ErrorCode e = ffs_mount_volume(0, 0);
    if (e) {
        fprintf(stderr, "remount after a write failed: 0x%08x\n%s", e,
                host_kernel::take_output().c_str());
        abort();
    }
    FfsFile* g = ffs_open(0, "/fuzz.new", "r");
    if (is_error_ptr(g)) {
        fprintf(stderr, "the file written is gone after a remount\n%s",
                host_kernel::take_output().c_str());
        abort();
    }
    static uint8_t back[kProbeLength + 1];
    uint32_t got = fs_read(back, 1, sizeof back, g);
    ffs_close(g);
    if (got != kProbeLength || memcmp(back, data, kProbeLength) != 0) {
        fprintf(stderr, "the file written reads back %u bytes, not the ones written\n%s", got,
                host_kernel::take_output().c_str());
        abort();
    }
}

} // namespace

// The DiskOnChip's sector calls over the image (the page calls over them are the board's own,
// mdoc_pages.cpp); the kernel partition below partition 2 is read-only.
u8 mdoc_mounting;
HARNESS u32 mdoc_read_pages(u32 a, void* buffer, u32 count) {
    if (!in_image(a, count)) return 3;
    memcpy(buffer, &g_image[a], size_t(count) * kMdocPage);
    if (g_recording)
        for (u32 i = 0; i < count; i++)
            g_read_pages.insert(a + i * kMdocPage);
    return 0;
}
HARNESS u32 mdoc_write_sectors(u32 a, const void* buffer, u32 count) {
    if (a < kMdocPart2 || !in_image(a, count)) return 3;
    for (u32 i = 0; i < count; i++)
        save_page(a + i * kMdocPage);
    // Programming only clears bits, as on the NAND.
    const u8* src = static_cast<const u8*>(buffer);
    u8* dst = &g_image[a];
    size_t n = size_t(count) * kMdocPage, i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t d, s;
        memcpy(&d, dst + i, 8);
        memcpy(&s, src + i, 8);
        d &= s;
        memcpy(dst + i, &d, 8);
    }
    for (; i < n; i++)
        dst[i] &= src[i];
    return 0;
}
HARNESS u32 mdoc_delete_sectors(u32 a, u32 count) {
    if (a < kMdocPart2 || !in_image(a, count)) return 3;
    for (u32 i = 0; i < count; i++)
        save_page(a + i * kMdocPage);
    memset(&g_image[a], 0xFF, size_t(count) * kMdocPage);
    return 0;
}
u32 mdoc_end_block() {
    return 0;
}
void osEventPost(const char*, const char*, int) {}

// The commit stops the system when its own bookkeeping is wrong: a finding of this target.
void panic(const char*, int, const char*, ...) {
    __builtin_trap();
}
u32 rtc_get_seconds() {
    return 1000000;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (setup(), true);
    (void)ready;
    for (size_t i = 0; i + 5 <= size; i += 5) {
        uint32_t page =
            g_targets[(uint32_t(data[i]) | uint32_t(data[i + 1]) << 8) % g_targets.size()];
        uint32_t offset = (uint32_t(data[i + 2]) | uint32_t(data[i + 3]) << 8) % kMdocPage;
        save_page(page);
        g_image[page + offset] = data[i + 4];
    }
    ffs_volumes_init();
    if (ffs_mount_volume(0, 0) == 0) {
        mount_and_walk();
        if (!ffs_volume_readonly(0)) write_and_remount();
    }
    ffs_volumes_reset();
    restore_all();
    host_kernel::take_output();
    return 0;
}
