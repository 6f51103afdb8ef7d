// The boot entries the loader's start does not take: fileUrlBoot boots a "file:" URL's path
// through fatBoot again and again, and panics on any other URL; fatBootStub panics. fatBoot and
// panic are this test's: each call is written to the error output, and the run ends where the
// loader's would go on (the third fatBoot, the panic).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "images/loader/loader.h"

namespace {
int g_fat_boots = 0;
void progress_mark(u32, u32) {}
} // namespace

void panic(const char* file, int line, const char* format, ...) {
    char text[256];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    fprintf(stderr, "panic %s:%d: %s\n", file, line, text);
    _exit(3);
}

void fatBoot(const char* path, BootProgress progress) {
    fprintf(stderr, "fatBoot <%s>%s\n", path, progress == progress_mark ? " progress" : "");
    if (++g_fat_boots == 3) _exit(0);
}

TEST(LoaderFileUrlBoot, BootsThePathAgainAndAgain) {
    struct Case {
        const char* url;
        const char* path;
    } cases[] = {
        {"file:///ucrvl.image", "ucrvl.image"},
        {"file:ucrvl.image", "ucrvl.image"},
        {"file://////dir/a.img", "dir/a.img"},
    };
    for (const Case& c : cases) {
        std::string one = std::string("fatBoot <") + c.path + "> progress\n";
        EXPECT_EXIT(fileUrlBoot(c.url, progress_mark), testing::ExitedWithCode(0),
                    "^" + one + one + one + "$")
            << c.url;
    }
}

TEST(LoaderFileUrlBoot, OtherUrlsPanic) {
    // A TFTP URL is not booted by this entry either; nothing reaches fatBoot.
    const char* bad[] = {"tftp://10.0.0.2/boot/ucrvl.image", "file:///", "fil:///ucrvl.image",
                         "files:///ucrvl.image", "http://x/ucrvl.image", ""};
    for (const char* url : bad)
        EXPECT_EXIT(fileUrlBoot(url, progress_mark), testing::ExitedWithCode(3),
                    std::string("^panic ruda/port/lmain:167: bad boot url: ") + url + "\n$")
            << url;
    EXPECT_EXIT(fileUrlBoot(nullptr, progress_mark), testing::ExitedWithCode(3),
                "^panic ruda/port/lmain:167: bad boot url: \n$");
}

TEST(LoaderFatBootStub, Panics) {
    EXPECT_EXIT(fatBootStub("ucrvl.image", progress_mark), testing::ExitedWithCode(3),
                "^panic ruda/port/lmain:84: FAT Boot support not linked in\n$");
}
