// The provisioning document's HMAC-SHA1 and the four security methods: the published HMAC-SHA1
// vectors, each method's key, the "mac" text's form and the USERPINMAC text's lengths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "browser/framework/prov/wapbs/nq_wap_prov_sec.h"
#include "kits/crypto/crypto_kit.h"

namespace {

std::string hex(const uint8_t* b, int32_t n, bool upper = false) {
    std::string s;
    char t[3];
    for (int32_t i = 0; i < n; i++) {
        snprintf(t, sizeof t, upper ? "%02X" : "%02x", b[i]);
        s += t;
    }
    return s;
}

std::string unhex(const char* h) {
    std::string s;
    for (size_t i = 0; h[i] && h[i + 1]; i += 2) s += char(std::stoi(std::string(h + i, 2), nullptr, 16));
    return s;
}

const uint8_t* u8(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

std::string mac_of(const std::string& key, const std::string& doc, bool upper = false) {
    uint8_t out[20];
    EXPECT_TRUE(NqWapProvSec::Hmac(u8(doc), int32_t(doc.size()), u8(key), int32_t(key.size()),
                                   out, 20));
    return hex(out, 20, upper);
}

} // namespace

TEST(WapProvSec, PublishedHmacSha1Vectors) {
    struct V {
        std::string key, data;
        const char* mac;
    } vectors[] = {
        {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'),
         "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {unhex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::string(50, '\xcd'),
         "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {std::string(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {std::string(80, '\xaa'),
         "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    for (const V& v : vectors) {
        SCOPED_TRACE(v.data);
        EXPECT_EQ(mac_of(v.key, v.data), v.mac);
    }
    // A shorter result is the leading bytes.
    uint8_t out[12] = {};
    ASSERT_TRUE(NqWapProvSec::Hmac(u8(std::string("Test With Truncation")), 20,
                                   u8(std::string(20, '\x0c')), 20, out, 12));
    EXPECT_EQ(hex(out, 12), "4c1a03424b55e07fe7f27be1");
    EXPECT_FALSE(NqWapProvSec::Hmac(out, 1, out, 1, out, 21));
}

TEST(WapProvSec, MethodsAndTheirKeys) {
    const std::string doc = "\x03\x0b\x6a\x00\x45\x01 a provisioning document";
    const std::string net = "1234567890"; // ten bytes: the longest network PIN
    const std::string netMac = mac_of(net, doc);
    const std::string userMac = mac_of("4321", doc);
    const std::string bothMac = mac_of(net + "4321", doc);
    const std::string wrongOrder = mac_of("4321" + net, doc);
    auto check = [&](const std::string* netPin, const char* pin, const std::string& mac,
                     char method) {
        return NqWapProvSec::CheckWith(netPin ? u8(*netPin) : nullptr,
                                       netPin ? int32_t(netPin->size()) : 0, pin, mac.c_str(),
                                       method, u8(doc), int32_t(doc.size()));
    };
    const std::string longNet = "12345678901";
    struct C {
        const char* what;
        const std::string* net;
        const char* pin;
        std::string mac;
        char method;
        bool ok;
    } cases[] = {
        {"NETWPIN", &net, nullptr, netMac, '0', true},
        {"NETWPIN upper-case mac", &net, nullptr, mac_of(net, doc, true), '0', true},
        {"NETWPIN a typed PIN is not used", &net, "4321", netMac, '0', true},
        {"NETWPIN without a network PIN", nullptr, nullptr, netMac, '0', false},
        {"NETWPIN network PIN of 11 bytes", &longNet, nullptr, mac_of(longNet, doc), '0', false},
        {"NETWPIN bad mac", &net, nullptr, userMac, '0', false},
        {"mac of 39 digits", &net, nullptr, netMac.substr(0, 39), '0', false},
        {"mac of 41 digits", &net, nullptr, netMac + "0", '0', false},
        {"mac not hex", &net, nullptr, netMac.substr(0, 38) + "zz", '0', false},
        {"USERPIN", nullptr, "4321", userMac, '1', true},
        {"USERPIN wrong PIN", nullptr, "4322", userMac, '1', false},
        {"USERNETWPIN network PIN first", &net, "4321", bothMac, '2', true},
        {"USERNETWPIN typed PIN first is wrong", &net, "4321", wrongOrder, '2', false},
        {"USERNETWPIN key over 40 bytes", &net, "1234567890123456789012345678901", 
         mac_of(net + "1234567890123456789012345678901", doc), '2', false},
        {"method 4", &net, nullptr, netMac, '4', false},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(check(c.net, c.pin, c.mac, c.method), c.ok);
    }
}

TEST(WapProvSec, UserPinMacTexts) {
    const std::string doc = "some document bytes";
    auto digits = [&](const std::string& pin) {
        uint8_t out[20];
        NqWapProvSec::Hmac(u8(doc), int32_t(doc.size()), u8(pin), int32_t(pin.size()), out,
                           int32_t(pin.size()));
        std::string d;
        for (size_t i = 0; i < pin.size(); i++) d += char('0' + out[i] % 10);
        return d;
    };
    auto check = [&](const std::string& text) {
        return NqWapProvSec::CheckWith(nullptr, 0, text.c_str(), nullptr, '3', u8(doc),
                                       int32_t(doc.size()));
    };
    const std::string p5 = "12345", p20 = "abcdefghij0123456789";
    EXPECT_TRUE(check(p5 + digits(p5)));
    EXPECT_TRUE(check(p20 + digits(p20)));
    std::string wrong = p5 + digits(p5);
    wrong.back() = wrong.back() == '0' ? '1' : '0';
    EXPECT_FALSE(check(wrong));
    // 9 and 11 characters (odd), 42 (a PIN of 21), 8 (a PIN of 4).
    EXPECT_FALSE(check((p5 + digits(p5)).substr(0, 9)));
    EXPECT_FALSE(check(p5 + digits(p5) + "0"));
    const std::string p21 = p20 + "x";
    EXPECT_FALSE(check(p21 + digits(p20) + "0"));
    EXPECT_FALSE(check("1234" + digits("1234")));
    EXPECT_FALSE(check(""));
}
