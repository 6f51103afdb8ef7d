// The RAM file system: page layout of files, the tree's rules, file positions and lengths,
// renames that move data, and recovery of the tree from the pages that a reset left.
#include <gtest/gtest.h>

#include <cstring>

#include "ruda/port/new_ramfs/ramfs.h"
#include "ruda/port/new_ramfs/ramfs_internal.h"
#include "ruda/port/new_ramfs/ramfs_standin.h"
#include "sim/testing/harness.h"
#include "tests/support/kernel_boot.h"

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

RunResult run(const std::function<int()>& body) {
    return run_kernel([&] {
        boot_memory();
        KCHECK(!is_error_ptr(ramfs_recover()));
        return body();
    });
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
        u32 held = ramfs_pages_held;
        KCHECK(remove("big") == 1);
        KCHECK(code(lookup("big")) == kRamfsNotFound);
        KCHECK(ramfs_pages_held == held);
        u8 buf[9000];
        KCHECK(ramfs_read(f, buf, 9000) == 9000);
        ramfs_release(f);
        KCHECK(ramfs_pages_held == held - 3);
        KCHECK(remove("d/x") == 1 && remove("d") == 1);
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
    RunResult r = run([] {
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

        ramfs_standin_reset(); // a warm reset: memory stays, the tree is forgotten
        KCHECK(!is_error_ptr(ramfs_recover()));
        const struct {
            const char* path;
            u32 size, seed;
        } files[] = {
            {"docs/zero", 0, 0}, {"docs/small", 100, 1}, {"two", 5000, 2}, {"docs/big", 13000, 3}};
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
        RamfsNode* fresh = create("fresh"); // ids go on above every surviving one
        KCHECK(!is_error_ptr(fresh) && pg32(fresh->page, kPageId) == 7);
        ramfs_recover();
        return 0;
    });
    EXPECT_NE(r.output.find("RAMFS Recovery: CRC mismatch"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("RAMFS Recovery: <broken> missing block(s) 1 to 3"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("ramfs_recover called twice??"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("unsealed>"), std::string::npos) << r.output;
    EXPECT_NE(r.exit_code, 0);
}

// Running out of pages keeps what fitted: the data, the pages and the size that covers them.
TEST(Ramfs, OutOfPagesKeepsWhatFitted) {
    RunResult r = run([] {
        u32 held = ramfs_pages_held; // the root's header page
        RamfsNode* node = create("fill");
        RamfsFile* f = ramfs_open(node, kRamfsModeReadWrite);
        static u8 chunk[10000];
        pattern(chunk, sizeof chunk, 9);
        s32 rc = 0, total = 0;
        while (rc >= 0) {
            rc = ramfs_write(f, chunk, sizeof chunk);
            if (rc > 0) total += rc;
        }
        KCHECK(u32(rc) == kRamfsNoSpace && ramfs_free_bytes() == 0);
        s32 size = ramfs_size(f);
        KCHECK(size > total && size == ramfs_tell(f));
        KCHECK(size == s32(page_capacity(node->page) + chain_length(node) * kRamfsDataCapacity));
        KCHECK(u32(ramfs_seek(f, size + 9000)) == kRamfsNoSpace && ramfs_tell(f) == size);
        KCHECK(code(create("another")) == kRamfsNoSpace);
        ramfs_close(f);
        f = ramfs_open(node, kRamfsModeRead);
        static u8 back[10000];
        for (s32 at = 0; at < size; at += s32(sizeof back)) {
            s32 n = ramfs_read(f, back, sizeof back);
            KCHECK(n > 0 && memcmp(back, chunk, u32(n)) == 0);
        }
        ramfs_release(f);
        KCHECK(remove("fill") == 1);
        ramfs_unref(node);
        KCHECK(ramfs_pages_held == held && ramfs_free_bytes() > 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A page written by the crash handler (one sealed header page) comes back as a file in the root.
TEST(Ramfs, CrashPageComesBackAsAFile) {
    RunResult r = run([] {
        u8* page = ramfs_standin_page(500);
        const char* name = "CRASH_INFO.777.txt";
        const char* text = "panic: something went wrong\n";
        u32 n = u32(strlen(name)), len = u32(strlen(text)), capacity = 4060 - 2 * n;
        memset(page, 0, kRamfsPageSize);
        pg32_set(page, kPageMagic, kRamfsHeaderMagic);
        pg32_set(page, kPageId, 99);
        pg32_set(page, kPageCapacity, capacity);
        pg32_set(page, kPageSizeOrSeq, len);
        pg32_set(page, kPageMtime, 777);
        pg16_set(page, kPageFlags, 0x0B);
        pg16_set(page, kPageNameLength, u16(n));
        for (u32 i = 0; i < n; i++)
            pg16_set(page, kPageName + 2 * i, u8(name[i]));
        memcpy(page + kRamfsPageSize - capacity, text, len);
        pg32_set(page, kPageCrc, ramfs_page_crc(page));

        ramfs_standin_reset();
        KCHECK(!is_error_ptr(ramfs_recover()));
        RamfsNode* crash = lookup(name);
        KCHECK(!is_error_ptr(crash) && ramfs_get_mtime(crash) == 777);
        RamfsFile* f = ramfs_open(crash, kRamfsModeRead);
        char buf[64] = {};
        KCHECK(ramfs_read(f, buf, sizeof buf) == s32(len) && strcmp(buf, text) == 0);
        ramfs_release(f);
        RamfsNode* next = create("next");
        KCHECK(pg32(next->page, kPageId) == 100);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
