// The file layer's calls besides open, read and write: status, copy, rename, side resources,
// folder listings and file events.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/storage/posix/nq_fs_event.h"
#include "tests/browser/suite_fixture.h"

namespace {

class FsLayer : public Suite {
  protected:
    void TearDown() override {
        for (const std::string& p : made_) NqFsDelete(p.c_str());
        Suite::TearDown();
    }
    void make(const std::string& path, const std::string& bytes) {
        int32_t fd = NqFsOpen(path.c_str(), 770);
        ASSERT_GE(fd, 0) << path;
        ASSERT_EQ(NqFsWrite(fd, bytes.data(), int32_t(bytes.size())), int32_t(bytes.size()));
        NqFsClose(fd);
        made_.insert(path);
    }
    std::string read(const std::string& path) {
        int32_t fd = NqFsOpen(path.c_str(), 0);
        if (fd < 0) return "<" + std::to_string(fd) + ">";
        std::string out;
        char chunk[300];
        int32_t n;
        while ((n = NqFsRead(fd, chunk, sizeof chunk)) > 0) out.append(chunk, size_t(n));
        NqFsClose(fd);
        return out;
    }
    std::set<std::string> made_;
};

std::string pattern(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; i++) s += char('a' + (i * 7) % 26);
    return s;
}

TEST_F(FsLayer, StatusOfFilesFoldersAndMissingNames) {
    make("/Photos/a.jpg", "12345");
    NqFsStatus st{};
    ASSERT_EQ(NqFsStat("/Photos/a.jpg", &st), kNqFsErrOk);
    EXPECT_EQ(st.size, 5);
    EXPECT_EQ(st.attributes & kNqFsAttrDir, 0u);
    EXPECT_EQ(st.state, 0);
    ASSERT_EQ(NqFsStat("/Photos", &st), kNqFsErrOk);
    EXPECT_NE(st.attributes & kNqFsAttrDir, 0u);
    ASSERT_EQ(NqFsStat("#virtual", &st), kNqFsErrOk);
    EXPECT_EQ(st.state, 2);
    EXPECT_EQ(st.size, 4096);
    EXPECT_EQ(NqFsStat("/Photos/b.jpg", &st), kNqFsErrNoFile);
    EXPECT_EQ(NqFsStat(nullptr, &st), kNqFsErrAny);
    EXPECT_EQ(NqFsStat(("/" + std::string(255, 'x')).c_str(), &st), kNqFsErrAny);
}

// The storage of a folder or file and its free bytes, as the download's storage check walks a
// category's folders: what the volume reports, nothing for a path that cannot be read.
TEST_F(FsLayer, FoldersAndFilesReportTheirStorageAndItsFreeSpace) {
    make("/Photos/a.jpg", "12345");
    struct Case {
        const char* path;
        int64_t volume;
        bool found;
    } cases[] = {
        // Folders and files found, also on a volume that cannot say (-1).
        {"/Photos", 4096, true},
        {"/Photos/a.jpg", 70000, true},
        {"/Photos", -1, true},
        // Missing paths and none.
        {"/Photos/b.jpg", 4096, false},
        {"/Nowhere", 4096, false},
        {nullptr, 4096, false},
    };
    for (const Case& c : cases) {
        NqFsHostSetFreeSpace(c.volume);
        int32_t storage = -7;
        int64_t free = -7;
        EXPECT_EQ(NqFsStorageOf(c.path, &storage, &free), c.found) << (c.path ? c.path : "nil");
        EXPECT_EQ(storage, c.found ? 0 : -7) << (c.path ? c.path : "nil");
        EXPECT_EQ(free, c.found ? c.volume : -7) << (c.path ? c.path : "nil");
    }
    NqFsHostSetFreeSpace(1 << 20);
}

TEST_F(FsLayer, CopyAndRenameKeepTheBytesAndRefuseWhatTheyMust) {
    std::string bytes = pattern(1300); // three 512-byte chunks, the last one short
    make("/Other/src.bin", bytes);
    made_.insert("/Other/copy.bin");
    made_.insert("/Other/moved.bin");
    ASSERT_EQ(NqFsCopy("/Other/src.bin", "/Other/copy.bin"), 0);
    EXPECT_EQ(read("/Other/copy.bin"), bytes);
    EXPECT_EQ(NqFsCopy("/Other/src.bin", "/Other/copy.bin"), kNqFsErrExists);
    EXPECT_EQ(NqFsCopy("/Other/none.bin", "/Other/x.bin"), kNqFsErrNoFile);
    EXPECT_EQ(NqFsCopy("/Other/src.bin", "/Other"), kNqFsErrAny) << "a directory as target";
    EXPECT_EQ(NqFsCopy(nullptr, "/Other/x.bin"), kNqFsErrAny);
    std::string longName = "/Other/" + std::string(249, 'n'); // 256 characters
    EXPECT_EQ(NqFsCopy("/Other/src.bin", longName.c_str()), kNqFsErrTooLong);
    EXPECT_EQ(NqFsRename("/Other/src.bin", longName.c_str()), kNqFsErrTooLong);

    EXPECT_EQ(NqFsRename("/Other/src.bin", "/Other/copy.bin"), kNqFsErrExists);
    ASSERT_EQ(NqFsRename("/Other/src.bin", "/Other/moved.bin"), 0);
    EXPECT_EQ(read("/Other/moved.bin"), bytes);
    EXPECT_EQ(NqFsStat("/Other/src.bin", nullptr), kNqFsErrNoFile);
    EXPECT_EQ(NqFsRename("/Other/src.bin", "/Other/again.bin"), kNqFsErrNoFile);
}

TEST_F(FsLayer, SideResourcesAreKeptReadAndDeleted) {
    make("/Audio/song.mp3", "ID3");
    char buffer[64];
    int32_t length = sizeof buffer;
    EXPECT_EQ(NqFsSetResource("/Audio/none.mp3", kNqFsResourceDescription, "x", 1), kNqFsErrNoFile);
    ASSERT_EQ(NqFsSetResource("/Audio/song.mp3", kNqFsResourceDescription, "A long song", 11), 0);
    ASSERT_EQ(NqFsSetResource("/Audio/song.mp3", kNqFsResourceIcon, "\x01\x02", 2), 0);
    EXPECT_EQ(NqFsGetResource("/Audio/song.mp3", kNqFsResourceDescription, buffer, &length), 11);
    EXPECT_EQ(std::string(buffer, size_t(length)), "A long song");
    length = 4; // too small: nothing read, the length needed reported
    EXPECT_EQ(NqFsGetResource("/Audio/song.mp3", kNqFsResourceDescription, buffer, &length), -1);
    EXPECT_EQ(length, 11);
    length = sizeof buffer;
    EXPECT_EQ(NqFsGetResource("/Audio/song.mp3", kNqFsResourceIcon, buffer, &length), 2);
    EXPECT_EQ(NqFsSetResource("/Audio/song.mp3", kNqFsResourceDisplayName, "Song", 4), kNqFsErrAny)
        << "the display name is read only";
    EXPECT_EQ(NqFsSetResource("/Audio/song.mp3", kNqFsResourceDescription, nullptr, 0), 0);
    length = sizeof buffer;
    EXPECT_EQ(NqFsGetResource("/Audio/song.mp3", kNqFsResourceDescription, buffer, &length), -1);
    NqFsDelete("/Audio/song.mp3"); // the icon goes with the file
    make("/Audio/song.mp3", "ID3");
    length = sizeof buffer;
    EXPECT_EQ(NqFsGetResource("/Audio/song.mp3", kNqFsResourceIcon, buffer, &length), -1);
}

TEST_F(FsLayer, ListingsGiveFullPathsAndEachFolderOnce) {
    make("/Photos/a.jpg", "a");
    make("/Photos/trip/b.jpg", "b");
    make("/Photos/trip/c.jpg", "c");
    make("/Photosx/d.jpg", "d");
    NqFsListing* l = NqFsListFolder("/Photos");
    ASSERT_NE(l, nullptr);
    std::set<std::string> seen;
    char path[kNqFsMaxPath];
    bool dir = false;
    for (int round = 0; round < 2; round++) { // a rewind lists the same again
        std::set<std::string> listed;
        while (NqFsListNext(l, path, &dir)) {
            EXPECT_TRUE(listed.insert(std::string(path) + (dir ? "/" : "")).second) << path;
        }
        EXPECT_EQ(listed, (std::set<std::string>{"/Photos/a.jpg", "/Photos/trip/"}));
        NqFsListRewind(l);
    }
    NqFsListClose(l);
    EXPECT_EQ(NqFsListFolder("/Nothing"), nullptr);
    EXPECT_EQ(NqFsListFolder("#x"), nullptr);

    l = NqFsListCategories();
    ASSERT_NE(l, nullptr);
    std::string all;
    while (NqFsListNext(l, path, &dir)) all += std::string(path) + (dir ? " " : "? ");
    EXPECT_EQ(all, "/Photos /Audio /Video /Games /Apps /Other ");
    NqFsListClose(l);
}

TEST_F(FsLayer, FoldersOfTheirOwnAreMadeListedOnceAndRemovedEmpty) {
    ASSERT_EQ(NqFsMakeFolder("/Photos/empty"), 0);
    ASSERT_EQ(NqFsMakeFolder("/Photos/full"), 0);
    make("/Photos/full/in.jpg", "i");
    make("/Photos/loose/x.jpg", "x"); // a folder only through its file
    NqFsStatus st{};
    ASSERT_EQ(NqFsStat("/Photos/empty", &st), kNqFsErrOk);
    EXPECT_NE(st.attributes & kNqFsAttrDir, 0u);
    struct Make {
        const char* path;
        int32_t result;
    } makes[] = {
        {"/Photos/empty", kNqFsErrExists},
        {"/Photos/full/in.jpg", kNqFsErrExists},
        {"/Photos/loose", kNqFsErrExists},
        {"/Photos/none/deeper", kNqFsErrAny},
        {"/Photos/../up", kNqFsErrAny},
        {"", kNqFsErrAny},
        {nullptr, kNqFsErrAny},
    };
    for (const Make& m : makes)
        EXPECT_EQ(NqFsMakeFolder(m.path), m.result) << m.path;
    // Listed once each, as folders, whether made, holding files, or both.
    NqFsListing* l = NqFsListFolder("/Photos");
    ASSERT_NE(l, nullptr);
    std::set<std::string> listed;
    char path[kNqFsMaxPath];
    bool dir = false;
    while (NqFsListNext(l, path, &dir))
        EXPECT_TRUE(listed.insert(std::string(path) + (dir ? "/" : "")).second) << path;
    NqFsListClose(l);
    EXPECT_EQ(listed, (std::set<std::string>{"/Photos/empty/", "/Photos/full/", "/Photos/loose/"}));
    l = NqFsListFolder("/Photos/empty");
    ASSERT_NE(l, nullptr) << "an empty folder can be listed";
    EXPECT_FALSE(NqFsListNext(l, path, &dir));
    NqFsListClose(l);
    // A folder is no file: not opened, copied, renamed or deleted as one.
    EXPECT_LT(NqFsOpen("/Photos/empty", 770), 0);
    EXPECT_LT(NqFsDelete("/Photos/empty"), 0);
    EXPECT_EQ(NqFsRename("/Photos/empty", "/Photos/moved"), kNqFsErrNoFile);
    EXPECT_EQ(NqFsRename("/Photos/full/in.jpg", "/Photos/empty"), kNqFsErrExists);
    // Removed only when empty; a file is no folder to remove.
    EXPECT_EQ(NqFsRemoveFolder("/Photos/full"), kNqFsErrAny);
    EXPECT_EQ(NqFsRemoveFolder("/Photos/full/in.jpg"), kNqFsErrAny);
    EXPECT_EQ(NqFsRemoveFolder("/Photos/gone"), kNqFsErrNoFile);
    EXPECT_EQ(NqFsRemoveFolder("/Photos/empty"), 0);
    EXPECT_EQ(NqFsStat("/Photos/empty", &st), kNqFsErrNoFile);
    NqFsDelete("/Photos/full/in.jpg");
    EXPECT_EQ(NqFsStat("/Photos/full", &st), kNqFsErrOk) << "the made folder stays when emptied";
    EXPECT_EQ(NqFsRemoveFolder("/Photos/full"), 0);
    EXPECT_EQ(NqFsStat("/Photos/full", &st), kNqFsErrNoFile);
}

TEST_F(FsLayer, FileEventsCarryTheFileAndTheAction) {
    NqFsEvent plain(0);
    EXPECT_EQ(plain.getType(), kFile_NqEvent);
    EXPECT_EQ(plain.getAction(), -1) << "no action yet";
    NqFsEvent e(0x1234, 3, 0);
    EXPECT_EQ(e.getFile(), 0x1234u);
    EXPECT_EQ(e.getAction(), 3);
    e.setAction(-7);
    EXPECT_EQ(e.getAction(), -7);
    EXPECT_EQ(NqFsEvent::Cast(&e), &e);
    NqEvent other(kSysNotify_NqEvent, 0);
    EXPECT_EQ(NqFsEvent::Cast(&other), nullptr);
    EXPECT_EQ(NqFsEvent::Cast(nullptr), nullptr);
}

} // namespace
