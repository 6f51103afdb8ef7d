// Media categories: cleaning names, paths in a folder, unique paths, names from URLs, display
// names, attribute bits, iterators with filters and the quota of a storage area.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "browser/apps/snapshot/NaSnapshot.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/apps/nq_service_internal.h"
#include "browser/framework/storage/posix/nq_category.h"
#include "browser/framework/storage/posix/nq_mime_map.h"
#include "tests/browser/suite_fixture.h"

namespace {

class Category : public Suite {
  protected:
    void TearDown() override {
        for (const std::string& p : made_) NqFsDelete(p.c_str());
        Suite::TearDown();
    }
    void make(const std::string& path) {
        int32_t fd = NqFsOpen(path.c_str(), 770);
        ASSERT_GE(fd, 0) << path;
        NqFsWrite(fd, "x", 1);
        NqFsClose(fd);
        made_.insert(path);
    }
    std::set<std::string> made_;
};

std::string path_of(const char* folder, const char* name) {
    NqString out;
    int32_t r = NqCategory::GetPath(folder, name, &out);
    return r == 0 ? std::string(out.text()) : std::to_string(r);
}

TEST_F(Category, NamesAreCleanedBeforeTheyAreJoined) {
    std::string base64(64, 'b');
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"photo.jpg", "/Photos/photo.jpg"},
        {"a:b.txt", "/Photos/ab.txt"},               // a colon in the base
        {"my.holiday.png", "/Photos/myholiday.png"},  // the dot of the base goes
        {"<?>|*\"\\/;:.", "-2"},                      // only forbidden characters
        {"", "-2"},
        {".jpg", "-2"},                               // an extension without a base
        {"noext", "/Photos/noext"},
        {"we\xC3\xA9rd.gif", "/Photos/we\xC3\xA9rd.gif"}, // UTF-8 characters kept whole
        {"bad\xFF.gif", "/Photos/bad.gif"},           // a byte that starts no character
        {"t.toolongextension", "/Photos/t.toolonge"}, // at most 8 characters of extension
    };
    for (const auto& c : cases) EXPECT_EQ(path_of("/Photos", c.name), c.path) << c.name;
    EXPECT_EQ(path_of("/Photos", (base64 + "tail.txt").c_str()), "/Photos/" + base64 + ".txt");
    std::string deep = "/Photos/" + std::string(240, 'd');
    EXPECT_EQ(path_of(deep.c_str(), "name.txt"), "-3") << "the joined path does not fit";
}

TEST_F(Category, TypedPathsChooseTheExtensionAndFallBackOnTheFolderName) {
    NqString out;
    ASSERT_EQ(NqCategory::GetPathForType("/Photos", "shot", "image/png", &out), 0);
    EXPECT_STREQ(out.text(), "/Photos/shot.png");
    ASSERT_EQ(NqCategory::GetPathForType("/Photos", "shot.gif", "image/png", &out), 0);
    EXPECT_STREQ(out.text(), "/Photos/shot.png") << "the type's extension replaces the name's";
    ASSERT_EQ(NqCategory::GetPathForType("/Photos", "???", "image/gif", &out), 0);
    EXPECT_STREQ(out.text(), "/Photos/Photos.gif");
    ASSERT_EQ(NqCategory::GetPathForType("/", "", "image/gif", &out), 0);
    EXPECT_STREQ(out.text(), "/klvn.gif");
    ASSERT_EQ(NqCategory::GetPathFromURL("/Audio", "http://h/x/song.mp3?s=1", nullptr, &out), 0);
    EXPECT_STREQ(out.text(), "/Audio/song.mp3");
}

TEST_F(Category, NamesFromURLs) {
    const struct {
        const char* url;
        const char* name; // nil: none
    } cases[] = {
        {"http://host/a/b/pic.jpg", "pic.jpg"},
        {"http://host/a/pic.jpg?size=2/3", "pic.jpg"},
        {"http://host/get?id=4&name=tune.mid;v=2", "tune.mid"},
        {"http://host/get?name=a.txt", "a.txt"},
        {"http://host/get?rename=x&name=", "get"},
        {"http://host/", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        NqString out;
        bool found = NqCategory::NameFromURL(c.url, &out);
        EXPECT_EQ(found, c.name != nullptr) << c.url;
        if (found && c.name) {
            EXPECT_STREQ(out.text(), c.name) << c.url;
        }
    }
}

TEST_F(Category, UniquePathsCountUpThenGiveUp) {
    NqString out;
    EXPECT_FALSE(NqCategory::MakeUniquePath("/Nowhere", "a.jpg", nullptr, &out, false, 0));
    ASSERT_TRUE(NqCategory::MakeUniquePath("/Photos", "pic.jpg", nullptr, &out, false, 0));
    EXPECT_STREQ(out.text(), "/Photos/pic.jpg");
    make("/Photos/pic.jpg");
    ASSERT_TRUE(NqCategory::MakeUniquePath("/Photos", "pic.jpg", nullptr, &out, false, 0));
    EXPECT_STREQ(out.text(), "/Photos/pic1.jpg");
    make("/Photos/pic1.jpg");
    ASSERT_TRUE(NqCategory::MakeUniquePath("/Photos", "pic.jpg", nullptr, &out, false, 0));
    EXPECT_STREQ(out.text(), "/Photos/pic2.jpg");
    for (int i = 2; i <= 60; i++) make("/Photos/pic" + std::to_string(i) + ".jpg");
    ASSERT_TRUE(NqCategory::MakeUniquePath("/Photos", "pic.jpg", nullptr, &out, false, 0));
    EXPECT_STREQ(out.text(), "/Photos/pic61.jpg") << "the 61st more candidate";
    make("/Photos/pic61.jpg");
    EXPECT_FALSE(NqCategory::MakeUniquePath("/Photos", "pic.jpg", nullptr, &out, false, 0));

    ASSERT_TRUE(NqCategory::MakeUniquePath("/Photos", "pic.jpg", nullptr, &out, true, 0));
    std::string random = out.text();
    EXPECT_EQ(random.rfind("/Photos/pic", 0), 0u) << random;
    EXPECT_EQ(random.substr(random.size() - 4), ".jpg") << random;
    EXPECT_GT(random.size(), std::string("/Photos/pic.jpg").size());
    EXPECT_EQ(NqFsStat(random.c_str(), nullptr), kNqFsErrNoFile);
}

TEST_F(Category, SuffixesShortenALongBase) {
    std::string base(kNqCategoryNameChars, 'q');
    make("/Video/" + base + ".mpg");
    NqString out;
    ASSERT_TRUE(NqCategory::MakeUniquePath("/Video", (base + ".mpg").c_str(), nullptr, &out,
                                           false, 0));
    EXPECT_EQ(std::string(out.text()), "/Video/" + base.substr(1) + "1.mpg");
    ASSERT_TRUE(NqCategory::MakeUniquePath("/Video", "::", "video/mpeg", &out, false, 0));
    EXPECT_STREQ(out.text(), "/Video/Video.mpeg") << "the folder's name stands in";
}

TEST_F(Category, DisplayNamesAndNamesFromPaths) {
    const struct {
        const char* category;
        bool full;
        const char* name;
    } cases[] = {
        {"", false, "My Files"},      {nullptr, false, "My Files"},
        {"nq_images", false, "Image"}, {"nq_sounds", false, "Audio"},
        {"nq_video", false, "Video"},  {"/Photos", false, "Photos"},
        {"/Photos/trip/day1", true, "Photos/trip/day1"},
    };
    for (const auto& c : cases) {
        NqString out;
        ASSERT_TRUE(NqCategory::GetDisplayName(c.category, &out, c.full))
            << (c.category ? c.category : "nil");
        EXPECT_STREQ(out.text(), c.name);
    }
    NqString name;
    ASSERT_TRUE(NqCategory::GetNameFromPath("/Audio/x/tune.mid", &name));
    EXPECT_STREQ(name.text(), "tune.mid");
    EXPECT_FALSE(NqCategory::GetNameFromPath("/Audio/", &name));
    EXPECT_FALSE(NqCategory::GetNameFromPath("", &name));
    EXPECT_FALSE(NqCategory::GetNameFromPath(nullptr, &name));
    EXPECT_EQ(NqCategory::TypeMaskFromName("nq_sounds", 99), 8u);
    EXPECT_EQ(NqCategory::TypeMaskFromName("other", 99), 99u);
}

TEST_F(Category, AttributesOfPathsAndTheirUnion) {
    EXPECT_EQ(NqCategory::GetAttributes("/Photos/a.jpg"), 0x00130004u);
    EXPECT_EQ(NqCategory::GetAttributes("/Audio"), 0x00008008u);
    EXPECT_EQ(NqCategory::GetAttributes("/Elsewhere/x"), kNqCategoryNone);
    uint32_t all = 0x00130004u | 0x00008008u | 0x00800010u | 0x00040000u | 0x00080080u |
                   0x02000000u; // the visible categories
    EXPECT_EQ(NqCategory::GetAttributes(nullptr), all);
}

std::vector<std::string> entries(const NqCategoryFilter& filter, const char* folder,
                                 bool names = false) {
    std::vector<std::string> out;
    NqCategory* c = NqCategory::Create(filter, folder);
    if (!c) return {"<none>"};
    NqString path, name;
    while (c->nextEntry(&path, names ? &name : nullptr))
        out.push_back(names ? std::string(name.text()) : std::string(path.text()));
    c->rewind();
    if (!out.empty() && c->nextEntry(&path, nullptr) && out[0] != path.text() && !names)
        out.push_back("<rewind differs>");
    NqCategory::Destroy(c);
    return out;
}

TEST_F(Category, IteratorsFilterByMaskFlagsAndDepth) {
    make("/sys/a.db");
    make("/sys/a-master.ind");
    make("/sys/deep/b.db");
    make("/Photos/p.jpg");
    EXPECT_EQ(entries(kNqCategoryFilters[1], nullptr),
              (std::vector<std::string>{"/Photos", "/Audio", "/Video", "/Games", "/Apps",
                                        "/Other"}));
    EXPECT_EQ(entries({kNqCategoryImages, kNqCategoryFilters[1].flags}, nullptr),
              (std::vector<std::string>{"/Photos"}));
    EXPECT_EQ(entries({kNqCategorySounds | kNqCategoryVideo, 57}, nullptr),
              (std::vector<std::string>{"/Audio", "/Video"}));
    std::vector<std::string> sys = entries(kNqCategoryFilters[0], "/sys");
    EXPECT_EQ(std::set<std::string>(sys.begin(), sys.end()),
              (std::set<std::string>{"/sys/a.db", "/sys/a-master.ind", "/sys/deep/b.db"}));
    std::vector<std::string> flat = entries({0, 2 | 56}, "/sys", true); // files, no descent
    EXPECT_EQ(std::set<std::string>(flat.begin(), flat.end()),
              (std::set<std::string>{"a", "a-master"})) << "names without their extension";
    EXPECT_EQ(entries({0, 1 | 56}, "/sys", true), (std::vector<std::string>{"deep"}));
    EXPECT_EQ(entries({0, 2 | 32}, "/sys"), (std::vector<std::string>{})) << "state 2 only";
    EXPECT_EQ(entries({0, 2 | 16 | kNqCategoryAttrs}, "/sys"), (std::vector<std::string>{}))
        << "no file has the bits 0x900";
    EXPECT_EQ(entries({0, 57}, "/Missing"), (std::vector<std::string>{"<none>"}));

    NqService_AddDevContent("video/x-clip", kNqCategoryVideo);
    NqString first;
    ASSERT_TRUE(NqCategory::GetFirstEntry("video/x-clip", {0, 57}, &first));
    EXPECT_STREQ(first.text(), "/Video");
    ASSERT_TRUE(NqCategory::GetFirstEntry("application/x-none", {0, 57}, &first));
    EXPECT_STREQ(first.text(), "/Other") << "a type of no category's bits";
    NqService_RemoveDevContent("video/x-clip");
}

TEST_F(Category, SoundOrVideoExtensionsFollowTheFolder) {
    int32_t fd = NqFsOpen("/sys/mimeext.map", 770);
    ASSERT_GE(fd, 0);
    const char map[] = " audio/mp4 mp4\n video/mp4 mp4\n video/3gpp 3gp\n";
    NqFsWrite(fd, map, int32_t(sizeof map - 1));
    NqFsClose(fd);
    made_.insert("/sys/mimeext.map");
    NqFsMimeMap_Load();
    NqService_AddDevContent("audio/mp4", kNqCategorySounds);
    NqService_AddDevContent("video/mp4", kNqCategoryVideo);
    const struct {
        const char* name;
        const char* type;
    } cases[] = {
        {"/Video/clip.mp4", "video/mp4"},
        {"/Audio/clip.MP4", "audio/mp4"},
        {"clip.mp4", "audio/mp4"},           // no folder: the first pair
        {"/Photos/clip.mp4", "video/mp4"},   // both miss the folder's bits: the last of them
        {"/Audio/clip.3gp", "video/3gpp"},
    };
    for (const auto& c : cases) {
        const char* type = NqFsGetMimeType(c.name);
        EXPECT_STREQ(type ? type : "<nil>", c.type) << c.name;
    }
    NqService_RemoveDevContent("audio/mp4");
    NqService_RemoveDevContent("video/mp4");
    NqFsMimeMap_Unload();
}

TEST_F(Category, QuotasAndFolderOperations) {
    int32_t quota = 0;
    // The saved pages' quota is the whole budget that the saved-page store spends.
    EXPECT_TRUE(NqCategory::GetQuota(nullptr, "SnapshotType", &quota));
    EXPECT_EQ(quota, kSnapshotBudgetBytes);
    EXPECT_EQ(quota, 51200);
    quota = 0;
    EXPECT_TRUE(NqCategory::GetQuota("SYS/snapshots/", nullptr, &quota));
    EXPECT_EQ(quota, 51200);
    EXPECT_FALSE(NqCategory::GetQuota("sys/other/", "bookmarktype", &quota));
    EXPECT_EQ(quota, -1);
    EXPECT_EQ(new_asserts(), 0u);
    EXPECT_FALSE(NqCategory::GetQuota(nullptr, nullptr, &quota));
    EXPECT_FALSE(NqCategory::GetQuota("sys/snapshots/", nullptr, nullptr));
    EXPECT_EQ(new_asserts(), 2u);

    EXPECT_EQ(NqCategory::CreateFolder("**"), kNqCategoryErrEmptyName);
    EXPECT_EQ(NqCategory::CreateFolder("/sys"), kNqCategoryErrReserved);
    EXPECT_EQ(NqCategory::CreateFolder("Mine"), kNqFsErrAny);
    EXPECT_EQ(NqCategory::RenameFolder("/tmp", "New"), kNqCategoryErrReserved);
    EXPECT_EQ(NqCategory::RenameFolder("/Photos", "::"), kNqCategoryErrEmptyName);
    EXPECT_EQ(NqCategory::RenameFolder("/Photos", "Pics"), kNqFsErrAny);
}

} // namespace
