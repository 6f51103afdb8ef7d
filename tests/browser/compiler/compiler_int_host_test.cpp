// The tag interpreter driven as the scanner's rules drive it: documents compiled into a handle
// and read back by the WBXML reader as browse fetch prints them; HTML repair, dialects and
// their errors, references and variables, nesting past the bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/engine/framework/compiler/comp_int.h"
#include "tests/browser/suite_fixture.h"
#include "tools/browse/browse_tree.h"

namespace {

class Interpreter : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        source_ = NqMidNew(1);
        static_cast<char*>(NqMidGetPtr(source_))[0] = 0;
        ASSERT_EQ(CompIntReset(source_, nullptr), 1);
    }
    void TearDown() override {
        NqMidUnref(source_);
        Suite::TearDown();
    }
    // Start and end tags as the scanner's generic rules give them.
    void start(const char* tag) {
        CompIntStartTag(tag, int32_t(strlen(tag)));
        CompIntEndOfStartTag();
    }
    void end(const char* tag) { CompIntEndTag(tag, int32_t(strlen(tag))); }
    void text(const char* t) { CompIntText(t, int32_t(strlen(t))); }
    void space() { CompIntWhiteSpace(" ", 1); }
    // The compiled document as the tree browse fetch prints, with blanks between lines.
    std::string tree() {
        EXPECT_EQ(CompIntFinish(), 0);
        std::string out, error;
        const uint8_t* p = static_cast<const uint8_t*>(NqMidGetPtr(source_));
        EXPECT_TRUE(browse_tree("application/vnd.wap.wmlc", p, NqMidGetSize(source_), &out, &error))
            << error;
        std::string flat;
        bool blank = false;
        for (char c : out) {
            if (c == '\n' || c == ' ') {
                blank = !flat.empty();
                continue;
            }
            if (blank) flat += ' ';
            blank = false;
            flat += c;
        }
        return flat;
    }
    std::vector<uint8_t> bytes() {
        const uint8_t* p = static_cast<const uint8_t*>(NqMidGetPtr(source_));
        return std::vector<uint8_t>(p, p + NqMidGetSize(source_));
    }
    NqMID* source_ = nullptr;
};

TEST_F(Interpreter, WmlDeckWithVariablesAndReferences) {
    CompIntStartDialect(kRootWml, "<wml", 4);
    CompIntEndOfStartTag();
    start("<card");
    start("<p");
    text("Hi");
    space();
    CompIntVariable("$(name)", 7);
    space();
    CompIntVariable("$(q:escape)", 11);
    CompIntNamedRef("&Auml;", 6);
    CompIntNamedRef("&nbsp;", 6);
    CompIntDecimalRef("&#65;", 5);
    CompIntNamedRef("&euro;", 6); // not an entity: text
    CompIntStartTag("<a", 2);
    CompIntAttributeToken(0x4A);
    CompIntAttributeValue("\"x$(v)y$$\"", 10, kQuoteDouble);
    CompIntEndOfStartTag();
    text("go");
    end("</a");
    end("</p");
    end("</card");
    CompIntCloseByToken(0x3F);
    EXPECT_EQ(tree(), "<html> <p:card> <p> Hi $(name:noesc) $(q:escape)\xC3\x84&#160;A&amp;euro; "
                      "<a href=\"x$(v:escape)y$\"> go </a> </p> </p:card> </html>");
    std::vector<uint8_t> b = bytes();
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 3), (std::vector<uint8_t>{0x03, 0x01, 0x6A}));
}

TEST_F(Interpreter, HtmlRepairsTagSoup) {
    start("<p");
    text("one");
    start("<p");
    text("two");
    start("<li");
    text("x");
    start("<li");
    text("y");
    end("</ul");
    start("<br");
    text("after");
    end("</nothing");
    // The implied ul closes the p, as a ul start tag does.
    EXPECT_EQ(tree(), "<html> <p> one </p> <p> two </p> <ul> <li> x </li> <li> y </li> </ul> "
                      "<br/> after </html>");
}

TEST_F(Interpreter, XmlEndTagMismatchIsNotWellFormed) {
    NqMidResize(source_, 64);
    CompIntStartDialect(kRootXml, "<si", 3);
    CompIntEndOfStartTag();
    start("<a");
    EXPECT_EQ(CompIntEndTag("</b", 3), kCompNotWellFormed);
    EXPECT_EQ(CompIntFinish(), kCompNotWellFormed);
    EXPECT_STREQ(static_cast<const char*>(NqMidGetPtr(source_)), "Document is not well formed");
}

TEST_F(Interpreter, EmptyMmcAndDeepDocuments) {
    EXPECT_EQ(CompIntFinish(), 0);
    EXPECT_EQ(bytes(), (std::vector<uint8_t>{0x03, 0x01, 0x6A, 0x00, 1, 1, 1, 1, 1}));

    ASSERT_EQ(CompIntReset(source_, nullptr), 1);
    CompIntStartDialect(kRootMmc, "<mmc", 4);
    CompIntEndOfStartTag();
    EXPECT_EQ(tree(), "<mmc/>");
    std::vector<uint8_t> b = bytes();
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 4), (std::vector<uint8_t>{0x03, 0xA2, 0x0E, 0x6A}));

    ASSERT_EQ(CompIntReset(source_, nullptr), 1);
    for (int i = 0; i < 10000 && !CompIntError(); i++)
        start("<b");
    EXPECT_EQ(CompIntError(), kCompNoMemory);
    EXPECT_EQ(CompIntFinish(), kCompNoMemory);
}

} // namespace
