// The MIME extension map: look-ups by the usable extension, the loaded pairs after the built-in
// ones, appends of new pairs, and damaged or oversized map files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "browser/framework/common/nq_file_item.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/storage/posix/nq_mime_map.h"
#include "tests/browser/suite_fixture.h"

namespace {

const char kMap[] = "/sys/mimeext.map";

class MimeMap : public Suite {
  protected:
    void TearDown() override {
        NqFsMimeMap_Unload();
        NqFsDelete(kMap);
        Suite::TearDown();
    }
};

void write_map(const std::string& text) {
    int32_t fd = NqFsOpen(kMap, 770);
    ASSERT_GE(fd, 0);
    NqFsWrite(fd, text.data(), int32_t(text.size()));
    NqFsClose(fd);
}

std::string map_text() {
    std::string out;
    int32_t fd = NqFsOpen(kMap, 0);
    if (fd < 0) return "<none>";
    char chunk[256];
    int32_t n;
    while ((n = NqFsRead(fd, chunk, sizeof chunk)) > 0)
        out.append(chunk, size_t(n));
    NqFsClose(fd);
    return out;
}

std::string type_of(const char* name) {
    const char* t = NqFsGetMimeType(name);
    return t ? t : "<nil>";
}

TEST_F(MimeMap, NamesMapByTheirUsableExtension) {
    const struct {
        const char* name;
        const char* type;
    } cases[] = {
        {"photo.JPG", "image/jpeg"},
        {"song.mp3.viv", "audio/mp3"},
        {"song.mp3.HUF", "audio/mp3"},
        {"name.", "<nil>"},
        {"noextension", "<nil>"},
        {"dir.png/file", "<nil>"},
        {"a/b.c/page.wml", "text/vnd.wap.wml"},
        {"x.viv", "<nil>"},
        {"double..gif", "image/gif"},
        {"app.jad", "text/vnd.sun.j2me.app-descriptor"},
        {"drawing.\xc5\xbfvg", "image/svg"},        // the long s folds to "s"
        {"\xe2\x84\xaaiss.txt", "text/plain"},      // the Kelvin sign only in the stem
        {"page.WM\xe2\x84\xaa", "<nil>"},           // no pair ends in "k"
        {"odd.\xc3\xa9", "<nil>"},
        {"cut.g\xc3", "<nil>"},                      // a damaged sequence matches nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(type_of(c.name), c.type) << c.name;
}

TEST_F(MimeMap, LoadedPairsComeAfterTheBuiltInOnes) {
    write_map(" image/jpeg jpe audio/x-wav wav\n text/x-custom cst\n");
    NqFsMimeMap_Load();
    EXPECT_EQ(type_of("a.jpe"), "image/jpeg");
    EXPECT_EQ(type_of("a.wav"), "audio/wav") << "the built-in pair wins";
    EXPECT_EQ(type_of("a.CST"), "text/x-custom");
    EXPECT_STREQ(NqFsExtensionForType("audio/x-wav", nullptr), "wav");
    EXPECT_STREQ(NqFsExtensionForType("image/jpeg", "jpeg"), "jpeg");
    EXPECT_STREQ(NqFsExtensionForType("IMAGE/JPEG", nullptr), "jpe") << "the last pair";
}

TEST_F(MimeMap, AddingATypeAppendsALineAndAvoidsTakenExtensions) {
    ASSERT_TRUE(NqFsAddMimePair("image/tif", nullptr));
    EXPECT_EQ(map_text(), " image/tif tif\n");
    ASSERT_TRUE(NqFsAddMimePair("image/tif", "tif"));
    EXPECT_EQ(map_text(), " image/tif tif\n image/tif tif0\n");
    EXPECT_EQ(type_of("x.tif0"), "image/tif");
    ASSERT_TRUE(NqFsAddMimePair("text/js", nullptr)); // the part after '/' among the last three
    EXPECT_EQ(type_of("x.js"), "text/js");
    NqFsMimeMap_Load();
    EXPECT_EQ(type_of("x.tif0"), "image/tif") << "read back from the file";
    EXPECT_STREQ(NqFsExtensionForTypeAdding("application/x-new", "nw"), "nw");
    EXPECT_STREQ(NqFsExtensionForTypeAdding("application/octet-stream", "bin"), "bin");
    EXPECT_EQ(NqFsExtensionForTypeAdding("", "e"), nullptr);
}

// A type with parameters or spaces would misalign every later pair: only the bare type is
// stored, and types that are no token are refused.
TEST_F(MimeMap, OnlyBareTypesReachTheFile) {
    ASSERT_TRUE(NqFsAddMimePair("Text/X-Page; charset=utf-8", "pg"));
    ASSERT_TRUE(NqFsAddMimePair(" text/a b", "ab")); // the type ends at the space
    EXPECT_FALSE(NqFsAddMimePair("noslash", "ns"));
    EXPECT_FALSE(NqFsAddMimePair("text/x", "a b"));
    ASSERT_TRUE(NqFsAddMimePair("image/next", "nx"));
    EXPECT_FALSE(NqFsAddMimePair("te\x01t/x", "cc"));
    EXPECT_EQ(map_text(), " text/x-page pg\n text/a ab\n image/next nx\n");
    NqFsMimeMap_Load();
    EXPECT_EQ(type_of("a.pg"), "text/x-page");
    EXPECT_EQ(type_of("a.nx"), "image/next");
    EXPECT_EQ(type_of("a.ab"), "text/a");
}

TEST_F(MimeMap, DamagedLinesAreSkippedAndTheFileStopsGrowing) {
    write_map("text/html; charset=x htmx\n odd/one\n image/good gd\n\xff\xfe/\x01 bad\n");
    NqFsMimeMap_Load();
    EXPECT_EQ(type_of("a.htmx"), "<nil>");
    EXPECT_EQ(type_of("a.gd"), "image/good");
    EXPECT_EQ(type_of("a.bad"), "<nil>");
    write_map(std::string(" \0/\0 nul\n image/ok ok\n", 22)); // NUL is no token character
    NqFsMimeMap_Load();
    EXPECT_EQ(type_of("a.nul"), "<nil>");
    EXPECT_EQ(type_of("a.ok"), "image/ok");
    write_map(" image/last ls"); // a last line without its end
    NqFsMimeMap_Load();
    ASSERT_TRUE(NqFsAddMimePair("image/after", "af"));
    NqFsMimeMap_Load();
    EXPECT_EQ(type_of("a.ls"), "image/last");
    EXPECT_EQ(type_of("a.af"), "image/after");
    write_map(std::string(kNqMimeMapLimit - 10, ' '));
    NqFsMimeMap_Load();
    EXPECT_FALSE(NqFsAddMimePair("image/over", "ovr"));
    EXPECT_EQ(map_text().size(), size_t(kNqMimeMapLimit - 10));
    EXPECT_EQ(type_of("a.ovr"), "<nil>");
}

} // namespace

namespace {

// Paths of 256 characters or more and paths with ".." components never reach the device layer.
TEST_F(MimeMap, LongAndClimbingPathsAreRefused) {
    const struct {
        std::string path;
        bool refused;
    } cases[] = {
        {"/sys/" + std::string(250, 'a'), false}, // 255 characters
        {"/sys/" + std::string(251, 'a'), true},  // 256
        {"/sys/../etc", true},
        {"../x", true},
        {"/sys/..", true},
        {"/sys/..hidden", false},
        {"/sys/a..b", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NqFsPathRefused(c.path.c_str()), c.refused) << c.path.size() << " " << c.path;
        int32_t fd = NqFsOpen(c.path.c_str(), 770);
        EXPECT_EQ(fd < 0, c.refused) << c.path;
        if (fd >= 0) {
            NqFsClose(fd);
            EXPECT_EQ(NqFsDelete(c.path.c_str()), 0);
        }
    }
    EXPECT_TRUE(NqFsPathRefused(nullptr));
}

} // namespace
