// Content type numbers and charsets: the built-in table by name in any case, aliases, types the
// service registry gives from 30 on, "multipart/" names, the kinds and flags the request layer
// tests, the charset table in both directions and the charset a response names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "browser/engine/framework/content/content_convert.h"
#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/framework/apps/nq_service_internal.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "tests/browser/net/net_layer_fixture.h"

namespace {

class ContentTypes : public NetSuite {};

TEST_F(ContentTypes, NamesGiveTheirNumbers) {
    struct {
        const char* name;
        int32_t type;
    } rows[] = {
        {"image/jpg", 16},          {"IMAGE/GIF", 15},          {"image/vnd.wap.wpng", 21},
        {"multipart/foo", 23},      {"Multipart/Related", 24},  {"application/octet-stream", 1},
        {"text/vnd.wap.wml", 29},   {"application/smil", 2},    {"text/css", 25},
        {"text/plai", 0},           {"text/plain ", 0},         {"", 0},
        {nullptr, 0},               {"application/x-unknown", 0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(ContentTypeFromString(r.name), r.type) << (r.name ? r.name : "null");
    // Every built-in name reads back as its own number (the binary search sees the whole table).
    for (int32_t t = 1; t < kFirstRegisteredType; t++) {
        int32_t expect = t == 17 ? 16 : t == 20 ? 21 : t;
        EXPECT_EQ(ContentTypeFromString(ContentTypeToString(t)), expect) << t;
    }
    NqMID* m = NqMidFromCString("Text/HTML", 4);
    EXPECT_EQ(ContentTypeFromMID(m), kTypeTextHtml);
    NqMidUnref(m);
    EXPECT_STREQ(ContentTypeToString(kTypeWmlc), "application/vnd.wap.wmlc");
    EXPECT_STREQ(ContentTypeGetParam(kTypeWml), "type=4365");
    EXPECT_EQ(ContentTypeGetParam(kTypeTextHtml), nullptr);
    EXPECT_TRUE(ContentTypeIs("TEXT/PLAIN", kTypeTextPlain));
    EXPECT_FALSE(ContentTypeIs("text/plain", kTypeTextHtml));
    EXPECT_EQ(ContentTypeGetKind(17), 1);
    EXPECT_EQ(ContentTypeGetKind(3), 6);
    EXPECT_EQ(ContentTypeGetFlags(15), 0x130024u);
}

TEST_F(ContentTypes, RegisteredTypesFollowTheTable) {
    int32_t before = ContentTypeLimit();
    NqService_AddDevContent("application/x-one", 0x800);
    NqService_AddDevContent("application/x-two", 0x1000);
    NqService_AddDevContent("Application/X-Three", 0x8);
    NqService_AddDevContent("image/gif", 0x1); // a built-in type is not registered again
    EXPECT_EQ(ContentTypeLimit(), before + 3);
    EXPECT_EQ(ContentTypeFromString("application/x-three"), 32);
    EXPECT_STREQ(ContentTypeToString(32), "Application/X-Three");
    EXPECT_EQ(ContentTypeGetFlags(32), 0x8u);
    EXPECT_EQ(ContentTypeGetKind(32), 0);
    EXPECT_EQ(ContentTypeGetParam(32), nullptr);
    EXPECT_EQ(ContentTypeGetFlags(15), 0x130024u);
    EXPECT_STREQ(ContentTypeToString(33), "");
    EXPECT_EQ(ContentTypeGetFlags(33), 0u);
    NqService_RemoveDevContent("application/x-one");
    NqService_RemoveDevContent("application/x-two");
    NqService_RemoveDevContent("Application/X-Three");
}

TEST_F(ContentTypes, CharsetsByNameAndNumber) {
    EXPECT_EQ(CharsetFromName("UTF-8"), kCharsetUtf8);
    EXPECT_EQ(CharsetFromName("Windows-1258"), 2258);
    EXPECT_EQ(CharsetFromName("big5"), 2026);
    EXPECT_EQ(CharsetFromName("gb_2312-80"), 2025);
    EXPECT_EQ(CharsetFromName("klingon"), 0);
    EXPECT_EQ(CharsetFromName(nullptr), 0);
    EXPECT_EQ(CharsetToName(0), nullptr);
    EXPECT_STREQ(CharsetToName(4), "iso-8859-1");
    EXPECT_EQ(CharsetToName(17), nullptr);
    // The walk sees each of the 25 entries once, in name order, each found by its name.
    int32_t n = 0;
    std::string last;
    for (const CharsetEntry* e = CharsetNext(nullptr); e; e = CharsetNext(e), n++) {
        EXPECT_LT(last, CharsetName(e));
        last = CharsetName(e);
        EXPECT_EQ(CharsetFromName(CharsetName(e)), CharsetMIB(e));
    }
    EXPECT_EQ(n, 25);
}

TEST_F(ContentTypes, TheResponseCharset) {
    struct {
        const char* lines;
        uint16_t charset;
    } rows[] = {
        {"Content-Type: text/html; charset=ISO-8859-1\r\n", 4},
        {"Content-Type: text/html; charset=\"utf-8\"\r\n", 106},
        {"Content-Type: text/html; charset=x-unknown\r\n", 0},
        {"Content-Type: text/html\r\n", 999}, // the default
        {"Content-Type: text/html; charset=utf-8\r\nx-vd-transcoding-charset: big5\r\n", 2026},
    };
    for (const auto& r : rows) {
        NqMID* h = MimeHeaderNew();
        MimeHeaderParse(h, r.lines, int32_t(strlen(r.lines)), 0, int32_t(strlen(r.lines)));
        EXPECT_EQ(ContentGetCharset(h, 999), r.charset) << r.lines;
        MimeHeaderFree(h);
    }
}

NqMID* block(const std::string& bytes) {
    NqMID* m = NqMidNew(int32_t(bytes.size()));
    if (!bytes.empty()) memcpy(NqMidGetPtr(m), bytes.data(), bytes.size());
    return m;
}

std::string bytes_of(NqMID* m) {
    return m ? std::string(static_cast<const char*>(NqMidGetPtr(m)), size_t(NqMidGetSize(m))) : "";
}

NqMID* headers_of(const char* lines) {
    NqMID* h = MimeHeaderNew();
    MimeHeaderParse(h, lines, int32_t(strlen(lines)), 0, int32_t(strlen(lines)));
    return h;
}

TEST_F(ContentTypes, TextBecomesUtf8ByTheCharsetNamedOrFound) {
    struct {
        int32_t type;
        const char* lines;
        std::string body, utf8;
    } rows[] = {
        {kTypeTextHtml, "", "caf\xE9", "caf\xC3\xA9"},              // no charset: ISO-8859-1
        {kTypeWml, "", "caf\xC3\xA9", "caf\xC3\xA9"},              // WML: UTF-8
        {kTypeTextHtml, "", "\xEF\xBB\xBF" "abc\xC3\xA9", "abc\xC3\xA9"}, // the mark goes
        {kTypeTextHtml, "", std::string("\xFE\xFF\0a\0\xE9", 6), "a\xC3\xA9"},
        {kTypeTextHtml, "", std::string("\xFF\xFEz\0\xE9\0", 6), "z\xC3\xA9"},
        {kTypeTextHtml, "Content-Type: text/html; charset=windows-1252\r\n", "\x80", "\xE2\x82\xAC"},
        {kTypeTextHtml, "Content-Type: text/html; charset=utf-8\r\n", "caf\xC3\xA9", "caf\xC3\xA9"},
        {kTypeTextCss, "", "@charset \"utf-8\"; p{content:\"\xC3\xA9\"}",
         "@charset \"utf-8\"; p{content:\"\xC3\xA9\"}"},
        {kTypeTextCss, "", "p{content:\"\xE9\"}", "p{content:\"\xC3\xA9\"}"},
        {kTypeTextHtml, "",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><p>\xC3\xA9</p>",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><p>\xC3\xA9</p>"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.body);
        NqMID* h = headers_of(r.lines);
        NqMID* out = ContentToUtf8(h, block(r.body), r.type);
        EXPECT_EQ(bytes_of(out), r.utf8);
        NqMidUnref(out);
        MimeHeaderFree(h);
    }
}

TEST_F(ContentTypes, PlainTextBecomesADeckWhoseTextStaysText) {
    // Markup, entities and variables in the text come out as the same characters, never as
    // elements or values.
    const std::string text = "1 < 2 && <b>bold</b> &amp; $(v) caf\xE9";
    NqMID* h = headers_of("Content-Type: text/plain; charset=iso-8859-1\r\n");
    int32_t type = kTypeTextPlain;
    NqMID* out = ContentConvert(nullptr, h, block(text), &type);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(type, kTypeWmlc);
    NqMID* ct = MimeHeaderGet(h, kHeaderContentType);
    EXPECT_EQ(bytes_of(ct).c_str(), std::string("application/vnd.wap.wmlc"));
    NqMidUnref(ct);
    // The compiler writes the text as strings ended by NULs; read together they are the text.
    std::string deck = bytes_of(out);
    deck.erase(std::remove(deck.begin(), deck.end(), '\0'), deck.end());
    EXPECT_NE(deck.find("1 < 2 && <b>bold</b> &amp; $(v) caf\xC3\xA9"), std::string::npos) << deck;
    NqMidUnref(out);
    MimeHeaderFree(h);
    // A NUL inside the text fails the conversion.
    type = kTypeTextPlain;
    h = headers_of("Content-Type: text/plain\r\n");
    EXPECT_EQ(ContentConvert(nullptr, h, block(std::string("a\0b", 3)), &type), nullptr);
    EXPECT_EQ(type, 0);
    MimeHeaderFree(h);
}

TEST_F(ContentTypes, MarkupIsCompiledAndOtherTypesPassThrough) {
    NqMID* h = headers_of("Content-Type: text/html\r\n");
    int32_t type = kTypeTextHtml;
    NqMID* out = ContentConvert(nullptr, h, block("<html><body><p>caf\xE9</p></body></html>"), &type);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(type, kTypeWmlc);
    EXPECT_NE(bytes_of(out).find("caf\xC3\xA9"), std::string::npos);
    NqMidUnref(out);
    MimeHeaderFree(h);
    h = headers_of("Content-Type: image/gif\r\n");
    type = 15;
    out = ContentConvert(nullptr, h, block("GIF89a"), &type);
    EXPECT_EQ(bytes_of(out), "GIF89a");
    EXPECT_EQ(type, 15);
    NqMidUnref(out);
    MimeHeaderFree(h);
}

TEST_F(ContentTypes, ACompiledDeckInLatin1BecomesUtf8) {
    // WBXML 1.3, WML 1.3, ISO-8859-1, a table of "caf\xE9" and "x": <wml><card><p> ENTITY 233,
    // ENTITY 160, STR_I "\xE9t\xE9", STR_T 0, STR_T 5 </p></card></wml>.
    const std::string latin("\x03\x0B\x04\x07" "caf\xE9\0x\0"
                            "\x7F\x67\x60\x02\x81\x69\x02\x81\x20\x03\xE9t\xE9\0\x83\x00\x83\x05"
                            "\x01\x01\x01", 32);
    int32_t type = kTypeWmlc;
    NqMID* h = headers_of("Content-Type: application/vnd.wap.wmlc\r\n");
    NqMID* out = ContentConvert(nullptr, h, block(latin), &type);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(type, kTypeWmlc);
    const std::string utf8("\x03\x0B\x6A\x08" "caf\xC3\xA9\0x\0"
                           "\x7F\x67\x60\x03\xC3\xA9\0\x02\x81\x20\x03\xC3\xA9t\xC3\xA9\0"
                           "\x83\x00\x83\x06\x01\x01\x01", 36);
    EXPECT_EQ(bytes_of(out), utf8);
    NqMidUnref(out);
    // A reference into the middle of a string, or a deck cut short, fails.
    for (std::string bad : {latin.substr(0, 22), std::string(latin).replace(28, 1, "\x02")}) {
        type = kTypeWmlc;
        EXPECT_EQ(ContentConvert(nullptr, h, block(bad), &type), nullptr);
        EXPECT_EQ(type, 0);
    }
    // A deck in UTF-8 is kept as it is.
    type = kTypeWmlc;
    out = ContentConvert(nullptr, h, block(utf8), &type);
    EXPECT_EQ(bytes_of(out), utf8);
    NqMidUnref(out);
    MimeHeaderFree(h);
}

} // namespace

namespace {

// UTF-8 text into a submission's charset: the bytes each charset writes (as Python's codecs
// write them), the escaped forms, the byte-order marks of the 16-bit targets, and the text
// kept as given when it cannot be converted.
TEST_F(ContentTypes, TextFromUtf8InASubmissionCharset) {
    struct {
        const char* text;
        uint16_t target;
        bool unescape, replace;
        std::string want; // the result's bytes before its NUL
    } rows[] = {
        {"caf\xC3\xA9", kCharsetLatin1, false, true, "caf\xE9"},
        {"caf\xC3\xA9 &", kCharsetLatin1, false, false, "caf%E9%20%26"},
        {"caf%C3%A9", kCharsetLatin1, true, true, "caf\xE9"},
        {"caf\xC3\xA9", kCharsetUtf8, false, false, "caf%C3%A9"},
        {"\xC3\xA9", kCharsetUtf16le, false, true, std::string("\xFF\xFE\xE9\x00", 4)},
        {"\xC3\xA9", kCharsetUtf16be, false, true, std::string("\xFE\xFF\x00\xE9", 4)},
        {"\xC3\xA9", kCharsetUtf16, false, true, std::string("\xFE\xFF\x00\xE9", 4)},
        {"\xF0\x9F\x98\x80", kCharsetUtf16be, false, true, std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6)},
        {"a\xC3\xA9", kCharsetUtf16le, false, false, "%FF%FEa%00%E9%00"},
        // Kept as given: a character UCS-2 cannot hold, a cut sequence, an unknown charset.
        {"\xF0\x9F\x98\x80", kCharsetUcs2, false, true, "\xF0\x9F\x98\x80"},
        {"ab\xC3", kCharsetUtf16be, false, true, "ab\xC3"},
        {"abc", 9999, false, true, "abc"},
    };
    for (const auto& r : rows) {
        NqMID* given = NqMidFromCString(r.text, 4);
        NqMID* got = ContentFromUtf8(given, r.target, r.unescape, r.replace);
        ASSERT_NE(got, nullptr);
        const char* p = static_cast<const char*>(NqMidGetPtr(got));
        std::string bytes(p, size_t(NqMidGetSize(got)));
        if (got == given) {
            bytes.resize(strnlen(p, bytes.size())); // kept as given
        } else {
            // The new text ends at its NUL (a zero unit for 16-bit units).
            bool units = r.replace && r.target >= kCharsetUcs2;
            size_t cut = units ? 2 : 1;
            ASSERT_GE(bytes.size(), cut);
            EXPECT_EQ(bytes.back(), 0);
            bytes.erase(bytes.size() - cut);
        }
        EXPECT_EQ(bytes, r.want) << r.text << " -> " << r.target;
        EXPECT_EQ(got == given, r.want == r.text) << r.text;
        NqMidUnref(got);
    }
}

} // namespace
