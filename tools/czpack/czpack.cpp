// czpack: cuts the paged region out of a linked image, compresses every 4 KB page with zlib
// and writes the compressed image with its page directory into a NAND image at 0xC0000.
#include <elf.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/czpack/cz_image.h"
#include "tools/elfimage/elf_image.h"

namespace {

void usage(FILE* to) {
    fprintf(to, "usage: czpack IMAGE NAND\n"
                "  Compresses the paged region of IMAGE (from __ip_region_start to\n"
                "  __ip_region_end) page by page and writes the compressed image, headed by\n"
                "  \"CZPK\" and its page directory, into the NAND image file at 0xC0000.\n"
                "  --help  this text\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
        usage(stdout);
        return 0;
    }
    if (argc != 3) {
        usage(stderr);
        return 2;
    }
    elfimage::ElfImage elf;
    if (!elfimage::read_file(argv[1], &elf.b)) {
        fprintf(stderr, "czpack: cannot read '%s'\n", argv[1]);
        return 1;
    }
    uint64_t start = 0, end = 0;
    if (!elf.open()) {
        fprintf(stderr, "czpack: '%s' is not a 64-bit ELF image\n", argv[1]);
        return 1;
    }
    if (!elf.symbol("__ip_region_start", &start) || !elf.symbol("__ip_region_end", &end) ||
        start < cz::kImageBase || end <= start || end >= 0x100000000ull) {
        fprintf(stderr, "czpack: '%s' has no paged region\n", argv[1]);
        return 1;
    }
    uint32_t first = (uint32_t(start) - cz::kImageBase) / cz::kPage;
    uint32_t count = (uint32_t(end) - (uint32_t(start) & ~(cz::kPage - 1))) / cz::kPage + 1;
    uint32_t words = 1 + first + count + 1;
    if (words > cz::kMaxDirectoryWords) {
        fprintf(stderr, "czpack: directory too large\n");
        return 1;
    }
    std::vector<uint8_t> buf(cz::kPage);
    cz::Image img;
    auto page = [&](uint32_t i) {
        uint64_t va = cz::kImageBase + uint64_t(i) * cz::kPage;
        for (uint32_t k = 0; k < cz::kPage; k++)
            buf[k] = elf.at(va + k);
        return static_cast<const uint8_t*>(buf.data());
    };
    if (!cz::build(uint32_t(start), uint32_t(end), page, &img, 4 + 4 * words)) {
        fprintf(stderr, "czpack: compression failed\n");
        return 1;
    }
    std::vector<uint8_t> out(4);
    uint32_t magic = cz::kFlashMagic;
    memcpy(out.data(), &magic, 4);
    size_t at = out.size();
    out.resize(at + img.directory.size() * 4);
    memcpy(out.data() + at, img.directory.data(), img.directory.size() * 4);
    out.insert(out.end(), img.data.begin(), img.data.end());
    if (cz::kFlashOffset + out.size() > cz::kFlashEnd) {
        fprintf(stderr, "czpack: compressed image of %zu bytes does not fit the flash\n",
                out.size());
        return 1;
    }
    FILE* f = fopen(argv[2], "r+b");
    if (!f || fseek(f, cz::kFlashOffset, SEEK_SET) != 0 ||
        fwrite(out.data(), 1, out.size(), f) != out.size() || fclose(f) != 0) {
        fprintf(stderr, "czpack: cannot write '%s'\n", argv[2]);
        return 1;
    }
    printf("czpack: %u pages, %zu bytes compressed\n", count, img.data.size());
    return 0;
}
