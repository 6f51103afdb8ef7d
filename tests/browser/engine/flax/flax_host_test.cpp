// Flax expressions: the function table, escapes, groups, variables and settings as a page from
// the network and a built-in deck see them, vectors (lists, range, inline vectors), plain texts
// kept without a new handle, substitution, the bounds, and the alias cache when full.
#include <gtest/gtest.h>

#include <string>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/flax/flax.h"
#include "browser/engine/flax/flax_internal.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/framework/prov/config/nq_config.h"
#include "tests/browser/wbxml/wbxml_fixture.h"

namespace {

class Flax : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        FlaxResetAliasCache();
        FlaxSetBuiltInPage(0);
    }
    void TearDown() override {
        FlaxResetAliasCache();
        FlaxSetBuiltInPage(0);
        Suite::TearDown();
    }
};

NqMID* text(const std::string& s) {
    return GlueMemNewFromBytes(s.c_str(), int32_t(s.size() + 1));
}

std::string read(NqMID* mid) {
    std::string s(static_cast<const char*>(GlueMemLock(mid)));
    GlueMemUnlock(mid);
    return s;
}

// The expansion, or "<fail>".
std::string expand(const std::string& expression, WBXMLDoc* doc = nullptr) {
    NqMID* in = text(expression);
    NqMID* out = FlaxExpand(doc, in);
    std::string s = out ? read(out) : "<fail>";
    if (out) GlueMemRelease(out);
    GlueMemRelease(in);
    return s;
}

// The elements of the first vector, each expanded, joined by '|'; count first.
std::string elements(const std::string& expression) {
    NqMID* in = text(expression);
    int32_t n = FlaxCount(nullptr, in);
    std::string s = std::to_string(n) + ":";
    for (int32_t i = 0; i <= n; ++i) {
        NqMID* e = FlaxElement(nullptr, in, i);
        if (i == n) {
            EXPECT_EQ(e, nullptr) << "an element past the count of " << expression;
        } else if (!e) {
            s += "<none>|";
        } else {
            s += expand(read(e)) + "|";
        }
        if (e) GlueMemRelease(e);
    }
    GlueMemRelease(in);
    return s;
}

TEST_F(Flax, ScalarExpressions) {
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"(:add 2,3)", "5"},
        {"(:div 1,0)", "<fail>"},
        {"(:mod 7,0)", "<fail>"},
        {"(:div 7,2)", "3"},
        {"(:sub 2,5)", "-3"},
        {"(:mul -4,5)", "-20"},
        {"(:min 4,9)(:max 4,9)", "49"},
        {"(:add x,1)", "<fail>"},
        {"(:add 0,1)", "1"},
        {"(:add 2147483647,1)", "<fail>"},
        {"(:eq a,a)", "true"},
        {"(:eq a,b)", "false"},
        {"(:neq a,b)", "true"},
        {"(:and true,(:eq 1,1)) (:or false,false)", "true false"},
        {"(:cond (:lessthan 1,2),yes,no)", "yes"},
        {"(:cond (:greaterthan 1,2),yes,no)", "no"},
        {"(:count (a,b,c))", "3"},
        {"(:count (a,,b))", "2"},
        {"(:count (:range 3,5))", "3"},
        {"(:count (:range 5,3))", "0"},
        {"(:index (a,b,c),1)", "b"},
        {"(:index (a,b,c),3)", "<fail>"},
        {"(:no (:div 1,0)) (:any (:div 1,0)) (:emptyStr \"\")", "true false true"},
        {"(:nosuch 1)", "<fail>"},
        {"(:add 1,2,3)", "<fail>"},
        {"(:range 3,5)", "<fail>"}, // a vector where one text is asked for
        {"^41", "A"},
        {"^07", "<fail>"},
        {"^0a", "\n"},
        {"^4", "<fail>"},
        {"#0041=", "A="},
        {"{wml}", "wml:"},
        {"{nobody}", "<fail>"},
        {"a[a comment]b", "ab"},
        {"'quoted (x,y)'", "quoted (x,y)"},
        {"x  y=", "x y="},
        // Unbalanced brackets, braces and quotes fail without reading past the text.
        {"(:add 2,3", "<fail>"},
        {"(:add 2,3))", "<fail>"},
        {"{wml", "<fail>"},
        {"wml}", "<fail>"},
        {"[open", "<fail>"},
        {"'open", "<fail>"},
        {"a>b", "<fail>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expand(c.expression), c.expected) << c.expression;
}

TEST_F(Flax, VectorsCountAndIndex) {
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"(:range 3,5)", "3:3|4|5|"},
        {"(:range 5,3)", "0:"},
        {"(a, b ,,c)", "3:a|b|c|"},
        {"()", "0:"},
        {"x(:range 1,2)y", "2:x1y|x2y|"},
        {"(=a,(b,c),(:range 1,2))", "5:a|b|c|1|2|"},
        {"*", "0:"},
        {"(:div 1,0)(a,b)", "0:"},
        {"plain", "0:"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(elements(c.expression), c.expected) << c.expression;
}

TEST_F(Flax, PlainTextIsItsOwnResult) {
    std::string longUrl = "http://a.b/" + std::string(kFlaxMaxText * 2, 'x');
    for (const char* plain : {"http://a.b/c", "abc 123", "a-b_c#d?e&f", "", longUrl.c_str()}) {
        NqMID* in = text(plain);
        NqMID* out = FlaxExpand(nullptr, in);
        EXPECT_EQ(out, in) << std::string(plain).substr(0,
                                                        40); // the same handle, one more reference
        GlueMemRelease(out);
        EXPECT_EQ(read(in), plain);
        GlueMemRelease(in);
    }
    EXPECT_EQ(FlaxNeedsExpansion("http://a.b/c"), 0);
    EXPECT_EQ(FlaxNeedsExpansion("a=b"), 1);
    EXPECT_EQ(FlaxNeedsExpansion("{x}"), 1);
}

TEST_F(Flax, IntegersForCallers) {
    struct Case {
        const char* expression;
        int32_t ok;
        int32_t value;
    } cases[] = {{"(:add 2,3)", 1, 5}, {"0", 1, 0}, {"-12", 1, -12},
                 {"abc", 0, 0},        {"", 0, 0},  {"(:div 1,0)", 0, 0}};
    for (const Case& c : cases) {
        NqMID* in = text(c.expression);
        int32_t v = 77;
        EXPECT_EQ(FlaxExpandInteger(nullptr, in, &v), c.ok) << c.expression;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.expression;
        }
        EXPECT_EQ(FlaxEvaluate(nullptr, in, &v), c.ok) << c.expression;
        GlueMemRelease(in);
    }
}

// A page's variables come from its list; settings only as far as the page may read them.
TEST_F(Flax, VariablesAndSettingsByOrigin) {
    NqConfigAdminStart();
    WBXMLDoc doc{};
    doc.varList = VarsSetValueStr(nullptr, "x", "val");
    BrowserConfigSet("browser:auth.user", "secret", 7, 0);
    BrowserConfigSet("ui:font.text-size", "12", 3, 0);
    BrowserConfigSet("browser:bell", "a\007b", 4, 0);

    EXPECT_EQ(expand("[(>wml:variable.x)]<(>wml:variable.x)>", &doc), "<fail>"); // '>' alone
    EXPECT_EQ(expand("v=(>wml:variable.x);", &doc), "v=val;");
    EXPECT_EQ(expand("v=(>wml:variable.missing);", &doc), "v=;");
    EXPECT_EQ(expand("(>ui:font.text-size)", &doc), "12");
    EXPECT_EQ(expand("(>browser:auth.user)", &doc), "<fail>");
    EXPECT_EQ(expand("(:RequestManager:Cancel 0)", &doc), "<fail>");
    EXPECT_EQ(expand("(:RequestManager:Retry 1)", &doc), "<fail>");
    EXPECT_EQ(expand("(:GoSecure 1)", &doc), "<fail>");

    // The engine's own decks read any setting and run the actions.
    FlaxSetBuiltInPage(1);
    EXPECT_EQ(expand("(>browser:auth.user)", &doc), "secret");
    EXPECT_EQ(expand("(>browser:bell)", &doc), "<fail>"); // a control character
    EXPECT_EQ(expand("(>no:such.key)", &doc), "<fail>");
    EXPECT_EQ(expand("(:GoSecure 1)", &doc), "0");
    EXPECT_EQ(expand("(:GoSecure x)", &doc), "1");
    FlaxSetBuiltInPage(0);
    GlueMemRelease(doc.varList);
    NqConfigAdminStop();
}

TEST_F(Flax, SubstituteReplacesOutsideQuotes) {
    struct Case {
        const char* text;
        const char* result; // null: nothing replaced
    } cases[] = {
        {"a{ x }b{x}", "a1b1"},
        {"'{x}'{x}", "'{x}'1"},
        {"{y}", nullptr},
        {"{x", nullptr},
    };
    for (const Case& c : cases) {
        NqMID* name = text("x");
        NqMID* value = text("1");
        NqMID* out = FlaxSubstitute(text(c.text), name, value);
        if (c.result) {
            ASSERT_NE(out, nullptr) << c.text;
            EXPECT_EQ(read(out), c.result);
            GlueMemRelease(out);
        } else {
            EXPECT_EQ(out, nullptr) << c.text;
        }
        GlueMemRelease(name);
        GlueMemRelease(value);
    }
    NqMID* arg = FlaxArgument("a, b ,,c", "a, b ,,c" + 8, 1);
    ASSERT_NE(arg, nullptr);
    EXPECT_EQ(read(arg), "b");
    GlueMemRelease(arg);
}

// Expansions past the bounds fail instead of growing without end.
TEST_F(Flax, BudgetsFailTheExpression) {
    std::string longText(kFlaxMaxText + 10, 'a');
    EXPECT_EQ(expand(longText + "=", nullptr), "<fail>");
    std::string nested;
    for (int i = 0; i < 40; ++i)
        nested += "(:add 1,";
    nested += "1";
    for (int i = 0; i < 40; ++i)
        nested += ")";
    EXPECT_EQ(expand(nested), "<fail>");
    EXPECT_EQ(expand("(:add 1,(:add 1,1))"), "3");
}

TEST_F(Flax, AliasCacheEvictsWhenFull) {
    // Entries far past the 64 slots and the 256-byte pool: the cache empties itself and goes on.
    for (int i = 0; i < 300; ++i) {
        std::string name = "name" + std::to_string(i);
        std::string value = "value-" + std::to_string(i);
        FlaxAliasCacheAdd(name.data(), int32_t(name.size()), value.data(), int32_t(value.size()));
        EXPECT_LE(FlaxAliasCacheCount(), 64);
        FlaxBuf out;
        FlaxBufInit(&out);
        ASSERT_TRUE(FlaxAliasCacheFind(name.data(), int32_t(name.size()), &out)) << name;
        EXPECT_EQ(std::string(out.data, size_t(out.len)), value);
    }
    // One entry as large as the pool fits alone; a larger one is not kept.
    std::string big(200, 'v');
    FlaxAliasCacheAdd("big", 3, big.data(), int32_t(big.size()));
    EXPECT_EQ(FlaxAliasCacheCount(), 1);
    std::string huge(255, 'v');
    FlaxAliasCacheAdd("huge", 4, huge.data(), int32_t(huge.size()));
    FlaxBuf out;
    FlaxBufInit(&out);
    EXPECT_FALSE(FlaxAliasCacheFind("huge", 4, &out));
}

// Aliases of the page: the root's alias children, expanded and kept in the cache.
TEST_F(Flax, GroupsReadThePageAliases) {
    // String table: "alias" 0, "name" 6, "value" 11.
    Bytes table = str("alias") + str("name") + str("value");
    auto alias = [](const std::string& name, const std::string& value) {
        return Bytes{0x84, 0x00} + Bytes{0x04, 0x06} + inline_str(name) + Bytes{0x04, 0x0B} +
               inline_str(value) + Bytes{0x01};
    };
    Bytes body =
        Bytes{0x7F} + alias("who", "(:add 1,1)") + alias("list", "(x,y)") + Bytes{0x27, 0x01};
    Held held(wml_doc(body, table));
    WBXMLDoc doc{};
    ASSERT_EQ(WmlDocOpen(&doc, held.data(), held.size()), 1);
    EXPECT_EQ(expand("n={who}", &doc), "n=2");
    EXPECT_EQ(expand("{wh}", &doc), "2"); // the first alias whose name starts so
    EXPECT_EQ(expand("{nobody}", &doc), "<fail>");
    NqMID* in = text("{list}");
    EXPECT_EQ(FlaxCount(&doc, in), 2);
    GlueMemRelease(in);
    EXPECT_GE(FlaxAliasCacheCount(), 1);
    // Another page's alias of the same name is its own, never the cached one of the first.
    Bytes other = Bytes{0x7F} + alias("who", "other") + Bytes{0x27, 0x01};
    Held held2(wml_doc(other, table));
    WBXMLDoc doc2{};
    ASSERT_EQ(WmlDocOpen(&doc2, held2.data(), held2.size()), 1);
    EXPECT_EQ(expand("{who}", &doc2), "other");
    EXPECT_EQ(expand("{who}", &doc), "2");
}

// A function of the wrong order is reported and fails (a vector asked for one text, a scalar
// function counted).
TEST_F(Flax, WrongOrderIsReported) {
    new_asserts();
    EXPECT_EQ(expand("(:range 3,5)"), "<fail>");
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_EQ(elements("(:add 1,2)(a,b)"), "2:3a|3b|");
    EXPECT_EQ(new_asserts(), 0u);
    NqMID* in = text("x(:add 1,2)");
    EXPECT_EQ(FlaxCount(nullptr, in), 0);
    GlueMemRelease(in);
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
