// Request keys and the checksum under them, beside Python's zlib.crc32.
#include <gtest/gtest.h>

#include <sstream>

#include "browser/engine/browser/neighbours/request_calls.h"
#include "browser/engine/framework/request/request_keys.h"
#include "ruda/arm/cpu.h"
#include "tests/browser/net/net_fixture.h"

namespace {

class RequestKeys : public Suite {};

TEST_F(RequestKeys, CrcBesideZlib) {
    std::string out = python("import random, zlib\n"
                             "r = random.Random(138)\n"
                             "for n in [0, 1, 2, 3, 255, 256, 1000, 4096] + "
                             "[r.randrange(0, 3000) for _ in range(60)]:\n"
                             "    d = bytes(r.randrange(256) for _ in range(n))\n"
                             "    print(d.hex() or '-', zlib.crc32(d))\n");
    if (out.empty()) GTEST_SKIP() << "python3 not available";
    std::istringstream in(out);
    std::string hex;
    uint64_t want;
    int32_t count = 0;
    while (in >> hex >> want) {
        if (hex == "-") hex.clear();
        std::vector<uint8_t> d(hex.size() / 2);
        for (size_t i = 0; i < d.size(); i++)
            d[i] = uint8_t(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
        EXPECT_EQ(NqCrc(d.data(), uint32_t(d.size())), uint32_t(want)) << d.size();
        // In two pieces through the update form.
        size_t cut = d.size() / 3;
        uint32_t c = NqCrcUpdate(0xFFFFFFFFu, d.data(), uint32_t(cut));
        c = NqCrcUpdate(c, d.data() + cut, uint32_t(d.size() - cut));
        EXPECT_EQ(~c, uint32_t(want));
        NqMID* m = NqMidNew(int32_t(d.size()));
        if (!d.empty()) memcpy(NqMidLock(m), d.data(), d.size()), NqMidUnlock(m);
        EXPECT_EQ(NqCrcBlock(m), uint32_t(want));
        NqMidUnref(m);
        count++;
    }
    EXPECT_EQ(count, 68);
}

TEST_F(RequestKeys, PostBodiesDifferGetsAreZero) {
    NqMID* url = mid_of("http://a/form");
    NqMID* body1 = mid_of("x=1");
    NqMID* body2 = mid_of("x=2");
    RequestParams get{}, get2{}, post1{}, post2{}, sourced{};
    get.urlMID = get2.urlMID = post1.urlMID = post2.urlMID = sourced.urlMID = ptr_word(url);
    post1.requestType = post2.requestType = sourced.requestType = kRequestPost;
    post1.bodyMID = ptr_word(body1);
    post2.bodyMID = ptr_word(body2);
    sourced.bodySource = 1;
    EXPECT_EQ(RequestPostKey(&get), 0u);
    EXPECT_EQ(RequestPostKey(&get2), 0u);
    EXPECT_NE(RequestPostKey(&post1), RequestPostKey(&post2));
    EXPECT_EQ(RequestPostKey(&post1), 1u + NqCrc("x=1", 4)); // the block's NUL included
    EXPECT_EQ(RequestPostKey(&sourced), 1u);
    EXPECT_EQ(RequestCacheKey(0, nullptr, nullptr), 0u);
    const char u[] = "http://a/form";
    EXPECT_EQ(RequestCacheKey(0, url, nullptr), NqCrc(u, sizeof u));
    EXPECT_EQ(RequestCacheKey(1, url, body1), 1u + NqCrc(u, sizeof u) + NqCrc("x=1", 4));
    EXPECT_EQ(RequestParamsCacheKey(&post1), RequestCacheKey(1, url, body1));
    EXPECT_NE(RequestParamsCacheKey(&post1), RequestParamsCacheKey(&post2));
    for (NqMID* m : {url, body1, body2})
        NqMidUnref(m);
}

} // namespace
