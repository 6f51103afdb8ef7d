// The compressed copy of the paged region: every 4 KB page one zlib stream, and the page
// directory (word 0 its length, word 1 + i the offset of image page i's data, then the word that
// ends the region's last page). Host code: the packer and tests use it.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace cz {

constexpr uint32_t kImageBase = 0x10400000u;
constexpr uint32_t kPage = 4096;

struct Image {
    std::vector<uint8_t> data;       // the compressed pages, back to back
    std::vector<uint32_t> directory; // word 0 = number of words that follow
};

// page(i) gives the 4096 bytes of image page i. Pages before the region get the offset of the
// region's first page (they are not paged and never read). Returns false on a zlib failure.
// In flash the compressed image starts with a header: kFlashMagic, then the directory; the
// pages follow it, so their offsets start at data_offset.
constexpr uint32_t kFlashMagic = 0x4B505A43u; // "CZPK"
constexpr uint32_t kFlashOffset = 0xC0000u;    // the kernel volume of the DiskOnChip
constexpr uint32_t kFlashEnd = 0x650000u;      // and its end (its spare unit follows)
constexpr uint32_t kDirectoryRam = 0x10300000u; // where the boot code puts the directory
constexpr uint32_t kMaxDirectoryWords = 0x100000u / 4;

template <class PageFn>
bool build(uint32_t region_start, uint32_t region_end, PageFn page, Image* out,
           uint32_t data_offset = 0) {
    uint32_t first = (region_start - kImageBase) / kPage;
    uint32_t count = (region_end - (region_start & ~(kPage - 1))) / kPage + 1;
    out->data.clear();
    out->directory.assign(1 + first, 0);
    for (uint32_t p = 0; p < count; p++) {
        out->directory.push_back(data_offset + uint32_t(out->data.size()));
        uLongf n = compressBound(kPage);
        size_t at = out->data.size();
        out->data.resize(at + n);
        if (compress2(out->data.data() + at, &n, page(first + p), kPage, 9) != Z_OK) return false;
        out->data.resize(at + n);
    }
    out->directory.push_back(data_offset + uint32_t(out->data.size()));
    out->directory[0] = uint32_t(out->directory.size() - 1);
    return true;
}

} // namespace cz
