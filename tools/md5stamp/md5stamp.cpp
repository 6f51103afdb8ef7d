// md5stamp: after linking, computes the MD5 digest of the image's bytes from the image start
// (0x10400000) to the end of .text and of .rodata, as the loader lays them out in memory, and
// writes them into .text.md5 and .rodata.md5 of the executable.
#include <elf.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr uint64_t kImageStart = 0x10400000u;
constexpr uint64_t kPage = 4096;

void usage(FILE* to) {
    fprintf(to, "usage: md5stamp [--check] IMAGE\n"
                "  Writes the MD5 digest of IMAGE's memory from 0x10400000 to the end of .text\n"
                "  into .text.md5, and that of .rodata into .rodata.md5.\n"
                "  --check  only compare the stored digests (exit 1 when they differ)\n"
                "  --help   this text\n");
}

struct Image {
    std::vector<uint8_t> b;
    const Elf64_Ehdr* eh = nullptr;

    bool in(uint64_t off, uint64_t len) const { return off <= b.size() && len <= b.size() - off; }
    bool open() {
        if (!in(0, sizeof(Elf64_Ehdr))) return false;
        eh = reinterpret_cast<const Elf64_Ehdr*>(b.data());
        return memcmp(eh->e_ident, ELFMAG, SELFMAG) == 0 && eh->e_ident[EI_CLASS] == ELFCLASS64 &&
               eh->e_shentsize == sizeof(Elf64_Shdr) && eh->e_phentsize == sizeof(Elf64_Phdr) &&
               in(eh->e_shoff, uint64_t(eh->e_shnum) * sizeof(Elf64_Shdr)) &&
               in(eh->e_phoff, uint64_t(eh->e_phnum) * sizeof(Elf64_Phdr)) &&
               eh->e_shstrndx < eh->e_shnum;
    }
    const Elf64_Shdr* section(const char* name) const {
        auto* sh = reinterpret_cast<const Elf64_Shdr*>(b.data() + eh->e_shoff);
        const Elf64_Shdr& strs = sh[eh->e_shstrndx];
        if (!in(strs.sh_offset, strs.sh_size)) return nullptr;
        for (unsigned i = 0; i < eh->e_shnum; i++) {
            uint64_t at = sh[i].sh_name;
            size_t len = strlen(name);
            if (at + len + 1 <= strs.sh_size &&
                memcmp(b.data() + strs.sh_offset + at, name, len + 1) == 0)
                return &sh[i];
        }
        return nullptr;
    }
    // The byte at va as the loader maps it: whole file pages for every loaded segment, zero
    // where the file has nothing.
    uint8_t at(uint64_t va) const {
        auto* ph = reinterpret_cast<const Elf64_Phdr*>(b.data() + eh->e_phoff);
        for (unsigned i = 0; i < eh->e_phnum; i++) {
            const Elf64_Phdr& p = ph[i];
            if (p.p_type != PT_LOAD) continue;
            uint64_t lo = p.p_vaddr & ~(kPage - 1);
            uint64_t file_hi = (p.p_vaddr + p.p_filesz + kPage - 1) & ~(kPage - 1);
            if (va < lo || va >= file_hi) continue;
            if ((p.p_flags & PF_W) && va >= p.p_vaddr + p.p_filesz) return 0;
            uint64_t off = p.p_offset - (p.p_vaddr - lo) + (va - lo);
            return off < b.size() ? b[off] : 0;
        }
        return 0;
    }
    bool digest(uint64_t from, uint64_t to, uint8_t out[16]) const {
        std::vector<uint8_t> bytes;
        bytes.reserve(to - from);
        for (uint64_t a = from; a < to; a++)
            bytes.push_back(at(a));
        unsigned n = 0;
        return EVP_Digest(bytes.data(), bytes.size(), out, &n, EVP_md5(), nullptr) == 1 && n == 16;
    }
};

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
    if (!read_file(path, &img.b) || !img.open()) {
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
