// The crash file page, checked from outside: its CRC-32 by Python's zlib, its fields by offset.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <string>

#include "ruda/arm/crash/crash_page.h"

namespace {

u32 get32(const u8* p, u32 at) {
    return u32(p[at]) | u32(p[at + 1]) << 8 | u32(p[at + 2]) << 16 | u32(p[at + 3]) << 24;
}

} // namespace

TEST(CrashPage, FieldsAndCrcConfirmedByPythonZlib) {
    static u8 page[CRASH_PAGE_SIZE];
    memset(page, 0xEE, sizeof page);
    const char* text = "\n\n SYSTEM MALFUNCTION:\n  => test\n";
    ASSERT_EQ(crash_page_fill(page, 42, 1234567, text, u32(strlen(text))), strlen(text));
    const char* name = "CRASH_INFO.1234567.txt";
    u32 n = u32(strlen(name));
    EXPECT_EQ(memcmp(page, "Hsfr", 4), 0);
    EXPECT_EQ(get32(page, 4), 42u);
    EXPECT_EQ(get32(page, 8), 4060 - 2 * n);
    EXPECT_EQ(get32(page, 0x10) | get32(page, 0x14), 0u);
    EXPECT_EQ(get32(page, 0x18), strlen(text));
    EXPECT_EQ(get32(page, 0x1C), 1234567u);
    EXPECT_EQ(page[0x20] | page[0x21] << 8, 0x0B);
    EXPECT_EQ(page[0x22] | page[0x23] << 8, int(n));
    for (u32 i = 0; i < n; i++)
        EXPECT_EQ(page[0x24 + 2 * i] | page[0x25 + 2 * i] << 8, name[i]);
    EXPECT_EQ(memcmp(page + 0x24 + 2 * n, text, strlen(text)), 0);
    for (u32 i = 0x24 + 2 * n + u32(strlen(text)); i < CRASH_PAGE_SIZE; i++)
        ASSERT_EQ(page[i], 0) << i;

    char path[] = "/tmp/crash_page_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, page, sizeof page), ssize_t(sizeof page));
    close(fd);
    std::string check = std::string("python3 -c \"import sys,zlib,struct;"
                                    "p=bytearray(open(sys.argv[1],'rb').read());"
                                    "s=struct.unpack_from('<I',p,12)[0];p[12:24]=bytes(12);"
                                    "sys.exit(0 if zlib.crc32(bytes(p))==s else 1)\" ") +
                        path;
    EXPECT_EQ(system(check.c_str()), 0);
    unlink(path);
}

TEST(CrashPage, LongReportIsCutAtTheDataAreaEnd) {
    static u8 page[CRASH_PAGE_SIZE];
    static char text[5000];
    memset(text, 'x', sizeof text);
    u32 stored = crash_page_fill(page, 0, 0, text, sizeof text);
    u32 n = u32(strlen("CRASH_INFO.0.txt"));
    EXPECT_EQ(stored, 4060 - 2 * n);
    EXPECT_EQ(get32(page, 0x18), stored);
    EXPECT_EQ(page[CRASH_PAGE_SIZE - 1], 'x');
}
