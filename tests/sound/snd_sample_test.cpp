// Sample decoding: IMA ADPCM packets decoded by the engine beside python's audioop decoder
// (ima4_peer.py), mono and stereo into 16 and 8 bits, with step indexes past the table in the
// headers; packets beyond the data refused; 16-bit byte order; the "snd " formats and their
// headers, and resources whose headers ask for more than they hold.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kits/sound/snd.h"
#include "sim/testing/harness.h"
#include "sound/snd_sample.h"
#include "sound/snd_util.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;

namespace {

void expect_ok(const RunResult& r) {
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

std::vector<u8> random_packets(u32 count, u32 seed) {
    std::vector<u8> d(count * 34);
    u32 x = seed;
    for (u8& b : d) {
        x = x * 1103515245u + 12345u;
        b = u8(x >> 16);
    }
    return d;
}

std::string run(const std::string& cmd) {
    std::string said;
    FILE* py = popen(cmd.c_str(), "r");
    char line[256];
    while (py && fgets(line, sizeof line, py))
        said += line;
    int status = py ? pclose(py) : -1;
    return status == 0 ? "" : said.empty() ? "failed" : said;
}

} // namespace

TEST(SndIma4, DecodesAsAudioop) {
    struct Case {
        u32 channels, bits, packets, seed;
    };
    const Case cases[] = {{1, 16, 40, 1}, {2, 16, 30, 2}, {1, 8, 20, 3}, {2, 8, 20, 4}};
    for (const Case& c : cases) {
        std::vector<u8> packets = random_packets(c.packets * c.channels, c.seed);
        // Loud runs drive the predictor to its limits; some headers carry indexes above 88.
        for (u32 p = 0; p < c.packets * c.channels; p += 3)
            memset(&packets[p * 34 + 2], 0x77, 32);
        std::vector<u8> out(c.packets * 64 * c.channels * c.bits / 8, 0xEE);
        ASSERT_TRUE(snd_decodeIma4(packets.data(), u32(packets.size()), out.data(), c.bits,
                                   c.packets, c.channels));
        std::string path = "/tmp/snd_ima4_" + std::to_string(getpid()) + ".raw";
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        fwrite(packets.data(), 1, packets.size(), f);
        fwrite(out.data(), 1, out.size(), f);
        fclose(f);
        std::string said = run(std::string(DEBIAN_PYTHON3 " ") + SOUND_TEST_DIR +
                               "/ima4_peer.py " + path + " " + std::to_string(c.channels) + " " +
                               std::to_string(c.bits) + " " + std::to_string(c.packets) + " 2>&1");
        unlink(path.c_str());
        EXPECT_EQ(said, "") << c.channels << " channels, " << c.bits << " bits";
    }
}

TEST(SndIma4, RefusesPacketsBeyondTheDataAndBadFormats) {
    std::vector<u8> packets = random_packets(4, 9);
    std::vector<u8> out(2 * 64 * 2 * 2, 0xEE);
    const std::vector<u8> untouched = out;
    struct Case {
        u32 bytes, bits, packets, channels;
    };
    const Case refused[] = {{4 * 34 - 1, 16, 2, 2}, {4 * 34, 16, 5, 1}, {4 * 34, 16, 0x40000000, 2},
                            {4 * 34, 12, 2, 2},     {4 * 34, 16, 1, 3}, {4 * 34, 16, 1, 0}};
    for (const Case& c : refused) {
        EXPECT_FALSE(snd_decodeIma4(packets.data(), c.bytes, out.data(), c.bits, c.packets,
                                    c.channels))
            << c.bytes << " bytes, " << c.packets << " packets";
        EXPECT_EQ(out, untouched);
    }
    EXPECT_TRUE(snd_decodeIma4(packets.data(), 4 * 34, out.data(), 16, 2, 2));
}

TEST(SndSamples, Swap16ConvertsBigEndianInPlace) {
    u8 d[8] = {0x12, 0x34, 0x80, 0x01, 0xFF, 0xFE, 0x00, 0x7F};
    snd_swapSamples16(d, 2, 2);
    s16 v[4];
    memcpy(v, d, sizeof v);
    EXPECT_EQ(v[0], 0x1234);
    EXPECT_EQ(v[1], s16(0x8001));
    EXPECT_EQ(v[2], s16(0xFFFE));
    EXPECT_EQ(v[3], 0x007F);
}

// --- "snd " resources ----------------------------------------------------------------------------

namespace {

struct Bytes {
    std::vector<u8> v;
    Bytes& u8_(u32 x) {
        v.push_back(u8(x));
        return *this;
    }
    Bytes& u16_(u32 x) {
        return u8_(x >> 8).u8_(x);
    }
    Bytes& u32_(u32 x) {
        return u16_(x >> 16).u16_(x);
    }
    Bytes& text(const char* t) {
        for (; *t; t++)
            u8_(u8(*t));
        return *this;
    }
    Bytes& zeros(u32 n) {
        v.insert(v.end(), n, 0);
        return *this;
    }
};

// Format 1 with one data format and one command, a standard header and 8-bit data.
Bytes format1_standard(u32 frames, u32 rate, u32 loop_start, u32 loop_end, u8 base) {
    Bytes b;
    b.u16_(1).u16_(1).u16_(5).u32_(0x80).u16_(1).u16_(0x8051).u16_(0).u32_(20);
    b.u32_(0).u32_(frames).u32_(rate).u32_(loop_start).u32_(loop_end).u8_(0).u8_(base);
    for (u32 i = 0; i < frames; i++)
        b.u8_(i);
    return b;
}

// Format 2 with an extended (0xFF) or compressed (0xFE) header of 64 bytes.
Bytes format2_header(u8 encode, u32 channels, u32 frames, u32 bits, u32 format = 0, s16 id = 0,
                     u32 reserved2 = 0) {
    Bytes b;
    b.u16_(2).u16_(0).u16_(1).u16_(0x8051).u16_(0).u32_(20);
    b.u32_(0).u32_(channels).u32_(11025u << 16).u32_(10).u32_(50).u8_(encode).u8_(72);
    b.u32_(frames).zeros(10).u32_(0);
    if (encode == 0xFF) {
        b.u32_(0).u32_(0).u16_(bits).zeros(14);
    } else {
        b.u32_(format).u32_(reserved2).u32_(0).u32_(0).u16_(u16(id)).u16_(0).u16_(0).u16_(bits);
    }
    return b;
}

SndSampleInfo g_info;

} // namespace

TEST(SndSampleResource, HeadersOfEveryFormat) {
    expect_ok(run_kernel([] {
        kt::boot(false);
        // Format 1, standard header: 8-bit mono at the stored rate and base note, data in the
        // resource after the header.
        Bytes a = format1_standard(300, 8000u << 16, 20, 280, 64);
        u8* d = static_cast<u8*>(snd_parseSample(a.v.data(), u32(a.v.size()), &g_info));
        KCHECK(d == a.v.data() + a.v.size() - 300 && g_info.owner == a.v.data());
        KCHECK(g_info.bits == 8 && g_info.channels == 1 && g_info.frames == 300 &&
               g_info.bytes == 300 && g_info.rate == 8000u << 16 && g_info.root_key == 64 &&
               g_info.loop_start == 20 && g_info.loop_end == 280 && d[7] == 7);
        // A rate of 0 is the default; a loop past the frames is none.
        a = format1_standard(300, 0, 20, 301, 60);
        KCHECK(snd_parseSample(a.v.data(), u32(a.v.size()), &g_info) &&
               g_info.rate == kSndDefaultSampleRate && g_info.loop_end == 0);
        // Formats other than 1, 2 and 3 are no sample.
        for (u32 format : {0u, 4u, 0xFFFFu}) {
            Bytes x = a;
            x.v[0] = u8(format >> 8);
            x.v[1] = u8(format);
            KCHECK(!snd_parseSample(x.v.data(), u32(x.v.size()), &g_info));
        }
        // Extended header, 16-bit stereo big-endian: converted once, however often parsed.
        Bytes e = format2_header(0xFF, 2, 100, 16);
        for (u32 i = 0; i < 200; i++)
            e.u16_(i * 100);
        for (int pass = 0; pass < 2; pass++) {
            s16* s = static_cast<s16*>(snd_parseSample(e.v.data(), u32(e.v.size()), &g_info));
            KCHECK(s && g_info.bits == 16 && g_info.channels == 2 && g_info.frames == 100 &&
                   g_info.bytes == 400 && g_info.root_key == 72 && s[3] == 300 && s[199] == 19900);
        }
        // Compressed header: "mac3" and "mac6" give no sample; "ulaw" expands to 16 bits in a
        // block of its own; "ima4" decodes 64 frames a packet, 8-bit when asked.
        for (s16 id : {3, 4}) {
            Bytes c = format2_header(0xFE, 1, 10, 8, 0x4D414333, id);
            c.zeros(100);
            KCHECK(!snd_parseSample(c.v.data(), u32(c.v.size()), &g_info));
        }
        Bytes u = format2_header(0xFE, 1, 4, 8, 0x756C6177, -1); // "ulaw"
        u.u8_(0xFF).u8_(0x7F).u8_(0x00).u8_(0x80);
        s16* s = static_cast<s16*>(snd_parseSample(u.v.data(), u32(u.v.size()), &g_info));
        KCHECK(s && g_info.owner == s && g_info.bits == 16 && g_info.bytes == 8 &&
               s[0] == snd_ulawSample(0xFF) && s[3] == snd_ulawSample(0x80));
        snd_free(s);
        Bytes m = format2_header(0xFE, 2, 3, 16, 0x696D6134, -1, 0x80000000u); // "ima4", 8-bit
        m.zeros(3 * 2 * 34);
        u8* p = static_cast<u8*>(snd_parseSample(m.v.data(), u32(m.v.size()), &g_info));
        KCHECK(p && g_info.bits == 8 && g_info.frames == 192 && g_info.bytes == 384 && p[0] == 128);
        snd_free(p);
        // The engine's header (format 3).
        Bytes g;
        g.u16_(3).text("none").u32_(22050u << 16).u32_(50).u32_(100).u32_(0).u32_(40);
        g.u16_(57).u16_(1).u16_(16).zeros(124 - 30);
        for (u32 i = 0; i < 50; i++)
            g.u16_(0x8000 + i);
        s = static_cast<s16*>(snd_parseSample(g.v.data(), u32(g.v.size()), &g_info));
        KCHECK(s && g_info.frames == 50 && g_info.root_key == 57 && g_info.loop_end == 40 &&
               s[1] == s16(0x8001));
        return 0;
    }));
}

// Every prefix of each resource is read only within its length: no sample, or data that lies
// inside the prefix (or in a block of its own).
TEST(SndSampleResource, HeadersAskingForMoreThanTheResourceGiveNoSample) {
    expect_ok(run_kernel([] {
        kt::boot(false);
        static std::vector<Bytes> all;
        all.push_back(format1_standard(300, 8000u << 16, 0, 0, 60));
        Bytes e = format2_header(0xFF, 1, 100, 16);
        e.zeros(200);
        all.push_back(e);
        Bytes m = format2_header(0xFE, 1, 3, 16, 0x696D6134, -1);
        m.zeros(3 * 34);
        all.push_back(m);
        Bytes a = format2_header(0xFE, 2, 10, 8, 0x616C6177, -1);
        a.zeros(20);
        all.push_back(a);
        for (const Bytes& full : all) {
            for (u32 n = 0; n <= full.v.size(); n++) {
                std::vector<u8> r(full.v.begin(), full.v.begin() + n);
                u8* d = static_cast<u8*>(snd_parseSample(r.data(), n, &g_info));
                if (!d) continue;
                KCHECK(n == full.v.size());
                if (g_info.owner == r.data()) KCHECK(d + g_info.bytes <= r.data() + n);
                else snd_free(d);
            }
        }
        // Frames that would need more data than follows: none.
        Bytes big = format2_header(0xFF, 2, 0x40000000, 16);
        big.zeros(16);
        KCHECK(!snd_parseSample(big.v.data(), u32(big.v.size()), &g_info));
        return 0;
    }));
}
