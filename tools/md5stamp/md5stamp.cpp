// md5stamp: after linking, computes the MD5 digest of the image's bytes from the image start
// (0x10400000) to the end of .text and of .rodata, as the loader lays them out in memory, and
// writes them into .text.md5 and .rodata.md5 of the executable.
#include <elf.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/elfimage/elf_image.h"

namespace {

constexpr uint64_t kImageStart = 0x10400000u;

void usage(FILE* to) {
    fprintf(to, "usage: md5stamp [--check] IMAGE\n"
                "  Writes the MD5 digest of IMAGE's memory from 0x10400000 to the end of .text\n"
                "  into .text.md5, and that of .rodata into .rodata.md5.\n"
                "  --check  only compare the stored digests (exit 1 when they differ)\n"
                "  --help   this text\n");
}

struct Image : elfimage::ElfImage {
    bool digest(uint64_t from, uint64_t to, uint8_t out[16]) const {
        std::vector<uint8_t> bytes;
        bytes.reserve(to - from);
        for (uint64_t a = from; a < to; a++)
            bytes.push_back(at(a));
        unsigned n = 0;
        return EVP_Digest(bytes.data(), bytes.size(), out, &n, EVP_md5(), nullptr) == 1 && n == 16;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && !strcmp(argv[1], "--help")) {
        usage(stdout);
        return 0;
    }
    bool check = argc == 3 && !strcmp(argv[1], "--check");
    if (argc != 2 + (check ? 1 : 0)) {
        usage(stderr);
        return 2;
    }
    const char* path = argv[argc - 1];
    Image img;
    if (!elfimage::read_file(path, &img.b) || !img.open()) {
        fprintf(stderr, "md5stamp: '%s' is not a readable 64-bit ELF image\n", path);
        return 1;
    }
    struct Part {
        const char* covered;
        const char* stored;
    } parts[] = {{".text", ".text.md5"}, {".rodata", ".rodata.md5"}};
    bool same = true;
    for (const Part& p : parts) {
        const Elf64_Shdr* c = img.section(p.covered);
        const Elf64_Shdr* s = img.section(p.stored);
        if (!c || !s || s->sh_type != SHT_PROGBITS || s->sh_size < 16 ||
            !img.in(s->sh_offset, 16) || c->sh_addr < kImageStart ||
            s->sh_addr < c->sh_addr + c->sh_size) {
            fprintf(stderr, "md5stamp: '%s' has no %s section after %s\n", path, p.stored,
                    p.covered);
            return 1;
        }
        uint64_t from = p.covered == parts[0].covered ? kImageStart : c->sh_addr;
        uint8_t d[16];
        if (!img.digest(from, c->sh_addr + c->sh_size, d)) {
            fprintf(stderr, "md5stamp: digest failed\n");
            return 1;
        }
        if (memcmp(img.b.data() + s->sh_offset, d, 16) != 0) same = false;
        memcpy(img.b.data() + s->sh_offset, d, 16);
    }
    if (check) {
        if (!same) fprintf(stderr, "md5stamp: '%s': stored digests differ\n", path);
        return same ? 0 : 1;
    }
    FILE* f = fopen(path, "r+b");
    for (const Part& p : parts) {
        const Elf64_Shdr* s = img.section(p.stored);
        if (!f || fseek(f, long(s->sh_offset), SEEK_SET) != 0 ||
            fwrite(img.b.data() + s->sh_offset, 1, 16, f) != 16) {
            fprintf(stderr, "md5stamp: cannot write '%s'\n", path);
            if (f) fclose(f);
            return 1;
        }
    }
    if (fclose(f) != 0) {
        fprintf(stderr, "md5stamp: cannot write '%s'\n", path);
        return 1;
    }
    return 0;
}
