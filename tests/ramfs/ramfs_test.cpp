// The RAM file system: page layout of files, the tree's rules, file positions and lengths,
// renames that move data, its pages from the kernel's memory, and recovery of the tree from the
// pages that a warm reset left.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ruda/arm/sched/group.h"
#include "ruda/port/mem/mmgr.h"
#include "ruda/port/new_ramfs/ramfs.h"
#include "ruda/port/new_ramfs/ramfs_internal.h"
#include "ruda/port/new_ramfs/ramfs_pages.h"
#include "sim/testing/harness.h"
#include "tests/support/kernel_boot.h"

extern "C" char _end[];

using namespace sim::testing;

namespace {

struct Path {
    explicit Path(const char* s) : n(u32(strlen(s))) {
        for (u32 i = 0; i < n; i++)
            units[i] = u8(s[i]);
    }
    u16 units[300];
    u32 n;
};

RamfsNode* create(const char* s) {
    Path p(s);
    return ramfs_create(p.units, p.n);
}
RamfsNode* mkdir(const char* s) {
    Path p(s);
    return ramfs_mkdir(p.units, p.n);
}
RamfsNode* lookup(const char* s) {
    Path p(s);
    return ramfs_lookup(ramfs_root(), p.units, p.n);
}
u32 remove(const char* s) {
    Path p(s);
    return ramfs_delete(p.units, p.n);
}
u32 code(const void* p) {
    return u32(reinterpret_cast<uptr>(p));
}

u32 chain_length(const RamfsNode* node) {
    u32 n = 0;
    for (u8* p = page_next(node->page); p; p = page_next(p))
        n++;
    return n;
}

void pattern(u8* buf, u32 n, u32 seed) {
    for (u32 i = 0; i < n; i++)
        buf[i] = u8(i * 31 + seed + (i >> 8));
}

// Writes n bytes of the pattern into a new file and closes it; the node keeps one reference.
RamfsNode* make_file(const char* name, u32 n, u32 seed) {
    static u8 buf[20000];
    RamfsNode* node = create(name);
    KCHECK(!is_error_ptr(node));
    RamfsFile* f = ramfs_open(node, kRamfsModeReadWrite);
    pattern(buf, n, seed);
    KCHECK(ramfs_write(f, buf, s32(n)) == s32(n));
    ramfs_release(f);
    return node;
}

bool holds(RamfsNode* node, u32 n, u32 seed) {
    static u8 want[20000], got[20000];
    RamfsFile* f = ramfs_open(node, kRamfsModeRead);
    if (is_error_ptr(f)) return false;
    pattern(want, n, seed);
    s32 r = n ? ramfs_read(f, got, s32(n) + 10) : 0;
    bool ok = ramfs_size(f) == s32(n) && r == s32(n) && memcmp(want, got, n) == 0;
    ramfs_release(f);
    return ok;
}

// A start of the system as far as the RAM file system goes: memory with the safe pages (and the
// pages an earlier run left rescued), the file system's range, the recovery.
void start_ramfs() {
    boot_memory_with_safe_pages();
    ramfs_range_init();
    KCHECK(!is_error_ptr(ramfs_recover()));
}

RunResult run(const std::function<int()>& body, int sdram_fd = -1) {
    RunOptions o;
    o.sdram_fd = sdram_fd;
    return run_kernel(
        [&] {
            start_ramfs();
            return body();
        },
        o);
}

TEST(Ramfs, HeaderPageHoldsTheFirstDataThenDataPagesFollow) {
    RunResult r = run([] {
        RamfsNode* a = make_file("a.txt", 4050, 1);
        KCHECK(page_capacity(a->page) == 4050 && chain_length(a) == 0);
        RamfsFile* f = ramfs_open(a, kRamfsModeReadWrite);
        KCHECK(ramfs_seek(f, 4050) == 0);
        KCHECK(ramfs_write(f, "x", 1) == 1);
        ramfs_release(f);
        KCHECK(chain_length(a) == 1);
        u8* d = page_next(a->page);
        KCHECK(pg32(d, kPageMagic) == kRamfsDataMagic && pg32(d, kPageSizeOrSeq) == 1);
        KCHECK(page_data(d)[0] == 'x');
        RamfsNode* dir = mkdir("dir");
        KCHECK(chain_length(dir) == 0 && (page_flags(dir->page) == 0x13));
        RamfsNode* big = make_file("dir/big", 12000, 2);
        KCHECK(chain_length(big) == 2 && holds(big, 12000, 2));
        KCHECK(page_flags(big->page) == 0x0B);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Ramfs, TreeRules) {
    RunResult r = run([] {
        make_file("a", 10, 0);
        KCHECK(!is_error_ptr(mkdir("d")));
        make_file("d/x", 10, 0);
        std::string deep = "p";
        for (int i = 0; i < 32; i++)
            deep += "/q";
        deep += "/rrrr";
        struct Case {
            const char* path;
            u32 code;
        } cases[] = {
            {"a/b", kRamfsNotDirectory}, {"a", kRamfsExists},           {"d/x", kRamfsExists},
            {"nodir/x", kRamfsNotFound}, {deep.c_str(), kRamfsBadName},
        };
        KCHECK(deep.size() == 70);
        for (const Case& c : cases)
            KCHECK(code(create(c.path)) == c.code);
        KCHECK(code(lookup("d/y")) == kRamfsNotFound);
        KCHECK(code(lookup("a/y")) == kRamfsNotDirectory);
        // A component matches the tail of a stored path only at a "/".
        KCHECK(code(lookup("x")) == kRamfsNotFound);
        RamfsNode* x = lookup("d/x");
        KCHECK(!is_error_ptr(x));
        ramfs_unref(x);
        KCHECK(remove("d") == kRamfsNotEmpty);
        KCHECK(remove("d/zz") == kRamfsNotFound);

        // Deleting an open file: the handle still reads it; its pages go with the last reference.
        RamfsNode* big = make_file("big", 9000, 5);
        RamfsFile* f = ramfs_open(big, kRamfsModeRead);
        ramfs_unref(big);
        u32 held = vm_stats.ramfs_pages;
        KCHECK(remove("big") == 1);
        KCHECK(code(lookup("big")) == kRamfsNotFound);
        KCHECK(vm_stats.ramfs_pages == held);
        u8 buf[9000];
        KCHECK(ramfs_read(f, buf, 9000) == 9000);
        ramfs_release(f);
        KCHECK(vm_stats.ramfs_pages == held - 3);
        KCHECK(remove("d/x") == 1 && remove("d") == 1);

        // A file open for writing is deleted too; the writer goes on with it.
        RamfsNode* w = make_file("w", 100, 1);
        RamfsFile* wf = ramfs_open(w, kRamfsModeReadWrite);
        KCHECK(!is_error_ptr(wf));
        KCHECK(remove("w") == 1);
        KCHECK(code(lookup("w")) == kRamfsNotFound);
        KCHECK(ramfs_write(wf, "more", 4) == 4);
        ramfs_release(wf);
        ramfs_unref(w);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Ramfs, PositionsAndLengths) {
    RunResult r = run([] {
        RamfsNode* node = create("abcdefghij"); // header page holds 4040 bytes
        KCHECK(page_capacity(node->page) == 4040);
        RamfsFile* w = ramfs_open(node, kRamfsModeReadWrite);
        u8 buf[200];
        pattern(buf, 100, 3);
        KCHECK(ramfs_write(w, buf, 100) == 100);
        KCHECK(ramfs_seek(w, 100) == 100); // already there
        KCHECK(ramfs_seek(w, 5000) == 0);
        KCHECK(ramfs_size(w) == 4040 && ramfs_tell(w) == 5000 && chain_length(node) == 1);
        KCHECK(ramfs_read(w, buf, 10) == -1);
        KCHECK(ramfs_write(w, buf, 10) == 10);
        KCHECK(ramfs_size(w) == 5010 && ramfs_available(w) == 0);
        KCHECK(ramfs_read(w, buf, 0) == 0);
        KCHECK(ramfs_seek(w, 0) == 0 && ramfs_skip(w, 1000000) == 0 && ramfs_tell(w) == 5010);
        // Lengths: shrink drops pages and pulls the position back; grow appends pages.
        KCHECK(ramfs_set_length(w, 50) == 50 && chain_length(node) == 0 && ramfs_tell(w) == 50);
        KCHECK(ramfs_set_length(w, 9000) == 9000 && chain_length(node) == 2 && ramfs_tell(w) == 50);
        ramfs_close(w);
        KCHECK(ramfs_write(w, buf, 1) == s32(kRamfsNotOpen) && ramfs_tell(w) == s32(kRamfsNotOpen));
        ramfs_close(w); // closing again does nothing
        ramfs_release(w);

        RamfsFile* rd = ramfs_open(node, kRamfsModeRead);
        KCHECK(ramfs_seek(rd, 9001) == s32(kRamfsNotPermitted));
        KCHECK(ramfs_write(rd, buf, 1) == s32(kRamfsNotPermitted));
        KCHECK(ramfs_set_length(rd, 1) == s32(kRamfsNotPermitted));
        KCHECK(ramfs_dup(rd, true) == kRamfsNotPermitted && ramfs_dup(rd, false) == 0);
        ramfs_release(rd);
        KCHECK(ramfs_tell(rd) == 0); // still open: one reference left
        ramfs_release(rd);
        RamfsNode* dir = mkdir("dir");
        KCHECK(code(ramfs_open(dir, kRamfsModeRead)) == kRamfsIsDirectory);
        ramfs_clear_flags(node, kRamfsWritable);
        KCHECK(code(ramfs_open(node, kRamfsModeWrite)) == kRamfsNoWrite);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Ramfs, RenamesKeepTheData) {
    RunResult r = run([] {
        mkdir("d");
        mkdir("e");
        RamfsNode* x = make_file("d/x", 300, 7);
        Path other("e/x"), same_dir("d/y");
        KCHECK(code(ramfs_rename(x, other.units, other.n)) == kRamfsInvalid);
        KCHECK(ramfs_rename(x, same_dir.units, same_dir.n) == x && holds(x, 300, 7));
        KCHECK(code(lookup("d/x")) == kRamfsNotFound);
        RamfsNode* y = lookup("d/y");
        KCHECK(y == x);
        ramfs_unref(y);
        // A longer name in a file whose last page is full: a page is appended, data moves.
        for (u32 size : {4058u, 4058u + 4068u, 100u, 0u}) {
            RamfsNode* f = make_file("f", size, size);
            Path longer("f_with_a_much_longer_name");
            u32 pages = chain_length(f);
            KCHECK(ramfs_rename(f, longer.units, longer.n) == f);
            KCHECK(holds(f, size, size));
            KCHECK(chain_length(f) == pages + (size >= 4058 ? 1 : 0));
            KCHECK(page_capacity(f->page) == 4060 - 2 * longer.n);
            KCHECK(remove("f_with_a_much_longer_name") == 1);
            ramfs_unref(f);
        }
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Ramfs, RecoveryRebuildsSealedFilesAndDropsDamagedOnes) {
    KeptSdram memory;
    RunResult before = run(
        [] {
            mkdir("docs");
            KCHECK(code(create("docs/deep/n")) == kRamfsNotFound);
            RamfsNode* kept[4] = {make_file("docs/zero", 0, 0), make_file("docs/small", 100, 1),
                                  make_file("two", 5000, 2), make_file("docs/big", 13000, 3)};
            ramfs_set_mtime(kept[1], 123456);
            ramfs_set_flags(kept[2], 0x40);
            RamfsNode* broken = make_file("broken", 13000, 4);
            u8* second = page_next(page_next(broken->page));
            RamfsNode* unsealed = make_file("unsealed", 10, 5);
            RamfsFile* open = ramfs_open(unsealed, kRamfsModeReadWrite);
            KCHECK(ramfs_write(open, "changed", 7) == 7); // left unsealed at the reset
            for (RamfsNode* n : kept)
                ramfs_unref(n);
            ramfs_unref(broken);
            second[2000] ^= 1;
            // A sealed chain whose second data page repeats number 1.
            RamfsNode* twice = make_file("twice", 9000, 6);
            u8* third = page_next(page_next(twice->page));
            pg32_set(third, kPageSizeOrSeq, 1);
            ramfs_seal(third);
            ramfs_unref(twice);
            // More files than half the table's slots.
            for (int i = 0; i < 40; i++)
                ramfs_unref(make_file(("n" + std::to_string(i)).c_str(), 10, u32(i)));
            out("broken page at %#x\n", vm_virt_to_phys(ptr_word(second)));
            return 0; // the warm reset: memory stays, the tree is forgotten
        },
        memory.fd());
    ASSERT_EQ(before.exit_code, 0) << before.output << before.errors;
    RunResult after = run(
        [] {
            const struct {
                const char* path;
                u32 size, seed;
            } files[] = {{"docs/zero", 0, 0},
                         {"docs/small", 100, 1},
                         {"two", 5000, 2},
                         {"docs/big", 13000, 3}};
            for (auto& f : files) {
                RamfsNode* n = lookup(f.path);
                KCHECK(!is_error_ptr(n) && holds(n, f.size, f.seed));
                ramfs_unref(n);
            }
            RamfsNode* small = lookup("docs/small");
            KCHECK(ramfs_get_mtime(small) == 123456 && page_flags(small->page) == 0x0B);
            ramfs_unref(small);
            RamfsNode* two = lookup("two");
            KCHECK(page_flags(two->page) == 0x4B);
            ramfs_unref(two);
            KCHECK(code(lookup("broken")) == kRamfsNotFound);
            KCHECK(code(lookup("unsealed")) == kRamfsNotFound);
            KCHECK(code(lookup("twice")) == kRamfsNotFound);
            for (int i = 0; i < 40; i++) {
                RamfsNode* n = lookup(("n" + std::to_string(i)).c_str());
                KCHECK(!is_error_ptr(n) && holds(n, 10, u32(i)));
                ramfs_unref(n);
            }
            // Every page held is a page of a surviving file: root 1, docs 1, zero 1, small 1,
            // two 2, big 4, the 40 small ones.
            KCHECK(vm_stats.ramfs_pages == 50);
            RamfsNode* fresh = create("fresh"); // ids go on above every surviving one
            KCHECK(!is_error_ptr(fresh) && pg32(fresh->page, kPageId) == 49);
            ramfs_recover();
            return 0;
        },
        memory.fd());
    size_t at = before.output.find("broken page at ");
    ASSERT_NE(at, std::string::npos) << before.output;
    std::string pa = before.output.substr(at + 15, before.output.find('\n', at) - at - 15);
    EXPECT_NE(after.output.find("RAMFS Recovery: CRC mismatch (pa " + pa), std::string::npos)
        << pa << after.output;
    EXPECT_NE(after.output.find("RAMFS Recovery: <broken> missing block(s) 1 to 3"),
              std::string::npos)
        << after.output;
    EXPECT_NE(after.output.find("RAMFS Recovery: <twice> missing block(s) 1 to 1"),
              std::string::npos)
        << after.output;
    EXPECT_NE(after.output.find("ramfs_recover called twice??"), std::string::npos) << after.output;
    EXPECT_EQ(after.output.find("unsealed>"), std::string::npos) << after.output;
    EXPECT_NE(after.exit_code, 0);
}

TEST(Ramfs, RecoveredFileWithoutTheRegularFlagFreesItsWholeChain) {
    KeptSdram memory;
    RunResult before = run(
        [] {
            RamfsNode* plain = make_file("plain", 9000, 8); // a header and two data pages
            KCHECK(chain_length(plain) == 2);
            ramfs_clear_flags(plain, kRamfsRegular);
            ramfs_unref(plain);
            return 0;
        },
        memory.fd());
    ASSERT_EQ(before.exit_code, 0) << before.output << before.errors;
    RunResult after = run(
        [] {
            RamfsNode* plain = lookup("plain");
            KCHECK(!is_error_ptr(plain) && chain_length(plain) == 2);
            ramfs_unref(plain);
            KCHECK(vm_stats.ramfs_pages == 4); // the root and the file's three
            KCHECK(remove("plain") == 1);
            KCHECK(vm_stats.ramfs_pages == 1);
            return 0;
        },
        memory.fd());
    EXPECT_EQ(after.exit_code, 0) << after.output << after.errors;
}

// A sealed header page whose size word reads negative is not a file: reading it back would take
// the size as the file's length. The recovery drops it with its data pages.
TEST(Ramfs, RecoveryDropsAHeaderWithANegativeSize) {
    KeptSdram memory;
    RunResult before = run(
        [] {
            RamfsNode* bad = make_file("negative", 9000, 9);
            pg32_set(bad->page, kPageSizeOrSeq, 0xFFFFFF00u);
            ramfs_seal(bad->page);
            ramfs_unref(bad);
            ramfs_unref(make_file("kept", 100, 10));
            return 0;
        },
        memory.fd());
    ASSERT_EQ(before.exit_code, 0) << before.output << before.errors;
    RunResult after = run(
        [] {
            KCHECK(code(lookup("negative")) == kRamfsNotFound);
            RamfsNode* kept = lookup("kept");
            KCHECK(!is_error_ptr(kept) && holds(kept, 100, 10));
            ramfs_unref(kept);
            KCHECK(vm_stats.ramfs_pages == 2); // the root and "kept"
            return 0;
        },
        memory.fd());
    EXPECT_EQ(after.exit_code, 0) << after.output << after.errors;
}

// The byte at position p of a file written by fill().
u8 fill_byte(u32 p) {
    return u8(p * 7 + (p >> 12));
}

// Writes from the file's position until a write fails; the code of the failure.
u32 fill(RamfsFile* f) {
    static u8 chunk[10000];
    s32 rc = 0;
    while (rc >= 0) {
        u32 at = u32(ramfs_tell(f));
        for (u32 i = 0; i < sizeof chunk; i++)
            chunk[i] = fill_byte(at + i);
        rc = ramfs_write(f, chunk, sizeof chunk);
    }
    return u32(rc);
}

// The file has the given size and every byte that fill() wrote.
bool filled(RamfsNode* node, s32 size) {
    static u8 back[10000];
    RamfsFile* f = ramfs_open(node, kRamfsModeRead);
    bool ok = ramfs_size(f) == size;
    for (s32 at = 0; ok && at < size;) {
        s32 n = ramfs_read(f, back, sizeof back);
        ok = n > 0;
        for (s32 i = 0; ok && i < n; i++)
            ok = back[i] == fill_byte(u32(at + i));
        at += n;
    }
    ramfs_release(f);
    return ok;
}

// Running out of pages keeps what fitted: the data, the pages and the size that covers them,
// whether the page limit is reached or the safe pages are all taken.
TEST(Ramfs, OutOfPagesKeepsWhatFitted) {
    RunResult r = run([] {
        u32 held = vm_stats.ramfs_pages; // the root's header page
        u32 limit = ramfs_page_limit;
        ramfs_page_limit = held + 6;
        RamfsNode* node = create("fill");
        RamfsFile* f = ramfs_open(node, kRamfsModeReadWrite);
        KCHECK(fill(f) == kRamfsNoSpace && ramfs_free_bytes() == 0);
        s32 size = ramfs_size(f);
        KCHECK(size == ramfs_tell(f) && chain_length(node) == 5);
        KCHECK(size == s32(page_capacity(node->page) + chain_length(node) * kRamfsDataCapacity));
        KCHECK(u32(ramfs_seek(f, size + 9000)) == kRamfsNoSpace && ramfs_tell(f) == size);
        KCHECK(code(create("another")) == kRamfsNoSpace);
        ramfs_close(f);
        KCHECK(filled(node, size));

        // Without the limit the safe pages run out; the normal pages are never taken.
        ramfs_page_limit = limit;
        f = ramfs_open(node, kRamfsModeReadWrite);
        KCHECK(ramfs_seek(f, size) == 0);
        u32 free_before = vm_stats.free_pages;
        KCHECK(fill(f) == VM_E_NO_PHYS && is_error(pagemap_alloc_page(VM_SAFE)));
        u32 taken = vm_stats.ramfs_pages - held - 6;
        // Free pages fell by the pages taken and a few page tables of the range.
        KCHECK(taken > 1000 && vm_stats.free_pages + taken <= free_before &&
               vm_stats.free_pages + taken + 16 > free_before);
        size = ramfs_size(f);
        KCHECK(size == s32(page_capacity(node->page) + chain_length(node) * kRamfsDataCapacity));
        ramfs_release(f);
        KCHECK(filled(node, size));
        KCHECK(remove("fill") == 1);
        ramfs_unref(node);
        KCHECK(vm_stats.ramfs_pages == held && vm_stats.free_pages > free_before);
        KCHECK(!is_error(pagemap_alloc_page(VM_SAFE)));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

namespace {
u32 collections;
bool full_collection;
} // namespace

// Pages are safe pages mapped in the file system's own range and counted in VmStats; the page
// limit and the free bytes follow VmStats; a page asks the memory manager first.
TEST(Ramfs, PagesComeFromTheKernelsMemory) {
    RunResult r = run([] {
        u32 base = ramfs_range.base;
        KCHECK(ramfs_range.size == 64u << 20 && base % ramfs_range.size == 0);
        KCHECK(ramfs_range.lo == base + SECTION_SIZE && ramfs_range.hi == base + (62u << 20));
        KCHECK(ramfs_page_limit ==
               (vm_stats.total_pages - vm_stats.reserved_pages - 2048) * 100 / 128);
        u32 held = vm_stats.ramfs_pages, free = vm_stats.free_pages;
        RamfsNode* node = make_file("f", 5000, 1);
        KCHECK(vm_stats.ramfs_pages == held + 2 && vm_stats.free_pages <= free - 2);
        for (u8* p = node->page; p; p = page_next(p)) {
            u32 va = ptr_word(p), pa = vm_virt_to_phys(va);
            KCHECK(va >= ramfs_range.lo && va < ramfs_range.hi && va % PAGESIZE == 0);
            KCHECK(pa >= ptr_word(_end) && pa < board_safe_ram_end());
        }
        u32 left = ramfs_page_limit - vm_stats.ramfs_pages;
        KCHECK(ramfs_free_bytes() ==
               (left < vm_stats.free_pages ? left : vm_stats.free_pages) * PAGESIZE);

        // The memory manager refuses: no page, no free bytes; a collection that makes room
        // lets the page come.
        group_init_record.page_reserve = vm_stats.free_pages + 1;
        KCHECK(ramfs_free_bytes() == 0);
        KCHECK(code(create("g")) == kRamfsNoSpace);
        mmgr_note_pressure(); // a collection is worth it now
        heap_gc_hook = [](bool full) {
            collections++;
            full_collection = full;
            group_init_record.page_reserve = 0;
        };
        RamfsNode* g = create("g");
        KCHECK(!is_error_ptr(g) && collections == 1 && !full_collection);
        ramfs_unref(g);
        KCHECK(remove("g") == 1 && remove("f") == 1);
        ramfs_unref(node);
        KCHECK(vm_stats.ramfs_pages == held);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Before its range is placed the file system maps no page at all: recovery fails and can run
// once the range is there.
TEST(Ramfs, NoPagesBeforeTheRangeIsPlaced) {
    RunResult r = run_kernel([] {
        boot_memory_with_safe_pages();
        u32 free = vm_stats.free_pages;
        KCHECK(code(ramfs_recover()) == VM_E_NO_VIRT && vm_stats.free_pages == free);
        ramfs_range_init();
        KCHECK(!is_error_ptr(ramfs_recover()) && vm_stats.ramfs_pages == 1);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A page written by the crash handler (one sealed header page on a safe page of the kernel space)
// comes back as a file in the root after the reset; file ids go on above its id.
TEST(Ramfs, CrashPageComesBackAsAFile) {
    KeptSdram memory;
    RunResult crashed = run_kernel(
        [] {
            boot_memory_with_safe_pages();
            u32 page = vmem_alloc(0, PAGESIZE, vm_current_space(), 0x203);
            KCHECK(!is_error(page));
            u8* p = word_ptr<u8>(page);
            const char* name = "CRASH_INFO.777.txt";
            const char* text = "panic: something went wrong\n";
            u32 n = u32(strlen(name)), len = u32(strlen(text)), capacity = 4060 - 2 * n;
            memset(p, 0, kRamfsPageSize);
            pg32_set(p, kPageMagic, kRamfsHeaderMagic);
            pg32_set(p, kPageId, 99);
            pg32_set(p, kPageCapacity, capacity);
            pg32_set(p, kPageSizeOrSeq, len);
            pg32_set(p, kPageMtime, 777);
            pg16_set(p, kPageFlags, 0x0B);
            pg16_set(p, kPageNameLength, u16(n));
            for (u32 i = 0; i < n; i++)
                pg16_set(p, kPageName + 2 * i, u8(name[i]));
            memcpy(p + kRamfsPageSize - capacity, text, len);
            pg32_set(p, kPageCrc, ramfs_page_crc(p));
            return 0;
        },
        {.sdram_fd = memory.fd()});
    ASSERT_EQ(crashed.exit_code, 0) << crashed.output << crashed.errors;
    RunResult r = run(
        [] {
            const char* text = "panic: something went wrong\n";
            RamfsNode* crash = lookup("CRASH_INFO.777.txt");
            KCHECK(!is_error_ptr(crash) && ramfs_get_mtime(crash) == 777);
            RamfsFile* f = ramfs_open(crash, kRamfsModeRead);
            char buf[64] = {};
            KCHECK(ramfs_read(f, buf, sizeof buf) == s32(strlen(text)) && strcmp(buf, text) == 0);
            ramfs_release(f);
            RamfsNode* next = create("next");
            KCHECK(pg32(next->page, kPageId) == 100);
            return 0;
        },
        memory.fd());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace

// After a reset the start of the RAM volume empties "tmp" depth first: every file and directory
// below it goes, "tmp" and every file elsewhere stay with their data.
TEST(Ramfs, EmptyingTmpAfterAResetKeepsEverythingElse) {
    KeptSdram memory;
    RunResult before = run(
        [] {
            for (const char* d : {"tmp", "tmp/a", "tmp/a/b", "tmp/c", "docs"})
                KCHECK(!is_error_ptr(mkdir(d)));
            ramfs_unref(make_file("tmp/a/b/deep", 5000, 1));
            ramfs_unref(make_file("tmp/x", 10, 2));
            for (int i = 0; i < 40; i++) // more than one batch of children
                ramfs_unref(make_file(("tmp/c/n" + std::to_string(i)).c_str(), 10, u32(i)));
            ramfs_unref(make_file("keep", 300, 3));
            ramfs_unref(make_file("docs/tmp", 20, 4));
            return 0;
        },
        memory.fd());
    ASSERT_EQ(before.exit_code, 0) << before.output << before.errors;
    RunResult after = run(
        [] {
            RamfsNode* tmp = lookup("tmp");
            KCHECK(!is_error_ptr(tmp));
            KCHECK(!is_error_ptr(lookup("tmp/a/b/deep"))); // survived the reset
            ramfs_empty_tree(tmp);
            KCHECK(tmp->child == nullptr && !tmp->deleted);
            for (const char* gone : {"tmp/a", "tmp/a/b", "tmp/a/b/deep", "tmp/x", "tmp/c/n7"})
                KCHECK(code(lookup(gone)) == kRamfsNotFound);
            RamfsNode* keep = lookup("keep");
            RamfsNode* docs = lookup("docs/tmp");
            KCHECK(!is_error_ptr(keep) && holds(keep, 300, 3));
            KCHECK(!is_error_ptr(docs) && holds(docs, 20, 4));
            ramfs_unref(keep);
            ramfs_unref(docs);
            ramfs_unref(tmp);
            return 0;
        },
        memory.fd());
    EXPECT_EQ(after.exit_code, 0) << after.output << after.errors;
}
