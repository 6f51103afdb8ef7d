// The pushed documents' readers on documents compiled by libwbxml2's xml2wbxml: indications
// (actions, dates in text and packed BCD, messages, refusals), service loadings, cache
// operations, and the session-initiation contact points with their bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "browser/engine/framework/push/push_docs.h"
#include "tests/browser/push/push_support.h"

namespace {

std::string si(const std::string& attrs, const std::string& text = "Hello") {
    return std::string(kSiHead) + "<si><indication " + attrs + ">" + text + "</indication></si>";
}

int32_t read_si(const std::string& xml, PushSiDoc* out) {
    std::string w = xml2wbxml(xml);
    EXPECT_FALSE(w.empty()) << xml;
    return PushSiRead(reinterpret_cast<const uint8_t*>(w.data()), int32_t(w.size()), out);
}

TEST(PushDocs, IndicationsFromTheReferenceCompiler) {
    if (!have_xml2wbxml()) GTEST_SKIP() << "xml2wbxml missing: ./handset setup installs it";
    static PushSiDoc d;
    // The gateway package's sample: href prefix token, BCD dates (the expiry cut to 4 bytes).
    ASSERT_EQ(read_si(si("href=\"http://www.gni.ch\" si-id=\"1@gni.ch\" action=\"signal-high\" "
                         "created=\"1999-06-25T15:23:15Z\" si-expires=\"2005-06-30T00:00:00Z\"",
                         "You have 4 new emails"),
                      &d),
              kPushDocOk);
    EXPECT_EQ(d.action, 'H');
    EXPECT_STREQ(d.href, "http://www.gni.ch");
    EXPECT_STREQ(d.id, "1@gni.ch");
    EXPECT_STREQ(d.created, "1999-06-25T15:23:15Z");
    EXPECT_STREQ(d.expires, "2005-06-30T00:00:00Z");
    EXPECT_STREQ(d.text, "You have 4 new emails");

    struct Case {
        const char* attrs;
        const char* text;
        int32_t result;
        char action;
    } cases[] = {
        {"href=\"http://a.test/\"", "x", kPushDocOk, 'M'}, // no action: medium
        {"action=\"signal-low\"", "x", kPushDocOk, 'L'},
        {"action=\"signal-medium\"", "x", kPushDocOk, 'M'},
        {"action=\"delete\" si-id=\"7\"", "x", kPushDocOk, 'X'},
        {"action=\"signal-none\"", "x", kPushDocSignalNone, 'N'},
        {"href=\"http://a.test/\"", "", kPushDocNoText, 'M'},
        {"href=\"http://a.test/\"", "   ", kPushDocNoText, 'M'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attrs);
        EXPECT_EQ(read_si(si(c.attrs, c.text), &d), c.result);
        EXPECT_EQ(d.action, c.action);
    }
}

TEST(PushDocs, IndicationsOfOtherShapesAreRefused) {
    static PushSiDoc d;
    // A literal "action" value outside the list (as our compiler writes text documents) and
    // another root, both as hand-made token streams: version, public id 5, UTF-8, no table.
    const uint8_t other_action[] = {0x03, 0x05, 0x6A, 0x00, 0x45, 0xC6, 0x04, 0x00, 0x03,
                                    'u',  'p',  0x00, 0x01, 0x03, 'x',  0x00, 0x01, 0x01};
    const uint8_t table[] = {0x03, 0x05, 0x6A, 0x07, 'a', 'c', 't', 'i', 'o', 'n', 0x00};
    std::string with_table(reinterpret_cast<const char*>(table), sizeof table);
    std::string doc = with_table + std::string(reinterpret_cast<const char*>(other_action) + 4,
                                               sizeof other_action - 4);
    EXPECT_EQ(PushSiRead(reinterpret_cast<const uint8_t*>(doc.data()), int32_t(doc.size()), &d),
              kPushDocBadAction);
    const uint8_t not_si[] = {0x03, 0x05, 0x6A, 0x00, 0x46, 0x03, 'x', 0x00, 0x01};
    EXPECT_EQ(PushSiRead(not_si, sizeof not_si, &d), kPushDocBadRoot);
    const uint8_t no_indication[] = {0x03, 0x05, 0x6A, 0x00, 0x45, 0x47, 0x01, 0x01};
    EXPECT_EQ(PushSiRead(no_indication, sizeof no_indication, &d), kPushDocBadRoot);
    EXPECT_EQ(PushSiRead(not_si, 3, &d), kPushDocBadWbxml);
    EXPECT_EQ(PushSiRead(nullptr, 0, &d), kPushDocBadWbxml);
    // A message longer than its field is refused, not cut.
    if (have_xml2wbxml()) {
        std::string long_text(size_t(kPushTextMax) + 10, 'a');
        EXPECT_EQ(read_si(si("action=\"signal-low\"", long_text), &d), kPushDocTooLong);
        std::string fits(size_t(kPushTextMax) - 1, 'b');
        EXPECT_EQ(read_si(si("action=\"signal-low\"", fits), &d), kPushDocOk);
        EXPECT_EQ(strlen(d.text), size_t(kPushTextMax) - 1);
    }
}

TEST(PushDocs, DatesInTextAndPackedForms) {
    struct Case {
        std::string value;
        bool opaque;
        const char* out;
    } cases[] = {
        {std::string("\x20\x04\x05\x06\x07\x08\x09", 7), true, "2004-05-06T07:08:09Z"},
        {std::string("\x20\x04\x05", 3), true, "2004-05-00T00:00:00Z"}, // missing bytes 0
        {std::string("\x20\x04\x05\x06\x07\x08\x09\x10", 8), true, "2004-05-06T07:08:09Z"},
        {std::string("\x20\x04\x05\x06\x07\x08\x09\x10\x11", 9), true, ""}, // 9 bytes: dropped
        {std::string("\x20\x0A", 2), true, ""},                              // no decimal digit
        {"2004-05-06T07:08:09Z", false, "2004-05-06T07:08:09Z"},            // 21 with its NUL
        {"2004-05-06T07:08", false, ""},                                     // 9 to 20: dropped
        {"2004-05-06T07:08:09Z0", false, ""},                                // longer: dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        char out[kPushDateMax] = "junk";
        PushSiDate(reinterpret_cast<const uint8_t*>(c.value.data()), int32_t(c.value.size()),
                   c.opaque, out);
        EXPECT_STREQ(out, c.out);
    }
}

TEST(PushDocs, ServiceLoadingsAndCacheOperations) {
    if (!have_xml2wbxml()) GTEST_SKIP() << "xml2wbxml missing: ./handset setup installs it";
    struct Case {
        const char* attrs;
        int32_t result;
        char action;
        const char* href;
    } cases[] = {
        {"href=\"http://wap.iobox.fi\" action=\"execute-high\"", kPushDocOk, 'H',
         "http://wap.iobox.fi"},
        {"href=\"https://www.a.test/x\" action=\"execute-low\"", kPushDocOk, 'L',
         "https://www.a.test/x"},
        {"href=\"http://a.test/c\" action=\"cache\"", kPushDocOk, 'C', "http://a.test/c"},
        {"href=\"http://a.test/\"", kPushDocOk, 'L', "http://a.test/"},
        {"action=\"execute-high\"", kPushDocNoHref, 'H', ""},
    };
    static PushSlDoc d;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attrs);
        std::string w = xml2wbxml(std::string(kSlHead) + "<sl " + c.attrs + "/>");
        ASSERT_FALSE(w.empty());
        EXPECT_EQ(PushSlRead(reinterpret_cast<const uint8_t*>(w.data()), int32_t(w.size()), &d),
                  c.result);
        EXPECT_EQ(d.action, c.action);
        EXPECT_STREQ(d.href, c.href);
    }
    std::string w = xml2wbxml(std::string(kCoHead) +
                              "<co><invalidate-object uri=\"http://www.a.test/o\"/>"
                              "<invalidate-service uri=\"https://b.test/s\"/></co>");
    ASSERT_FALSE(w.empty()) << "xml2wbxml knows no cache operation";
    static PushCacheOpDoc co;
    ASSERT_EQ(PushCacheOpRead(reinterpret_cast<const uint8_t*>(w.data()), int32_t(w.size()), false,
                              &co),
              kPushDocOk);
    ASSERT_EQ(co.count, 2);
    EXPECT_FALSE(co.ops[0].service);
    EXPECT_STREQ(co.ops[0].uri, "http://www.a.test/o");
    EXPECT_TRUE(co.ops[1].service);
    EXPECT_STREQ(co.ops[1].uri, "https://b.test/s");
    // A root that is not the operation is refused.
    const uint8_t other_root[] = {0x03, 0x0E, 0x6A, 0x00, 0x06, 0x01};
    EXPECT_EQ(PushCacheOpRead(other_root, sizeof other_root, false, &co), kPushDocBadRoot);
}

TEST(PushDocs, UnknownServiceLoadingActionsAreRefused) {
    static PushSlDoc d;
    // <sl href="http://x/" action="fly">: literal action in the string table.
    const uint8_t doc[] = {0x03, 0x06, 0x6A, 0x07, 'a', 'c', 't', 'i', 'o', 'n', 0x00,
                           0x85, 0x08, 0x03, 'h', 't', 't', 'p', ':', '/', '/', 'x', '/', 0x00,
                           0x04, 0x00, 0x03, 'f', 'l', 'y', 0x00, 0x01};
    EXPECT_EQ(PushSlRead(doc, sizeof doc, &d), kPushDocBadAction);
    // Cut anywhere, the document is refused: its href or its action is cut off (and the
    // sanitizer watches every read stay inside the bytes given).
    for (int32_t n = 0; n < int32_t(sizeof doc); n++)
        EXPECT_NE(PushSlRead(doc, n, &d), kPushDocOk) << n;
}

std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int x : b) s.push_back(char(x));
    return s;
}

TEST(PushDocs, SessionInitiationContactPoints) {
    static SiaDoc d;
    // Version 0, no application ids, one contact: bearer 0x0A, port 9201, 4 address bytes.
    std::string v0 = bytes({0x00, 0x00, 0x08, 0xC4, 0x0A, 0x23, 0xF1, 10, 0, 0, 1});
    ASSERT_TRUE(SiaRead(reinterpret_cast<const uint8_t*>(v0.data()), int32_t(v0.size()), &d));
    ASSERT_EQ(d.contactCount, 1);
    EXPECT_EQ(d.contacts[0].bearerType, 0x0A);
    EXPECT_EQ(WdpAddrPort(&d.contacts[0]), 9201);
    EXPECT_EQ(d.contacts[0].addrLen, 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.contacts[0].address), 4),
              bytes({10, 0, 0, 1}));
    // Version 1 with an HTTP contact without port (4035) and its flag.
    std::string v1 = bytes({0x01, 0x00, 0x00, 0x05, 0x04, 127, 0, 0, 1, 0x01, 0x01});
    ASSERT_TRUE(SiaRead(reinterpret_cast<const uint8_t*>(v1.data()), int32_t(v1.size()), &d));
    EXPECT_EQ(d.contactCount, 0);
    ASSERT_EQ(d.httpCount, 1);
    EXPECT_EQ(WdpAddrPort(&d.http[0]), kSiaHttpDefaultPort);
    EXPECT_EQ(d.httpFlags[0], 1);

    struct Bad {
        const char* what;
        std::string data;
        bool valid;
        int32_t contacts;
    } cases[] = {
        {"contact list longer than the content", bytes({0x00, 0x00, 0x09, 0x04, 1, 2, 3, 4}),
         false, 0},
        {"application ids past the end", bytes({0x00, 0x05, 0x01}), false, 0},
        {"bad uintvar", bytes({0x00, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}), false, 0},
        {"address over 25 bytes ends the list",
         bytes({0x00, 0x00, 0x1C, 0x1A, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 0x01, 9}),
         true, 0},
        {"address past its list ends it", bytes({0x00, 0x00, 0x05, 0x01, 7, 0x04, 1, 2}), true,
         1},
        {"port cut", bytes({0x00, 0x00, 0x02, 0x40, 0x23}), true, 0},
        {"empty", "", false, 0},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SiaRead(reinterpret_cast<const uint8_t*>(c.data.data()), int32_t(c.data.size()),
                          &d),
                  c.valid);
        if (c.valid) {
            EXPECT_EQ(d.contactCount, c.contacts);
        }
    }
}

} // namespace
