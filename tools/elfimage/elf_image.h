// A linked 64-bit executable read into memory, as the image tools see it: its sections and
// symbols by name, and its bytes as the loader lays them out at their addresses. Every offset
// taken from the file is bounded by the file's size.
#pragma once

#include <elf.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace elfimage {

constexpr uint64_t kPage = 4096;

inline bool read_file(const char* path, std::vector<uint8_t>* out) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out->insert(out->end(), buf, buf + n);
    fclose(f);
    return true;
}

struct ElfImage {
    std::vector<uint8_t> b;
    const Elf64_Ehdr* eh = nullptr;

    bool in(uint64_t off, uint64_t len) const { return off <= b.size() && len <= b.size() - off; }

    // Checks the headers; false for anything that is not a 64-bit executable with whole tables.
    bool open() {
        if (!in(0, sizeof(Elf64_Ehdr))) return false;
        eh = reinterpret_cast<const Elf64_Ehdr*>(b.data());
        return memcmp(eh->e_ident, ELFMAG, SELFMAG) == 0 && eh->e_ident[EI_CLASS] == ELFCLASS64 &&
               eh->e_shentsize == sizeof(Elf64_Shdr) && eh->e_phentsize == sizeof(Elf64_Phdr) &&
               in(eh->e_shoff, uint64_t(eh->e_shnum) * sizeof(Elf64_Shdr)) &&
               in(eh->e_phoff, uint64_t(eh->e_phnum) * sizeof(Elf64_Phdr)) &&
               eh->e_shstrndx < eh->e_shnum;
    }

    const Elf64_Shdr* sh(unsigned i) const {
        return reinterpret_cast<const Elf64_Shdr*>(b.data() + eh->e_shoff) + i;
    }

    const Elf64_Shdr* section(const char* name) const {
        const Elf64_Shdr* strs = sh(eh->e_shstrndx);
        if (!in(strs->sh_offset, strs->sh_size)) return nullptr;
        size_t len = strlen(name);
        for (unsigned i = 0; i < eh->e_shnum; i++) {
            uint64_t at = sh(i)->sh_name;
            if (at + len + 1 <= strs->sh_size &&
                memcmp(b.data() + strs->sh_offset + at, name, len + 1) == 0)
                return sh(i);
        }
        return nullptr;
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

    // The byte at va as the loader maps it: whole file pages for every loaded segment, zero
    // where the file has nothing (and past the file part of a writable segment).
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
};

} // namespace elfimage
