// A paged kernel for tests and benchmarks: the region of this executable compressed into a
// NAND image, its directory in RAM, threads and the pager running.
#pragma once

#include "ruda/arm/paging/vmipaging.h"
#include "tests/ffs/ffs_fixture.h"
#include "tests/threads/kernel_fixture.h"
#include "tools/czpack/cz_image.h"

extern "C" char __ip_region_start[], __ip_region_end[];

namespace pagetest {

constexpr u32 kDirAt = 0x10200000u;

enum class Damage {
    None,
    CorruptPage,
    TruncatedPage,
    TrailerCut,
    RangeRunsOn,
    ReadError,
    DirOutsideRam
};

inline u32 region_start() {
    return ptr_word(__ip_region_start) & ~0xFFFu;
}

// Inside the run, before memory is booted: the compressed region into the NAND image at its
// place, the directory into RAM and its address as the boot argument.
inline void install_image(const std::string& nand, Damage damage) {
    cz::Image img;
    KCHECK(cz::build(
        region_start(), ptr_word(__ip_region_end),
        [](u32 i) { return word_ptr<const u8>(cz::kImageBase + i * cz::kPage); }, &img));
    u32 first = (region_start() - cz::kImageBase) / cz::kPage + 1; // directory word of page 0
    u32 victim = first + 5;
    u32 at = img.directory[victim];
    if (damage == Damage::CorruptPage)
        for (u32 i = 2; i < 12; i++)
            img.data[at + i] ^= 0xA5;
    if (damage == Damage::TruncatedPage) {
        // The page's stream ends early: its second half is gone, the next page starts there.
        u32 len = img.directory[victim + 1] - at;
        img.data.erase(img.data.begin() + at + len / 2, img.data.begin() + at + len);
        for (u32 w = victim + 1; w < img.directory.size(); w++)
            img.directory[w] -= len - len / 2;
    }
    // The range ends just before the stream's checksum, or holds extra bytes after the stream;
    // the later pages' words move with it, so only this page is wrong.
    if (damage == Damage::TrailerCut || damage == Damage::RangeRunsOn) {
        u32 end = img.directory[victim + 1];
        if (damage == Damage::TrailerCut)
            img.data.erase(img.data.begin() + end - 4, img.data.begin() + end);
        else
            img.data.insert(img.data.begin() + end, 8, 0x5A);
        for (u32 w = victim + 1; w < img.directory.size(); w++)
            img.directory[w] = damage == Damage::TrailerCut ? img.directory[w] - 4
                                                            : img.directory[w] + 8;
    }
    int fd = open(nand.c_str(), O_RDWR);
    KCHECK(fd >= 0);
    KCHECK(pwrite(fd, img.data.data(), img.data.size(), kCzNandOffset) == ssize_t(img.data.size()));
    close(fd);
    if (damage == Damage::ReadError) sim::doc_fail_read_page((kCzNandOffset + at) / 512);
    memcpy(word_ptr<void>(kDirAt), img.directory.data(), img.directory.size() * 4);
    vmiFlashDirAddress = damage == Damage::DirOutsideRam ? 0x10400000u : kDirAt;
}

// with_timers: the kernel timers too, so that threads can sleep through virtual time.
inline void boot_paged(const std::string& nand, Damage damage = Damage::None,
                       bool with_timers = false) {
    install_image(nand, damage);
    kt::boot(with_timers);
    sim::doc_attach(nand.c_str());
    mount_tffs_volumes();
}

} // namespace pagetest
