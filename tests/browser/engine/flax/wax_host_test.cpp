// The WAX rewrite of compiled pages built token by token: loops over three items and over
// none, if and unless, templates, seventeen nested loops, elements left with only wax
// attributes, a leading 0xC0; each rewritten page is read back by libwbxml's wbxml2xml.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/flax/flax.h"
#include "browser/engine/taxi/taxi.h"
#include "browser/engine/wax/wax_vars.h"
#include "tests/browser/wbxml/wbxml_fixture.h"

namespace {

// WML tokens used here.
enum : int { kP = 0x20, kA = 0x1C, kB = 0x24, kI = 0x2D, kU = 0x3D, kEm = 0x29, kCard = 0x27 };
enum : int { kHref = 0x4A, kHrefHttp = 0x4B, kId = 0x55 };

// A string table of literal names: each name's offset.
struct Names {
    Bytes table;
    int operator()(const std::string& name) {
        int at = int(table.v.size());
        table += str(name);
        return at;
    }
};
Names names;
const int kForeach = names("wax:foreach");
const int kIn = names("wax:in");
const int kIf = names("wax:if");
const int kUnless = names("wax:unless");
const int kText = names("text");
const int kVariable = names("variable");
const int kValue = names("value");

Bytes attr(int token, const std::string& value) {
    return Bytes{token} + inline_str(value);
}
Bytes lit(int name, const std::string& value) {
    return Bytes{0x04, name} + inline_str(value);
}
Bytes el(int tag, const Bytes& attrs, const Bytes& content = {}) {
    int t = tag | (attrs.v.empty() ? 0 : 0x80) | (content.v.empty() ? 0 : 0x40);
    Bytes b{t};
    if (!attrs.v.empty()) b += attrs + Bytes{0x01};
    if (!content.v.empty()) b += content + Bytes{0x01};
    return b;
}
Bytes lit_el(int name, const Bytes& attrs) { // a literal tag without content
    return Bytes{0x04 | (attrs.v.empty() ? 0 : 0x80), name} + attrs +
           (attrs.v.empty() ? Bytes{} : Bytes{0x01});
}
Bytes text(const std::string& s) {
    return inline_str(s);
}
Bytes deck(const Bytes& inP) {
    return wml_doc(el(0x3F, {}, el(kCard, attr(kId, "c"), el(kP, {}, inP))), names.table);
}

class Wax : public Suite {
  protected:
    void TearDown() override {
        EXPECT_EQ(WaxVarsCount(), 0);
        Suite::TearDown();
    }
    // The rewritten page's bytes, "" when the rewrite gave none.
    std::string rewrite(const Bytes& page) {
        Held held(page);
        WBXMLDoc doc{};
        if (WmlDocOpen(&doc, held.data(), held.size()) != 1) return "<not a deck>";
        NqMID* out = TaxiRewrite(&doc);
        if (!out) return "";
        std::string s(static_cast<const char*>(GlueMemLock(out)), size_t(GlueGetMIDSize(out)));
        GlueMemUnlock(out);
        GlueMemRelease(out);
        return s;
    }
};

bool have_peer() {
    return access("/usr/bin/wbxml2xml", X_OK) == 0;
}

// wbxml2xml's reading of the bytes with its line breaks taken out, or "<undecodable>".
std::string decode(const std::string& bytes) {
    char in[] = "/tmp/wax_in_XXXXXX";
    int fd = mkstemp(in);
    if (fd < 0) return "<no temp>";
    if (write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) return "<no temp>";
    close(fd);
    std::string out = std::string(in) + ".xml";
    std::string cmd = "wbxml2xml -l WML13 -o " + out + " " + in + " >/dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    unlink(in);
    std::ifstream f(out);
    std::stringstream ss;
    ss << f.rdbuf();
    unlink(out.c_str());
    if (rc != 0) return "<undecodable>";
    std::string s;
    for (char c : ss.str())
        if (c != '\n') s += c;
    return s;
}

// What stands between the card's <p> and </p> ("<p/>" when it is empty).
std::string paragraph(const std::string& xml) {
    size_t p = xml.find("<p/>");
    if (p != std::string::npos) return "<p/>";
    size_t a = xml.find("<p>");
    size_t b = xml.rfind("</p>");
    if (a == std::string::npos || b == std::string::npos || b < a) return "<no p in " + xml + ">";
    return xml.substr(a + 3, b - a - 3);
}

TEST_F(Wax, RewrittenPagesReadBackByThePeer) {
    if (!have_peer()) GTEST_SKIP() << "wbxml2xml (libwbxml2-utils) is not installed";
    Bytes nested17 = el(kA, attr(kHref, "{v17}") + attr(kId, "{v16}"), text("deep"));
    for (int i = 17; i >= 1; --i)
        nested17 = el(kB,
                      lit(kForeach, "(v" + std::to_string(i) + ")") +
                          lit(kIn, "(x" + std::to_string(i) + ")"),
                      nested17);
    struct Case {
        const char* what;
        Bytes inP;
        std::string expected;
    } cases[] = {
        {"foreach over three items",
         el(kA, lit(kForeach, "(x)") + lit(kIn, "(one,two,three)") + attr(kHref, "http://h/{x}"),
            text("item")),
         "<a href=\"http://h/one\">item</a><a href=\"http://h/two\">item</a>"
         "<a href=\"http://h/three\">item</a>"},
        {"an attribute start with a value prefix",
         el(kA, lit(kForeach, "(x)") + lit(kIn, "(one,two)") + attr(kHrefHttp, "h/{x}"), text("i")),
         "<a href=\"http://h/one\">i</a><a href=\"http://h/two\">i</a>"},
        {"foreach over none",
         el(kA, lit(kForeach, "(x)") + lit(kIn, "()") + attr(kHref, "{x}"), text("item")), "<p/>"},
        {"foreach without in", el(kA, lit(kForeach, "(x)") + attr(kHref, "h"), text("t")), "<p/>"},
        {"foreach with if",
         el(kA,
            lit(kForeach, "(x)") + lit(kIn, "(1,2,3)") + lit(kIf, "(:neq {x},2)") +
                attr(kHref, "h{x}"),
            text("t")),
         "<a href=\"h1\">t</a><a href=\"h3\">t</a>"},
        {"if and unless",
         el(kB, lit(kIf, "(:eq 1,1)"), text("kept")) + el(kI, lit(kIf, "false"), text("x")) +
             el(kU, lit(kUnless, "true"), text("y")) +
             el(kEm, lit(kUnless, "(:eq a,b)"), text("z")),
         "<b>kept</b><em>z</em>"},
        {"an if that fails keeps the element", el(kB, lit(kIf, "(:div 1,0)"), text("k")),
         "<b>k</b>"},
        {"only wax attributes", el(kB, lit(kIf, "true"), text("t")), "<b>t</b>"},
        {"text and variable templates",
         lit_el(kText, lit(kValue, "(:add 2,3)")) + lit_el(kVariable, lit(kValue, "v")), "5v"},
        {"a leading 0xC0 becomes a variable reference", lit_el(kText, lit(kValue, "^c0abc")),
         "$(abc:noesc)"},
        {"expressions in attributes", el(kA, attr(kHref, "n=(:mul 6,7)"), text("t")),
         "<a href=\"n=42\">t</a>"},
        {"a failed expansion is left as written", el(kA, attr(kHref, "(:div 1,0)"), text("t")),
         "<a href=\"(:div 1,0)\">t</a>"},
        {"seventeen nested loops", nested17,
         "<b><b><b><b><b><b><b><b><b><b><b><b><b><b><b><b><b><a href=\"{v17}\" id=\"x16\">deep"
         "</a></b></b></b></b></b></b></b></b></b></b></b></b></b></b></b></b></b>"},
    };
    for (const Case& c : cases) {
        std::string out = rewrite(deck(c.inP));
        ASSERT_FALSE(out.empty()) << c.what;
        // The same header: version, public id, charset and string table.
        Bytes page = deck(c.inP);
        size_t header = 4 + names.table.v.size();
        EXPECT_EQ(out.substr(0, header), std::string(page.v.begin(), page.v.begin() + header))
            << c.what;
        std::string xml = decode(out);
        EXPECT_EQ(paragraph(xml), c.expected) << c.what << "\n" << xml;
        EXPECT_EQ(xml.find("wax:"), std::string::npos) << c.what;
    }
}

// Pages that are not WAX pass unchanged through the rewrite.
TEST_F(Wax, PlainPagesStayTheSame) {
    Bytes page = deck(el(kA, attr(kHref, "http://h/x"), text("link")) + text(" tail"));
    std::string out = rewrite(page);
    EXPECT_EQ(out, std::string(page.v.begin(), page.v.end()));
    Held held(page);
    WBXMLDoc doc{};
    ASSERT_EQ(WmlDocOpen(&doc, held.data(), held.size()), 1);
    EXPECT_EQ(TaxiDocumentHasWax(&doc), 0);
    Held waxPage(deck(el(kB, lit(kIf, "true"), text("t"))));
    ASSERT_EQ(WmlDocOpen(&doc, waxPage.data(), waxPage.size()), 1);
    EXPECT_EQ(TaxiDocumentHasWax(&doc), 1);
}

// Loops whose passes write nothing still end: past the bound of passes the rewrite gives none
// (the page is shown as it came) and no binding is left behind.
TEST_F(Wax, LoopsThatWriteNothingEnd) {
    Bytes inner = el(kB, lit(kIf, "false"), text("never"));
    for (int i = 0; i < 3; ++i)
        inner = el(kB, lit(kForeach, "(v" + std::to_string(i) + ")") + lit(kIn, "(:range 1,1000)"),
                   inner);
    EXPECT_EQ(rewrite(deck(inner)), "");
    // A loop within the bound is rewritten.
    Bytes small = el(kB, lit(kForeach, "(v)") + lit(kIn, "(:range 1,1000)"), text("x"));
    EXPECT_FALSE(rewrite(deck(small)).empty());
}

// The variable stack: at most 16 bindings, pushes past them dropped.
TEST_F(Wax, VariableStackHoldsSixteen) {
    NqMID* name = GlueMemNewFromBytes("v", 2);
    NqMID* value = GlueMemNewFromBytes("1", 2);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(WaxVarsPush(name, value));
    EXPECT_FALSE(WaxVarsPush(name, value));
    EXPECT_EQ(WaxVarsCount(), 16);
    WaxVarsReset();
    GlueMemRelease(name);
    GlueMemRelease(value);
}

} // namespace
