// Lending frames from a region large enough for more than 128 frames: the limit, the lent frames
// left alone by the clock, and their return.
#include <gtest/gtest.h>

#include "ruda/arm/vmem/vm_internal.h"
#include "tests/paging/paged_bulk.h"
#include "tests/paging/paged_code.h"
#include "tests/paging/paging_fixture.h"

using sim::testing::run_kernel;
using namespace pagetest;

namespace {

void touch_bulk() {
    for (u32 p = 0; p < kPagedBulkPages; p++)
        KCHECK(paged_bulk_byte(p) == 0);
}

TEST(PagingLend, LendingKeepsAtLeast128FramesAndTheClockSkipsLentFrames) {
    ffstest::ScratchImage nand;
    auto r = run_kernel([&] {
        boot_paged(nand.path);
        u32 frames = vmip_frame_count();
        KCHECK(frames == vmip_region_pages() * 20 / 100 && frames == 130);
        touch_bulk();
        // Three pages would leave 127 frames: refused.
        KCHECK(vmip_borrowMemory(3 * 4096) == 0x80115000u && vmip_frame_count() == frames);
        // Two (one byte short of two pages rounds up) leave 128: the top two frames are lent.
        u32 base = region_start();
        u32 block = vmip_borrowMemory(2 * 4096 - 1);
        KCHECK(block == base + (frames - 2) * 4096);
        KCHECK(vmip_frame_count() == frames - 2 && vm_stats.frames_in_service == frames - 2);
        KCHECK(vmip_frame(frames - 2)->state == kFrameLent);
        KCHECK(vmip_frame(frames - 1)->state == kFrameLent);
        u32 evictions = vmip_counters().evictions;
        touch_bulk();
        KCHECK(vmip_counters().evictions > evictions);
        KCHECK(vmip_frame(frames - 2)->state == kFrameLent);
        KCHECK(vmip_frame(frames - 1)->state == kFrameLent);
        // The borrower gives one page back, then lending ends: the returned page is a free
        // frame, the one still lent stays lent, and both count in service again.
        pagemap_release_page(block);
        KCHECK(vmip_frame(frames - 2)->state == kFrameFree);
        KCHECK(vmip_returnMemory() == 2 && vmip_frame_count() == frames);
        KCHECK(vm_stats.frames_in_service == frames);
        KCHECK(vmip_returnMemory() == 0);
        touch_bulk();
        KCHECK(vmip_frame(frames - 2)->state != kFrameFree);
        KCHECK(vmip_frame(frames - 1)->state == kFrameLent);
        for (u32 i = 0; i < kPagedFunctions; i++)
            KCHECK(call_paged(i, i) == expected_paged(i, i));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
