// Sample decoding: IMA ADPCM packets decoded by the engine beside python's audioop decoder
// (ima4_peer.py), mono and stereo into 16 and 8 bits, with step indexes past the table in the
// headers; packets beyond the data refused; 16-bit byte order.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sound/snd_sample.h"

namespace {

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
