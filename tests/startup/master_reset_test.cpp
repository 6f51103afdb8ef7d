// The master-reset branch of start-up: only a marker on volume 0 clears the RAM file system and
// formats the user volume.
#include <gtest/gtest.h>

#include "ruda/arm/start.h"
#include "ruda/port/new_ramfs/ramfs.h"
#include "ruda/port/new_ramfs/ramfs_standin.h"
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

} // namespace

TEST(MasterReset, OnlyTheMarkerClearsRamAndFormatsTheUserVolume) {
    ScratchImage img;
    RunResult r = run_kernel([&] {
        attach(img.path);
        format_volume(0);
        format_volume(1);
        KCHECK(!is_error_ptr(ramfs_recover()));
        KCHECK(put(1, "/user", "u") == 0 && put(0, "/system", "s") == 0);
        RamfsNode* kept = ramfs_file("note", true);
        KCHECK(!is_error_ptr(kept));
        ramfs_unref(kept);

        // At start the branch runs after a reset and before the RAM file system is recovered.
        ramfs_standin_reset();
        master_reset_if_requested(); // no marker: nothing changes
        KCHECK(!is_error_ptr(ramfs_recover()));
        KCHECK(get(1, "/user") == "u" && !is_error_ptr(ramfs_file("note", false)));

        KCHECK(put(0, "/MasterReset", "") == 0);
        ramfs_standin_reset();
        master_reset_if_requested();
        KCHECK(!is_error_ptr(ramfs_recover()));
        KCHECK(ffs_exists(0, "/MasterReset") == 0 && get(0, "/system") == "s");
        KCHECK(ffs_exists(1, "/user") == 0);
        KCHECK(is_error_ptr(ramfs_file("note", false)));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
