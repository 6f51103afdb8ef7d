// The suite's files on a formatted flash user volume: the open table, one handle per file, the
// handle limit, stale handles, paths that would leave the suite's tree (the volume is compared
// whole before and after), copy, rename, delete and status, side files, quota, categories, the
// free-space mark, and the suite's file streams read back through the flash file system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/common/nq_istream.h"
#include "browser/framework/common/nq_ostream.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/klvn/devlayer/dev_files.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/pvmedia/file/veltra_file.h"
#include "tests/ffs/ffs_fixture.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;
using namespace ffstest;

namespace {

constexpr u32 kUser = 1;

void start(const ScratchImage& img) {
    kt::boot(true);
    cache_ops_init();
    panic_swi_register();
    rtc_access_init();
    attach(img.path);
    format_volume(0);
    format_volume(1);
    veltra_file_highwatermark_reset();
    KCHECK(DevFsCreateDirs() == 0);
}

// The kernel's view of a file of the suite's tree.
std::string kget(const char* path) {
    return get(kUser, (std::string(kDevFsRoot) + path).c_str());
}
void kput(const char* path, const std::string& data) {
    KCHECK(put(kUser, (std::string(kDevFsRoot) + path).c_str(), data) == 0);
}

std::string read_handle(int32_t h) {
    std::string s;
    char b[700];
    int32_t n;
    while ((n = DevFsRead(h, b, sizeof b)) > 0)
        s.append(b, size_t(n));
    return s;
}

#define RUN(...)                                                                                   \
    ScratchImage img;                                                                              \
    RunResult r = run_kernel([&] {                                                                 \
        start(img);                                                                                \
        __VA_ARGS__;                                                                               \
        return 0;                                                                                  \
    });                                                                                            \
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors

} // namespace

TEST(DevFs, OpenModesFollowTheTable) {
    RUN({
        struct Case {
            int32_t mode;
            bool exists;       // "old" is there before the open
            int32_t expect;    // > 0: a handle
            const char* after; // the file after writing "NEW" and closing (null: no write)
        };
        const Case cases[] = {
            {0, true, 1, nullptr},
            {0, false, -1, nullptr},
            {1, true, 1, "NEW"},
            {1, false, -1, nullptr},
            {2, true, 1, "NEW"},
            {2, false, -1, nullptr},
            {257, true, 1, "oldNEW"},
            {257, false, 1, "NEW"},
            {258, false, 1, "NEW"},
            {258, true, 1, "NEW"},
            {513, true, 1, "NEW"},
            {513, false, -1, nullptr},
            {514, true, 1, "NEW"},
            {769, false, 1, "NEW"},
            {769, true, 1, "NEW"},
            {770, true, 1, "NEW"},
            {1281, true, -4, nullptr},
            {1281, false, 1, "NEW"},
            {1282, true, -4, nullptr},
            {1282, false, 1, "NEW"},
            {3, true, -1, nullptr},
            {256, false, -1, nullptr},
            {0x7FFFFFFF, true, -1, nullptr},
        };
        for (const Case& c : cases) {
            DevFsDelete("/Other/f");
            if (c.exists) kput("/Other/f", "old");
            int32_t h = DevFsOpen("/Other/f", c.mode);
            if (c.expect > 0) {
                KCHECK(h >= 1 && h <= kDevFsHandles);
            } else {
                KCHECK(h == c.expect);
                KCHECK(kget("/Other/f") == (c.exists ? "old" : "<error 0x80720000>"));
                continue;
            }
            if (c.after) KCHECK(DevFsWrite(h, "NEW", 3) == 3);
            if (c.mode == 0) KCHECK(read_handle(h) == "old" && DevFsWrite(h, "x", 1) == -1);
            if (c.mode == 2) KCHECK(DevFsSeek(h, 0, 0) == 0 && read_handle(h) == "NEW");
            KCHECK(DevFsClose(h) == 0);
            KCHECK(kget("/Other/f") == (c.after ? c.after : "old"));
        }
        // Bad paths touch nothing: a backslash, 513 bytes, and a path whose mapped form would not
        // fit behind the suite root (never cut into a shorter one).
        KCHECK(DevFsOpen("/Other\\f", 769) == -2);
        KCHECK(DevFsOpen(("/" + std::string(512, 'a')).c_str(), 769) == -3);
        std::string fits(kDevFsKernelPath - 1 - 8, 'b'), over(kDevFsKernelPath - 8, 'b');
        fits[0] = over[0] = '/';
        KCHECK(DevFsCheckPath(fits.c_str()) == 0 && DevFsCheckPath(over.c_str()) == 0);
        char mapped[kDevFsKernelPath];
        KCHECK(DevFsMapPath(fits.c_str(), mapped) == 0 && strlen(mapped) == kDevFsKernelPath - 1);
        KCHECK(DevFsMapPath(over.c_str(), mapped) == -3 && DevFsOpen(over.c_str(), 769) == -3);
        KCHECK(DevFsOpen(nullptr, 0) == -2 && DevFsOpen("", 0) == -2);
        KCHECK(DevFsHandlesInUse() == 0);
    });
}

TEST(DevFs, OneHandlePerFileAndStaleHandlesRefused) {
    RUN({
        kput("/Other/a", "alpha");
        int32_t h = DevFsOpen("/Other/a", 0);
        KCHECK(h > 0 && DevFsOpen("/Other/a", 0) == h && DevFsHandlesInUse() == 1);
        // Another open of the file for writing finds the kernel's file busy.
        KCHECK(DevFsOpen("/Other/a", 769) == -8 && kget("/Other/a") == "alpha");
        KCHECK(DevFsClose(h) == 0);
        char b[8];
        for (int32_t bad : {0, -1, h, kDevFsHandles + 1, 1000}) {
            KCHECK(DevFsRead(bad, b, 1) == -1 && DevFsWrite(bad, "x", 1) == -1);
            KCHECK(DevFsSeek(bad, 0, 0) == -1 && DevFsFlush(bad) == -1 && DevFsClose(bad) == -1);
            KCHECK(DevFsReadDirRaw(b, sizeof b, bad) == -1 && DevFsCloseDirRaw(bad) == -1);
        }
        // A listing's handle is no file's, and a file's no listing's.
        int32_t d = DevFsOpenDirRaw("/Other");
        int32_t f = DevFsOpen("/Other/a", 0);
        KCHECK(d > 0 && f > 0 && d != f);
        KCHECK(DevFsRead(d, b, 1) == -1 && DevFsReadDirRaw(b, sizeof b, f) == -1);
        KCHECK(DevFsClose(d) == -1 && DevFsCloseDirRaw(f) == -1);
        KCHECK(DevFsCloseDirRaw(d) == 0 && DevFsClose(f) == 0);
        // 128 handles at most: the file beyond them is closed again, so it is not left busy.
        int32_t held[kDevFsHandles];
        for (int32_t i = 0; i < kDevFsHandles; i++) {
            held[i] = DevFsOpenDirRaw("/Other");
            KCHECK(held[i] == i + 1);
        }
        KCHECK(DevFsOpenDirRaw("/Other") == 0 && DevFsOpen("/Other/a", 2) == -1);
        KCHECK(DevFsCloseDirRaw(held[40]) == 0);
        int32_t w = DevFsOpen("/Other/a", 769);
        KCHECK(w == 41 && DevFsWrite(w, "beta", 4) == 4 && DevFsClose(w) == 0);
        KCHECK(kget("/Other/a") == "beta");
        for (int32_t i = 0; i < kDevFsHandles; i++)
            if (i != 40) KCHECK(DevFsCloseDirRaw(held[i]) == 0);
        KCHECK(DevFsHandlesInUse() == 0);
        // Seeks answer the new position; a bad origin is refused.
        h = DevFsOpen("/Other/a", 2);
        KCHECK(DevFsSeek(h, 0, 2) == 4 && DevFsSeek(h, -3, 1) == 1 && DevFsSeek(h, 0, 3) == -1);
        KCHECK(DevFsRead(h, b, 8) == 3 && memcmp(b, "eta", 3) == 0 && DevFsFlush(h) == 0);
        KCHECK(DevFsRead(h, b, -1) == -1 && DevFsRead(h, nullptr, 4) == -1);
        KCHECK(DevFsClose(h) == 0);
    });
}

TEST(DevFs, PathsThatWouldLeaveTheTreeTouchNothing) {
    RUN({
        KCHECK(put(kUser, "/secret", "keep") == 0);
        kput("/Other/ok", "ok");
        std::string before = listing(kUser);
        const char* escapes[] = {"/../x",     "/a/../../b",  "/./../k",    "..",
                                 "../secret", "/..",         "/Other/..",  "x",
                                 "secret",    "/Other/./..", "/../secret", "/a\\..\\b"};
        for (const char* p : escapes) {
            KCHECK(DevFsCheckPath(p) == -2);
            KCHECK(DevFsOpen(p, 769) == -2 && DevFsOpen(p, 0) == -2);
            KCHECK(DevFsMkdir(p) == -2 && DevFsRmdir(p) == -2 && DevFsDelete(p) == -2);
            KCHECK(DevFsRename("/Other/ok", p) == -2 && DevFsRename(p, "/Other/n") == -2);
            KCHECK(DevFsCopy("/Other/ok", p) == -2 && DevFsCopy(p, "/Other/n") == -2);
            KCHECK(DevFsStatRaw(p, nullptr) == -2 && DevFsOpenDirRaw(p) == 0);
            KCHECK(DevFsWriteSideFile(p, 1, "i", 1) == -2);
        }
        KCHECK(listing(kUser) == before);
        KCHECK(get(kUser, "/secret") == "keep");
        // Split paths fit their buffers or are refused whole (joins: the table test below).
        char dir[DevFsPathMax], name[DevFsPathMax];
        KCHECK(DevFsSplitPath("/Photos/a.jpg", dir, name) == 0);
        KCHECK(std::string(dir) == "/Photos/" && std::string(name) == "a.jpg");
        KCHECK(DevFsSplitPath("noslash", dir, name) == -1);
        std::string longname = "/" + std::string(DevFsPathMax, 'n');
        KCHECK(DevFsSplitPath(longname.c_str(), dir, name) == -3);
        KCHECK(DevFsSplitPath((std::string(DevFsPathMax, 'd') + "/n").c_str(), dir, name) == -3);
    });
}

// The path rules on their own, without a volume: a "." segment names the directory it stands
// in and passes, a ".." segment (anywhere) or a backslash is refused, and 512 bytes is the limit.
TEST(DevFs, PathCheckTable) {
    const char* accepted[] = {"/./bc", "/bc/.", "/.",   "/./x.y", "/a/./././b", "/.hidden",
                              "/...",  "/..a",  "/a..", "/",      "/a//b",      "/Photos/a.jpg"};
    const char* refused[] = {"/..", "/../x", "/a/..", "/a/../b", "/./../k", "/a/./..", "..",
                             ".",   "./a",   "a",     "",        nullptr,   "/a\\b",   "\\"};
    for (const char* p : accepted)
        EXPECT_EQ(DevFsCheckPath(p), 0) << p;
    for (const char* p : refused)
        EXPECT_EQ(DevFsCheckPath(p), -2) << (p ? p : "(nil)");
    // At most 512 bytes; a backslash is refused before the length is.
    std::string at512 = "/" + std::string(511, 'p'), at513 = at512 + "p";
    EXPECT_EQ(DevFsCheckPath(at512.c_str()), 0);
    EXPECT_EQ(DevFsCheckPath(at513.c_str()), -3);
    at513[300] = '\\';
    EXPECT_EQ(DevFsCheckPath(at513.c_str()), -2);
}

// Joins: the directory as given, a "/" unless the name starts with one, the name; the result
// fits DevFsPathMax with its terminator or is refused (-3), never cut.
TEST(DevFs, JoinTable) {
    std::string d250 = "/" + std::string(249, 'd');       // no trailing "/"
    std::string s250 = "/" + std::string(248, 'd') + "/"; // the same length with one
    struct Case {
        const char* directory;
        const char* name;
        int32_t expect;
        std::string out;
    } cases[] = {
        {"/a", "b", 0, "/a/b"},
        {"/a/", "b", 0, "/a//b"},
        {"/a", "/b", 0, "/a/b"},
        {"/a/", "/b", 0, "/a//b"},
        {"/", "b", 0, "//b"},
        {"/Photos", "a.jpg", 0, "/Photos/a.jpg"},
        {"/Photos/", "a.jpg", 0, "/Photos//a.jpg"},
        {"/a", "./b", 0, "/a/./b"},
        {"/a/.", "b", 0, "/a/./b"},
        {"/a", ".", 0, "/a/."},
        {"/a", "b.c/d", 0, "/a/b.c/d"},
        {"/a", "..", -2, ""},
        {"/a", "../b", -2, ""},
        {"/a", "b/..", -2, ""},
        {"/a", "/..", -2, ""},
        {"/a/..", "b", -2, ""},
        {"/a", "", -2, ""},
        {"/a", nullptr, -2, ""},
        {"/a", "b\\c", -2, ""},
        {"/a\\b", "c", -2, ""},
        {nullptr, "a", -1, ""},
        {"", "a", -1, ""},
        {"#", "a", -1, ""},
        // 250 + "/" + 4 = 255 bytes and the terminator fit; one more byte does not.
        {d250.c_str(), "abcd", 0, d250 + "/abcd"},
        {d250.c_str(), "abcde", -3, ""},
        {d250.c_str(), "/abcd", 0, d250 + "/abcd"},
        {d250.c_str(), "/abcde", -3, ""},
        {s250.c_str(), "abcd", 0, s250 + "/abcd"},
        {s250.c_str(), "abcde", -3, ""},
        {s250.c_str(), "/abcd", 0, s250 + "/abcd"},
        {s250.c_str(), "/abcde", -3, ""},
    };
    for (const Case& c : cases) {
        char out[DevFsPathMax];
        std::memset(out, 'X', sizeof out);
        out[0] = '\0';
        std::string what =
            std::string(c.directory ? c.directory : "(nil)") + " + " + (c.name ? c.name : "(nil)");
        EXPECT_EQ(DevFsJoin(c.directory, c.name, out), c.expect) << what;
        EXPECT_EQ(std::string(out), c.out) << what; // a refused join leaves out untouched
    }
}

TEST(DevFs, CopyRenameDeleteAndStatus) {
    RUN({
        std::string data = pattern(1500, 7); // three pieces of the copy
        kput("/Other/src", data);
        kput("/Other/dst", "keep");
        KCHECK(DevFsCopy("/Other/src", "/Other/new") == 0 && kget("/Other/new") == data);
        KCHECK(DevFsCopy("/Other/src", "/Other/dst") == -4 && kget("/Other/dst") == "keep");
        KCHECK(DevFsCopy("/Other/src", "/Photos") == -1);
        KCHECK(DevFsCopy("/Other/none", "/Other/x") == -5 && kget("/Other/x")[0] == '<');
        // A handle the caller holds on the source survives a copy.
        int32_t h = DevFsOpen("/Other/src", 0);
        KCHECK(DevFsCopy("/Other/src", "/Other/again") == 0 && read_handle(h) == data);
        KCHECK(DevFsClose(h) == 0);
        KCHECK(DevFsRename("/Other/new", "/Other/dst") == -4 && kget("/Other/new") == data);
        KCHECK(DevFsRename("/Other/none", "/Other/y") == -5);
        KCHECK(DevFsRename("/Other/new", "/Audio/moved") == 0 && kget("/Audio/moved") == data);
        KCHECK(kget("/Other/new")[0] == '<');
        DevFsStatRecord st;
        KCHECK(DevFsStatRaw("/Audio/moved", &st) == 0 && st.size == 1500 && st.mode == 0xD00);
        KCHECK(st.mtime == st.mtime2 && st.allocated >= 1500 && st.type == 0);
        KCHECK(DevFsStatRaw("/Audio", &st) == 0 && st.mode == 0x1D00 && st.size == 0);
        KCHECK(DevFsStatRaw("/Audio/none", &st) == -5);
        DevFsStatus s;
        KCHECK(DevFsStat("", &s) == 1 && s.mode == 0x1000 && s.type == 2);
        KCHECK(DevFsStat(nullptr, &s) == 1 && s.mode == 0x1000 && s.type == 2);
        KCHECK(DevFsStat("#items", &s) == 1 && s.mode == 0x9000 && s.type == 2);
        KCHECK(DevFsStat("/Audio/moved", &s) == 1 && s.size == 1500 && s.type == 0);
        KCHECK(DevFsStat("/Audio/none", &s) == -5);
        KCHECK(DevFsDelete("/Audio/moved") == 0 && DevFsDelete("/Audio/moved") == -5);
        KCHECK(DevFsMkdir("/Other/d") == 0 && DevFsMkdir("/Other/d") == -1);
        KCHECK(DevFsRmdir("/Other/d") == 0 && DevFsRmdir("/Other/d") == -1);
        // The suite's directories are made again without harm.
        KCHECK(DevFsCreateDirs() == 0);
        KCHECK(DevFsStatRaw("/sys/wappersist", &st) == 0 && (st.mode & kDevFsModeDirectory));
        KCHECK(DevFsHandlesInUse() == 0);
    });
}

TEST(DevFs, SideFilesAndQuota) {
    RUN({
        char side[DevFsPathMax];
        KCHECK(DevFsSideFilePath("/Photos/a.jpg", 1, side) == 0);
        KCHECK(std::string(side) == "/device/_Photos_a.jpg.ic");
        KCHECK(DevFsSideFilePath("/Photos/a.jpg", 2, side) == 0);
        KCHECK(std::string(side) == "/device/_Photos_a.jpg.de");
        KCHECK(DevFsSideFilePath("/Photos/a.jpg", 3, side) == -1);
        int32_t length = 5;
        char buf[64];
        KCHECK(DevFsWriteSideFile("/Photos/a.jpg", 1, "icon", 4) == -5);
        KCHECK(DevFsReadSideFile("/Photos/a.jpg", 1, buf, &length) == -5);
        kput("/Photos/a.jpg", "jpeg");
        KCHECK(DevFsReadSideFile("/Photos/a.jpg", 1, buf, &length) == -1 && length == 0);
        std::string icon = pattern(40, 3);
        KCHECK(DevFsWriteSideFile("/Photos/a.jpg", 1, icon.data(), 40) == 0);
        KCHECK(DevFsWriteSideFile("/Photos/a.jpg", 2, "a photo", 7) == 0);
        KCHECK(kget("/device/_Photos_a.jpg.ic") == icon);
        KCHECK(kget("/device/_Photos_a.jpg.de") == "a photo");
        KCHECK(DevFsReadSideFile("/Photos/a.jpg", 1, nullptr, &length) == 40);
        length = 39;
        memset(buf, 0, sizeof buf);
        KCHECK(DevFsReadSideFile("/Photos/a.jpg", 1, buf, &length) == -1 && length == 40);
        KCHECK(buf[0] == 0);
        length = sizeof buf;
        KCHECK(DevFsReadSideFile("/Photos/a.jpg", 1, buf, &length) == 0 && length == 40);
        KCHECK(std::string(buf, 40) == icon);
        // A shorter icon replaces the longer one whole.
        KCHECK(DevFsWriteSideFile("/Photos/a.jpg", 1, "ab", 2) == 0);
        KCHECK(kget("/device/_Photos_a.jpg.ic") == "ab");
        KCHECK(DevFsWriteSideFile("/Photos/a.jpg", 1, nullptr, 0) == 0);
        KCHECK(kget("/device/_Photos_a.jpg.ic")[0] == '<');
        KCHECK(kget("/device/_Photos_a.jpg.de") == "a photo");
        KCHECK(DevFsWriteSideFile("/Photos/a.jpg", 1, nullptr, 0) == 0);
        // Quota: free bytes of the volume for the known types and for none.
        u64 total, free, used;
        KCHECK(ffs_space(kUser, &total, &free, &used) == 0);
        uint32_t out = 0;
        KCHECK(!DevQuotaGetFreeSpace("/x", "cookies", &out) && out == 1);
        KCHECK(!DevQuotaGetFreeSpace("", nullptr, &out) && out == 1);
        KCHECK(!DevQuotaGetFreeSpace(nullptr, "bookmarktype", &out) && out == 1);
        for (const char* type : {"bookmarktype", "snapshottype", "browserdatacachetype"}) {
            out = 0;
            KCHECK(DevQuotaGetFreeSpace("/x", type, &out) && out == u32(free));
        }
        KCHECK(DevQuotaGetFreeSpace("/x", nullptr, &out) && out == u32(free));
        KCHECK(DevFsFreeSpace() == s64(free));
    });
    EXPECT_NE(r.output.find("DevQuotaGetFreeSpace: path /x type snapshottype"), std::string::npos);
}

TEST(DevFs, CategoriesAndTheirListings) {
    RUN({
        int32_t count = 0;
        DevCategoryListing* root = DevCategoryListRoot(&count);
        KCHECK(root && count == 6);
        std::string names;
        char name[DevFsPathMax];
        bool dir = false;
        for (int pass = 0; pass < 2; pass++) {
            names.clear();
            while (DevCategoryNext(root, name, &dir)) {
                KCHECK(dir);
                names += std::string(name) + " ";
            }
            KCHECK(names == "/Photos /Audio /Video /Games /Apps /Other ");
            DevCategoryRewind(root);
        }
        DevCategoryClose(root);
        kput("/Photos/a.jpg", "a");
        KCHECK(DevFsMkdir("/Photos/trip") == 0);
        kput("/Photos/trip/b.jpg", "b");
        DevCategoryListing* photos = DevFsOpenDir("/Photos");
        KCHECK(photos);
        for (int pass = 0; pass < 2; pass++) {
            names.clear();
            while (DevCategoryNext(photos, name, &dir))
                names += std::string(name) + (dir ? "(d) " : " ");
            KCHECK(names == "/Photos/a.jpg /Photos/trip(d) ");
            DevCategoryRewind(photos);
        }
        DevCategoryClose(photos);
        KCHECK(DevFsHandlesInUse() == 0);
        KCHECK(!DevFsOpenDir("/Nowhere") && !DevFsOpenDir("#") && !DevFsOpenDir(""));
        KCHECK(!DevFsOpenDir(nullptr) && !DevFsOpenDir("/Photos/trip"));
        DevCategoryListing* sys = DevFsOpenDir("/sys");
        KCHECK(sys && DevCategoryNext(sys, name, &dir) && std::string(name) == "/sys/wappersist");
        KCHECK(dir && !DevCategoryNext(sys, name, &dir));
        DevCategoryClose(sys);
        char display[32] = "x";
        KCHECK(DevCategoryDisplayName("/Audio", display) && display[0] == 0);
        KCHECK(!DevCategoryDisplayName("/sys", display) && !DevCategoryDisplayName("/x", display));
        KCHECK(DevCategoryTypeBits("/Photos") == 0x00130004);
        KCHECK(DevCategoryTypeBits("/Photos/a.jpg") == 0x00130004);
        KCHECK(DevCategoryTypeBits("/msg") == 0x01000000);
        KCHECK(DevCategoryTypeBits("/Photosx") == 0x2000000);
        KCHECK(DevCategoryFind("/Apps") && DevCategoryFind("/Apps")->typeBits == 0x00080080);
        KCHECK(!DevCategoryFind("/apps") && DevCategoryFind("/tmp")->hidden);
    });
}

// A volume filled close to the mark: writes are refused once the mark would be crossed, and a
// refused write leaves the file as it was.
TEST(DevFs, WritesStopAtTheFreeSpaceMark) {
    RUN({
        u64 total, free, used;
        KCHECK(ffs_space(kUser, &total, &free, &used) == 0);
        FfsFile* filler = ffs_open(kUser, "/filler", "w");
        static char block[65536];
        while (free > VFILE_HIGH_WATER_MARK + 60000) {
            u32 n = u32(std::min<u64>(sizeof block, free - VFILE_HIGH_WATER_MARK - 60000));
            if (ffs_write(block, 1, n, filler) != n) break;
            KCHECK(ffs_space(kUser, &total, &free, &used) == 0);
        }
        ffs_close(filler);
        int32_t h = DevFsOpen("/tmp/big", 769);
        std::string piece = pattern(17000, 5);
        int32_t taken = 0;
        for (int i = 0; i < 10; i++) {
            int32_t n = DevFsWrite(h, piece.data(), int32_t(piece.size()));
            if (n < 0) break;
            KCHECK(n == int32_t(piece.size()));
            taken += n;
        }
        KCHECK(taken > 0 && taken < 10 * 17000);
        KCHECK(DevFsClose(h) == 0);
        std::string back = kget("/tmp/big");
        KCHECK(back.size() == size_t(taken) && back.substr(0, 17000) == piece);
    });
    EXPECT_NE(r.output.find("DevFsWrite: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("write failed due to high water mark violation"), std::string::npos);
}

// What a file output stream writes, a file input stream reads back byte for byte, and the
// flash file system holds the same bytes.
TEST(DevFs, FileStreamsWriteAndReadBack) {
    RUN({
        if (NqInitObject::IsIdle()) NqInitObject::InitToLevel(NqInitObject::kMemoryManager);
        NqExceptions_Init();
        NqMemoryManager_Init();
        uint32_t asserts = DevAssertCount();
        const char* path = "/tmp/data.bin";
        {
            NqFileOStream out;
            KCHECK(out.AtEnd());             // closed
            KCHECK(out.Write("x", 1) == 0u); // nothing written while closed
            KCHECK(out.Open(path) == 0);
            out.WriteU32(0x11223344);
            out.WriteCString("hi");
            out.Format("%d/%s", 7, "z");
            out.WriteUintvar(300);
            KCHECK(out.GetByteCount() == 4u + 3u + 3u + 2u);
            KCHECK(out.AtEnd());
            out.SetByteCount(1); // a write at a position overwrites there
            out.PutByte(0xAA);
            KCHECK(!out.AtEnd());
        } // the destructor closes the file
        KCHECK(kget(path) == "\x44\xAA\x22\x11\x02hi7/z\x82\x2C");

        NqFileIStream in;
        KCHECK(in.getLength() == 0u); // closed
        KCHECK(in.atEnd());
        KCHECK(in.open("/tmp/missing") < 0);
        KCHECK(in.atEnd());
        KCHECK(in.open(path) == 0);
        KCHECK(in.getLength() == 12u);
        KCHECK(!in.atEnd());
        KCHECK(static_cast<uint32_t>(in.readS32()) == 0x1122AA44u);
        NqString s;
        KCHECK(in.readString(&s));
        KCHECK(strcmp(s.text(), "hi") == 0);
        char text[4] = {};
        KCHECK(in.read(text, 3) == 3);
        KCHECK(strcmp(text, "7/z") == 0);
        KCHECK(in.readAt(2, text, 2) == 2); // the position stays at the one asked for
        KCHECK(in.getPos() == 2u);
        KCHECK(text[0] == '\x22');
        KCHECK(in.seek(10) == 10u);
        KCHECK(in.readUintvar() == 300u);
        KCHECK(in.atEnd());
        KCHECK(in.read(text, 4) == 0);
        KCHECK(in.seek(50) == 12u);
        // Opening again closes the first file and starts at its beginning.
        KCHECK(in.open(path) == 0);
        KCHECK(in.getPos() == 0u);
        KCHECK(in.readU8() == 0x44);
        in.close();
        KCHECK(in.atEnd());
        KCHECK(NqFsDelete(path) == 0);
        KCHECK(kget(path)[0] == '<');
        KCHECK(DevAssertCount() == asserts);
        KCHECK(DevFsHandlesInUse() == 0);
    });
}

// The suite's file layer over the device's: folders made empty, a sub-folder of a category
// listed like the category (full paths, a rewind listing the same), removed only when empty.
TEST(DevFs, SuiteFoldersAreMadeListedAndRemovedEmpty) {
    RUN({
        kput("/Photos/a.jpg", "a");
        KCHECK(NqFsMakeFolder("/Photos/trip") == 0);
        KCHECK(NqFsMakeFolder("/Photos/trip") == kNqFsErrExists);
        KCHECK(NqFsMakeFolder("/Photos/a.jpg") == kNqFsErrExists);
        KCHECK(NqFsMakeFolder("/Photos/none/deeper") == kNqFsErrAny);
        KCHECK(NqFsMakeFolder("/Photos/../up") == kNqFsErrAny);
        KCHECK(NqFsMakeFolder("/Photos/trip/inner") == 0);
        kput("/Photos/trip/b.jpg", "b");
        NqFsStatus st{};
        KCHECK(NqFsStat("/Photos/trip/inner", &st) == kNqFsErrOk && (st.attributes & kNqFsAttrDir));
        NqFsListing* l = NqFsListFolder("/Photos/trip");
        KCHECK(l);
        char path[kNqFsMaxPath];
        bool dir = false;
        for (int pass = 0; pass < 2; pass++) {
            std::string names;
            std::string entries[4];
            int32_t n = 0;
            while (n < 4 && NqFsListNext(l, path, &dir))
                entries[n++] = std::string(path) + (dir ? "(d)" : "");
            std::sort(entries, entries + n);
            for (int32_t i = 0; i < n; i++)
                names += entries[i] + " ";
            KCHECK(names == "/Photos/trip/b.jpg /Photos/trip/inner(d) ");
            NqFsListRewind(l);
        }
        NqFsListClose(l);
        l = NqFsListFolder("/Photos/trip/inner");
        KCHECK(l && !NqFsListNext(l, path, &dir));
        NqFsListClose(l);
        KCHECK(!NqFsListFolder("/Photos/a.jpg") && !NqFsListFolder("/Photos/gone"));
        KCHECK(NqFsRemoveFolder("/Photos/trip") == kNqFsErrAny); // it holds something
        KCHECK(NqFsRemoveFolder("/Photos/a.jpg") == kNqFsErrAny);
        KCHECK(NqFsRemoveFolder("/Photos/gone") == kNqFsErrNoFile);
        KCHECK(NqFsRemoveFolder("/Photos/trip/inner") == 0);
        KCHECK(NqFsStat("/Photos/trip/inner", &st) != kNqFsErrOk);
        KCHECK(kget("/Photos/trip/b.jpg") == "b");
        KCHECK(DevFsHandlesInUse() == 0);
    });
}
