// LZRW1 blocks beside a Python coder of the published algorithm (streams made by each are
// expanded by the other, and both make the same stream), damaged blocks, and the 64-bit words
// against Python's integers.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "browser/framework/common/nq_lzrw1.h"
#include "browser/framework/common/nq_s64.h"
#include "tests/browser/suite_fixture.h"

namespace {

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
}

int python(const std::string& mode, const std::string& in, const std::string& out) {
    std::string cmd =
        "python3 " NQ_TEST_DIR "/resource/lzrw1_peer.py " + mode + " " + in + " " + out;
    return WEXITSTATUS(system(cmd.c_str()));
}

std::string compress(const std::string& s) {
    std::vector<uint8_t> out(s.size() + kNqLzrw1Slack);
    uint32_t n = nq_lzrw1_compress(s.data(), uint32_t(s.size()), out.data());
    return std::string(reinterpret_cast<char*>(out.data()), n);
}

std::string expand(const std::string& block, uint32_t capacity, int32_t* n) {
    std::string out(capacity, '\0');
    *n = nq_lzrw1_decompress(block.data(), uint32_t(block.size()), &out[0], capacity);
    return out.substr(0, *n > 0 ? size_t(*n) : 0);
}

class Lzrw1 : public Suite {};

TEST_F(Lzrw1, CorpusAgainstThePythonCoder) {
    std::mt19937 rng(75);
    std::vector<std::pair<std::string, std::string>> corpus;
    corpus.push_back(
        {"handset.xml", slurp(NQ_TEST_DIR "/../../browser/framework/common/res/handset.xml")});
    for (const char* png : {"blit565.png", "rot7.png", "exact.png"})
        corpus.push_back({png, slurp(std::string(NQ_TEST_DIR "/../grl/scenes/") + png)});
    std::string bitmap; // a 565 picture: gradients with a few stripes
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 96; x++) {
            uint16_t px = uint16_t((x / 3) << 11 | (y % 16 ? y : 63) << 5 | ((x + y) & 31));
            bitmap.append(reinterpret_cast<char*>(&px), 2);
        }
    corpus.push_back({"bitmap", bitmap});
    std::string runs;
    for (int i = 0; i < 200; i++)
        runs.append(size_t(rng() % 40 + 1), char('a' + rng() % 3));
    corpus.push_back({"runs", runs});
    std::string random(5000, '\0');
    for (char& c : random)
        c = char(rng());
    corpus.push_back({"random", random});
    corpus.push_back({"text", std::string(300, 'z') + "the end of the text, the end of the text"});
    const std::string dir = "/tmp/nq_lzrw1_" + std::to_string(getpid());
    ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
    for (auto& [name, data] : corpus) {
        ASSERT_GT(data.size(), 16u) << name;
        std::string ours = compress(data);
        std::ofstream(dir + "/in", std::ios::binary) << data;
        int rc = python("compress", dir + "/in", dir + "/py");
        if (ours.empty()) {
            EXPECT_EQ(rc, 2) << name; // longer than the source for both
            continue;
        }
        ASSERT_EQ(rc, 0) << name;
        std::string theirs = slurp(dir + "/py");
        // The same stream from the same algorithm (the flag bytes after the first are free).
        EXPECT_EQ(ours.substr(4), theirs.substr(4)) << name;
        EXPECT_EQ(ours[0], 0) << name;
        int32_t n;
        EXPECT_EQ(expand(theirs, uint32_t(data.size()), &n), data) << name;
        EXPECT_EQ(n, int32_t(data.size()));
        std::ofstream(dir + "/ours", std::ios::binary) << ours;
        ASSERT_EQ(python("decompress", dir + "/ours", dir + "/back"), 0) << name;
        EXPECT_EQ(slurp(dir + "/back"), data) << name;
    }
    EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

TEST_F(Lzrw1, RunsShrinkAndNoiseRefuses) {
    std::string same(100, 'q');
    std::string block = compress(same);
    ASSERT_FALSE(block.empty());
    EXPECT_LT(block.size(), 30u); // a literal, a few copies of 16 and the last 16 literals
    int32_t n;
    EXPECT_EQ(expand(block, 100, &n), same);
    std::mt19937 rng(7);
    std::string noise(100, '\0');
    for (char& c : noise)
        c = char(rng());
    std::vector<uint8_t> out(100 + kNqLzrw1Slack);
    EXPECT_EQ(nq_lzrw1_compress(noise.data(), 100, out.data()), 0u);
    EXPECT_EQ(nq_lzrw1_compress(nullptr, 100, out.data()), 0u);
    EXPECT_EQ(new_asserts(), 1u);
}

// A damaged block never writes past its destination and never reads before its output.
TEST_F(Lzrw1, DamagedBlocks) {
    std::string good = compress(std::string(64, 'a') + std::string(64, 'b'));
    ASSERT_FALSE(good.empty());
    struct Case {
        const char* what;
        std::string block;
        uint32_t capacity;
        int32_t result;
    } cases[] = {
        {"shorter than its flags", std::string("\0\0\0", 3), 16, kNqLzrw1Damaged},
        {"flags alone", std::string(4, '\0'), 16, 0},
        {"a control word alone", std::string("\0\0\0\0\0\0", 6), 16, 0},
        {"half a control word", std::string("\0\0\0\0\0", 5), 16, kNqLzrw1Damaged},
        {"copy before the start", std::string("\0\0\0\0\x01\0\x0f\x01", 8), 64, kNqLzrw1Damaged},
        {"copy of offset 0", std::string("\0\0\0\0\x02\0x\x00\x00", 9), 64, kNqLzrw1Damaged},
        {"copy cut short", std::string("\0\0\0\0\x02\0x\x0f", 8), 64, kNqLzrw1Damaged},
        {"literal past the destination", std::string("\0\0\0\0\0\0xyz", 9), 2, kNqLzrw1Damaged},
        {"copy past the destination", std::string("\0\0\0\0\x02\0x\x0f\x01", 9), 10,
         kNqLzrw1Damaged},
        {"copy within the destination", std::string("\0\0\0\0\x02\0x\x0f\x01", 9), 17, 17},
        {"the good block", good, 128, 128},
        {"the good block, one byte short", good, 127, kNqLzrw1Damaged},
        {"the good block without its last literal", good.substr(0, good.size() - 1), 128, 127},
        {"the good block cut in a copy", good.substr(0, 8), 128, kNqLzrw1Damaged},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(c.capacity + 16, 0xEE);
        int32_t n =
            nq_lzrw1_decompress(c.block.data(), uint32_t(c.block.size()), out.data(), c.capacity);
        EXPECT_EQ(n, c.result) << c.what;
        for (size_t i = c.capacity; i < out.size(); i++)
            ASSERT_EQ(out[i], 0xEE) << c.what << ": wrote past the destination";
    }
}

// The words against Python's integers (s64_expect.py, seeded).
TEST(S64, EveryOperationAgainstPythonIntegers) {
    FILE* in = popen("python3 " NQ_TEST_DIR "/resource/s64_expect.py", "r");
    ASSERT_TRUE(in);
    auto make = [](long long v) {
        NqS64 s;
        s.set(int32_t(uint64_t(v) >> 32), uint32_t(uint64_t(v)));
        return s;
    };
    auto value = [](const NqS64& s) {
        return (long long)((uint64_t(uint32_t(s.fHi)) << 32) | s.fLo);
    };
    char op[32];
    long long a, b, want;
    int cases = 0, failures = 0;
    while (fscanf(in, "%31s %lld %lld %lld", op, &a, &b, &want) == 4) {
        std::string o = op;
        NqS64 x = make(a), y = make(b);
        long long got;
        if (o == "product") {
            x.setProduct(int32_t(a), int32_t(b));
            got = value(x);
        } else if (o == "exceeds") {
            got = x.exceedsS32();
        } else if (o == "sign") {
            got = x.sign();
        } else if (o == "compare") {
            got = NqS64::compare(&x, &y);
        } else if (o == "toS32") {
            got = x.toS32();
        } else if (o == "toU32") {
            got = x.toU32();
        } else if (o == "toFixed") {
            got = x.toFixed();
        } else if (o == "toFract") {
            got = x.toFract();
        } else if (o == "negate") {
            x.negate();
            got = value(x);
        } else if (o == "addS32") {
            x.addS32(int32_t(b));
            got = value(x);
        } else if (o == "addU32") {
            x.addU32(uint32_t(b));
            got = value(x);
        } else if (o == "add") {
            x.add(&y);
            got = value(x);
        } else if (o == "sub") {
            x.sub(&y);
            got = value(x);
        } else if (o == "shiftLeft") {
            x.shiftLeft(int32_t(b));
            got = value(x);
        } else if (o == "shiftRight") {
            x.shiftRight(int32_t(b));
            got = value(x);
        } else if (o == "shiftRightRound") {
            x.shiftRightRound(int32_t(b));
            got = value(x);
        } else if (o == "mulS32") {
            x.mulS32(int32_t(b));
            got = value(x);
        } else if (o == "divS32") {
            x.divS32(int32_t(b));
            got = value(x);
        } else if (o == "sqrt") {
            got = x.sqrt();
        } else if (o == "cbrt") {
            got = x.cbrt();
        } else {
            ADD_FAILURE() << "unknown operation " << o;
            continue;
        }
        cases++;
        if (got != want && ++failures <= 20)
            ADD_FAILURE() << o << " " << a << " " << b << ": " << got << ", want " << want;
    }
    pclose(in);
    EXPECT_GT(cases, 7000);
    EXPECT_EQ(failures, 0);
}

TEST(S64, EdgesAndSaturation) {
    NqS64 v;
    struct {
        long long value;
        int32_t s32;
        bool exceeds;
    } cases[] = {{-(1LL << 40), int32_t(0x80000001u), true},
                 {1LL << 40, 0x7FFFFFFF, true},
                 {-1, -1, false},
                 {1LL << 31, 0x7FFFFFFF, true},
                 {-(1LL << 31), int32_t(0x80000000u), false}};
    for (auto& c : cases) {
        v.set(int32_t(uint64_t(c.value) >> 32), uint32_t(c.value));
        EXPECT_EQ(v.toS32(), c.s32) << c.value;
        EXPECT_EQ(v.exceedsS32(), c.exceeds) << c.value;
    }
    v.setS32(0x18000);
    EXPECT_EQ(v.toFixed(), 2); // 1.5 rounds up
    v.setS32(3);
    v.shiftRightRound(1);
    EXPECT_EQ(v.fLo, 2u);
    v.setS32(-7);
    EXPECT_EQ(v.fHi, -1);
    EXPECT_EQ(v.toU32(), 0u);
    v.setU32(0xFFFFFFFF);
    EXPECT_EQ(v.fHi, 0);
    v.addU32(1);
    EXPECT_EQ(v.fHi, 1);
    EXPECT_EQ(v.toU32(), 0xFFFFFFFFu);
    NqS64 a, b;
    a.setS32(3);
    b.setS32(2);
    EXPECT_EQ(NqS64::fixedDiv(&a, &b), 0x18000);
    EXPECT_EQ(NqS64::fractDiv(&b, &a), 0x2AAAAAAB);
}

} // namespace
