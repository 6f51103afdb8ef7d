// Header lists: the id table, adding and joining, the text form and the parser, beside Python's
// email.parser.HeaderParser where the list's rules agree with it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "browser/engine/framework/mime/mime_headers.h"
#include "tests/browser/net/net_fixture.h"

namespace {

class MimeHeaders : public Suite {
  protected:
    std::string value(NqMID* list, int32_t id) {
        NqMID* v = MimeHeaderGet(list, id);
        std::string s = v ? text_of(v) : "<none>";
        NqMidUnref(v);
        return s;
    }
    std::string text(NqMID* list) {
        NqMID* t = MimeHeaderToText(list);
        std::string s = text_of(t);
        EXPECT_LE(int32_t(s.size()), MimeHeaderGetTextLength(list) + 2) << s;
        NqMidUnref(t);
        return s;
    }
    // "id=value|" for every entry in order.
    std::string entries(NqMID* list) {
        std::string s;
        MimeHeaderIter* it = MimeHeaderIterNew(list);
        NqMID* v;
        while (int32_t id = MimeHeaderIterNext(it, &v)) {
            s += std::to_string(id) + "=" + text_of(v) + "|";
            NqMidUnref(v);
        }
        MimeHeaderIterFree(it);
        return s;
    }
    int32_t parse(NqMID* list, const std::string& block) {
        return MimeHeaderParse(list, block.data(), int32_t(block.size()), 0, 0);
    }
};

TEST_F(MimeHeaders, IdsOfTheTable) {
    struct Case {
        const char* name;
        int32_t id;
    } cases[] = {
        {"content-type", 21}, {"CONTENT-TYPE", 21}, {"Content-Type", 21}, {"charset", 115},
        {"name", 38},         {"Accept", 1},        {"X-Wap-Tod", 111},   {"www-authenticate", 59},
        {"X-Status-Reason", 62}, {"x-vd-devcap-titlebar", 75}, {"x-vd-proxy-ba-realm", 77},
        {"boundary", 116},    {"filename", 125},    {"sec", 121},         {"Referer", 45},
        {"x-unknown", 0},     {"", 0},              {"reserved", 0},      {"Accept-", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MimeHeaderNameToId(c.name), c.id) << c.name;
    // Every named id 1-111 finds itself; the unnamed ones give "".
    for (int32_t id = 1; id <= 111; id++) {
        const char* n = MimeHeaderIdToName(id);
        if (id == 38) continue; // "name": the header, found before the parameter
        if (*n) {
            EXPECT_EQ(MimeHeaderNameToId(n), id) << n;
        }
    }
    for (int32_t id : {60, 61, 76, 112, 113, 114, 122, 123, 126})
        EXPECT_STREQ(MimeHeaderIdToName(id), "") << id;
}

TEST_F(MimeHeaders, JoiningAndTheFirstContentType) {
    NqMID* h = MimeHeaderNew();
    EXPECT_TRUE(MimeHeaderSetString(h, 1, "a"));
    EXPECT_TRUE(MimeHeaderSetString(h, 1, "b"));
    EXPECT_TRUE(MimeHeaderSetString(h, kHeaderRaw, "X-A: 1"));
    EXPECT_TRUE(MimeHeaderSetString(h, kHeaderRaw, "X-B: 2"));
    EXPECT_TRUE(MimeHeaderSetString(
        h, 21, "multipart/related; type=\"application/xml\"; start=\"<r@x>\"; junk=1"));
    EXPECT_FALSE(MimeHeaderSetString(h, 21, "text/plain"));
    EXPECT_EQ(entries(h), "1=a, b|113=X-A: 1\r\nX-B: 2|21=multipart/related|117=application/xml|"
                          "118=<r@x>|");
    EXPECT_EQ(text(h), "Accept: a, b\r\nX-A: 1\r\nX-B: 2\r\n"
                       "Content-Type: multipart/related; type=\"application/xml\"; start=\"<r@x>\"\r\n\r\n");
    // No value may start a header of its own in the text form.
    EXPECT_FALSE(MimeHeaderSetString(h, 45, "x\r\nSet-Cookie: evil"));
    EXPECT_FALSE(MimeHeaderSetString(h, 45, "x\rSet-Cookie: evil"));
    EXPECT_TRUE(MimeHeaderSetString(h, 45, "folded\r\n line"));
    EXPECT_EQ(value(h, 45), "folded\r\n line");
    char* s = nullptr;
    EXPECT_EQ(MimeHeaderGetString(h, 1, &s), 1);
    EXPECT_STREQ(s, "a, b");
    MimeHeaderFreeString(s);
    EXPECT_EQ(MimeHeaderGetString(h, 22, &s), 0);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(MimeHeaderRemove(h, 1), 1);
    EXPECT_EQ(MimeHeaderRemove(h, 1), 0);
    EXPECT_FALSE(MimeHeaderSetP(h, 1));
    EXPECT_TRUE(MimeHeaderSetP(h, 117));
    MimeHeaderFree(h);
}

// Whatever was removed, merged or appended, the text form stays within the text length.
TEST_F(MimeHeaders, TextWithinTheTextLength) {
    NqMID* a = MimeHeaderNew();
    MimeHeaderSetString(a, 21, "text/html; charset=utf-8; boundary=b; name=n");
    MimeHeaderSetString(a, 12, "attachment; filename=f.txt; name=x");
    MimeHeaderSetString(a, 10, "no-cache");
    MimeHeaderSetString(a, 10, "no-store");
    NqMID* b = MimeHeaderCopy(a);
    EXPECT_EQ(entries(b), entries(a));
    EXPECT_EQ(MimeHeaderGetTextLength(b), MimeHeaderGetTextLength(a));
    MimeHeaderMerge(a, b); // two Content-Types and two of each parameter now
    std::string merged = text(a);
    EXPECT_EQ(merged, "Content-Type: text/html; charset=utf-8; boundary=b; name=n\r\n"
                      "Content-Disposition: attachment; name=x; filename=f.txt\r\n"
                      "Cache-Control: no-cache, no-store\r\n"
                      "Content-Type: text/html\r\n"
                      "Content-Disposition: attachment\r\n"
                      "Cache-Control: no-cache, no-store\r\n\r\n");
    for (int32_t id : {10, 21, 115, 10, 12})
        MimeHeaderRemove(a, id);
    text(a);
    NqMID* c = MimeHeaderNew();
    MimeHeaderSetString(c, 10, "private");
    MimeHeaderAddAll(c, b, true);
    EXPECT_EQ(value(c, 10), "no-cache, no-store");
    EXPECT_EQ(value(c, 115), "utf-8");
    text(c);
    MimeHeaderAddAll(c, a, false);
    text(c);
    // A second Content-Type without parameters of its own, merged behind one with a long one.
    NqMID* d = MimeHeaderNew();
    MimeHeaderSetString(d, 21, "text/plain; charset=a-rather-long-charset-name");
    NqMID* e = MimeHeaderNew();
    MimeHeaderSetString(e, 21, "text/html");
    MimeHeaderMerge(d, e);
    EXPECT_EQ(text(d), "Content-Type: text/plain; charset=a-rather-long-charset-name\r\n"
                       "Content-Type: text/html\r\n\r\n");
    for (NqMID* l : {a, b, c, d, e})
        MimeHeaderFree(l);
}

// Parameter values that are not tokens go out as quoted strings, so a reader takes them whole;
// tokens stay as they are, and the text stays within the text length.
TEST_F(MimeHeaders, ParametersThatAreNotTokensAreQuoted) {
    const struct {
        const char* given;
        const char* written;
    } kCases[] = {
        {"multipart/related; boundary=\"--VU.Vovazav.Boundary\"; type=\"application/x-y\"; "
         "start=\"<r@h>\"",
         "Content-Type: multipart/related; boundary=--VU.Vovazav.Boundary; type=\"application/x-y\"; "
         "start=\"<r@h>\"\r\n\r\n"},
        {"text/plain; charset=\"utf-8\"", "Content-Type: text/plain; charset=utf-8\r\n\r\n"},
        {"text/plain; name=\"a b;c\"", "Content-Type: text/plain; name=\"a b;c\"\r\n\r\n"},
        {"text/plain; name=\"\"", "Content-Type: text/plain; name=\"\"\r\n\r\n"},
    };
    for (const auto& c : kCases) {
        NqMID* list = MimeHeaderNew();
        MimeHeaderSetString(list, kHeaderContentType, c.given);
        EXPECT_EQ(text(list), c.written) << c.given;
        // Read back, the list holds what was given.
        NqMID* again = MimeHeaderNew();
        std::string line = c.written;
        EXPECT_GT(parse(again, line), 0) << line;
        EXPECT_EQ(entries(again), entries(list)) << line;
        MimeHeaderFree(again);
        MimeHeaderFree(list);
    }
}

// A table of blocks: parsed, read back, serialised and parsed again equal; the taken length.
TEST_F(MimeHeaders, BlocksParsedAndSerialisedAgain) {
    struct Case {
        std::string block;
        int32_t taken;
        std::string entries;
        std::string again = ""; // where the text form reads back otherwise
    } cases[] = {
        {"Host: a.example\r\n\r\n", 19, "28=a.example|"},
        {"\r\n", 0, ""},
        {"Host: x\r\n\r\nBody", 11, "28=x|"},
        {"X-Long: one\r\n two\r\n\tthree\r\nAccept: */*\r\n\r\n", 42,
         "113=X-Long: one\r\n two\r\n\tthree|1=*/*|"},
        {"content-TYPE: multipart/related; type=\"text/xml\"; start=\"<s@x>\"\r\n"
         "Content-Type: text/plain\r\n\r\n",
         93, "21=multipart/related|117=text/xml|118=<s@x>|"},
        {"accept: a\nACCEPT: b\n\n", 21, "1=a, b|"},
        {"Server:   padded\t \r\n\r\n", 22, "47=padded|"},
        {"X-A: 1\r\nX-B: 2\r\n\r\n", 18, "113=X-A: 1\r\nX-B: 2|"},
    };
    for (const Case& c : cases) {
        NqMID* h = MimeHeaderNew();
        EXPECT_EQ(parse(h, c.block), c.taken) << c.block;
        EXPECT_EQ(entries(h), c.entries) << c.block;
        std::string t = text(h);
        NqMID* again = MimeHeaderNew();
        EXPECT_EQ(parse(again, t), c.entries.empty() ? 0 : int32_t(t.size())) << t;
        EXPECT_EQ(entries(again), c.again.empty() ? c.entries : c.again) << t;
        MimeHeaderFree(again);
        MimeHeaderFree(h);
    }
}

// Bad lines stop the parse before them: the offset says where, nothing past the range is read.
TEST_F(MimeHeaders, BadLinesStopTheParse) {
    struct Case {
        std::string block;
        int32_t taken;
        std::string entries;
    } cases[] = {
        {"Host: a\r\nno colon here\r\nAge: 1\r\n\r\n", 9, "28=a|"},
        {"no colon\r\n\r\n", 0, ""},
        {"Host: a\r\nAge: 1\rSet-Cookie: x\r\n\r\n", 9, "28=a|"},
        {std::string("Host: a\r\nAge: 1\0x\r\n\r\n", 21), 9, "28=a|"},
        {"Host: a\r\nAge: 12", 9, "28=a|"}, // the range cuts the line
        {"Host: a\r\nAge", 9, "28=a|"},
        {"Host: a\r\n", 9, "28=a|"},
        {"Host: a\r", 0, ""},
        {": empty name\r\n\r\n", 0, ""},
    };
    for (const Case& c : cases) {
        // The block at the end of its own allocation, so a read past it is caught.
        std::vector<char> exact(c.block.begin(), c.block.end());
        NqMID* h = MimeHeaderNew();
        EXPECT_EQ(MimeHeaderParse(h, exact.data(), int32_t(exact.size()), 0, 0), c.taken)
            << c.block;
        EXPECT_EQ(entries(h), c.entries) << c.block;
        MimeHeaderFree(h);
    }
    // A start offset and an end inside the text.
    std::string two = "Age: 1\r\n\r\nHost: b\r\n\r\n";
    NqMID* h = MimeHeaderNew();
    EXPECT_EQ(MimeHeaderParse(h, two.data(), int32_t(two.size()), 10, 0), 11);
    EXPECT_EQ(MimeHeaderParse(h, two.data(), int32_t(two.size()), 0, 4), 0);
    EXPECT_EQ(MimeHeaderParse(h, two.data(), int32_t(two.size()), 0, 9999), 10);
    EXPECT_EQ(entries(h), "28=b|7=1|");
    MimeHeaderFree(h);
}

TEST_F(MimeHeaders, BesideHeaderParser) {
    const char* blocks[] = {
        "Host: a.example\r\nAccept: text/html\r\nX-Own: v\r\n\r\n",
        "Subject-Line: one\r\n two\r\nServer: s\r\n\r\n",
        "content-type: text/plain\r\nVia: 1.1 p\r\n\r\n",
    };
    std::string program = "from email.parser import HeaderParser\nimport sys\n";
    for (const char* b : blocks) {
        std::string esc;
        for (const char* p = b; *p; p++)
            esc += *p == '\r' ? "\\r" : *p == '\n' ? "\\n" : std::string(1, *p);
        program += "m = HeaderParser().parsestr('" + esc + "')\n"
                   "print('|'.join(k.lower() + '=' + v.replace('\\r\\n', '') for k, v in "
                   "m.items()))\n";
    }
    std::string out = python(program);
    if (out.empty()) GTEST_SKIP() << "python3 not available";
    std::vector<std::string> peer = lines_of(out);
    ASSERT_EQ(peer.size(), 3u);
    for (size_t i = 0; i < 3; i++) {
        NqMID* h = MimeHeaderNew();
        parse(h, blocks[i]);
        // Name/value pairs: raw lines split at their ": ", folds unfolded.
        std::string got;
        MimeHeaderIter* it = MimeHeaderIterNew(h);
        NqMID* v;
        while (int32_t id = MimeHeaderIterNext(it, &v)) {
            std::string s = text_of(v), name = MimeHeaderIdToName(id);
            if (id == kHeaderRaw) {
                name = s.substr(0, s.find(": "));
                s = s.substr(s.find(": ") + 2);
            }
            for (char& ch : name)
                ch = char(tolower(ch));
            for (size_t at; (at = s.find("\r\n")) != std::string::npos;)
                s.erase(at, 2);
            got += (got.empty() ? "" : "|") + name + "=" + s;
            NqMidUnref(v);
        }
        MimeHeaderIterFree(it);
        EXPECT_EQ(got, peer[i]) << blocks[i];
        MimeHeaderFree(h);
    }
}

TEST_F(MimeHeaders, Tokenisers) {
    char text[] = " a=\"q v\"; <b c> (skip) d, e";
    char* cur = text;
    std::string got;
    while (char* t = MimeNextParamToken(&cur))
        got += std::string(t) + "|";
    EXPECT_EQ(got, "a|q v|b c|d|e|");
    char list[] = "a, \"b, c\" , <d,e>, (f,g) h,, i";
    cur = list;
    got.clear();
    while (char* t = MimeNextCommaItem(&cur))
        got += std::string(t) + "|";
    EXPECT_EQ(got, "a|\"b, c\" |<d,e>|(f,g) h|i|");
    char semi[] = "x;; y;\"z;w\"";
    cur = semi;
    got.clear();
    while (char* t = MimeNextSemicolonItem(&cur))
        got += std::string(t) + "|";
    EXPECT_EQ(got, "x| y|z;w|");
    char del[] = "  tok\"a b\"=rest";
    cur = del;
    uint16_t n = 0;
    const char* t = MimeScanDelimited(&cur, '=', &n);
    EXPECT_EQ(std::string(t, n), "tok\"a b\"");
    EXPECT_STREQ(cur, "rest");
    char empty[] = "  =x";
    cur = empty;
    EXPECT_EQ(MimeScanDelimited(&cur, '=', &n), nullptr);
    EXPECT_EQ(cur, empty + 2);
}

// Headers without an id, by name in the raw lines: only a line's own name matches ("Srv" never
// finds "X-Srv" or "Srv-Id"), a cut takes the line with its CR LF (and its folds), the last cut
// takes the entry, and the text form stays within the text length all along.
TEST_F(MimeHeaders, RawLinesByName) {
    NqMID* list = MimeHeaderNew();
    ASSERT_GT(parse(list, "X-Srv: evil\r\nSrv-Id: 3\r\nSrv: good\r\n"
                          "X-Fold: a\r\n b\r\nX-Last : z\r\n\r\n"),
              0);
    MimeHeaderSetString(list, kHeaderAccept, "x/y");
    struct Get {
        const char* name;
        const char* value; // null: absent
    } gets[] = {
        {"srv", "good"}, {"X-SRV", "evil"}, {"Srv-Id", "3"}, {"X-Fold", "a\r\n b"},
        {"X-Last", "z"},     {"evil", nullptr},   {"Sr", nullptr},  {"Accept", nullptr},
    };
    for (const Get& g : gets) {
        NqMID* v = MimeHeaderGetRaw(list, g.name);
        EXPECT_EQ(v ? text_of(v) : "<none>", g.value ? g.value : "<none>") << g.name;
        NqMidUnref(v);
    }
    EXPECT_EQ(MimeHeaderRemoveRaw(list, "nothing"), 0);
    EXPECT_EQ(MimeHeaderRemoveRaw(list, "srv"), 1);
    EXPECT_EQ(text(list), "X-Srv: evil\r\nSrv-Id: 3\r\nX-Fold: a\r\n b\r\nX-Last : z\r\n"
                          "Accept: x/y\r\n\r\n");
    EXPECT_EQ(MimeHeaderRemoveRaw(list, "x-last"), 1); // the last line: the CR LF before it
    EXPECT_EQ(MimeHeaderRemoveRaw(list, "X-Fold"), 1);
    EXPECT_EQ(value(list, kHeaderRaw), "X-Srv: evil\r\nSrv-Id: 3");
    EXPECT_EQ(MimeHeaderRemoveRaw(list, "X-Srv"), 1);
    EXPECT_EQ(MimeHeaderRemoveRaw(list, "Srv-Id"), 1);
    EXPECT_FALSE(MimeHeaderSetP(list, kHeaderRaw)) << "the entry went with its last line";
    EXPECT_EQ(text(list), "Accept: x/y\r\n\r\n");
    EXPECT_EQ(MimeHeaderGetTextLength(list), int32_t(strlen("Accept: x/y\r\n")))
        << "only the Accept entry is counted";
    EXPECT_EQ(MimeHeaderRemoveRaw(list, "X-Srv"), 0);
    MimeHeaderFree(list);
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
