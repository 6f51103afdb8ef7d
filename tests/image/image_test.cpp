// The system image as built: it boots paged from the default flash image and unpaged with a boot
// argument of -1, and its stored digests stop a copy whose code or read-only data was changed.
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim/testing/harness.h"

using namespace sim::testing;

namespace {

const char kCorrupt[] = "MD5 hash verification failed - kernel corrupt";
// The line the class library's Init.main prints, once per start of the handset.
const char kJavaStarted[] = "Init: the Java platform starts";

std::string images() {
    return bin_dir() + "/../images/";
}

// The default images, the flash one as a snapshot: the build's image stays as it was made. The
// Java platform starts about one virtual second into the boot; the limit leaves room for a
// loaded host.
RunResult boot(const std::string& image, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--nand",  images() + "nand.img",
                                     "--sd",    images() + "sd.img",
                                     "--time",  "virtual",
                                     "--limit", "6", "--snapshot"};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_program(image, args, 120);
}

size_t count(const std::string& text, const char* what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        n++;
    return n;
}

// Every message in order.
void expect_in_order(const std::string& o, const std::vector<std::string>& steps) {
    size_t at = 0;
    for (const std::string& s : steps) {
        size_t next = o.find(s, at);
        ASSERT_NE(next, std::string::npos) << "missing or out of order: " << s << "\n" << o;
        at = next;
    }
}

struct ElfFile {
    std::vector<char> b;
    const Elf64_Ehdr* eh() const { return reinterpret_cast<const Elf64_Ehdr*>(b.data()); }
    const Elf64_Shdr* sh(unsigned i) const {
        return reinterpret_cast<const Elf64_Shdr*>(b.data() + eh()->e_shoff) + i;
    }
    const Elf64_Shdr* section(const char* name) const {
        const char* names = b.data() + sh(eh()->e_shstrndx)->sh_offset;
        for (unsigned i = 0; i < eh()->e_shnum; i++)
            if (!strcmp(names + sh(i)->sh_name, name)) return sh(i);
        return nullptr;
    }
    std::vector<Elf64_Sym> symbols() const {
        for (unsigned i = 0; i < eh()->e_shnum; i++)
            if (sh(i)->sh_type == SHT_SYMTAB) {
                auto* s = reinterpret_cast<const Elf64_Sym*>(b.data() + sh(i)->sh_offset);
                return {s, s + sh(i)->sh_size / sizeof(Elf64_Sym)};
            }
        return {};
    }
    const char* symbol_name(const Elf64_Sym& s) const {
        for (unsigned i = 0; i < eh()->e_shnum; i++)
            if (sh(i)->sh_type == SHT_SYMTAB)
                return b.data() + sh(sh(i)->sh_link)->sh_offset + s.st_name;
        return "";
    }
    // File offset of an address inside a section.
    size_t offset(const Elf64_Shdr* s, uint64_t va) const {
        return s->sh_offset + (va - s->sh_addr);
    }
};

ElfFile load(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::vector<char>(std::istreambuf_iterator<char>(f), {})};
}

uint64_t symbol(const ElfFile& e, const char* name) {
    for (const Elf64_Sym& s : e.symbols())
        if (!strcmp(e.symbol_name(s), name)) return s.st_value;
    return 0;
}

TEST(Image, BootsPagedFromTheDefaultFlash) {
    // The flash file system's mounting of all volumes lies in the paged region: it can only run
    // from frames that the pager filled.
    ElfFile e = load(bin_dir() + "/jcrvl");
    uint64_t mountall = symbol(e, "_Z12ffs_mountallv");
    EXPECT_GE(mountall, symbol(e, "__ip_region_start"));
    EXPECT_LT(mountall, symbol(e, "__ip_region_end"));
    RunResult r = boot(bin_dir() + "/jcrvl");
    ASSERT_EQ(r.exit_code, sim::kExitTimeLimit) << r.output << r.errors;
    expect_in_order(r.output, {" vmiPagingInit1: 3 frames (20% : -", " vmem_init: ipaging saves ",
                               " vmiPagingInit2 -- flash Dir @10300000, length ",
                               "vmiPagingInit3: _vmiGlobals.pager_thread = ", "mount_tffs_volumes",
                               "ffs_mountall", kJavaStarted});
    EXPECT_EQ(count(r.output, kJavaStarted), 1u);
    EXPECT_EQ(r.output.find(kCorrupt), std::string::npos) << r.output;
}

TEST(Image, BootsUnpagedWithMinusOne) {
    RunResult r = boot(bin_dir() + "/jcrvl", {"--r0", "-1"});
    ASSERT_EQ(r.exit_code, sim::kExitTimeLimit) << r.output << r.errors;
    expect_in_order(r.output,
                    {"Paging Disabled - Kernel not backed to Flash",
                     " vmem_init: ipaging saves 0 bytes", "vmiPagingInit2 -- not PagingCapable",
                     "ffs_mountall", kJavaStarted});
    EXPECT_EQ(r.output.find("vmiPagingInit3: "), std::string::npos);
    EXPECT_EQ(r.output.find(kCorrupt), std::string::npos) << r.output;
}

// Offset of a byte of .text that never runs: the padding after the first function followed by a
// gap.
size_t text_padding(const ElfFile& e) {
    const Elf64_Shdr* text = e.section(".text");
    std::vector<Elf64_Sym> fns;
    for (const Elf64_Sym& s : e.symbols())
        if (ELF64_ST_TYPE(s.st_info) == STT_FUNC && s.st_size && s.st_value >= text->sh_addr &&
            s.st_value < text->sh_addr + text->sh_size)
            fns.push_back(s);
    std::sort(fns.begin(), fns.end(),
              [](const Elf64_Sym& a, const Elf64_Sym& b) { return a.st_value < b.st_value; });
    for (size_t i = 0; i + 1 < fns.size(); i++)
        if (fns[i].st_value + fns[i].st_size < fns[i + 1].st_value)
            return e.offset(text, fns[i].st_value + fns[i].st_size);
    return 0;
}

// Offset of the first byte of a text in .rodata.
size_t rodata_text(const ElfFile& e, const char* what) {
    const Elf64_Shdr* ro = e.section(".rodata");
    auto begin = e.b.begin() + long(ro->sh_offset), end = begin + long(ro->sh_size);
    auto at = std::search(begin, end, what, what + strlen(what));
    return at == end ? 0 : size_t(at - e.b.begin());
}

size_t data_symbol(const ElfFile& e, const char* name) {
    return e.offset(e.section(".data"), symbol(e, name));
}

bool write_file(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(f);
}

// The layout check refuses images whose section headers place a section out of the order.
TEST(Image, LayoutCheckRefusesSectionsOutOfOrder) {
    std::string check = std::string(HANDSET_SOURCE_DIR) + "/tools/check-image-layout";
    std::string original = bin_dir() + "/jcrvl";
    ElfFile e = load(original);
    ASSERT_EQ(run_program(check, {original}).exit_code, 0);
    auto addr = [&](const char* name) { return e.section(name)->sh_addr; };
    struct Case {
        const char* section;
        uint64_t moved_to;
        const char* message;
    } cases[] = {
        {".text.md5", addr(".text") - 16, ".text.md5 lies before .text"},
        {".eh_frame_hdr", addr(".rodata") + 8, ".rodata.md5 does not directly follow .rodata"},
        {".ip_text", addr(".ip_text") + 16, ".ip_text does not start on a page"},
        {".ip_rodata", addr(".data") + 16, "section .data lies before .ip_rodata"},
    };
    // Named per process: other runs of this test on the machine use the same directory.
    std::string copy = testing::TempDir() + "jcrvl_layout." + std::to_string(getpid());
    for (const Case& c : cases) {
        ElfFile changed = e;
        auto* sh = const_cast<Elf64_Shdr*>(changed.section(c.section));
        sh->sh_addr = c.moved_to;
        write_file(copy, changed.b);
        RunResult r = run_program(check, {copy});
        EXPECT_EQ(r.exit_code, 1) << c.section;
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << c.section << ": " << r.errors;
    }
    remove(copy.c_str());
}

TEST(Image, ChangedCodeOrReadOnlyDataStopsTheSystem) {
    std::string original = bin_dir() + "/jcrvl";
    ElfFile e = load(original);
    ASSERT_FALSE(e.b.empty());
    ASSERT_EQ(run_program(bin_dir() + "/md5stamp", {"--check", original}).exit_code, 0);
    // Not an image, or an image laid out without digest sections: refused.
    for (const std::string& bad : {images() + "sd.img", bin_dir() + "/image_test"})
        EXPECT_EQ(run_program(bin_dir() + "/md5stamp", {bad}).exit_code, 1) << bad;
    struct Case {
        const char* what;
        size_t offset;
        bool stops;
    } cases[] = {
        {"padding in .text", text_padding(e), true},
        {"the banner in .rodata", rodata_text(e, "Veltra OS"), true},
        {"an unused word of .data", data_symbol(e, "data_start"), false},
    };
    int index = 0;
    for (const Case& c : cases) {
        ASSERT_NE(c.offset, 0u) << c.what;
        // A copy of its own for each case: the boot of the one before may still be ending (its
        // executable cannot be rewritten while it runs).
        std::string copy = testing::TempDir() + "jcrvl_changed." + std::to_string(getpid()) + "." +
                           std::to_string(index++);
        ElfFile changed = e;
        changed.b[c.offset] ^= 0x20;
        ASSERT_TRUE(write_file(copy, changed.b)) << copy;
        chmod(copy.c_str(), 0755);
        EXPECT_EQ(run_program(bin_dir() + "/md5stamp", {"--check", copy}).exit_code,
                  c.stops ? 1 : 0)
            << c.what;
        RunResult r = boot(copy);
        if (c.stops) {
            EXPECT_NE(r.output.find(kCorrupt), std::string::npos) << c.what << "\n" << r.output;
            // The crash report checks the image again and says so.
            EXPECT_NE(r.output.find("MD5 Hashes failed - image corrupt!"), std::string::npos)
                << c.what << "\n"
                << r.output;
        } else {
            EXPECT_EQ(r.output.find(kCorrupt), std::string::npos) << c.what << "\n" << r.output;
            EXPECT_EQ(count(r.output, kJavaStarted), 1u) << c.what << "\n" << r.output;
        }
        remove(copy.c_str());
    }
}

} // namespace
