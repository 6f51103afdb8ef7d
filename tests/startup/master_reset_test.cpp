// The master-reset branch of start-up: only a marker on volume 0 clears the RAM file system and
// formats the user volume.
#include <gtest/gtest.h>

#include "ruda/arm/boot/start.h"
#include "ruda/port/new_ramfs/ramfs.h"
#include "tests/ffs/ffs_fixture.h"

using namespace sim::testing;
using namespace ffstest;

namespace {

RamfsNode* ramfs_file(const char* name, bool create) {
    u16 units[16];
    u32 n = 0;
    for (; name[n]; n++)
        units[n] = u8(name[n]);
    return create ? ramfs_create(units, n) : ramfs_lookup(ramfs_root(), units, n);
}

// One start as far as the branch goes, on kept memory and the same flash image: memory with the
// safe pages, the flash volumes mounted, the RAM file system's range, the branch, then the
// recovery.
void start(const ScratchImage& img) {
    boot_memory_with_safe_pages();
    attach(img.path);
    KCHECK(ffs_mount_volume(0, 0) == 0 && ffs_mount_volume(1, 0) == 0);
    ramfs_range_init();
    master_reset_if_requested();
    KCHECK(!is_error_ptr(ramfs_recover()));
}

} // namespace

TEST(MasterReset, OnlyTheMarkerClearsRamAndFormatsTheUserVolume) {
    ScratchImage img;
    KeptSdram memory;
    RunOptions kept;
    kept.sdram_fd = memory.fd();
    RunResult first = run_kernel(
        [&] {
            boot_memory_with_safe_pages();
            attach(img.path);
            format_volume(0);
            format_volume(1);
            ramfs_range_init();
            KCHECK(!is_error_ptr(ramfs_recover()));
            KCHECK(put(1, "/user", "u") == 0 && put(0, "/system", "s") == 0);
            RamfsNode* kept = ramfs_file("note", true);
            KCHECK(!is_error_ptr(kept));
            ramfs_unref(kept);
            return 0;
        },
        kept);
    ASSERT_EQ(first.exit_code, 0) << first.output << first.errors;

    // No marker: nothing changes.
    RunResult second = run_kernel(
        [&] {
            start(img);
            KCHECK(get(1, "/user") == "u" && !is_error_ptr(ramfs_file("note", false)));
            KCHECK(put(0, "/MasterReset", "") == 0);
            return 0;
        },
        kept);
    ASSERT_EQ(second.exit_code, 0) << second.output << second.errors;

    RunResult third = run_kernel(
        [&] {
            start(img);
            KCHECK(ffs_exists(0, "/MasterReset") == 0 && get(0, "/system") == "s");
            KCHECK(ffs_exists(1, "/user") == 0);
            KCHECK(is_error_ptr(ramfs_file("note", false)));
            return 0;
        },
        kept);
    EXPECT_EQ(third.exit_code, 0) << third.output << third.errors;
}
