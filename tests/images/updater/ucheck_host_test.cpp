// The updater's checks of what it reads, on the host: the modem image's vector table, its zip
// form (archives made by the zip command), and the line matching of "compat.db".
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "images/updater/ucheck.h"
#include "ruda/port/mem/heap.h"
#include "tests/support/archive_files.h"

namespace {

std::vector<u8> words(std::initializer_list<u32> ws, u32 size) {
    std::vector<u8> b(size, 0);
    u32 i = 0;
    for (u32 w : ws)
        memcpy(b.data() + 4 * i++, &w, 4);
    return b;
}

TEST(UpdaterChecks, VectorTable) {
    const u32 b = 0xEA000010;
    struct Case {
        const char* name;
        std::vector<u8> image;
        s32 result;
        u32 word;
    } cases[] = {
        {"eight branches", words({b, b, b, b, b, b, b, b}, 64), kVectorTableOk, 0},
        {"exactly the table", words({b, b, b, b, b, b, b, b}, 32), kVectorTableOk, 0},
        {"shorter than the table", words({b, b, b, b, b, b, b}, 31), kVectorTableShort, 0},
        {"a branch with link", words({b, b, b, 0xEB000010, b, b, b, b}, 64), 3, 0xEB000010},
        {"a conditional branch", words({b, b, b, b, b, b, b, 0x1A000010}, 64), 7, 0x1A000010},
        {"a zip archive", words({kZipLocalSignature}, 64), 0, kZipLocalSignature},
    };
    for (const Case& c : cases) {
        u32 word = 0;
        EXPECT_EQ(gsmVectorTableCheck(c.image.data(), u32(c.image.size()), &word), c.result)
            << c.name;
        if (c.result >= 0) {
            EXPECT_EQ(word, c.word) << c.name;
        }
    }
}

TEST(UpdaterChecks, ZippedImageGivesItsFirstMember) {
    std::string dir = archive_files::temp_dir();
    archive_files::Bytes first(70000), second = {'x'};
    for (size_t i = 0; i < first.size(); i++)
        first[i] = u8(i * 7 + i / 300);
    archive_files::write_file(dir + "/a.raw", first);
    archive_files::write_file(dir + "/b.raw", second);
    ASSERT_TRUE(archive_files::run_in(dir, "zip -q gsm.zip a.raw b.raw && zip -q -0 stored.zip a.raw"
                                           " && mkdir d && zip -q dir.zip d a.raw"));
    for (const char* name : {"gsm.zip", "stored.zip"}) {
        archive_files::Bytes zip = archive_files::read_file(dir + "/" + name);
        ASSERT_TRUE(gsmImageZipped(zip.data(), u32(zip.size()))) << name;
        s32 length = 0;
        void* member = gsmZipFirstMember(zip.data(), u32(zip.size()), &length);
        ASSERT_FALSE(is_error_ptr(member)) << name;
        EXPECT_EQ(length, s32(first.size())) << name;
        EXPECT_EQ(memcmp(member, first.data(), first.size()), 0) << name;
        efree(member);
    }
    // A directory first, a cut archive, and bytes that only begin like one: refused.
    archive_files::Bytes with_dir = archive_files::read_file(dir + "/dir.zip");
    s32 length = 0;
    EXPECT_TRUE(is_error_ptr(gsmZipFirstMember(with_dir.data(), u32(with_dir.size()), &length)));
    archive_files::Bytes zip = archive_files::read_file(dir + "/gsm.zip");
    EXPECT_TRUE(is_error_ptr(gsmZipFirstMember(zip.data(), u32(zip.size() / 2), &length)));
    std::vector<u8> fake = words({kZipLocalSignature, 0, 0, 0}, 64);
    EXPECT_TRUE(is_error_ptr(gsmZipFirstMember(fake.data(), u32(fake.size()), &length)));
    EXPECT_FALSE(gsmImageZipped(fake.data(), 3));
}

TEST(UpdaterChecks, CompatLineMatches) {
    struct Case {
        const char* pattern;
        const char* text;
        s32 n; // -1: the text's length
        bool match;
    } cases[] = {
        {"abc", "abc", -1, true},
        {"abc\nrest", "x\nabc\ny", -1, true}, // the pattern's first line only
        {"abc", "\n\n\nabc", -1, true},        // blank lines skipped
        {"abc", "abcd\nabc", -1, true},        // the second line matches
        {"abc", "abcd", -1, false},            // only begins with it
        {"abc", "xabc", -1, false},            // only ends with it
        {"abc", "ab", -1, false},
        {"abc", "x\nabc", 5, true},
        {"abc", "x\nabc", 4, false}, // no more than n characters are looked at
        {"abc", "abc", 2, false},
        {"", "abc\n\n", -1, false}, // an empty line names nothing
        {"\nabc", "\n", -1, false},
        {"abc", "", -1, false},
    };
    for (const Case& c : cases) {
        s32 n = c.n < 0 ? s32(strlen(c.text)) : c.n;
        EXPECT_EQ(compatLineMatches(c.pattern, c.text, n), c.match)
            << "'" << c.pattern << "' in '" << c.text << "' within " << n;
    }
}

TEST(UpdaterChecks, CompatTextUsable) {
    struct Case {
        std::string text;
        bool usable;
    } cases[] = {
        {"0123456789abcdef0123456789abcdef\n\n\n" + std::string(1, '\0'), true},
        {"line\r\nwith\ttab\n", true},
        {std::string(4096, 'a'), true},
        {std::string(4097, 'a'), false},
        {"", false},
        {std::string(1, '\0'), false},
        {"a" + std::string(1, '\0') + "b", false},
        {"caf\xc3\xa9\n", false},
        {"\x7f", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compatTextUsable(reinterpret_cast<const u8*>(c.text.data()), u32(c.text.size())),
                  c.usable)
            << c.text.size() << " bytes";
}

} // namespace
