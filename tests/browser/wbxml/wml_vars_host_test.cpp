// Variable lists and compiled WML decks: setting and reading back, the 4096-byte limit, scopes
// and queries; variable references in their three modes and engine resources; the deck
// queries, the select copy and a deck written by the fragment writers opened again.
#include <gtest/gtest.h>

#include "browser/engine/framework/util/vars.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "tests/browser/wbxml/wbxml_fixture.h"

namespace {

class Vars : public Suite {};

// The list's entries as "name=value;" text, in order.
std::string entries(NqMID* list) {
    std::string s;
    for (const char* e = VarsFirst(list); e; e = VarsNext(list, e))
        s += std::string(e) + "=" + VarsValueOf(e) + ";";
    return s;
}

TEST_F(Vars, SetFindAndReplaceKeepOrder) {
    NqMID* list = nullptr;
    list = VarsSetValueStr(list, "a", "1");
    list = VarsSetValueStr(list, "B", "two");
    list = VarsSetValueStr(list, "b", "three"); // names differ in case: two variables
    list = VarsSetValueStr(list, "c", "");
    EXPECT_EQ(entries(list), "a=1;B=two;b=three;c=;");
    list = VarsSetValueStr(list, "B", "a longer value");
    list = VarsSetValueStr(list, "a", "");
    list = VarsSetValueStr(list, "b", "3");
    EXPECT_EQ(entries(list), "a=;B=a longer value;b=3;c=;");
    EXPECT_EQ(NqMidGetSize(list), int32_t(std::string("a\0\0B\0a longer value\0b\0" "3\0c\0\0\0", 28).size()));
    EXPECT_EQ(VarsFindValue(list, "a"), nullptr);
    EXPECT_STREQ(VarsFindValueAny(list, "a"), "");
    EXPECT_EQ(VarsFindValueAny(list, "x"), nullptr);
    EXPECT_EQ(VarsFind(list, "B", 0), nullptr);
    EXPECT_EQ(VarsSetValueStr(list, "", "x"), list);
    EXPECT_EQ(entries(list), "a=;B=a longer value;b=3;c=;");
    VarsClear(list);
    EXPECT_TRUE(VarsIsEmpty(list));
    EXPECT_TRUE(VarsIsEmpty(nullptr));
    NqMidUnref(list);
}

TEST_F(Vars, LimitOf4096LeavesTheListUnchanged) {
    NqMID* list = VarsSetValueStr(nullptr, "n", "v");
    std::string big(4090, 'x');
    EXPECT_EQ(VarsSetValueStr(list, "big", big.c_str()), list);
    EXPECT_EQ(entries(list), "n=v;"); // 6 + 4 + 4090 + 1 > 4096
    std::string fits(4096 - 5 - 3, 'y'); // "m", two NULs and the final one
    list = VarsSetValueStr(list, "m", fits.c_str());
    EXPECT_EQ(NqMidGetSize(list), 4096);
    EXPECT_EQ(VarsSetValueStr(list, "n", "vv"), list); // growing an existing one passes too
    EXPECT_STREQ(VarsFindValue(list, "n"), "v");
    list = VarsSetValueStr(list, "n", ""); // shrinking still works
    EXPECT_EQ(NqMidGetSize(list), 4095);
    NqMidUnref(list);
}

TEST_F(Vars, ScopesMergesAndQueries) {
    NqMID* one = VarsMakeScopedName("x", 1);
    EXPECT_STREQ(static_cast<const char*>(NqMidGetPtr(one)), "x100");
    NqMidUnref(one);
    NqMID* value = NqMidFromCString("v", 4);
    NqMID* list = VarsSetScopedValueMID(nullptr, "x", 1, value);
    list = VarsSetScopedValueMID(list, "y", 2, value);
    list = VarsSetValueStr(list, "z", "plain");
    list = VarsSetValueStr(list, "ab", "short names stay");
    list = VarsSetScopedValueMID(list, "w", 65, value); // suffix "110"
    list = VarsRemoveScope(list, 1);
    EXPECT_EQ(entries(list), "y200=v;z=plain;ab=short names stay;w110=v;");
    NqMidUnref(value);

    NqMID* to = VarsSetValueStr(nullptr, "z", "old");
    to = VarsMerge(to, list);
    EXPECT_EQ(entries(to), "z=plain;y200=v;ab=short names stay;w110=v;");
    NqMidUnref(to);
    NqMidUnref(list);

    struct Case {
        const char* query;
        const char* expected;
    } cases[] = {
        {"a=1&b=x%20y", "a=1;b=x y;"},
        {"a=%", "a=%;"},
        {"a=%2", "a=%2;"},
        {"a=%zz&b=%4", "a=%zz;b=%4;"},
        {"a=1&noequals&c=3", "a=1;"}, // a part without "=" ends the query
        {"=x&a=+", "a= ;"},
        {"novalue", ""},
    };
    for (const Case& c : cases) {
        std::string copy = c.query; // the text stays as it was
        NqMID* q = VarsSetFromQuery(nullptr, copy.c_str());
        EXPECT_EQ(entries(q), c.expected) << c.query;
        EXPECT_EQ(copy, c.query);
        NqMidUnref(q);
    }
    NqMID* parts = StrSplitSemicolons("a%20b;;c");
    EXPECT_EQ(NqMidGetSize(parts), 7);
    EXPECT_EQ(std::string(static_cast<const char*>(NqMidGetPtr(parts)), 7), std::string("a b\0\0c\0", 7));
    NqMidUnref(parts);
}

class Wml : public Suite {};

TEST_F(Wml, VariableReferencesInTheirModes) {
    // <p>$(v:escape) $(v:unesc) $(v) $(^1A1A) $(^FFFF) $(unset)</p> with EXT_I and EXT_T forms;
    // then an attribute value with a reference in the middle.
    Bytes table = str("v");
    Bytes body = Bytes{0x60, 0x40} + str("v") + Bytes{0x41} + str("v") + Bytes{0x82, 0x00} +
                 Bytes{0x42, 0x03} + str("^1A1A") + Bytes{0x42} + str("^FFFF") + Bytes{0x42} +
                 str("unset") + Bytes{0x01};
    Held held(wml_doc(body, table));
    WBXMLDoc doc;
    ASSERT_EQ(WmlDocOpen(&doc, held.data(), held.size()), 1);
    NqMID* vars = VarsSetValueStr(nullptr, "v", "a b%21");
    WBXMLSetVarList(&doc, vars);
    const char* expected[] = {"a%20b%2521", "a b!", "a b%21", "www.", "^FFFF", ""};
    int i = 0;
    for (WBXMLDesc c = WBXMLFirstChild(&doc, WBXMLGetRoot(&doc)); WBXMLDescIsNode(c);
         c = WBXMLNextSibling(&doc, c), i++) {
        ASSERT_LT(i, 6);
        char out[64];
        int32_t got = WBXMLExpandVariable(&doc, c, out, sizeof out);
        EXPECT_STREQ(out, expected[i]) << i;
        EXPECT_EQ(got, expected[i][0] ? int32_t(strlen(expected[i])) + 1 : 0) << i;
        // Cut to a short buffer, always terminated.
        char small[4] = {'#', '#', '#', '#'};
        WbxmlCopyValueText(&doc, c, small, sizeof small);
        EXPECT_EQ(std::string(small), std::string(expected[i]).substr(0, 3)) << i;
    }
    EXPECT_EQ(i, 6);
    // Keeping the references: 0xC0 and the name.
    WmlDocKeepVariables(&doc);
    char kept[8];
    WBXMLDesc first = WBXMLFirstChild(&doc, WBXMLGetRoot(&doc));
    EXPECT_EQ(WBXMLExpandVariable(&doc, first, kept, sizeof kept), 3);
    EXPECT_EQ(std::string(kept), "\xC0v");
    NqMidUnref(vars);
}

TEST_F(Wml, DeckQueries) {
    // <wml><head/><template/><card/></wml> and <wml><card/><head/></wml>
    Held a(wml_doc(Bytes{0x7F, 0x2C, 0x3B, 0x27, 0x01}));
    Held b(wml_doc(Bytes{0x7F, 0x27, 0x2C, 0x01}));
    WBXMLDoc doc;
    ASSERT_EQ(WmlDocOpen(&doc, a.data(), a.size()), 1);
    EXPECT_EQ(WBXMLDescTag(WmlDeckGetHead(&doc)), kWmlTagHead);
    EXPECT_EQ(WBXMLDescTag(WmlDeckGetTemplate(&doc)), kWmlTagTemplate);
    ASSERT_EQ(WmlDocOpen(&doc, b.data(), b.size()), 1);
    EXPECT_EQ(WmlDeckGetHead(&doc), 0);
    EXPECT_EQ(WmlDeckGetTemplate(&doc), 0);
}

TEST_F(Wml, WrittenDeckOpensAndSelectCopies) {
    std::vector<uint8_t> deck(size_t(WmlWriteEmptyDeckStart(nullptr)));
    WmlWriteEmptyDeckStart(deck.data());
    auto add = [&](int32_t n, auto write) {
        size_t at = deck.size();
        deck.resize(at + size_t(n));
        EXPECT_EQ(write(deck.data() + at), n);
    };
    add(WmlWriteOption(nullptr, "One", "#one", "T", nullptr, "1"),
        [](uint8_t* p) { return WmlWriteOption(p, "One", "#one", "T", nullptr, "1"); });
    add(WmlWriteOption(nullptr, "Two", nullptr, nullptr, nullptr, nullptr),
        [](uint8_t* p) { return WmlWriteOption(p, "Two", nullptr, nullptr, nullptr, nullptr); });
    add(WmlWriteDeckEnd(nullptr), [](uint8_t* p) { return WmlWriteDeckEnd(p); });
    WBXMLDoc doc;
    ASSERT_EQ(WmlDocOpen(&doc, deck.data(), int32_t(deck.size())), 1);
    WBXMLDesc card = WBXMLFirstChild(&doc, WBXMLGetRoot(&doc));
    ASSERT_STREQ(WBXMLTagName(&doc, card), "p:card");
    WBXMLDesc one = WBXMLFirstChild(&doc, card);
    WBXMLDesc two = WBXMLNextSibling(&doc, one);
    ASSERT_STREQ(WBXMLTagName(&doc, two), "option");
    EXPECT_EQ(WBXMLDescKind(WBXMLNextSibling(&doc, two)), kWBXMLEnd);
    NqMID* text = WBXMLGetElementTextMID(&doc, two);
    EXPECT_STREQ(static_cast<const char*>(NqMidGetPtr(text)), "Two");
    NqMidUnref(text);
    WBXMLDesc pick = WmlOptionOnPick(&doc, one);
    char value[16];
    WBXMLGetAttributeValue(&doc, pick, value, sizeof value);
    EXPECT_STREQ(value, "#one");
    EXPECT_EQ(WmlOptionOnPick(&doc, two), 0);

    // <wml><card><p><select id="s"/></p></card></wml>: the copy ends after the select, whose
    // tag now has content; the caller appends options and two ENDs more.
    Bytes body = Bytes{0x7F, 0x67, 0x60, 0xB7, 0x55} + inline_str("s") + Bytes{0x01, 0x01, 0x01, 0x01};
    Held held(wml_doc(body));
    ASSERT_EQ(WmlDocOpen(&doc, held.data(), held.size()), 1);
    int32_t open = 0;
    int32_t n = WmlDeckCopyToSelect(&doc, "s", nullptr, &open);
    EXPECT_EQ(n, 4 + 9); // up to the select's next sibling
    EXPECT_EQ(open, 1);
    std::vector<uint8_t> copy(static_cast<size_t>(n), 0);
    WmlDeckCopyToSelect(&doc, "s", copy.data(), &open);
    EXPECT_EQ(copy[4 + 3], 0xF7);
    EXPECT_EQ(WmlDeckCopyToSelect(&doc, "other", nullptr, &open), 0);
    copy.resize(copy.size() + size_t(WmlWriteOption(nullptr, "x", nullptr, nullptr, nullptr, nullptr)));
    WmlWriteOption(copy.data() + n, "x", nullptr, nullptr, nullptr, nullptr);
    for (int k = 0; k < 4; k++)
        copy.push_back(0x01);
    ASSERT_EQ(WmlDocOpen(&doc, copy.data(), int32_t(copy.size())), 1);
    WBXMLDesc select = WBXMLFirstChild(&doc, WBXMLFirstChild(&doc, WBXMLFirstChild(&doc, WBXMLGetRoot(&doc))));
    EXPECT_STREQ(WBXMLTagName(&doc, select), "select");
    EXPECT_STREQ(WBXMLTagName(&doc, WBXMLFirstChild(&doc, select)), "option");
}

} // namespace
