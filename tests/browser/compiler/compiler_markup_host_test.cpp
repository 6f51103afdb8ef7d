// CompileMarkup and DetectMarkupCharset on whole texts: the bytes or the tree the reader prints
// of the result, the error codes with their messages, bounds on input and nesting, and the
// charset a document declares.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "browser/engine/framework/compiler/compiler.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "tests/browser/suite_fixture.h"
#include "tools/browse/browse_tree.h"

namespace {

class Markup : public Suite {};

NqMID* handle_of(const std::string& text) {
    NqMID* m = NqMidNew(int32_t(text.size()));
    if (!text.empty()) memcpy(NqMidGetPtr(m), text.data(), text.size());
    return m;
}

std::string bytes_of(NqMID* m) {
    return std::string(static_cast<const char*>(NqMidGetPtr(m)), size_t(NqMidGetSize(m)));
}

// The compiled tree on one line (blanks between tags), or "error N: message".
std::string compiled(const std::string& text) {
    NqMID* m = handle_of(text);
    int32_t code = CompileMarkup(0, m);
    std::string out;
    if (code) {
        out = "error " + std::to_string(code) + ": " + static_cast<const char*>(NqMidGetPtr(m));
    } else {
        std::string tree, error;
        if (!browse_tree("application/vnd.wap.wmlc", static_cast<const uint8_t*>(NqMidGetPtr(m)),
                         NqMidGetSize(m), &tree, &error))
            out = "unreadable: " + error;
        bool blank = false;
        for (char c : tree) {
            if (c == '\n' || c == ' ') {
                blank = !out.empty();
                continue;
            }
            if (blank) out += ' ';
            blank = false;
            out += c;
        }
    }
    NqMidUnref(m);
    return out;
}

TEST_F(Markup, DocumentsCompileToTheirTrees) {
    struct Case {
        const char* text;
        const char* tree;
    } cases[] = {
        {"<wml><card><p>ab</p></card></wml>", "<html> <p:card> <p> ab </p> </p:card> </html>"},
        {"<WML><CARD ID=\"x\"><P ALIGN = \"TOP\">a</P></CARD></WML>",
         "<html> <p:card id=\"x\"> <p align=\"top\"> a </p> </p:card> </html>"},
        {"<wml><card><p><a href=http://x.org/a>x</a><a href=\"http://x.org/b\">y</a></p></card></wml>",
         "<html> <p:card> <p> <a href=\"http://x.org/a\"> x </a> <a href=\"http://x.org/b\"> y </a> </p> </p:card> </html>"},
        {"<p>&#65; &#65\n&#65 b &amp &Auml;&AUML;&nbsp;&#160;x&#9;y&euro;", // references
         "<html> <p> A A&amp;#65 b &amp;amp \xC3\x84\xC3\x84&#160;&#160;x y&amp;euro; </p> </html>"},
        {"<wml><card><p>$(a) $b $(c:escape) $$ <go href=\"$(u)\"/></p></card></wml>",
         "<html> <p:card> <p> $(a:noesc) $(b:noesc) $(c:escape) $ <p:go href=\"$(u:escape)\"/> </p> </p:card> </html>"},
        {"<html><body>$(a) costs $5</body></html>", "<html> <body> $(a) costs $5 </body> </html>"},
        {"<p>one<p>two<li>x<li>y<br>z", "<html> <p> one </p> <p> two </p> <ul> <li> x </li> <li> y <br/> z </li> </ul> </html>"},
        {"stray<wml><card/></wml>", "<html> stray <html> <p:card/> </html> </html>"},
        {"<si><indication href=\"http://a/\">hi</indication></si>",
         "<si> <indication href=\"http://a/\"> hi </indication> </si>"},
        {"<si><a></b></si><!-- room for the whole message -->", "error 9: Document is not well formed"},
        {"<si><a></b></si>", "error 9: Document is not w"}, // cut to the handle
        {"<html><body><xml><data>1</data></xml></body></html>", "error 9: Document is not well formed"},
        {"<wml><card><p>a<!-- gone -->b<![CDATA[<c>]]><script>x<b>y</b></script>d</p></card></wml>",
         "<html> <p:card> <p> ab&lt;c&gt;d </p> </p:card> </html>"},
        {"<wml><card><p><input type=text name=n /><select><option selected>o</option></select></p></card></wml>",
         "<html> <p:card> <p> <input type=\"text\" name=\"n\"/> <select> <option selected=\"selected\"> o </option> </select> </p> </p:card> </html>"},
        {"<p>a\x01" "b</p>", "<html> <p> a\x01" "b </p> </html>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compiled(c.text), c.tree) << c.text;
}

TEST_F(Markup, HeadersAndEmptyText) {
    for (const char* text : {"", "  \n\t "}) {
        NqMID* m = handle_of(text);
        ASSERT_EQ(CompileMarkup(0, m), 0);
        EXPECT_EQ(bytes_of(m), std::string("\x03\x01\x6A\x00\x01\x01\x01\x01\x01", 9));
        NqMidUnref(m);
    }
    NqMID* m = handle_of("<wml><card/></wml>");
    ASSERT_EQ(CompileMarkup(0, m), 0);
    EXPECT_EQ(bytes_of(m).substr(0, 4), std::string("\x03\x01\x6A\x00", 4));
    EXPECT_EQ(uint8_t(bytes_of(m)[4]), 0x7F); // root 0x3F with content
    NqMidUnref(m);
    // Attribute starts: align = "top" is the one token 0x0B; an unquoted http:// value starts with
    // 0x4B and its rest, a quoted one is 0x4A and the whole value.
    m = handle_of("<wml><card><p align = \"top\"><a href=http://x/a>a</a><a href=\"http://x/b\">b</a>"
                  "</p></card></wml>");
    ASSERT_EQ(CompileMarkup(0, m), 0);
    std::string b = bytes_of(m);
    EXPECT_NE(b.find("\xE0\x0B\x01"), std::string::npos);
    EXPECT_NE(b.find("\xDC\x4B\x83"), std::string::npos);
    EXPECT_NE(b.find("\xDC\x4A\x83"), std::string::npos);
    NqMidUnref(m);
    m = handle_of("<mmc><set/></mmc>");
    ASSERT_EQ(CompileMarkup(0, m), 0);
    EXPECT_EQ(bytes_of(m).substr(0, 3), "\x03\xA2\x0E");
    NqMidUnref(m);
}

TEST_F(Markup, BoundsOnInputAndNesting) {
    // A 70 000-byte page: its first 64 000 bytes, the last element closed implicitly.
    std::string page = "<p>";
    while (page.size() < 70000)
        page += "word ";
    NqMID* m = handle_of(page);
    ASSERT_EQ(CompileMarkup(0, m), 0);
    std::string tree, error;
    ASSERT_TRUE(browse_tree("application/vnd.wap.wmlc", static_cast<const uint8_t*>(NqMidGetPtr(m)),
                            NqMidGetSize(m), &tree, &error));
    EXPECT_LT(tree.size(), 64100u);
    EXPECT_GT(tree.size(), 63900u);
    NqMidUnref(m);
    // 10 000 nested tags: error 13 with the handle's message, never a deep stack.
    std::string deep;
    for (int i = 0; i < 10000; i++)
        deep += "<b>";
    EXPECT_EQ(compiled(deep), "error 13: Unknown error");
    // A NUL byte inside the text is white space, not the end of the input.
    EXPECT_EQ(compiled(std::string("<p>a\0b</p>", 10)), "<html> <p> a b </p> </html>");
    // Unterminated constructs at the end of input read as text or nothing, never past it.
    for (const char* text : {"<p>a<!-- open", "<p>a<![CDATA[open", "<p><a href=\"open", "<p>&#x",
                             "<p>&#x110000;", "<!DOCTYPE x", "<p a='", "<?xml v"}) {
        std::string got = compiled(text);
        EXPECT_TRUE(got.rfind("<html>", 0) == 0 || got.rfind("error 12", 0) == 0 || got.empty())
            << text << " -> " << got;
    }
}

// The tree the reader prints of a compiled handle, "unreadable" when it cannot read it.
std::string tree_of(NqMID* m) {
    std::string tree, error;
    if (!browse_tree("application/vnd.wap.wmlc", static_cast<const uint8_t*>(NqMidGetPtr(m)),
                     NqMidGetSize(m), &tree, &error))
        return "unreadable";
    return tree;
}

// Pages around the 64 000-byte limit: a page within it compiles whole and says nothing was left
// out; a longer one compiles from its first bytes and says how many it left out, so the caller
// never takes it for the whole page. A cut that would split a UTF-8 character moves back to the
// character's start.
TEST_F(Markup, APageOverTheLimitSaysWhatWasLeftOut) {
    struct Case {
        int32_t size;     // bytes of the page
        int32_t left_out; // bytes not compiled
    } cases[] = {{63999, 0}, {64000, 0}, {64001, 1}, {200000, 136000}};
    for (const Case& c : cases) {
        std::string page = "<p>";
        while (int32_t(page.size()) < c.size)
            page += 'w';
        page.resize(size_t(c.size));
        NqMID* m = handle_of(page);
        int32_t left_out = -1;
        ASSERT_EQ(CompileMarkup(0, m, &left_out), 0) << c.size;
        EXPECT_EQ(left_out, c.left_out) << c.size;
        std::string tree = tree_of(m);
        // The text compiled is exactly the bytes kept: every 'w' of them, none beyond.
        EXPECT_EQ(std::count(tree.begin(), tree.end(), 'w'), c.size - 3 - c.left_out) << c.size;
        NqMidUnref(m);
    }
    // A two-byte character across the limit is left out whole, never half of it compiled.
    std::string page = "<p>" + std::string(64000 - 4, 'w') + "\xC3\xA9" + "tail";
    NqMID* m = handle_of(page);
    int32_t left_out = -1;
    ASSERT_EQ(CompileMarkup(0, m, &left_out), 0);
    EXPECT_EQ(left_out, int32_t(page.size()) - 63999);
    std::string tree = tree_of(m);
    EXPECT_EQ(tree.find('\xC3'), std::string::npos);
    NqMidUnref(m);
    // Charset detection reads text not yet in UTF-8: its cut stays at 64 000 bytes.
    m = handle_of(page);
    EXPECT_EQ(DetectMarkupCharset(m), 0);
    EXPECT_EQ(NqMidGetSize(m), 64002);
    NqMidUnref(m);
}

// The device's answer to "go on?" after each element close: it stops on the Nth question, or
// gives a value whose low half is zero (a stop) or not (go on).
int g_questions, g_stop_at;
int32_t g_answer_at_stop;
std::vector<int32_t> g_reasons;
int32_t answer_go_on(int32_t reason) {
    g_reasons.push_back(reason);
    return ++g_questions == g_stop_at ? g_answer_at_stop : 1;
}

TEST_F(Markup, AStopRequestEndsTheDocumentWhereItStands) {
    const char* text = "<wml><card id=\"a\"><p>x</p><p>y</p></card><card id=\"b\"><p>z</p></card></wml>";
    struct Case {
        int stop_at;
        int32_t answer;
        const char* tree;
    } cases[] = {
        {1, 0, "<html> <p:card id=\"a\"> <p> x </p> </p:card> </html>"},
        {2, 0x10000, "<html> <p:card id=\"a\"> <p> x </p> <p> y </p> </p:card> </html>"},
        {1, 0x10001, // a high half alone does not stop
         "<html> <p:card id=\"a\"> <p> x </p> <p> y </p> </p:card> <p:card id=\"b\"> <p> z </p> "
         "</p:card> </html>"},
    };
    for (const Case& c : cases) {
        g_questions = 0, g_stop_at = c.stop_at, g_answer_at_stop = c.answer;
        g_reasons.clear();
        DevSetContinueProcessing(answer_go_on);
        std::string got = compiled(text);
        DevSetContinueProcessing(nullptr);
        EXPECT_EQ(got, c.tree) << c.stop_at << " " << c.answer;
        EXPECT_EQ(g_questions, c.answer & 0xFFFF ? 6 : c.stop_at); // one per close, none after a stop
        for (int32_t r : g_reasons)
            EXPECT_EQ(r, 3);
    }
}

TEST_F(Markup, DetectsDeclaredCharsets) {
    struct Case {
        const char* text;
        uint16_t mib;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><wml/>", 4},
        {"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head>", 106},
        {"<html><head><meta http-equiv=charset content=\"us-ascii\"></head>", 3},
        {"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=nonesuch\">"
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head>", 0},
        {"<html><body><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">", 0},
        {"<html><head><meta content='text/html; charset=utf-8'></head>", 0},
        {"<html><head><meta content=\"text/html; charset=utf-8\"></head>", 106},
        {"plain text", 0},
    };
    for (const Case& c : cases) {
        NqMID* m = handle_of(c.text);
        EXPECT_EQ(DetectMarkupCharset(m), c.mib) << c.text;
        EXPECT_EQ(NqMidGetSize(m), int32_t(strlen(c.text)) + 2);
        EXPECT_EQ(bytes_of(m).substr(0, strlen(c.text)), c.text);
        NqMidUnref(m);
    }
}

} // namespace
