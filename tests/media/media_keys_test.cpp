// The kit's media-string comparison, the classification of capability keys, and NTP time
// checked against the same arithmetic done by Python.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kits/mediakit/kit_string.h"
#include "kits/mediakit/oscl.h"
#include "ruda/pvmedia/mio/mio_kvp.h"

namespace {

TEST(MediaStrings, CompareTable) {
    struct Case {
        const char* a;
        const char* b;
        s32 want;
    } cases[] = {
        {"x-pvmf/video/render/width", "x-pvmf/video/render/width", 0},
        {"X-PVMF/Video/Render/Width", "x-pvmf/video/render/width", 0},
        {"x-pvmf/video/render/width;valtype=uint32_value", "x-pvmf/video/render/width", 1},
        {"x-pvmf/video/render/width", "x-pvmf/video/render/width;valtype=uint32_value", 1},
        {"x-pvmf/video/render/height", "x-pvmf/video/render/width", -1},
        {"x-pvmf/audio", "x-pvmf/video", -1},
        {"", "x-pvmf", -1},
        {"x-pvmf", "", -1},
        {nullptr, "x-pvmf", -1},
        {"x-pvmf", nullptr, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kit_mime_compare(c.a, c.b), c.want) << (c.a ? c.a : "null") << " vs "
                                                      << (c.b ? c.b : "null");
}

TEST(MediaKeys, ClassTable) {
    struct Case {
        const char* key;
        s32 want;
    } cases[] = {
        {"x-pvmf/video/render/width;attr=cap;valtype=uint32_value", 1}, // the table's order
        {"x-pvmf/video/render/width;valtype=uint32_value;attr=cap", 1},
        {"x-pvmf/a;attr=curr", 2},
        {"x-pvmf/a;attr=def", 3},
        {"x-pvmf/a;valtype=bool_value", 4},
        {"x-pvmf/a;valtype=uint32_value_value", 8},
        {"x-pvmf/a;valtype=uint32_value", 9},
        {"x-pvmf/a;valtype=pWChar_value", 12},
        {"x-pvmf/a;valtype=pBool_value", 20},
        {"x-pvmf/a;valtype=\"bitarray32\"", 21},
        {"x-pvmf/a;valtype=\"bitarray64\"", 22},
        {"x-pvmf/a;valtype=\"bit;array\";attr=def", 3}, // ';' inside quotes splits nothing
        {"x-pvmf/a;VALTYPE=bool_value", 24},             // compared case-sensitively
        {"x-pvmf/a;attr=cap2", 24},                      // compared whole
        {"attr=cap", 24},                                // no parameters
        {"x-pvmf/a;", 24},
        {"x-pvmf/a;valtype=\"bitarray32", 24}, // the quote never closes: ends at the key's end
        {"", 24},
    };
    for (const Case& c : cases) EXPECT_EQ(KvpClass(c.key), c.want) << c.key;
    EXPECT_EQ(KvpClass(nullptr), 24);
}

TEST(MediaKeys, UnclosedQuoteNeverReadsPastTheKey) {
    // A key in a buffer of exactly its length, without a terminating zero: the address
    // sanitizer stops a read past it.
    const std::string text = "x-pvmf/a;attr=def;valtype=\"open";
    std::vector<char> exact(text.begin(), text.end());
    EXPECT_EQ(KvpClass(exact.data(), u32(exact.size())), 3);
    const std::string plain = "x-pvmf/a;attr=cu";
    std::vector<char> cut(plain.begin(), plain.end());
    EXPECT_EQ(KvpClass(cut.data(), u32(cut.size())), 24);
}

TEST(MediaTime, NtpMatchesPythonOnATableOfInstants) {
    const u64 instants[] = {0,           1,           999,           1000,
                            1234567,     86399999,    1700000000123, 2085978495999,
                            2085978496000, 4294967295999, 0xFFFFFFFFFFFull};
    std::string script = "import sys\nfor ms in [";
    for (u64 ms : instants) script += std::to_string(ms) + ",";
    script += "]:\n"
              "    f = (ms % 1000) * 4294967\n"
              "    s = (ms // 1000 + 2208988800 + (f >> 32)) % 2**32\n"
              "    print(s, f % 2**32)\n";
    std::string command = "python3 -c '" + script + "'";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    for (u64 ms : instants) {
        unsigned long long s = 0, f = 0;
        ASSERT_EQ(fscanf(p, "%llu %llu", &s, &f), 2);
        OsclNtpTime t = oscl_ntp_from_ms(ms);
        EXPECT_EQ(t.seconds, u32(s)) << ms;
        EXPECT_EQ(t.fraction, u32(f)) << ms;
    }
    EXPECT_EQ(pclose(p), 0);
}

} // namespace
