// czpack: cuts the paged region out of a linked image, compresses every 4 KB page with zlib
// and writes the compressed image with its page directory into a NAND image at 0x60000.
#include <elf.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/czpack/cz_image.h"

namespace {

void usage(FILE* to) {
    fprintf(to, "usage: czpack IMAGE NAND\n"
                "  Compresses the paged region of IMAGE (from __ip_region_start to\n"
                "  __ip_region_end) page by page and writes the compressed image, headed by\n"
                "  \"CZPK\" and its page directory, into the NAND image file at 0x60000.\n"
                "  --help  this text\n");
}

bool read_file(const char* path, std::vector<uint8_t>* out) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out->insert(out->end(), buf, buf + n);
    fclose(f);
    return true;
}

struct Elf {
    const std::vector<uint8_t>& b;
    const Elf64_Ehdr* eh = nullptr;
    bool in(uint64_t off, uint64_t len) const { return off <= b.size() && len <= b.size() - off; }
    bool open() {
        if (!in(0, sizeof(Elf64_Ehdr))) return false;
        eh = reinterpret_cast<const Elf64_Ehdr*>(b.data());
        return memcmp(eh->e_ident, ELFMAG, SELFMAG) == 0 && eh->e_ident[EI_CLASS] == ELFCLASS64 &&
               eh->e_shentsize == sizeof(Elf64_Shdr) && eh->e_phentsize == sizeof(Elf64_Phdr) &&
               in(eh->e_shoff, uint64_t(eh->e_shnum) * sizeof(Elf64_Shdr)) &&
               in(eh->e_phoff, uint64_t(eh->e_phnum) * sizeof(Elf64_Phdr));
    }
    const Elf64_Shdr* sh(unsigned i) const {
        return reinterpret_cast<const Elf64_Shdr*>(b.data() + eh->e_shoff) + i;
    }
    bool symbol(const char* name, uint64_t* value) const {
        for (unsigned i = 0; i < eh->e_shnum; i++) {
            const Elf64_Shdr* s = sh(i);
            if (s->sh_type != SHT_SYMTAB || s->sh_link >= eh->e_shnum) continue;
            const Elf64_Shdr* str = sh(s->sh_link);
            if (!in(s->sh_offset, s->sh_size) || !in(str->sh_offset, str->sh_size)) return false;
            auto* syms = reinterpret_cast<const Elf64_Sym*>(b.data() + s->sh_offset);
            for (uint64_t k = 0; k < s->sh_size / sizeof(Elf64_Sym); k++) {
                if (syms[k].st_name >= str->sh_size) continue;
                const char* n =
                    reinterpret_cast<const char*>(b.data() + str->sh_offset) + syms[k].st_name;
                if (strnlen(n, str->sh_size - syms[k].st_name) < str->sh_size - syms[k].st_name &&
                    strcmp(n, name) == 0) {
                    *value = syms[k].st_value;
                    return true;
                }
            }
        }
        return false;
    }
    // The bytes of the page at va as loaded (zero where the file has none).
    void page(uint64_t va, uint8_t* out) const {
        memset(out, 0, cz::kPage);
        auto* ph = reinterpret_cast<const Elf64_Phdr*>(b.data() + eh->e_phoff);
        for (unsigned i = 0; i < eh->e_phnum; i++) {
            if (ph[i].p_type != PT_LOAD || !in(ph[i].p_offset, ph[i].p_filesz)) continue;
            for (uint64_t a = va; a < va + cz::kPage; a++)
                if (a >= ph[i].p_vaddr && a < ph[i].p_vaddr + ph[i].p_filesz)
                    out[a - va] = b[ph[i].p_offset + (a - ph[i].p_vaddr)];
        }
    }
};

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
    std::vector<uint8_t> file;
    if (!read_file(argv[1], &file)) {
        fprintf(stderr, "czpack: cannot read '%s'\n", argv[1]);
        return 1;
    }
    Elf elf{file};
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
        elf.page(cz::kImageBase + uint64_t(i) * cz::kPage, buf.data());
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
