// The markup compiler's keyword tables, stacks, code generator, string table and assembler:
// token buffers flushed into bytes compared with the bytes they must give, documents assembled
// into the caller's handle and opened again by the WBXML reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/engine/framework/compiler/comp_cg.h"
#include "browser/engine/framework/compiler/comp_tables.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "tests/browser/suite_fixture.h"

namespace {

class Compiler : public Suite {};

std::vector<uint8_t> bytes_of(NqMID* mid) {
    const uint8_t* p = static_cast<const uint8_t*>(NqMidGetPtr(mid));
    return std::vector<uint8_t>(p, p + NqMidGetSize(mid));
}

NqMID* handle_of(const std::string& text) {
    NqMID* m = NqMidNew(int32_t(text.size()));
    memcpy(NqMidGetPtr(m), text.data(), text.size());
    return m;
}

TEST_F(Compiler, KeywordTables) {
    struct Element {
        const char* name;
        int token; // -1: not in the table
    } elements[] = {{"wax:text", 0x13}, {"html", 0x3F}, {"p", 0x20}, {"wax:clearset", 0x17},
                    {"blink", -1},      {"wml", -1},    {"P", -1},   {"onevent", 0x33}};
    for (const Element& e : elements) {
        const CompElement* found = CompLookupElement(e.name, strlen(e.name));
        EXPECT_EQ(found ? found->token : -1, e.token) << e.name;
    }
    EXPECT_EQ(CompLookupElement("td", 2)->block, 1);
    EXPECT_EQ(CompLookupElement("em", 2)->block, 0);
    const CompElement* blink = CompLookupHtmlElement("blink", 5);
    ASSERT_NE(blink, nullptr);
    EXPECT_EQ(blink->block, 0);
    EXPECT_EQ(CompLookupHtmlElement("wax:alias", 9)->block, 1);
    EXPECT_EQ(CompLookupHtmlElement("p", 1), nullptr);
    struct Attribute {
        const char* name;
        int token;
    } attributes[] = {{"id", 0x55}, {"i", -1}, {"accept-charset", -1},
                      {"accept_charset", 0x05}, {"http-equiv", 0x5A}, {"onthrow", 0x79},
                      {"href", 0x4A}, {"hreflang", 0x2D}, {"selected", 0x60}};
    for (const Attribute& a : attributes) {
        const CompAttribute* found = CompLookupAttribute(a.name, strlen(a.name));
        EXPECT_EQ(found ? found->token : -1, a.token) << a.name;
    }
    struct Entity {
        const char* name;
        uint32_t code;
    } entities[] = {{"eacute", 233}, {"Eacute", 201}, {"EACUTE", 201}, {"AMP", 38},
                    {"Larr", 8656},  {"Prime", 8243}, {"Dagger", 8225}, {"apos", 39},
                    {"euro", 0},     {"nbsp", 160},   {"thetasym", 977}, {"Auml", 196},
                    {"yuml", 255},   {"Yuml", 376},   {"x", 0},          {"toolongname", 0}};
    for (const Entity& e : entities)
        EXPECT_EQ(CompEntityCode(e.name, strlen(e.name)), e.code) << e.name;
}

TEST_F(Compiler, StacksGrowAndShrinkBy100) {
    CompStack s;
    CompStackInit(&s);
    EXPECT_EQ(CompStackCount(&s), 0);
    EXPECT_FALSE(CompStackPush(&s, CompToken{COMPILER_EMPTY, 0, -1}));
    for (int i = 0; i < 100; i++)
        ASSERT_TRUE(CompStackPush(&s, CompToken{COMPILER_CONTENT, 0, i}));
    EXPECT_EQ(CompStackCapacity(&s), 100);
    ASSERT_TRUE(CompStackPush(&s, CompToken{COMPILER_CONTENT, 0, 100}));
    EXPECT_EQ(CompStackCapacity(&s), 200);
    CompToken t;
    ASSERT_TRUE(CompStackPop(&s, &t));
    EXPECT_EQ(t.index, 100);
    EXPECT_EQ(CompStackCapacity(&s), 100);
    EXPECT_EQ(CompStackGet(&s, 42).index, 42);
    CompStackFree(&s);
    EXPECT_EQ(CompStackCount(&s), 0);
}

// A flush of tokens over a fresh state: the body bytes.
struct Flushed {
    std::vector<uint8_t> body;
    int32_t result;
};

class Tokens {
  public:
    explicit Tokens(CompCG* cg) : cg_(cg) { CompStackInit(&s_); }
    ~Tokens() { CompStackFree(&s_); }
    Tokens& tag(uint8_t token) { return add(COMPILER_TAG, token, -1); }
    Tokens& literal(const char* name) { return add(COMPILER_TAG, 0, str(name)); }
    Tokens& att(uint8_t token) { return add(COMPILER_ATT, token, -1); }
    Tokens& val(const char* text) { return add(COMPILER_ATT_VAL, 0, str(text)); }
    Tokens& att_end() { return add(COMPILER_ATT_END, 0, -1); }
    Tokens& text(const char* text) { return add(COMPILER_CONTENT, 0, str(text)); }
    Tokens& close() { return add(COMPILER_CLOSE, 0, -1); }
    Tokens& end() { return add(COMPILER_END, 0, -1); }
    Tokens& add(int32_t type, uint8_t token, int32_t index) {
        EXPECT_TRUE(CompStackPush(&s_, CompToken{type, token, index}));
        return *this;
    }
    int32_t str(const char* text) { return CompCGAddBytes(cg_, text, int32_t(strlen(text))); }
    Flushed flush() {
        int32_t before = CompCGBodyLength(cg_);
        int32_t r = CompCGFlush(cg_, &s_);
        const uint8_t* b = CompCGBody(cg_);
        return Flushed{std::vector<uint8_t>(b + before, b + CompCGBodyLength(cg_)), r};
    }

  private:
    CompCG* cg_;
    CompStack s_;
};

using B = std::vector<uint8_t>;

TEST_F(Compiler, FlushWritesContentBitsAndEnds) {
    NqMID* source = handle_of(std::string(64, 'x'));
    CompCG* cg = CompCGCreate(source);
    Tokens t(cg);
    // img with an attribute and no content: 0x80 only, the attribute list's END, no element END.
    int32_t alt = t.str("pic");
    Flushed f = t.tag(0x2E).att(0x0C).add(COMPILER_ATT_VAL, 0, alt).att_end().close().flush();
    EXPECT_EQ(f.body, (B{0xAE, 0x0C, 0x83, uint8_t(alt), 0x01}));
    // b with content and no attributes: 0x40 and one END.
    int32_t at = CompCGTableLength(cg);
    f = t.tag(0x24).text("x").close().flush();
    EXPECT_EQ(f.body, (B{0x64, 0x83, uint8_t(at), 0x01}));
    // Text ending in a space, then a piece starting with one: referenced from its second character.
    int32_t a = CompCGTableLength(cg);
    t.text("a ");
    int32_t b = CompCGTableLength(cg);
    f = t.text(" b").flush();
    EXPECT_EQ(f.body, (B{0x83, uint8_t(a), 0x83, uint8_t(b + 1)}));
    // meta with forua=false writes nothing at all.
    f = t.tag(0x30).att(0x56).att_end().close().flush();
    EXPECT_EQ(f.body, B{});
    // textarea's content loses line ends at both ends, not its blanks.
    int32_t content = CompCGTableLength(cg) + 9; // after "textarea"
    f = t.literal("textarea").text("\n hello\r\n").close().flush();
    EXPECT_STREQ(CompCGString(cg, content + 1), " hello");
    EXPECT_EQ(f.body, (B{0x44, uint8_t(content - 9), 0x83, uint8_t(content + 1), 0x01}));
    // An implied END, a variable and an entity.
    int32_t var = t.str("v");
    f = t.add(COMPILER_VAR_NOESC, 0, var).add(COMPILER_ENTITY, 0, 160).end().flush();
    EXPECT_EQ(f.body, (B{0x82, uint8_t(var), 0x02, 0x81, 0x20, 0x01}));
    // Unknown types.
    f = t.add(17, 0, 0).flush();
    EXPECT_EQ(f.result, 1);
    CompCGFree(cg);
    NqMidUnref(source);
}

TEST_F(Compiler, AssemblesIntoTheCallersHandle) {
    // One p holding ab: 0x3F|0x40, 0x20|0x40, STR_T ab, END, END, then five END.
    NqMID* source = handle_of(std::string(40, ' '));
    CompCG* cg = CompCGCreate(source);
    {
        Tokens t(cg);
        int32_t ab = t.str("ab");
        ASSERT_EQ(ab, 0);
        EXPECT_EQ(t.tag(0x3F).tag(0x20).add(COMPILER_CONTENT, 0, ab).close().flush().result, 0);
        EXPECT_EQ(t.close().flush().result, 0);
    }
    for (int i = 0; i < 5; i++)
        CompCGWriteByte(cg, 0x01);
    int32_t n = CompCGAssemble(cg);
    EXPECT_EQ(bytes_of(source), (B{0x03, 0x01, 0x6A, 0x03, 'a', 'b', 0x00, 0x7F, 0x60, 0x83, 0x00,
                                   0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01}));
    EXPECT_EQ(n, NqMidGetSize(source));
    WBXMLDoc doc;
    ASSERT_EQ(WmlDocOpen(&doc, static_cast<const uint8_t*>(NqMidGetPtr(source)), n), 1);
    WBXMLDesc p = WBXMLFirstChild(&doc, WBXMLGetRoot(&doc));
    EXPECT_STREQ(WBXMLTagName(&doc, p), "p");
    EXPECT_STREQ(WBXMLGetString(&doc, WBXMLFirstChild(&doc, p), nullptr), "ab");
    NqMidUnref(source);

    // The empty document, and mmc's public id.
    struct Case {
        uint32_t publicId;
        B expected;
    } cases[] = {{0, B{0x03, 0x01, 0x6A, 0x00, 1, 1, 1, 1, 1}},
                 {0x110E, B{0x03, 0xA2, 0x0E, 0x6A, 0x00, 1, 1, 1, 1, 1}}};
    for (const Case& c : cases) {
        NqMID* s = handle_of("");
        CompCG* g = CompCGCreate(s);
        if (c.publicId) CompCGSetPublicId(g, c.publicId);
        for (int i = 0; i < 5; i++)
            CompCGWriteByte(g, 0x01);
        EXPECT_EQ(CompCGAssemble(g), int32_t(c.expected.size()));
        EXPECT_EQ(bytes_of(s), c.expected);
        NqMidUnref(s);
    }
    // A body that would pass 65535 bytes is refused, the handle kept.
    NqMID* s = handle_of("text");
    CompCG* g = CompCGCreate(s);
    std::vector<uint8_t> big(70000, 0x01);
    CompCGWriteBytes(g, big.data(), int32_t(big.size()));
    EXPECT_EQ(CompCGAssemble(g), 0);
    EXPECT_EQ(NqMidGetSize(s), 4);
    CompWriteMessage(s, "Document is not well formed");
    EXPECT_EQ(bytes_of(s), (B{'D', 'o', 'c', 0}));
    NqMidUnref(s);
}

TEST_F(Compiler, StringTableMovesWithoutChangingIndexes) {
    // The table writes over consumed text while it stays behind the scanner's token.
    std::string text = "<p>hello world</p><p>second piece of text</p>";
    NqMID* source = handle_of(text);
    CompCG* cg = CompCGCreate(source);
    const char* src = static_cast<const char*>(NqMidGetPtr(source));
    CompCGSetTokenStart(cg, 3);
    int32_t first = CompCGAddString(cg, src + 3, 11, 0, true);
    EXPECT_FALSE(CompCGTableMoved(cg));
    EXPECT_STREQ(CompCGString(cg, first), "hello world");
    // The next entry would overtake the token at 21: the table moves, indexes stay.
    CompCGSetTokenStart(cg, 4);
    int32_t second = CompCGAddString(cg, "second   piece\tof text", 22, 0, true);
    EXPECT_TRUE(CompCGTableMoved(cg));
    EXPECT_EQ(second, 12);
    EXPECT_STREQ(CompCGString(cg, first), "hello world");
    EXPECT_STREQ(CompCGString(cg, second), "second piece of text");
    // The source still holds the text the scanner reads.
    EXPECT_EQ(std::string(static_cast<const char*>(NqMidGetPtr(source)) + 14, 31),
              text.substr(14, 31));
    int32_t lower = CompCGAddLowerString(cg, "MiXeD", 5, 0, false);
    EXPECT_STREQ(CompCGString(cg, lower), "mixed");
    for (int i = 0; i < 5; i++)
        CompCGWriteByte(cg, 0x01);
    int32_t n = CompCGAssemble(cg);
    ASSERT_GT(n, 0);
    EXPECT_EQ(NqMidGetSize(source), n);
    WBXMLDoc doc;
    ASSERT_EQ(WmlDocOpen(&doc, static_cast<const uint8_t*>(NqMidGetPtr(source)), n), 1);
    EXPECT_STREQ(WBXMLStringAt(&doc, uint32_t(second)), "second piece of text");
    NqMidUnref(source);
}

} // namespace
