// Demand paging of the paged region: every page runs with 20 % frames, faults and evictions are
// counted, concurrent faults load a page once, the unpaged mode, and broken flash contents.
#include <gtest/gtest.h>

#include "ruda/port/time/timer.h"
#include "tests/paging/paged_code.h"
#include "tests/paging/paging_fixture.h"

using sim::testing::run_kernel;
using namespace pagetest;

namespace {

void run_all_pages() {
    for (u32 i = 0; i < kPagedFunctions; i++)
        KCHECK(call_paged(i, i + 7) == expected_paged(i, i + 7));
    for (u32 i = 0; i < kPagedTableWords; i += 97)
        KCHECK(paged_table_word(i) == expected_table_word(i));
    KCHECK(paged_table_word(kPagedTableWords - 1) == expected_table_word(kPagedTableWords - 1));
}

TEST(Paging, EveryPageRunsInTwentyPercentFrames) {
    ffstest::ScratchImage nand;
    auto r = run_kernel([&] {
        boot_paged(nand.path);
        u32 pages = vmip_region_pages();
        KCHECK(pages == (ptr_word(__ip_region_end) - region_start()) / 4096 + 1);
        KCHECK(vmip_frame_count() == pages * 20 / 100);
        KCHECK(vm_stats.paged_code_pages == pages && vm_stats.frames_in_service == pages / 5);
        run_all_pages();
        const VmiCounters& c = vmip_counters();
        // Every page came in at least once; all but the first frames' worth pushed one out.
        if (c.hard_faults < pages)
            sim::testing::fail("%u hard faults for %u pages", c.hard_faults, pages);
        KCHECK(c.evictions == c.hard_faults - vmip_frame_count());
        KCHECK(vm_stats.evictions == c.evictions);
        KCHECK(c.free_frames == 0 && c.active_frames + c.aged_frames == vmip_frame_count());
        // A page still in its frame costs no fault.
        u32 last = kPagedTableWords - 1, before = c.faults;
        KCHECK(paged_table_word(last) == expected_table_word(last));
        KCHECK(c.faults == before);
        run_all_pages();
        // Lending must leave at least 128 frames in service: with five it fails softly, and
        // nothing is lent or given back.
        KCHECK(vmip_borrowMemory(4096) == 0x80115000u);
        KCHECK(vmip_frame_count() == pages / 5 && vmip_returnMemory() == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("vmip.borrowMemory: requesting too many pages 1, lim is -123"),
              std::string::npos);
    EXPECT_NE(r.output.find(" vmiPagingInit1: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("vmiPagingInit3: _vmiGlobals.pager_thread = "), std::string::npos);
}

// The packer writes this very executable's region into the flash and the boot code's loader
// finds the directory there: the region runs from those pages.
TEST(Paging, PackedImageBootsFromTheLoadedDirectory) {
    ffstest::ScratchImage nand;
    auto packed = sim::testing::run_program(sim::testing::bin_dir() + "/czpack",
                                            {sim::testing::bin_dir() + "/paging_test", nand.path});
    ASSERT_EQ(packed.exit_code, 0) << packed.output << packed.errors;
    // Not an image, or an image without a paged region: refused, flash untouched.
    ffstest::ScratchImage other;
    for (const std::string& bad : {nand.path, sim::testing::bin_dir() + "/czpack"})
        EXPECT_EQ(sim::testing::run_program(sim::testing::bin_dir() + "/czpack", {bad, other.path})
                      .exit_code,
                  1)
            << bad;
    auto r = run_kernel([&] {
        vmiFlashDirAddress = sim::load_paging_directory(nand.path.c_str());
        KCHECK(vmiFlashDirAddress == 0x10300000u);
        kt::boot();
        sim::doc_attach(nand.path.c_str());
        mount_tffs_volumes();
        run_all_pages();
        KCHECK(vmip_counters().hard_faults >= vmip_region_pages());
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    // Without the header the boot code passes -1.
    ffstest::ScratchImage blank;
    auto u = run_kernel([&] {
        KCHECK(sim::load_paging_directory(blank.path.c_str()) == 0xFFFFFFFFu);
        return 0;
    });
    EXPECT_EQ(u.exit_code, 0) << u.output << u.errors;
}

TEST(Paging, UnpagedImageKeepsTheRegionResident) {
    auto r = run_kernel([] {
        vmiFlashDirAddress = 0xFFFFFFFFu;
        kt::boot();
        run_all_pages();
        KCHECK(!PagingCapable && vmip_counters().faults == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("Paging Disabled - Kernel not backed to Flash"), std::string::npos);
    EXPECT_NE(r.output.find("ipaging saves 0 bytes"), std::string::npos);
}

u32 fault_on_page_seven(u32 done) {
    KCHECK(call_paged(7, 3) == expected_paged(7, 3));
    ++*word_ptr<volatile u32>(done);
    return 0;
}

TEST(Paging, TwoThreadsFaultingOnOnePageLoadItOnce) {
    ffstest::ScratchImage nand;
    auto r = run_kernel([&] {
        boot_paged(nand.path);
        static u32 done;
        u32 hard = vmip_counters().hard_faults;
        kt::spawn(fault_on_page_seven, ptr_word(&done), 20);
        kt::spawn(fault_on_page_seven, ptr_word(&done), 20);
        while (*reinterpret_cast<volatile u32*>(&done) < 2)
            thr_yield();
        KCHECK(vmip_counters().hard_faults == hard + 1);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find(" -- vmip: situation now ok, ref from "), std::string::npos)
        << r.output;
}

// One stamp unit is 65536 ticks; an active frame older than 0x80 units is aged by the clock's
// next sweep and its page then comes back by a soft fault, without a flash read.
TEST(Paging, IdleFramesAgeAndComeBackBySoftFaults) {
    ffstest::ScratchImage nand;
    auto r = run_kernel([&] {
        boot_paged(nand.path, Damage::None, true);
        u32 frames = vmip_frame_count();
        for (u32 i = 0; i < frames; i++)
            KCHECK(call_paged(i, 1) == expected_paged(i, 1));
        const VmiCounters& c = vmip_counters();
        KCHECK(c.active_frames == frames && c.evictions == 0);
        KCHECK(sleep_ticks(0x90ull << 16) == 0);
        // A new page: the sweep ages every idle frame and, finding none old enough to take at
        // once, evicts the first of the equally old ones.
        u32 hard = c.hard_faults;
        KCHECK(call_paged(frames, 2) == expected_paged(frames, 2));
        KCHECK(c.hard_faults == hard + 1 && c.evictions == 1 && c.soft_faults == 0);
        KCHECK(c.aged_frames == frames - 1 && c.active_frames == 1);
        u32 aged = frames;
        for (u32 f = 0; f < frames; f++)
            if (vmip_frame(f)->state == kFrameAged && aged == frames) aged = f;
        KCHECK(aged < frames);
        u32 page = vmip_frame(aged)->page;
        // The function on that page is the region's page'th (one per page from the start).
        KCHECK(call_paged(page, 3) == expected_paged(page, 3));
        KCHECK(c.soft_faults == 1 && vm_stats.soft_faults == 1 && c.hard_faults == hard + 1);
        KCHECK(vmip_frame(aged)->state == kFrameActive && c.aged_frames == frames - 2);
        // Resident again: no fault at all.
        u32 faults = c.faults;
        KCHECK(call_paged(page, 4) == expected_paged(page, 4));
        KCHECK(c.faults == faults);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Paging, BrokenFlashContentsStopTheSystem) {
    struct Case {
        Damage damage;
        const char* text;
    } cases[] = {
        {Damage::DirOutsideRam, " ** vmiPagingInit1: bad vmiFlashDirAddress pointer? 10400000"},
        {Damage::CorruptPage, "Decompression of page 0x"},
        {Damage::TruncatedPage, "Decompression of page 0x"},
        {Damage::TrailerCut, "Decompression of page 0x"},
        {Damage::RangeRunsOn, "Decompression of page 0x"},
        {Damage::ReadError, "NAND read returned unhandleable error"},
    };
    for (const Case& c : cases) {
        ffstest::ScratchImage nand;
        auto r = run_kernel([&] {
            boot_paged(nand.path, c.damage);
            run_all_pages();
            return 0;
        });
        EXPECT_NE(r.exit_code, 0) << c.text;
        EXPECT_NE(r.output.find(c.text), std::string::npos) << c.text << "\n" << r.output;
    }
}

} // namespace
