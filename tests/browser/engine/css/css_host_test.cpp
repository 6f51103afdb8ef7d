// A page's sheets (links, style elements, imports), the sheet reader (media blocks, comments,
// strings, markup comments, the statement buffer), selectors with their specificity, the
// winning rule for an element, handles that are not a style, and the layout's property read.
#include "tests/browser/engine/css/css_fixture.h"

#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/layout_services.h"

namespace {

struct Case {
    const char* what;
    std::string head;
    std::string body;
    const char* key;
    int32_t property;
    const char* want;
};

void run_cases(Css* t, const Case* cases, size_t n) {
    for (size_t i = 0; i < n; i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(t->page(c.head, c.body));
        EXPECT_EQ(t->prop(c.key, c.property), c.want);
    }
}

} // namespace

TEST_F(Css, LinkedSheetsLoadByRelTypeAndMediaPrefix) {
    served()["http://h/p/a.css"] = "p { color: red }";
    const Case cases[] = {
        {"rel any case, no type or media", "<link rel=\"StyleSheet\" href=\"a.css\"/>", "<p title=\"k\">x</p>", "k", kCssColor, "red"},
        {"media screen ignored", "<link rel=\"stylesheet\" media=\"screen\" href=\"a.css\"/>", "<p title=\"k\">x</p>", "k", kCssColor, "-"},
        {"handheld then more media", "<link rel=\"stylesheet\" media=\"handheld, screen\" href=\"a.css\"/>", "<p title=\"k\">x</p>", "k", kCssColor, "red"},
        {"media all", "<link rel=\"stylesheet\" media=\"ALL\" href=\"a.css\"/>", "<p title=\"k\">x</p>", "k", kCssColor, "red"},
        {"type text/css", "<link rel=\"stylesheet\" type=\"text/css\" href=\"a.css\"/>", "<p title=\"k\">x</p>", "k", kCssColor, "red"},
        {"another type", "<link rel=\"stylesheet\" type=\"text/xsl\" href=\"a.css\"/>", "<p title=\"k\">x</p>", "k", kCssColor, "-"},
        {"rel alternate", "<link rel=\"alternate\" href=\"a.css\"/>", "<p title=\"k\">x</p>", "k", kCssColor, "-"},
        {"style element for print", "<style type=\"text/css\" media=\"print\">p{color:blue}</style>", "<p title=\"k\">x</p>", "k", kCssColor, "-"},
        {"style element after the link wins", "<style>p{color:blue}</style><link rel=\"stylesheet\" href=\"a.css\"/>", "<p title=\"k\">x</p>", "k", kCssColor, "blue"},
    };
    run_cases(this, cases, std::size(cases));
    EXPECT_EQ(fetched()["http://h/p/a.css"], 1) << "a sheet is fetched once and kept";
}

TEST_F(Css, MediaBlocksAndTheRulesAfterThem) {
    const Case cases[] = {
        {"print block adds nothing", sheet("@media print { p { color: red } }"), "<p title=\"k\">x</p>", "k", kCssColor, "-"},
        {"all block adds its rules", sheet("@media all { p { color: red } }"), "<p title=\"k\">x</p>", "k", kCssColor, "red"},
        {"handheld list", sheet("@media handheld, print { p { color: red } }"), "<p title=\"k\">x</p>", "k", kCssColor, "red"},
        // The rules after a block for other media apply again.
        {"rule after a print block", sheet("@media print { p { color: red } } p { color: green }"), "<p title=\"k\">x</p>", "k", kCssColor, "green"},
        {"rule after a print block, two rules inside", sheet("@media print { p{color:red} div{color:red} } p { margin-top: 1px }"), "<p title=\"k\">x</p>", "k", kCssMarginTop, "1px"},
        {"other at-rules skipped", sheet("@charset \"utf-8\"; @font-face { font-family: x } p { color: teal }"), "<p title=\"k\">x</p>", "k", kCssColor, "teal"},
    };
    run_cases(this, cases, std::size(cases));
}

TEST_F(Css, CommentsStringsAndMarkupCommentsAreNotRules) {
    const std::string longValue(4100, 'a');
    const Case cases[] = {
        {"comment removed", sheet("/* p { color: red } */ p { /* x */ color: blue }"), "<p title=\"k\">x</p>", "k", kCssColor, "blue"},
        {"brace in a string", sheet("p { font-family: \"a}b\"; color: navy }"), "<p title=\"k\">x</p>", "k", kCssColor, "navy"},
        {"markup comment around", sheet("<!-- p { color: olive } -->"), "<p title=\"k\">x</p>", "k", kCssColor, "olive"},
        {"markup comment with a child selector", sheet("<!-- div > p { color: olive } -->"), "<div><p title=\"k\">x</p></div>", "k", kCssColor, "olive"},
        // An unterminated comment or string ends the sheet.
        {"unterminated comment", sheet("p { color: red } /* div { color: blue } p { color: green }"), "<p title=\"k\">x</p>", "k", kCssColor, "red"},
        {"unterminated string", sheet("p { color: red } div { font-family: 'x } p { color: green }"), "<p title=\"k\">x</p>", "k", kCssColor, "red"},
        // A statement beyond the buffer is dropped whole, never cut into a shorter one.
        {"overlong statement", (sheet("p { color: red } p { margin-top: " + longValue + "; color: green }")), "<p title=\"k\">x</p>", "k", kCssColor, "red"},
        {"overlong statement not cut into a shorter rule", (sheet("p { color: red } p { color: green; font-family: " + longValue + " }")), "<p title=\"k\">x</p>", "k", kCssColor, "red"},
        {"rule after an overlong one", (sheet("p { font-family: " + longValue + " } p { color: green }")), "<p title=\"k\">x</p>", "k", kCssColor, "green"},
        {"carriage returns", sheet("p\r\n{\r\ncolor:\r\nred\r\n}"), "<p title=\"k\">x</p>", "k", kCssColor, "red"},
    };
    run_cases(this, cases, std::size(cases));
}

TEST_F(Css, SelectorsOfAtMostFivePartsWithOneQualifier) {
    const std::string five = "<div><div><span><b><i><p title=\"k\">x</p></i></b></span></div></div>";
    const Case cases[] = {
        {"descendant", sheet("div p { color: red }"), "<div><span><p title=\"k\">x</p></span></div>", "k", kCssColor, "red"},
        {"child fails through another element", sheet("div > p { color: red }"), "<div><span><p title=\"k\">x</p></span></div>", "k", kCssColor, "-"},
        {"child", sheet("div > p { color: red }"), "<span><div><p title=\"k\">x</p></div></span>", "k", kCssColor, "red"},
        {"ancestor missing", sheet("ul p { color: red }"), "<div><p title=\"k\">x</p></div>", "k", kCssColor, "-"},
        {"five parts", sheet("span b i p table { color: red } div span b i p { color: green }"), five, "k", kCssColor, "green"},
        {"six parts dropped", sheet("div span b i p p { color: red } html div span b i p { color: red }"), five, "k", kCssColor, "-"},
        {"class on the subject and id on an ancestor dropped", sheet("div#a p.x { color: red }"), "<div id=\"a\"><p class=\"x\" title=\"k\">x</p></div>", "k", kCssColor, "-"},
        {"unknown element dropped with its group member only", sheet("blorp, p { color: red }"), "<p title=\"k\">x</p>", "k", kCssColor, "red"},
        {"attribute selector ignored", sheet("p[lang=\"en\"] { color: red }"), "<p title=\"k\">x</p>", "k", kCssColor, "red"},
        {"class", sheet("p.x { color: red }"), "<p class=\"x\" title=\"k\">x</p>", "k", kCssColor, "red"},
        {"class not given", sheet("p.x { color: red }"), "<p title=\"k\">x</p>", "k", kCssColor, "-"},
        {"two classes need both", sheet("p.a.b { color: red }"), "<p class=\"b c\" title=\"k\">x</p>", "k", kCssColor, "-"},
        {"two classes", sheet("p.a.b { color: red }"), "<p class=\"b a\" title=\"k\">x</p>", "k", kCssColor, "red"},
        {"one of several classes", sheet("p.b { color: red }"), "<p class=\"a b\" title=\"k\">x</p>", "k", kCssColor, "red"},
        {"id", sheet("#main { color: red }"), "<p id=\"main\" title=\"k\">x</p>", "k", kCssColor, "red"},
        {"universal", sheet("* { color: red }"), "<p title=\"k\">x</p>", "k", kCssColor, "red"},
        {"class on any element", sheet(".x { color: red }"), "<span class=\"x\" title=\"k\">x</span>", "k", kCssColor, "red"},
        {"literal element names", sheet("span { color: red }"), "<span title=\"k\">x</span>", "k", kCssColor, "red"},
    };
    run_cases(this, cases, std::size(cases));
}

TEST_F(Css, SpecificityCountsIdsClassesAndElements) {
    ASSERT_TRUE(page("", "<p>x</p>"));
    const struct {
        const char* selector;
        uint32_t specificity;
        uint8_t flags;
    } cases[] = {
        {"p.a.b", 21, 1}, {"p#x", 101, 0}, {"a:link", 11, 0}, {"a.x:link", 21, 2}, {"*", 0, 0},
        {"div p", 2, 0}, {".x", 10, 0}, {"div > p.a", 12, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selector);
        uint32_t sel = CssSelectorParse(&doc_, c.selector, int32_t(strlen(c.selector)));
        ASSERT_NE(sel, 0u);
        uint8_t flags = 0xFF;
        EXPECT_EQ(CssSpecificity(sel, &flags), c.specificity);
        EXPECT_EQ(flags, c.flags);
        CssSelectorRelease(sel);
    }
}

TEST_F(Css, TheWinnerIsTheMostSpecificThenTheLatest) {
    const Case cases[] = {
        {"equal specificity: later wins", sheet("div p { color: red } body p { color: blue }"), "<div><p title=\"k\">x</p></div>", "k", kCssColor, "blue"},
        {"more specific earlier wins", sheet("p.x { color: red } p { color: blue }"), "<p class=\"x\" title=\"k\">x</p>", "k", kCssColor, "red"},
        {"id over class", sheet("#i { color: red } p.x { color: blue }"), "<p id=\"i\" class=\"x\" title=\"k\">x</p>", "k", kCssColor, "red"},
        {"universal only over a lower type rule", sheet(".x { color: red } p { color: blue }"), "<p class=\"x\" title=\"k\">x</p>", "k", kCssColor, "red"},
        {"type rule over an equal universal one", sheet("p.y { color: blue } .x { color: red }"), "<p class=\"x\" title=\"k\">x</p>", "k", kCssColor, "red"},
        {"link colour by :link", sheet("a:link { color: lime } a { color: red }"), "<a href=\"#\" title=\"k\">x</a>", "k", kCssLinkColor, "lime"},
        {"visited colour", sheet("a:link { color: lime } a:visited { color: gray }"), "<a href=\"#\" title=\"k\">x</a>", "k", kCssVlinkColor, "gray"},
        {"pseudo-class rule is no plain colour", sheet("a:link { color: lime }"), "<a href=\"#\" title=\"k\">x</a>", "k", kCssColor, "-"},
        {"class with pseudo-class", sheet("a.x:link { color: lime }"), "<a class=\"x\" href=\"#\" title=\"k\">x</a>", "k", kCssLinkColor, "lime"},
        {"inline over id", sheet("#i { color: red }"), "<p id=\"i\" style=\"color: blue\" title=\"k\">x</p>", "k", kCssColor, "blue"},
        {"inline without the property leaves the rules", sheet("#i { color: red }"), "<p id=\"i\" style=\"margin-top: 1px\" title=\"k\">x</p>", "k", kCssColor, "red"},
        {"nothing is inherited", sheet("div { color: red }"), "<div><p title=\"k\">x</p></div>", "k", kCssColor, "-"},
    };
    run_cases(this, cases, std::size(cases));
}

TEST_F(Css, EqualSelectorsMergeIntoOneRule) {
    ASSERT_TRUE(page(sheet("p { color: red; margin-top: 1px } p { color: blue } div p { color: green }"),
                     "<p title=\"k\">x</p>"));
    EXPECT_EQ(CssRuleCount(style_), 2);
    EXPECT_EQ(prop("k", kCssColor), "blue");
    EXPECT_EQ(prop("k", kCssMarginTop), "1px");
}

TEST_F(Css, TheTwoHundredAndFiftyFirstRuleIsDropped) {
    std::string text;
    for (int i = 1; i <= 251; i++) text += ".c" + std::to_string(i) + " { color: red }\n";
    ASSERT_TRUE(page(sheet(text), "<p class=\"c250\" title=\"a\">x</p><p class=\"c251\" title=\"b\">y</p>"));
    EXPECT_EQ(CssRuleCount(style_), 250);
    EXPECT_EQ(prop("a", kCssColor), "red");
    EXPECT_EQ(prop("b", kCssColor), "-");
}

TEST_F(Css, ImportsLoadEachSheetOncePerPageAndStopAtTheDepthBound) {
    served()["http://h/p/self.css"] = "@import url(self.css); p { color: red }";
    served()["http://h/p/a.css"] = "@import \"b.css\"; p { color: red }";
    served()["http://h/p/b.css"] = "@import url('a.css'); p { margin-top: 2px }";
    // A chain: s1 imports s2 ... s6.
    for (int i = 1; i <= 6; i++)
        served()["http://h/p/s" + std::to_string(i) + ".css"] =
            "@import url(s" + std::to_string(i + 1) + ".css); .d" + std::to_string(i) + " { color: red }";
    ASSERT_TRUE(page("<link rel=\"stylesheet\" href=\"self.css\"/>", "<p title=\"k\">x</p>"));
    EXPECT_EQ(prop("k", kCssColor), "red");
    EXPECT_EQ(fetched()["http://h/p/self.css"], 1);
    ASSERT_TRUE(page("<link rel=\"stylesheet\" href=\"a.css\"/>", "<p title=\"k\">x</p>"));
    EXPECT_EQ(prop("k", kCssColor), "red");
    EXPECT_EQ(prop("k", kCssMarginTop), "2px");
    EXPECT_EQ(fetched()["http://h/p/a.css"], 1);
    EXPECT_EQ(fetched()["http://h/p/b.css"], 1);
    std::string body;
    for (int i = 1; i <= 6; i++) body += "<p class=\"d" + std::to_string(i) + "\" title=\"" + std::to_string(i) + "\">x</p>";
    ASSERT_TRUE(page("<link rel=\"stylesheet\" href=\"s1.css\"/>", body));
    for (int i = 1; i <= 6; i++) EXPECT_EQ(prop(std::to_string(i), kCssColor), i <= kCssMaxImportDepth ? "red" : "-") << i;
    EXPECT_EQ(fetched().count("http://h/p/s5.css"), 0u);
}

TEST_F(Css, ImportsWithMediaAndFromStyleElements) {
    served()["http://h/p/h.css"] = "p { color: red }";
    served()["http://h/p/d/x.css"] = "@import 'y.css'; p { color: red }";
    served()["http://h/p/d/y.css"] = "p { margin-top: 3px }";
    const Case cases[] = {
        {"import for print", sheet("@import url(h.css) print;"), "<p title=\"k\">x</p>", "k", kCssColor, "-"},
        {"import for handheld", sheet("@import url(\"h.css\") handheld;"), "<p title=\"k\">x</p>", "k", kCssColor, "red"},
        {"import of a sheet in a folder resolves there", "<link rel=\"stylesheet\" href=\"d/x.css\"/>", "<p title=\"k\">x</p>", "k", kCssMarginTop, "3px"},
    };
    run_cases(this, cases, std::size(cases));
}

TEST_F(Css, DocumentStylesAreKeptUntilTheSheetsChange) {
    ASSERT_TRUE(page(sheet("p { color: red }"), "<p>x</p>"));
    EXPECT_EQ(CssDocumentStyle(&doc_, 1, style_, 0), style_);
    // A sheet arrived: the style is built again and the page laid out again.
    served()["http://h/p/i.css"] = "p { color: red }";
    NqMID* arrived = GlueMemNewFromBytes("@import url(i.css);", 20);
    CssLoadImportedSheet(ptr_word(arrived));
    GlueMemRelease(arrived);
    EXPECT_EQ(fetched()["http://h/p/i.css"], 1);
    EXPECT_EQ(ShowStyleSheetsChanged(), 1);
    uint32_t again = CssDocumentStyle(&doc_, 1, style_, 0);
    EXPECT_NE(again, 0u);
    style_ = again;
    EXPECT_EQ(ShowStyleSheetsChanged(), 0);
}

TEST_F(Css, SavedPagesListTheirSheetsAndImports) {
    ASSERT_TRUE(page("<link rel=\"stylesheet\" href=\"a.css\"/><link rel=\"stylesheet\" href=\"a.css\"/>"
                     "<link rel=\"stylesheet\" media=\"print\" href=\"p.css\"/><link rel=\"stylesheet\" href=\"b.css\"/>",
                     "<p>x</p>"));
    auto strings = [](uint32_t h) {
        std::vector<std::string> out;
        for (const char* p = css_str(h); *p; p += strlen(p) + 1) out.push_back(p);
        if (h) GlueMemRelease(word_ptr<NqMID>(h));
        return out;
    };
    EXPECT_EQ(strings(CssCollectLinkedSheets(&doc_)), (std::vector<std::string>{"a.css", "b.css"}));
    NqMID* text = GlueMemNewFromBytes("@import 'i.css'; p { background: url(bg.png) } q { list-style-image: url(\"m.gif\") } "
                                      "r { background-image: url(bg.png) }", 120);
    NqMID* base = GlueMemNewFromBytes("http://h/s/", 12);
    EXPECT_EQ(strings(CssCollectImports(ptr_word(text), ptr_word(base))),
              (std::vector<std::string>{"http://h/s/i.css", "http://h/s/bg.png", "http://h/s/m.gif"}));
    uint32_t first = CssFirstImport(ptr_word(text));
    EXPECT_STREQ(css_str(first), "i.css");
    GlueMemRelease(word_ptr<NqMID>(first));
    GlueMemRelease(text);
    GlueMemRelease(base);
}

// Layout asks through handles it was given: a handle that is not a document style (another
// block's size, a copy of the style without its mark, the style's size with no block) answers
// as no style at all, through both lookups, while the real style still gives its rule.
TEST_F(Css, AHandleThatIsNotADocumentStyleAnswersAsNoStyle) {
    ASSERT_TRUE(page(sheet("p { color: red }"), "<p title=\"k\" align=\"center\">x</p>"));
    int32_t e;
    std::vector<int32_t> anc;
    ASSERT_TRUE(find("k", &e, &anc));
    MemList none{};
    auto layout_lookup = [&](uint32_t style, int32_t property) {
        char out[64];
        return CssGetElementPropertyText(&doc_, e, style, none, property, out, sizeof out)
                   ? std::string(out)
                   : std::string("-");
    };
    NqMID* small = GlueMemAlloc(16, 0);
    // The real style's record with its mark cleared: read as a style it would give the rule.
    NqMID* unmarked = GlueMemAlloc(int32_t(sizeof(CssDocStyle)), 0);
    memcpy(NqMidGetPtr(unmarked), css_style(style_), sizeof(CssDocStyle));
    static_cast<CssDocStyle*>(NqMidGetPtr(unmarked))->magic = 0;
    static NqMID noBlock{0, int32_t(sizeof(CssDocStyle)), 0};
    const struct {
        const char* what;
        uint32_t style;
    } fakes[] = {{"another size", ptr_word(small)},
                 {"no mark", ptr_word(unmarked)},
                 {"no block", ptr_word(&noBlock)}};
    EXPECT_EQ(prop("k", kCssColor), "red");
    EXPECT_EQ(layout_lookup(style_, kCssColor), "red");
    for (int32_t property : {kCssColor, kCssTextAlign}) {
        const std::string bare = prop("k", property, 0);
        EXPECT_EQ(layout_lookup(0, property), bare);
        for (const auto& f : fakes) {
            SCOPED_TRACE(f.what);
            EXPECT_EQ(prop("k", property, f.style), bare);
            EXPECT_EQ(layout_lookup(f.style, property), bare);
        }
    }
    GlueMemRelease(small);
    GlueMemRelease(unmarked);
}

// The layout's property read answers as the full look-up for every property, with and without
// element rules and for elements with and without attributes (a read it answers early, for an
// element without attributes under a style without rules, leaves the buffer empty).
TEST_F(Css, TheLayoutsPropertyReadAnswersAsTheFullLookUp) {
    const struct {
        const char* what;
        std::string head;
        const char* wantBare; // the color of the p without attributes
    } pages[] = {{"element rules", sheet("p { color: red }"), "red"},
                 {"no sheet", "", "-"},
                 {"only an at-rule", sheet("@media print { p { color: red } }"), "-"}};
    for (const auto& page_case : pages) {
        SCOPED_TRACE(page_case.what);
        ASSERT_TRUE(page(page_case.head, "<p>x</p><p title=\"k\" align=\"center\">y</p>"));
        int32_t withAttributes;
        std::vector<int32_t> anc;
        ASSERT_TRUE(find("k", &withAttributes, &anc));
        const int32_t bare = WBXMLFirstChild(&doc_, anc.back());
        ASSERT_EQ(WBXMLDescKind(bare), kWBXMLElement);
        ASSERT_FALSE(WBXMLDescHasAttributes(bare));
        NqMID* holder = nullptr;
        LayoutState state{};
        state.doc = ptr_word(LayoutDocHold(&doc_, &holder));
        state.style = style_;
        MemList none{};
        state.ancestors = none;
        auto read = [&](int32_t element, int32_t property) {
            char out[64] = "stale";
            return LayoutProperty(&state, element, property, out, sizeof out)
                       ? std::string(out)
                       : "-" + std::string(out);
        };
        auto full = [&](int32_t element, int32_t property) {
            char out[64] = "stale";
            return CssGetElementPropertyText(&doc_, element, style_, none, property, out,
                                             sizeof out)
                       ? std::string(out)
                       : "-" + std::string(out);
        };
        EXPECT_EQ(read(bare, kPropColor), page_case.wantBare);
        EXPECT_EQ(read(withAttributes, kPropAlign), "center");
        for (int32_t property = 1; property < 160; property++) {
            EXPECT_EQ(read(bare, property), full(bare, property)) << property;
            EXPECT_EQ(read(withAttributes, property), full(withAttributes, property)) << property;
        }
        LayoutDocRelease(holder);
    }
}
