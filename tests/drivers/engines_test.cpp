// The hash, DES and random-number engines' drivers on the engine models: digests and ciphertexts
// equal those of the openssl command, the published vectors, and a random stream that passes the
// monobit and runs checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ruda/omap/engines/engines.h"
#include "ruda/port/board/md5_digest.h"
#include "sim/devices/devices.h"
#include "sim/testing/harness.h"
#include "tests/support/kernel_boot.h"

using namespace sim::testing;

namespace {

constexpr u32 kBig = 1u << 20;
u8 g_data[kBig + 64]; // in the image's data, as system buffers are

void fill_data() {
    std::mt19937 gen(20261217);
    for (u8& b : g_data)
        b = u8(gen());
}

std::string hex(const u8* p, size_t n) {
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; i++) {
        snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

// What a shell command prints, without the trailing newline.
std::string run(const std::string& command) {
    std::string out;
    FILE* f = popen(command.c_str(), "r");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    pclose(f);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

std::string temp_file(const char* name, const u8* data, size_t n) {
    std::string path = "/tmp/handset-engines-" + std::to_string(getpid()) + "-" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (n) fwrite(data, 1, n, f);
    fclose(f);
    return path;
}

std::string openssl_digest(const char* algorithm, const std::string& path) {
    std::string r = run(std::string("openssl dgst -") + algorithm + " -r " + path);
    return r.substr(0, r.find(' '));
}

// The kernel's lines "name value": value by name.
std::map<std::string, std::string> lines(const std::string& output) {
    std::map<std::string, std::string> m;
    size_t at = 0;
    while (at < output.size()) {
        size_t nl = output.find('\n', at);
        if (nl == std::string::npos) nl = output.size();
        std::string line = output.substr(at, nl - at);
        size_t sp = line.find(' ');
        if (sp != std::string::npos) m[line.substr(0, sp)] = line.substr(sp + 1);
        at = nl + 1;
    }
    return m;
}

// A long line of hex on the debug channel, in pieces that fit the output buffer.
void out_hex(const char* name, const u8* p, size_t n) {
    out("%s ", name);
    for (size_t at = 0; at < n; at += 256)
        out("%s", hex(p + at, n - at < 256 ? n - at : 256).c_str());
    out("\n");
}

} // namespace

// Every length from 0 to 200 (every final partial word) and 1 MB, one-shot and incremental with
// uneven pieces, against openssl dgst.
TEST(HashEngine, DigestsEqualOpenssl) {
    fill_data();
    RunResult r = run_kernel([] {
        boot_memory();
        for (u32 n = 0; n <= 200; n++) {
            u8 md5[16], sha[20], md5i[16], shai[20];
            md5_digest(md5, g_data, n);
            sha1_digest(sha, g_data, n);
            HashMd5Context mc;
            HashSha1Context sc;
            hash_md5_init(&mc);
            hash_sha1_init(&sc);
            for (u32 at = 0, piece = 1; at < n; at += piece, piece = piece * 3 % 71 + 1) {
                u32 take = piece < n - at ? piece : n - at;
                hash_md5_update(&mc, g_data + at, take);
                hash_sha1_update(&sc, g_data + at, take);
            }
            hash_md5_final(&mc, md5i);
            hash_sha1_final(&sc, shai);
            if (memcmp(md5, md5i, 16) || memcmp(sha, shai, 20))
                fail("length %u: incremental differs", n);
            out("md5-%u %s\nsha1-%u %s\n", n, hex(md5, 16).c_str(), n, hex(sha, 20).c_str());
        }
        u8 md5[16], sha[20];
        md5_digest(md5, g_data, kBig);
        sha1_digest(sha, g_data, kBig);
        out("md5-big %s\nsha1-big %s\n", hex(md5, 16).c_str(), hex(sha, 20).c_str());
        // The final partial word carried only the message's own bytes.
        KCHECK(sim::hash_engine_stray_words() == 0);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    auto got = lines(r.output);
    EXPECT_EQ(got["md5-0"], "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(got["sha1-0"], "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // One openssl run per algorithm over the 201 prefixes, one file each.
    std::vector<std::string> paths;
    std::string list;
    for (u32 n = 0; n <= 200; n++) {
        paths.push_back(temp_file(("part" + std::to_string(n)).c_str(), g_data, n));
        list += " " + paths.back();
    }
    for (const char* algorithm : {"md5", "sha1"}) {
        std::string all = run(std::string("openssl dgst -") + algorithm + " -r" + list);
        std::map<std::string, std::string> by_path;
        size_t at = 0;
        while (at < all.size()) {
            size_t nl = all.find('\n', at);
            if (nl == std::string::npos) nl = all.size();
            std::string line = all.substr(at, nl - at);
            size_t sp = line.find(" *");
            if (sp != std::string::npos) by_path[line.substr(sp + 2)] = line.substr(0, sp);
            at = nl + 1;
        }
        for (u32 n = 0; n <= 200; n++)
            EXPECT_EQ(got[std::string(algorithm) + "-" + std::to_string(n)], by_path[paths[n]])
                << algorithm << " " << n;
    }
    for (const std::string& p : paths)
        unlink(p.c_str());
    std::string path = temp_file("big", g_data, kBig);
    EXPECT_EQ(got["md5-big"], openssl_digest("md5", path));
    EXPECT_EQ(got["sha1-big"], openssl_digest("sha1", path));
    unlink(path.c_str());
}

// DES and triple DES: the published vector, openssl enc on 4 KB, and decryption back.
TEST(DesEngine, EqualsPublishedVectorsAndOpenssl) {
    fill_data();
    RunResult r = run_kernel([] {
        boot_memory();
        // FIPS 81's example: "Now is the time for all " under 0123456789ABCDEF.
        static u8 text[24] = {'N', 'o', 'w', ' ', 'i', 's', ' ', 't', 'h', 'e', ' ', 't',
                              'i', 'm', 'e', ' ', 'f', 'o', 'r', ' ', 'a', 'l', 'l', ' '};
        KCHECK(des_crypt(0x89ABCDEFu, 0x01234567u, 0, text, 24) == 0);
        out("des-vector %s\n", hex(text, 24).c_str());
        KCHECK(des_crypt(0x89ABCDEFu, 0x01234567u, 1, text, 24) == 0);
        KCHECK(memcmp(text, "Now is the time for all ", 24) == 0);
        KCHECK(des_crypt(0x89ABCDEFu, 0x01234567u, 0, text, 12) == -1); // not whole blocks
        // Triple DES with three keys equal gives single DES.
        static const u32 same_low[3] = {0x89ABCDEFu, 0x89ABCDEFu, 0x89ABCDEFu};
        static const u32 same_high[3] = {0x01234567u, 0x01234567u, 0x01234567u};
        static u8 block[8] = {'N', 'o', 'w', ' ', 'i', 's', ' ', 't'};
        KCHECK(tdes_crypt(same_low, same_high, 0, block, 8) == 0);
        out("tdes-same %s\n", hex(block, 8).c_str());

        static u8 buf[4096];
        memcpy(buf, g_data, sizeof buf);
        KCHECK(des_crypt(0x13345779u, 0x9BBCDFF1u, 0, buf, sizeof buf) == 0);
        out_hex("des-4k", buf, sizeof buf);
        KCHECK(des_crypt(0x13345779u, 0x9BBCDFF1u, 1, buf, sizeof buf) == 0);
        KCHECK(memcmp(buf, g_data, sizeof buf) == 0);
        static const u32 low[3] = {0x89ABCDEFu, 0xABCDEF01u, 0xCDEF0123u};
        static const u32 high[3] = {0x01234567u, 0x23456789u, 0x456789ABu};
        KCHECK(tdes_crypt(low, high, 0, buf, sizeof buf) == 0);
        out_hex("tdes-4k", buf, sizeof buf);
        KCHECK(tdes_crypt(low, high, 1, buf, sizeof buf) == 0);
        KCHECK(memcmp(buf, g_data, sizeof buf) == 0);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    auto got = lines(r.output);
    EXPECT_EQ(got["des-vector"], "3fa40e8a984d48156a271787ab8883f9893d51ec4b563b53");
    EXPECT_EQ(got["tdes-same"], "3fa40e8a984d4815");
    std::string path = temp_file("des", g_data, 4096);
    std::string des = run("openssl enc -provider legacy -provider default -des-ecb -nopad "
                          "-K 9BBCDFF113345779 -in " +
                          path + " | od -An -v -tx1 | tr -d ' \\n'");
    std::string tdes = run("openssl enc -des-ede3 -nopad "
                           "-K 0123456789ABCDEF23456789ABCDEF01456789ABCDEF0123 -in " +
                           path + " | od -An -v -tx1 | tr -d ' \\n'");
    unlink(path.c_str());
    EXPECT_EQ(got["des-4k"], des);
    EXPECT_EQ(got["tdes-4k"], tdes);
    EXPECT_EQ(got["des-4k"].size(), 8192u);
}

// 1 MB of the generator: the share of ones and the number of runs lie within 4.5 standard
// deviations of a fair coin's.
TEST(RngEngine, MonobitAndRunsOverOneMegabyte) {
    RunResult r = run_kernel([] {
        boot_memory();
        u64 ones = 0, runs = 1;
        u32 last_bit = 0, first = 0, same = 0, prev = 0;
        const u64 bits = u64(kBig) * 8;
        for (u32 i = 0; i < kBig / 4; i++) {
            u32 w = rng_read();
            if (i == 0) first = w;
            if (i && w == prev) same++;
            prev = w;
            ones += u32(__builtin_popcount(w));
            for (u32 b = 0; b < 32; b++) {
                u32 bit = (w >> b) & 1;
                if ((i || b) && bit != last_bit) runs++;
                last_bit = bit;
            }
        }
        double sigma = std::sqrt(double(bits)) / 2;
        double d_ones = std::fabs(double(ones) - double(bits) / 2);
        double d_runs = std::fabs(double(runs) - (double(bits) / 2 + 1));
        out("ones %llu runs %llu first %08x same %u\n", (unsigned long long)ones,
            (unsigned long long)runs, first, same);
        KCHECK(d_ones < 4.5 * sigma);
        KCHECK(d_runs < 4.5 * sigma);
        KCHECK(same < 4); // consecutive equal words: about 6e-5 expected
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
