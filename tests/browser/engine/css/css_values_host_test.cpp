// Declaration values and shorthands, the element lookup's order (inline style, rules, the
// element's attributes), and declaration splitting beside python3-tinycss2.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/browser/engine/css/css_fixture.h"

namespace {

struct Value {
    const char* decls;
    int32_t property;
    const char* want;
};

} // namespace

TEST_F(Css, ShorthandsExpandAsTheTableSays) {
    const Value cases[] = {
        {"margin: 1px 2px", kCssMarginTop, "1px"}, {"margin: 1px 2px", kCssMarginBottom, "1px"},
        {"margin: 1px 2px", kCssMarginRight, "2px"}, {"margin: 1px 2px", kCssMarginLeft, "2px"},
        {"margin: 1px 2px 3px", kCssMarginLeft, "2px"}, {"margin: 1px 2px 3px", kCssMarginBottom, "3px"},
        {"padding: 1px 2px 3px 4px", kCssPaddingTop, "1px"}, {"padding: 1px 2px 3px 4px", kCssPaddingRight, "2px"},
        {"padding: 1px 2px 3px 4px", kCssPaddingBottom, "3px"}, {"padding: 1px 2px 3px 4px", kCssPaddingLeft, "4px"},
        {"padding: 1px 2px 3px 4px 5px", kCssPaddingLeft, "4px"},
        {"border-width: thin thick", kCssBorderLeftWidth, "thick"}, {"border-width: thin thick", kCssBorderTopWidth, "thin"},
        {"border-style: solid dotted", kCssBorderRightStyle, "dotted"},
        {"border-color: red rgb(0, 0, 255)", kCssBorderLeftColor, "rgb(0, 0, 255)"},
        // border with only a colour: four colours and four widths of medium.
        {"border: red", kCssBorderTopColor, "red"}, {"border: red", kCssBorderLeftColor, "red"},
        {"border: red", kCssBorderBottomWidth, "medium"}, {"border: red", kCssBorderTopStyle, "-"},
        {"border: none", kCssBorderLeftWidth, "-"}, {"border: none", kCssBorderLeftStyle, "none"},
        {"border: 2px solid #abc", kCssBorderRightWidth, "2px"}, {"border: 2px solid #abc", kCssBorderBottomStyle, "solid"},
        {"border: 2px solid #abc", kCssBorderTopColor, "#abc"},
        {"border-left: dashed blue", kCssBorderLeftStyle, "dashed"}, {"border-left: dashed blue", kCssBorderLeftWidth, "medium"},
        {"border-left: dashed blue", kCssBorderRightWidth, "-"}, {"border-left: dashed blue", kCssBorderLeftColor, "blue"},
        {"border-top-style: groove 3px", kCssBorderTopStyle, "groove"}, {"border-top-style: groove 3px", kCssBorderTopWidth, "-"},
        {"font: italic 700 12px/14px Arial", kCssFontSize, "12px"}, {"font: italic 700 12px/14px Arial", kCssLineHeight, "14px"},
        {"font: italic 700 12px/14px Arial", kCssFontWeight, "700"}, {"font: italic 700 12px/14px Arial", kCssFontStyle, "italic"},
        {"font: italic 700 12px/14px Arial", kCssFontFamily, "Arial"}, {"font: bold large serif", kCssFontSize, "large"},
        {"background: #fff url(a.png) no-repeat top left fixed", kCssBackgroundColor, "#fff"},
        {"background: #fff url(a.png) no-repeat top left fixed", kCssBackgroundImage, "url(http://h/p/a.png)"},
        {"background: #fff url(a.png) no-repeat top left fixed", kCssBackgroundRepeat, "no-repeat"},
        {"background: #fff url(a.png) no-repeat top left fixed", kCssBackgroundPosition, "top left"},
        {"background: stretch 10px", kCssBackgroundRepeat, "stretch"}, {"background: stretch 10px", kCssBackgroundPosition, "10px"},
        {"list-style: square inside url(m.gif)", kCssListStyleType, "square"},
        {"list-style: square inside url(m.gif)", kCssListStylePosition, "inside"},
        {"list-style: square inside url(m.gif)", kCssListStyleImage, "url(http://h/p/m.gif)"},
        // Names in any case; unknown properties skipped, the next one read.
        {"COLOR: Red", kCssColor, "Red"}, {"Text-Align: center", kCssTextAlign, "center"},
        {"colour: red; color: blue", kCssColor, "blue"}, {"x-y: 1; margin-top: 3px", kCssMarginTop, "3px"},
        // Values: strings lose their quotes, url() resolves, a later value replaces.
        {"font-family: 'Times New Roman'", kCssFontFamily, "Times New Roman"},
        {"background-image: url('../i/b.png')", kCssBackgroundImage, "url(http://h/i/b.png)"},
        {"background-image: url(\"b.png\")", kCssBackgroundImage, "url(http://h/p/b.png)"},
        {"color: red; color: green", kCssColor, "green"},
        {"background-image: none", kCssBackgroundImage, "-"}, {"list-style-image: none", kCssListStyleImage, "-"},
        {"width: 10px ;", kCssWidth, "10px"}, {"color:", kCssColor, "-"},
    };
    for (const Value& c : cases) {
        SCOPED_TRACE(c.decls);
        for (bool inRule : {true, false}) {
            std::string decls = c.decls;
            for (char& ch : decls)
                if (!inRule && ch == '"') ch = '\''; // inside the attribute's quotes
            std::string body = inRule ? "<p title=\"k\">x</p>" : "<p style=\"" + decls + "\" title=\"k\">x</p>";
            ASSERT_TRUE(page(inRule ? sheet("p { " + std::string(c.decls) + " }") : "", body));
            EXPECT_EQ(prop("k", c.property), c.want) << (inRule ? "in a rule" : "in a style attribute");
        }
    }
}

TEST_F(Css, BackgroundAttachmentOnlyForAnyElementAndTheBody) {
    ASSERT_TRUE(page(sheet("body { background-attachment: fixed } p { background-attachment: fixed }"
                           " * { background-attachment: scroll }"),
                     "<p title=\"k\">x</p>"));
    EXPECT_EQ(prop("k", kCssBackgroundAttachment), "scroll");
}

TEST_F(Css, TheElementsOwnAttributesComeLast) {
    const struct {
        const char* head;
        const char* element;
        int32_t property;
        const char* want;
    } cases[] = {
        {"", "<img src=\"a.png\" width=\"19\" title=\"k\"/>", kCssWidth, "19"},
        {"", "<p align=\"center\" title=\"k\">x</p>", kCssTextAlign, "-"},
        {"", "<p align=\"center\" title=\"k\">x</p>", 130, "center"},
        {"", "<td valign=\"top\" title=\"k\">x</td>", kCssVerticalAlign, "top"},
        {"", "<p style=\"margin-top: 1px\" title=\"k\">x</p>", kCssMarginTop, "1px"},
        {"<style>img { width: 30px }</style>", "<img src=\"a.png\" width=\"19\" title=\"k\"/>", kCssWidth, "30px"},
        {"<style>img { height: 30px }</style>", "<img src=\"a.png\" width=\"19\" title=\"k\"/>", kCssWidth, "19"},
        {"<style>p { color: red }</style>", "<font color=\"blue\" title=\"k\">x</font>", kCssColor, "blue"},
        {"<style>p { color: red }</style>", "<p title=\"k\">x</p>", 116, "k"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        ASSERT_TRUE(page(c.head, std::string("<p>") + c.element + "</p>"));
        EXPECT_EQ(prop("k", c.property), c.want);
    }
    // Without a document style only the attributes answer.
    ASSERT_TRUE(page("", "<p style=\"color: red\" color=\"x\" title=\"k\">x</p>"));
    EXPECT_EQ(prop("k", kCssColor, 0), "x");
}

TEST_F(Css, PropertyNamesAndNumbersAgree) {
    for (int32_t n = 1; n < kCssUnknown; n++) {
        const char* name = CssPropertyName(n);
        int32_t back = CssPropertyId(name, int32_t(strlen(name)));
        EXPECT_STREQ(CssPropertyName(back), name) << n;
        EXPECT_LE(back, n) << name << ": the first number of a name";
    }
    EXPECT_EQ(CssPropertyId("color", 5), 6);
    EXPECT_EQ(CssPropertyId("clear", 5), 7);
    EXPECT_EQ(CssPropertyId("background", 10), 13);
    EXPECT_EQ(CssPropertyId("none", 4), 0);
    EXPECT_EQ(CssPropertyId("BORDER-TOP", 10), 63);
    EXPECT_EQ(CssPropertyId("borders", 7), kCssUnknown);
}

// Every rule's declarations as "name: value" lines, one rule's once per selector.
static std::vector<std::string> our_declarations(uint32_t style) {
    std::vector<std::string> out;
    const CssDocStyle* s = css_style(style);
    for (uint32_t l = s->lists; l; l = css_rec<CssRuleList>(l)->next)
        for (uint32_t r = css_rec<CssRuleList>(l)->rules; r; r = css_rec<CssRule>(r)->next) {
            uint32_t d = css_rec<CssRule>(r)->decls;
            const CssDeclList* list = css_rec<CssDeclList>(d);
            for (int32_t i = 0; list && i < list->count; i++)
                out.push_back(std::string(CssPropertyName(list->entries[i].property)) + ": " +
                              css_str(list->entries[i].value));
        }
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(Css, DeclarationsSplitAsTinycss2SplitsThem) {
    if (system("/usr/bin/python3 -c 'import tinycss2' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-tinycss2 is not installed";
    // Well-formed sheets whose properties are stored as written (no shorthands), one selector
    // per rule that no other rule repeats.
    const char* corpus[] = {
        "p { color: red; margin-top: 2px }",
        "div.a > p { font-family: Arial, sans-serif; text-align: center }",
        "/* c */ a:link { color: #00f; text-decoration: underline } /* d */",
        "@media all { span { white-space: nowrap } } h1 { font-size: 120% }",
        "p{width:50%;height:10px}",
        "P { COLOR: Red; Line-Height: 1.5 }",
        "td { background-color: rgb(10, 20, 30); vertical-align: top; }",
        "ul { list-style-type: lower-roman } li { display: block ; float : left }",
        "h2 { color : #123456 ; /* inside */ text-indent : -1em }",
        "div#x { border-top-width: thin; border-left-color: teal; padding-left: 0 }",
        "em { font-weight: bolder } strong { font-style: oblique }",
        "table { border-collapse: collapse; width: 100% } caption { text-align: left }",
        "p.note { -wap-marquee-style: scroll; -wap-marquee-loop: 3 }",
        "blockquote { margin-left: 1em; margin-right: 1em; color: gray }",
        "a:visited { color: purple } a:active { color: maroon }",
    };
    std::string dir = ::testing::TempDir() + "css_corpus";
    std::string tool = dir + ".py";
    {
        std::ofstream py(tool);
        py << "import sys, tinycss2\n"
              "text = open(sys.argv[1]).read()\n"
              "out = []\n"
              "def rules(nodes):\n"
              "    for r in nodes:\n"
              "        if r.type == 'at-rule' and r.lower_at_keyword == 'media':\n"
              "            rules(tinycss2.parse_rule_list(r.content, True, True))\n"
              "        elif r.type == 'qualified-rule':\n"
              "            n = tinycss2.serialize(r.prelude).count(',') + 1\n"
              "            for d in tinycss2.parse_declaration_list(r.content, True, True):\n"
              "                if d.type == 'declaration':\n"
              "                    out.extend([d.lower_name + ': ' + tinycss2.serialize(d.value).strip()] * n)\n"
              "rules(tinycss2.parse_stylesheet(text, True, True))\n"
              "print('\\n'.join(sorted(out)))\n";
    }
    for (const char* text : corpus) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(page(sheet(text), "<p>x</p>"));
        std::vector<std::string> ours = our_declarations(style_);
        std::ofstream(dir) << text;
        FILE* p = popen(("/usr/bin/python3 " + tool + " " + dir).c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::vector<std::string> theirs;
        char line[512];
        while (fgets(line, sizeof line, p)) {
            std::string s(line);
            while (!s.empty() && s.back() == '\n') s.pop_back();
            if (!s.empty()) theirs.push_back(s);
        }
        ASSERT_EQ(pclose(p), 0);
        std::sort(theirs.begin(), theirs.end());
        EXPECT_EQ(ours, theirs);
    }
}
