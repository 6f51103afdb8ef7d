// URL splitting, resolution, normalisation and escaping, beside Python's urllib.parse where the
// engine's rules agree with it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "browser/engine/framework/request/url.h"
#include "tests/browser/net/net_fixture.h"

namespace {

constexpr const char* kBase = "http://a/b/c/d;p?q";

// A reference, and the engine's answer where it differs from urljoin's (null: the same).
struct Row {
    const char* relative;
    const char* own;
};

// RFC 3986 section 5.4 (normal, then abnormal examples) and the rows RFC 1808 adds. The
// engine's own answers: params as RFC 1808 takes them (";x" keeps the base's last segment, dot
// segments inside params stay), the root '/' dropped after a bare netloc, a reference with a
// scheme taken as it stands, an empty fragment kept, dot segments removed below a new netloc.
const Row kRows[] = {
    {"g:h", nullptr}, {"g", nullptr}, {"./g", nullptr}, {"g/", nullptr}, {"/g", nullptr},
    {"//g", nullptr}, {"?y", nullptr}, {"g?y", nullptr}, {"#s", nullptr}, {"g#s", nullptr},
    {"g?y#s", nullptr}, {";x", "http://a/b/c/d;x"}, {"g;x", nullptr}, {"g;x?y#s", nullptr}, {"", nullptr},
    {".", nullptr}, {"./", nullptr}, {"..", nullptr}, {"../", nullptr}, {"../g", nullptr},
    {"../..", "http://a"}, {"../../", "http://a"}, {"../../g", nullptr},
    // Abnormal.
    {"../../../g", nullptr}, {"../../../../g", nullptr}, {"/./g", nullptr}, {"/../g", nullptr},
    {"g.", nullptr}, {".g", nullptr}, {"g..", nullptr}, {"..g", nullptr}, {"./../g", nullptr},
    {"./g/.", nullptr}, {"g/./h", nullptr}, {"g/../h", nullptr}, {"g;x=1/./y", "http://a/b/c/g;x=1/./y"},
    {"g;x=1/../y", "http://a/b/c/g;x=1/../y"}, {"g?y/./x", nullptr}, {"g?y/../x", nullptr}, {"g#s/./x", nullptr},
    {"g#s/../x", nullptr}, {"http:g", "http:g"},
    // RFC 1808.
    {"g?", nullptr}, {"g#", "http://a/b/c/g#"}, {"/g;x?y", nullptr}, {"//g/x/../y?z", "http://g/y?z"},
};

bool have_python() {
    return python("print(1)\n") == "1\n";
}

std::string resolve(const std::string& base, const std::string& relative) {
    char out[kUrlMax];
    memset(out, 'X', sizeof out);
    if (!UrlResolve(out, base.c_str(), relative.c_str())) return "<fail>";
    EXPECT_LT(strlen(out), size_t(kUrlMax));
    return out;
}

class Url : public Suite {};

TEST_F(Url, ResolutionBesideUrljoin) {
    if (!have_python()) GTEST_SKIP() << "python3 not available";
    std::string program = "from urllib.parse import urljoin\n";
    for (const Row& r : kRows)
        program += std::string("print(urljoin('") + kBase + "', '" + r.relative + "'))\n";
    std::vector<std::string> peer = lines_of(python(program));
    ASSERT_EQ(peer.size(), sizeof kRows / sizeof kRows[0]);
    for (size_t i = 0; i < peer.size(); i++) {
        const Row& r = kRows[i];
        std::string got = resolve(kBase, r.relative);
        if (r.own) {
            EXPECT_EQ(got, r.own) << r.relative;
            EXPECT_NE(peer[i], r.own) << r.relative << ": marked as differing, but urljoin agrees";
        } else {
            EXPECT_EQ(got, peer[i]) << r.relative;
        }
    }
}

// Lengths: inputs and results over the limit fail, and nothing is written past kUrlMax.
TEST_F(Url, LimitsAndTheBadUrlAnswer) {
    std::string base1025 = "http://a/" + std::string(1025 - 9, 'b');
    std::string base1023 = "http://a/" + std::string(1023 - 9, 'b');
    EXPECT_EQ(resolve(base1025, "g"), "<fail>");
    EXPECT_EQ(resolve(base1025, "http://x/y"), "http://x/y"); // no base needed
    EXPECT_EQ(resolve(base1023, "#f"), "<fail>");            // the result would be 1025
    EXPECT_EQ(resolve(base1023, ""), base1023);
    EXPECT_EQ(resolve("http://a/b", std::string(1024, 'g')), "<fail>");
    // A result that ends exactly at the limit.
    std::string near = "http://a/" + std::string(1022 - 9 - 1, 'b') + "/";
    EXPECT_EQ(resolve(near, "g"), near + "g");
    EXPECT_EQ(resolve(near, "gh"), "<fail>");

    NqMID* b = mid_of(base1025);
    NqMID* r = mid_of("g");
    NqMID* got = UrlResolveMID(b, r);
    EXPECT_EQ(text_of(got), "bad://url\n");
    NqMidUnref(got);
    EXPECT_EQ(UrlResolveMID(nullptr, r), nullptr);
    NqMID* good = mid_of("http://A.Example/x/y");
    got = UrlResolveMID(good, r);
    EXPECT_EQ(text_of(got), "http://a.example/x/g");
    EXPECT_EQ(NqMidGetSize(got), int32_t(strlen("http://a.example/x/g") + 1));
    for (NqMID* m : {b, r, good, got})
        NqMidUnref(m);
}

// A netloc over the limit and ports outside 0-65535 are parse failures, not cut numbers.
TEST_F(Url, ParseFailuresAndParts) {
    struct Case {
        std::string url;
        bool ok;
        const char* host;
        const char* port;
    } cases[] = {
        {"http://h:80/p", true, "h", "80"},
        {"http://h:65535/p", true, "h", "65535"},
        {"http://h:65536/p", false, nullptr, nullptr},
        {"http://h:4294967376/p", false, nullptr, nullptr}, // 2^32 + 80
        {"http://h:/p", true, "h", nullptr},
        {"http://" + std::string(1025, 'h') + "/p", false, nullptr, nullptr},
        {"http://" + std::string(1024, 'h'), true, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        UrlComps comps;
        EXPECT_EQ(UrlParse(&comps, c.url.c_str()), c.ok) << c.url;
        int32_t n = -1;
        const char* host = UrlGetHost(c.url.c_str(), &n);
        if (c.host) {
            EXPECT_EQ(std::string(host, size_t(n)), c.host) << c.url;
        }
        if (!c.ok) {
            EXPECT_EQ(host, nullptr) << c.url;
        }
        const char* port = UrlGetPort(c.url.c_str(), &n);
        EXPECT_EQ(port ? std::string(port, size_t(n)) : "", c.port ? c.port : "") << c.url;
    }
    EXPECT_EQ(resolve("http://h:99999/a", "b"), "<fail>");
    // A merged path without a netloc never begins with "//" (it would read back as a netloc).
    EXPECT_EQ(resolve("..///w", "h:99999"), "h:99999"); // a scheme: as it stands
    EXPECT_EQ(resolve("..///w", "x:1:99999"), "x:1:99999");
    EXPECT_EQ(resolve("..///w", "h99:99999"), "h99:99999");
    EXPECT_EQ(resolve("..///w", "w\xff:99999"), "/w\xff:99999");
    EXPECT_EQ(resolve("a:..///w", "g"), "a:/g");
    // Nor, without a scheme, with a first segment holding a ':' (it would read back as one).
    EXPECT_EQ(resolve("./s/x", "../p:1/q"), "./p:1/q");
    EXPECT_EQ(resolve("s/x", "p/q:1"), "s/p/q:1");
    EXPECT_EQ(resolve("http://h/a", "//h:70000/b"), "<fail>");
    // The components of a full URL.
    UrlComps c;
    const char* url = "Http://Host:8/p/q;par?qu=1#fr";
    ASSERT_TRUE(UrlParse(&c, url));
    const char* want[] = {"Http", "Host:8", "/p/q", "par", "qu=1", "fr"};
    const char* (*getters[])(const char*, int32_t*) = {UrlGetScheme, UrlGetNetloc, UrlGetPath,
                                                          UrlGetParams, UrlGetQuery, UrlGetFragment};
    for (int32_t i = 0; i < 6; i++) {
        EXPECT_EQ(std::string(c.start[i], c.len[i]), want[i]) << i;
        int32_t n = 0;
        const char* p = getters[i](url, &n);
        EXPECT_EQ(std::string(p, size_t(n)), want[i]) << i;
    }
    int32_t n = 0;
    EXPECT_EQ(UrlGetQuery("http://h/p#f?x", &n), nullptr); // a '?' after the '#' is the fragment's
}

TEST_F(Url, NormaliseAndRootPath) {
    struct Case {
        const char* in;
        const char* out;
    } norm[] = {
        {"HTTP://A.B.C/", "http://a.b.c"},
        {"http://a/?q", "http://a?q"},
        {"http://a/#f", "http://a#f"},
        {"http://a/../x", "http://a/x"},
        {"http://a/../../x", "http://a/x"},
        {"http://a/..x", "http://a/..x"},
        {"http://a/B/", "http://a/B/"},
        {"relative/Path/", "relative/Path/"},
        {"snap://x?HTTP://A/", "snap://x?http://a"},
        {"MAILTO:Me@X", "mailto:Me@X"},
        {"x:/../..//h:99999/p", "x:/..//h:99999/p"}, // not a netloc after the scheme
        {"x:/../../p", "x:/p"},
    };
    for (const Case& c : norm) {
        char buf[kUrlMax];
        strcpy(buf, c.in);
        UrlNormalize(buf);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
    struct Root {
        const char* in;
        const char* out;
    } roots[] = {
        {"tel:+123", "tel:+123"},
        {"mailto:a@b", "mailto:a@b"},
        {"file:x", "file:x"},
        {"http://a?q=1", "http://a/?q=1"},
        {"http://a", "http://a/"},
        {"http://a/p", "http://a/p"},
        {"snap://s?http://a?x", "snap://s?http://a/?x"},
        {"snap://s", "snap://s"}, // no saved URL: reported, unchanged
    };
    for (const Root& r : roots) {
        NqMID* m = mid_of(r.in);
        UrlAddRootPath(m);
        EXPECT_EQ(text_of(m), r.out) << r.in;
        EXPECT_EQ(NqMidGetSize(m), int32_t(strlen(r.out) + 1)) << r.in;
        NqMidUnref(m);
    }
}

// Blocks: absolutised, the proxy schemes swapped, the query cut; sizes follow the texts.
TEST_F(Url, BlocksAndProxySchemes) {
    struct Case {
        NqMID* (*op)(NqMID*);
        const char* in;
        const char* out;
        uint32_t reports;
    } cases[] = {
        {UrlProxysToHttps, "proxys://h/p", "https://h/p", 0},
        {UrlProxysToHttps, "http://h/p", "http://h/p", 1},
        {UrlHttpsToProxys, "https://h/p?q", "proxys://h/p?q", 0},
        {UrlHttpsToProxys, "proxy://h/", "proxy://h/", 1},
        {UrlNormalizeMID, "HTTP://H/", "http://h", 0},
    };
    for (const Case& c : cases) {
        uint32_t before = new_asserts();
        NqMID* m = c.op(mid_of(c.in));
        EXPECT_EQ(text_of(m), c.out) << c.in;
        EXPECT_EQ(NqMidGetSize(m), int32_t(strlen(c.out) + 1)) << c.in;
        EXPECT_EQ(new_asserts() - before, c.reports) << c.in;
        NqMidUnref(m);
    }
    NqMID* base = mid_of("http://A/b/c");
    NqMID* got = UrlAbsolutize(base, mid_of("../d"));
    EXPECT_EQ(text_of(got), "http://a/d");
    NqMidUnref(got);
    got = UrlAbsolutize(base, mid_of("HTTP://X/"));
    EXPECT_EQ(text_of(got), "http://x");
    NqMidUnref(got);
    got = UrlAbsolutize(nullptr, mid_of("rel/x"));
    EXPECT_EQ(text_of(got), "rel/x");
    NqMidUnref(got);
    NqMidUnref(base);
    NqMID* q = mid_of("http://h/p?x=1#f");
    UrlStripQuery(q);
    EXPECT_EQ(text_of(q), "http://h/p");
    EXPECT_EQ(NqMidGetSize(q), 11);
    NqMidUnref(q);
}

// Every byte 0-255 (NUL as the end) in each variant, beside quote and quote_plus with the
// engine's safe set.
TEST_F(Url, EscapingEveryByteBesideQuote) {
    if (!have_python()) GTEST_SKIP() << "python3 not available";
    const std::string reserved = "\"#$%&+/:;<=>?@[\\]^`{|}";
    std::string program =
        "from urllib.parse import quote, quote_plus\n"
        "safe = \"!'()*,-._~\"\n"
        "res = '\"#$%&+/:;<=>?@[\\\\]^`{|}'\n"
        "for b in range(1, 256):\n"
        "    s = bytes([b, b])\n"
        "    print(quote(s, safe=safe), quote_plus(s, safe=safe), quote(s, safe=safe + res),\n"
        "          quote(s, safe=safe).replace('%', '%25'), sep='\\t')\n";
    std::vector<std::string> peer = lines_of(python(program));
    ASSERT_EQ(peer.size(), 255u);
    for (int32_t b = 1; b < 256; b++) {
        char in[3] = {char(b), char(b), 0};
        std::vector<std::string> want;
        size_t at = 0;
        std::string line = peer[size_t(b - 1)];
        for (size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
            want.push_back(line.substr(at, tab - at));
        want.push_back(line.substr(at));
        ASSERT_EQ(want.size(), 4u);
        // Double escaping turns a space into '+', as the form does.
        if (b == ' ') want[3] = "++";
        int32_t (*fns[])(char*, const char*, int32_t) = {UrlEscape, UrlEscapeForm,
                                                          UrlEscapeKeepReserved, UrlEscapeDouble};
        for (int32_t v = 0; v < 4; v++) {
            char out[16];
            int32_t need = fns[v](nullptr, in, 0);
            EXPECT_EQ(need, int32_t(want[size_t(v)].size() + 1)) << b << " variant " << v;
            EXPECT_EQ(fns[v](out, in, sizeof out), need);
            EXPECT_EQ(std::string(out), want[size_t(v)]) << b << " variant " << v;
        }
        EXPECT_EQ(UrlEscapeSpaces20(nullptr, in, 0), UrlEscape(nullptr, in, 0));
    }
    char out[8];
    EXPECT_EQ(UrlEscapeForm(out, "a b&", sizeof out), 7);
    EXPECT_STREQ(out, "a+b%26");
    EXPECT_EQ(UrlEscapeKeepReserved(out, "a&b", sizeof out), 4);
    EXPECT_STREQ(out, "a&b");
    // The wide form: the bytes of each 16-bit unit in memory order.
    const uint16_t wide[] = {0x0041, 0x00E9, 0x2020, 0};
    char w[64];
    EXPECT_EQ(UrlEscapeWide(w, wide, sizeof w), int32_t(strlen("A%00%E9%00++") + 1));
    EXPECT_STREQ(w, "A%00%E9%00++");
}

// A destination too small keeps whole escapes, a NUL, and nothing past its size.
TEST_F(Url, EscapeAndUnescapeStayInTheBlock) {
    for (int32_t size = 0; size <= 10; size++) {
        char out[16];
        memset(out, '#', sizeof out);
        uint32_t before = new_asserts();
        int32_t need = UrlEscape(out, "a b c", size);
        EXPECT_EQ(need, int32_t(strlen("a%20b%20c") + 1));
        for (int32_t i = size; i < 16; i++)
            EXPECT_EQ(out[i], '#') << size << " " << i;
        if (size > 0) {
            std::string s(out);
            EXPECT_LT(int32_t(s.size()), size);
            EXPECT_EQ(std::string("a%20b%20c").compare(0, s.size(), s), 0) << s;
            EXPECT_NE(std::string(",0,1,4,5,8,9,").find("," + std::to_string(s.size()) + ","),
                      std::string::npos)
                << s; // whole escapes only
        }
        EXPECT_EQ(new_asserts() - before, size < need ? 1u : 0u) << size;
    }
    struct Case {
        const char* in;
        const char* plain;     // UrlUnescape
        const char* keepPlus;  // UrlUnescapeKeepPlus
        const char* formFirst; // UrlUnescapeFormKeepPlus
    } cases[] = {
        {"a%41%62+c", "aAb c", "aAb+c", "aAb c"},
        {"+a+", " a ", "+a+", "+a "},
        {"%", "%", "%", "%"},
        {"%4", "%4", "%4", "%4"},
        {"%4g%zz%%41", "%4g%zz%A", "%4g%zz%A", "%4g%zz%A"},
        {"ab%00cd", "ab", "ab", "ab"}, // the tail after a NUL does not hide behind it
        {"%e9%C3", "\xE9\xC3", "\xE9\xC3", "\xE9\xC3"},
    };
    for (const Case& c : cases) {
        char out[32];
        EXPECT_EQ(UrlUnescape(nullptr, c.in, 0), int32_t(strlen(c.plain) + 1)) << c.in;
        UrlUnescape(out, c.in, sizeof out);
        EXPECT_STREQ(out, c.plain) << c.in;
        UrlUnescapeKeepPlus(out, c.in, sizeof out);
        EXPECT_STREQ(out, c.keepPlus) << c.in;
        UrlUnescapeFormKeepPlus(out, c.in, sizeof out);
        EXPECT_STREQ(out, c.formFirst) << c.in;
    }
    char small[4];
    memset(small, '#', sizeof small);
    EXPECT_EQ(UrlUnescape(small, "abcdef", 3), 7);
    EXPECT_STREQ(small, "ab");
    EXPECT_EQ(small[3], '#');
}

// The relative form resolves back to its target against the same base, for every row's
// target and for a few of its own; another scheme or netloc is copied.
TEST_F(Url, MakeRelativeResolvesBack) {
    auto relative = [](const std::string& base, const std::string& target) {
        char out[kUrlMax];
        memset(out, 'X', sizeof out);
        return UrlMakeRelative(out, base.c_str(), target.c_str()) ? std::string(out) : "<fail>";
    };
    auto normal = [](std::string url) {
        UrlNormalize(url.data());
        return std::string(url.c_str());
    };
    const char* bases[] = {kBase, "http://a/b/", "http://a", "http://a/b/c/d;p?q#f"};
    for (const char* base : bases)
        for (const Row& r : kRows) {
            std::string target = resolve(base, r.relative);
            std::string rel = relative(base, target);
            // Compared normalised: a result may keep the '/' after its netloc that a second
            // normalisation drops.
            EXPECT_EQ(normal(resolve(base, rel)), normal(target))
                << base << " -> " << target << " via " << rel;
        }
    struct Case {
        const char* target;
        const char* relative;
    } cases[] = {
        {"http://a/b/c/g", "g"},
        {"http://a/b/c/d", "d"}, // the same path: its last segment ("." would give the folder)
        {"http://a/b/c/", "./"},
        {"http://a/b/g", "../g"},
        {"http://a/g", "../../g"},
        {"http://a/b/c/g?y#s", "g?y#s"},
        {"http://a/b/c/d;x", "d;x"},
        {"http://a/b/c/g:h", "./g:h"}, // not a scheme
        {"http://x/b/c/g", "http://x/b/c/g"},
        {"ftp://a/b/c/g", "ftp://a/b/c/g"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(relative(kBase, c.target), c.relative) << c.target;

    std::string far = "http://x/" + std::string(1020, 'g');
    EXPECT_EQ(relative(kBase, far), "<fail>");
    NqMID* base = mid_of(kBase);
    NqMID* target = mid_of(far);
    NqMID* got = UrlMakeRelativeMID(base, target);
    EXPECT_EQ(text_of(got), "bad://url\n");
    NqMidUnref(got);
    EXPECT_EQ(UrlMakeRelativeMID(nullptr, target), nullptr);
    NqMID* near = mid_of("http://a/b/g");
    got = UrlRelativeMID(near, base); // the target first
    EXPECT_EQ(text_of(got), "../g");
    for (NqMID* m : {base, target, near, got})
        NqMidUnref(m);
}

TEST_F(Url, QueryPairsFileNamesAndComparisons) {
    // The walk: pairs up to an empty name, a pair beginning with '=', the end or a fragment.
    struct Walk {
        const char* query;
        const char* pairs;
    } walks[] = {
        {"a=1&b&c=3&=x&d=4", "a=1|b|c=3|"},
        {"a=1&&b=2", "a=1|"},
        {"a=&b=%20", "a=|b=%20|"},
        {"a=1#f&b=2", "a=1|"},
        {"", ""},
    };
    for (const Walk& w : walks) {
        std::string got;
        const char* at = w.query;
        for (int32_t guard = 0; at && guard < 10; guard++) {
            NqMID *n, *v;
            at = UrlQueryNextPair(at, &n, &v);
            if (!n) break;
            got += text_of(n) + (v ? "=" + text_of(v) : "") + "|";
            NqMidUnref(n);
            NqMidUnref(v);
        }
        EXPECT_EQ(got, w.pairs) << w.query;
    }
    struct Value {
        const char* url;
        const char* name;
        const char* value; // null: not found
    } values[] = {
        {"http://h/p?x=1&y=2", "y", "2"},
        {"http://h/p?xx=5&x=1", "x", "1"},
        {"http://h/p?x=1", "z", nullptr},
        {"x=1&y=2", "x", "1"},
        {"http://h/p?a&b=2", "a", ""},
        {"http://h/p?x=1#y=2", "y", nullptr},
    };
    for (const Value& c : values) {
        NqMID* v = nullptr;
        bool found = UrlQueryGetValue(c.url, c.name, &v);
        EXPECT_EQ(found, c.value != nullptr) << c.url << " " << c.name;
        if (c.value) {
            EXPECT_EQ(v ? text_of(v) : "", c.value) << c.url;
        }
        NqMidUnref(v);
    }

    struct Name {
        const char* url;
        const char* name;
    } names[] = {
        {"http://h/dir/file.txt?q=1", "file.txt"},
        {"http://h/dl?f=/report.pdf&x=1", "report.pdf"},
        {"http://h/a\\b.gif", "b.gif"},
        {"http://h/dir/", "http://h/dir/"},
        {"http://h", "http://h"},
        {"snap://3/?http://h/p/s.wml", "s.wml"},
        {"snap://3?http://h/p/s.wml", "s.wml"},
    };
    for (const Name& c : names) {
        NqMID* url = mid_of(c.url);
        NqMID* name = UrlFileName(url);
        EXPECT_EQ(text_of(name), c.name) << c.url;
        EXPECT_EQ(NqMidGetRefs(url), 1) << c.url;
        NqMidUnref(name);
        NqMidUnref(url);
    }

    EXPECT_STREQ(UrlSkipSpace(" \t\r\nx y"), "x y");
    struct Same {
        const char* a;
        const char* b;
        bool same;
    } sames[] = {
        {"HTTP://A/b", "http://a/b?q#f", true},
        {"http://a/b", "http://a/B", true},
        {"http://a/b", "http://a/c", false},
        {"http://a/b", "https://a/b", false},
        {"http://a", "http://a", false}, // no path
        {"mailto:x", "mailto:x", false}, // no netloc
    };
    for (const Same& c : sames)
        EXPECT_EQ(UrlSameResource(c.a, c.b), c.same) << c.a << " " << c.b;

    NqMID* x = mid_of("abc");
    NqMID* y = mid_of("abc");
    NqMID* z = mid_of("abd");
    EXPECT_TRUE(UrlBlocksEqual(x, y));
    EXPECT_FALSE(UrlBlocksEqual(x, z));
    EXPECT_FALSE(UrlBlocksEqual(x, nullptr));
    // Trimming: to the text and its NUL, a block without a NUL gets one.
    NqMidResize(y, 8);
    UrlTrimBlock(y);
    EXPECT_EQ(NqMidGetSize(y), 4);
    EXPECT_TRUE(UrlBlocksEqual(x, y));
    NqMidResize(z, 3);
    UrlTrimBlock(z);
    EXPECT_EQ(NqMidGetSize(z), 4);
    EXPECT_EQ(text_of(z), "abd");
    for (NqMID* m : {x, y, z})
        NqMidUnref(m);

    char a[64], b[64];
    EXPECT_EQ(UrlEscapeFormNoCheck(a, "a b&\xE9", sizeof a), UrlEscapeForm(b, "a b&\xE9", sizeof b));
    EXPECT_STREQ(a, b);
    EXPECT_EQ(UrlUnescapeNoCheck(a, "a+%41", sizeof a), UrlUnescape(b, "a+%41", sizeof b));
    EXPECT_STREQ(a, "a A");
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
