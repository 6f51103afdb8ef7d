// The boot splash and the boot image sequence on the LCD model: JPEG decoding compared with a
// decoding made apart (splashgen, in its own process), placement and clamping, damaged
// pictures, the sequence file's timing, bad entries and missing pictures, and the first screen
// update ending the sequence.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ruda/grl/splash/splash.h"
#include "ruda/grl/surface/screen_update.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/omap/tick/tick.h"
#include "ruda/port/input/input.h"
#include "ruda/port/mem/heap.h"
#include "sim/devices/devices.h"
#include "tests/ffs/ffs_fixture.h"
#include "tests/support/archive_files.h"
#include "tests/support/splash_picture.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;
using archive_files::Bytes;

namespace {

void wait_ms(u32 ms) {
    sleep_ticks(u64(ms) * 6500);
}

void start_console() {
    kt::boot(true);
    cache_ops_init();
    rtc_access_init(); // file times
    input_system_queue_init();
    con_attach();
}

std::vector<u16> frame() {
    std::vector<u16> px;
    unsigned w, h;
    std::string why = sim::lcd_frame(&px, &w, &h);
    if (!why.empty()) fail("no frame: %s", why.c_str());
    return px;
}

// Whether the screen holds the picture with its top-left corner at (left, top), as far as the
// picture lies on the screen.
bool shows(const Picture& p, int left, int top) {
    std::vector<u16> px = frame();
    for (int y = 0; y < p.h && top + y < 220; y++)
        for (int x = 0; x < p.w && left + x < 176; x++)
            if (px[size_t(top + y) * 176 + left + x] != p.px565(x, y)) return false;
    return true;
}

// The picture's bytes in a kernel heap block.
u8* kernel_copy(const std::string& bytes) {
    u8* b = static_cast<u8*>(emalloc(u32(bytes.size()) + 1));
    memcpy(b, bytes.data(), bytes.size());
    return b;
}

TEST(Jpeg, DecodesLikeAnIndependentDecoder) {
    struct Case {
        int w, h;
        u32 rb, gb, bb;
    } cases[] = {{1, 1, 5, 6, 5}, {17, 9, 5, 6, 5}, {64, 48, 5, 6, 5}, {64, 48, 3, 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Picture p = generated_picture(c.w, c.h, 7);
        RunResult r = run_kernel([&] {
            kt::boot();
            u8* data = kernel_copy(p.jpeg);
            u32 w = 0, h = 0;
            u16* px = nullptr;
            KCHECK(grl_read_jpeg(data, u32(p.jpeg.size()), c.rb, c.gb, c.bb, &w, &h, &px) == 1);
            KCHECK(int(w) == p.w && int(h) == p.h);
            for (int i = 0; i < p.w * p.h; i++) {
                const unsigned char* s = &p.rgb[size_t(i) * 3];
                u16 want = u16((s[0] >> (8 - c.rb)) << (c.gb + c.bb) |
                               (s[1] >> (8 - c.gb)) << c.bb | s[2] >> (8 - c.bb));
                if (px[i] != want) fail("pixel %d: %#x, expected %#x", i, px[i], want);
            }
            efree(px);
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    }
}

// Damaged pictures fail as decodes (never a crash, a hang or a picture), and the decoder
// works again afterwards.
TEST(Jpeg, DamagedPicturesFail) {
    Picture p = generated_picture(64, 48, 3);
    std::string whole = p.jpeg;
    size_t sof = whole.find("\xFF\xC0", 2);
    ASSERT_NE(sof, std::string::npos);
    auto with = [&](size_t at, std::string bytes) {
        std::string s = whole;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    std::vector<std::pair<const char*, std::string>> bad = {
        {"empty", ""},
        {"not a picture", "this is not a JPEG file at all"},
        {"header only", whole.substr(0, sof + 20)},
        {"cut in half", whole.substr(0, whole.size() / 2)},
        {"no end marker", whole.substr(0, whole.size() - 2)},
        {"zero width", with(sof + 7, std::string("\0\0", 2))},
        {"absurd size", with(sof + 5, "\xFF\xFF\xFF\xFF")},
        {"bad component count", with(sof + 9, std::string("\x07", 1))},
    };
    for (const auto& [name, bytes] : bad) {
        SCOPED_TRACE(name);
        RunResult r = run_kernel([&] {
            kt::boot();
            u8* data = kernel_copy(bytes);
            u32 w = 0, h = 0;
            u16* px = nullptr;
            KCHECK(grl_read_jpeg(data, u32(bytes.size()), 5, 6, 5, &w, &h, &px) == 0);
            u8* good = kernel_copy(whole);
            KCHECK(grl_read_jpeg(good, u32(whole.size()), 5, 6, 5, &w, &h, &px) == 1 && w == 64);
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    }
}

// A picture centred at a point, clamped at the top-left; one larger than the screen; the
// built-in splash centred; a damaged picture logged and not drawn.
TEST(Splash, PicturesArePlacedOnTheConsoleSurface) {
    Picture small = generated_picture(40, 30, 1), large = generated_picture(300, 260, 2);
    std::string dir = archive_files::temp_dir();
    Picture splash = decoded(SPLASH_JPEG, dir);
    RunResult r = run_kernel([&] {
        start_console();
        grl_put_image_at(kernel_copy(small.jpeg), u32(small.jpeg.size()), 10, 20);
        KCHECK(shows(small, 0, 5));
        grl_put_image_at(kernel_copy(small.jpeg), u32(small.jpeg.size()), 100, 150);
        KCHECK(shows(small, 80, 135));
        grl_put_image_centered(kernel_copy(large.jpeg), u32(large.jpeg.size()));
        KCHECK(shows(large, 0, 0));
        splash_start();
        splash_stop();
        KCHECK(shows(splash, 88 - splash.w / 2, 110 - splash.h / 2));
        std::string cut = small.jpeg.substr(0, 100);
        grl_put_image_at(kernel_copy(cut), u32(cut.size()), -1, -1);
        KCHECK(shows(splash, 88 - splash.w / 2, 110 - splash.h / 2));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("grl_put_image_at - image failed to load"), std::string::npos)
        << r.output;
}

// The sequence's volume: "jre/lib/images/boot.sequence" with the given text, and pictures.
void sequence_volume(const std::string& img, const std::string& text,
                     const std::vector<std::pair<std::string, std::string>>& files) {
    ffstest::attach(img);
    ffstest::format_volume(0);
    KCHECK(ffs_mkdir(0, "jre") == 0 && ffs_mkdir(0, "jre/lib") == 0 &&
           ffs_mkdir(0, "jre/lib/images") == 0);
    KCHECK(ffstest::put(0, "jre/lib/images/boot.sequence", text) == 0);
    for (const auto& [name, bytes] : files)
        KCHECK(ffstest::put(0, name.c_str(), bytes) == 0);
}

u32 ms_since(u64 mark) {
    return u32((ticks_now() - mark) / 6500);
}

// Two entries: the first centred at once, the second at (10, 20) half a second after the start;
// the last name ends the file without a line end.
TEST(BootSequence, PlaysEntriesAtTheirTimes) {
    Picture a = generated_picture(60, 40, 11), b = generated_picture(30, 20, 12);
    ffstest::ScratchImage img;
    RunResult r = run_kernel([&] {
        start_console();
        sequence_volume(img.path, "0 -1 -1 a.jpg\n\t500   10 20 b.jpg",
                        {{"a.jpg", a.jpeg}, {"b.jpg", b.jpeg}});
        u64 mark = ticks_now();
        bootseq_start();
        while (!shows(a, 88 - 30, 110 - 20) && ms_since(mark) < 400)
            wait_ms(10);
        KCHECK(ms_since(mark) < 400);
        KCHECK(!shows(b, 0, 10));
        while (!shows(b, 0, 10) && ms_since(mark) < 2000)
            wait_ms(10);
        u32 at = ms_since(mark);
        if (at < 500 || at > 900) fail("the second picture came at %u ms", at);
        wait_ms(50);
        KCHECK(bootseq_running()); // until stopped, even after its list ended
        bootseq_stop();
        KCHECK(!bootseq_running());
        bootseq_start(); // never again after a stop
        KCHECK(!bootseq_running());
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Bad entries: a missing picture and a damaged one are skipped (the damaged one logged), hex
// and octal numbers are read as strtol reads them, an entry already due is shown at once, and
// the first screen update ends a sequence asleep before an absurdly late entry.
TEST(BootSequence, BadEntriesAndTheFirstScreenUpdate) {
    Picture c = generated_picture(20, 20, 13), d = generated_picture(24, 24, 14);
    std::string cut = c.jpeg.substr(0, c.jpeg.size() / 2);
    ffstest::ScratchImage img;
    RunResult r = run_kernel([&] {
        start_console();
        sequence_volume(img.path,
                        "0 -1 -1 missing.jpg\n0 -1 -1 cut.jpg\n  10 0x20 040 c.jpg\n"
                        "-5 100 100 d.jpg\n99999999999999 5 5 c.jpg\n",
                        {{"cut.jpg", cut}, {"c.jpg", c.jpeg}, {"d.jpg", d.jpeg}});
        u64 mark = ticks_now();
        bootseq_start();
        while (!shows(d, 88, 88) && ms_since(mark) < 1000)
            wait_ms(10);
        KCHECK(shows(d, 88, 88) && shows(c, 32 - 10, 32 - 10));
        wait_ms(50);
        KCHECK(bootseq_running());
        GrlDamage box = {0, 0, 0, 0, 0};
        mark = ticks_now();
        grl_screen_update(nullptr, &box);
        KCHECK(!bootseq_running() && ms_since(mark) < 100);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("grl_put_image_at - image failed to load"), std::string::npos)
        << r.output;
}

// Files that are no sequence: words where numbers belong, a missing file, an empty file.
TEST(BootSequence, FilesThatAreNoSequence) {
    for (const char* text : {"abc def ghi jkl mno", "1 2", "", "0 -1 -1 "}) {
        SCOPED_TRACE(text);
        ffstest::ScratchImage img;
        RunResult r = run_kernel([&] {
            start_console();
            sequence_volume(img.path, text, {});
            bootseq_start();
            wait_ms(100);
            bootseq_stop();
            KCHECK(!bootseq_running());
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    }
}

} // namespace
