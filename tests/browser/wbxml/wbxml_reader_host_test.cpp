// The WBXML reader on hand-built documents: the header's checks, public ids, attribute values
// from prefixes and parts in short buffers, walks, page comparison, code-page lookup, and
// documents whose lengths and offsets lie: each rejected or read as END within its bytes.
#include <gtest/gtest.h>

#include "browser/engine/framework/util/byte_buffer.h"
#include "browser/engine/framework/util/inet/inet_util.h"
#include "tests/browser/wbxml/wbxml_fixture.h"

namespace {

class WbxmlReader : public Suite {};

TEST_F(WbxmlReader, HeaderChecksAndPublicIds) {
    const std::string wml11 = "-//WAPFORUM//DTD WML 1.1//EN";
    struct Case {
        const char* what;
        Bytes doc;
        int32_t ok;
        uint32_t publicId;
        uint32_t deckOffset;
    } cases[] = {
        {"two bytes", {0x03, 0x01}, 0, 0, 0},
        {"last byte not END", {0x03, 0x04, 0x6A, 0x00, 0x45, 0x02}, 0, 0, 0},
        {"version 0x13", {0x13, 0x04, 0x6A, 0x00, 0x45, 0x01}, 0, 0, 0},
        {"version 0x04", {0x04, 0x04, 0x6A, 0x00, 0x45, 0x01}, 0, 0, 0},
        {"version 0x00 has no charset", {0x00, 0x04, 0x00, 0x45, 0x01}, 1, 4, 3},
        {"version 0x03 has a charset", {0x03, 0x04, 0x6A, 0x00, 0x45, 0x01}, 1, 4, 4},
        {"numeric id kept", {0x03, 0xA2, 0x08, 0x6A, 0x00, 0x45, 0x01}, 1, 0x1108, 5},
        {"string id WML 1.1", Bytes{0x03, 0x00, 0x00, 0x6A, int(wml11.size() + 1)} + str(wml11) + Bytes{0x45, 0x01}, 1, 4,
         uint32_t(5 + wml11.size() + 1)},
        {"string id unknown", Bytes{0x03, 0x00, 0x00, 0x6A, 0x04} + str("abc") + Bytes{0x45, 0x01}, 1, 0, 9},
        {"string id past the table", Bytes{0x03, 0x00, 0x04, 0x6A, 0x04} + str("abc") + Bytes{0x45, 0x01}, 0, 0, 0},
        {"string id without NUL in the table", Bytes{0x03, 0x00, 0x00, 0x6A, 0x02, 'a', 'b', 0x45, 0x01}, 0, 0, 0},
        {"public id of six octets", {0x03, 0x81, 0x81, 0x81, 0x81, 0x81, 0x01, 0x6A, 0x00, 0x45, 0x01}, 0, 0, 0},
        {"public id past 32 bits", {0x03, 0x90, 0x80, 0x80, 0x80, 0x00, 0x6A, 0x00, 0x45, 0x01}, 0, 0, 0},
        {"table longer than the document", {0x03, 0x04, 0x6A, 0x7F, 0x45, 0x01}, 0, 0, 0},
        {"table leaves no body", {0x03, 0x04, 0x6A, 0x02, 0x00, 0x01}, 0, 0, 0},
        {"header cut in the charset", {0x03, 0x04, 0xEA, 0x01}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Held held(c.doc);
        WBXMLDoc doc;
        ASSERT_EQ(WBXMLDocInit(held.data(), held.size(), &doc, 2, 2, 0), c.ok) << c.what;
        if (!c.ok) continue;
        EXPECT_EQ(doc.publicId, c.publicId) << c.what;
        EXPECT_EQ(doc.deckOffset, c.deckOffset) << c.what;
        EXPECT_EQ(doc.length, uint32_t(held.size()) - c.deckOffset) << c.what;
    }
    // Every identifier of the list maps; the order of comparison is the list's.
    EXPECT_EQ(WBXMLPublicIdFromString("-//WAPFORUM//DTD WML 1.0//EN"), 2u);
    EXPECT_EQ(WBXMLPublicIdFromString("-//TAMRISK HOLM//DTD WML 1.1//EN"), 0x1108u);
    EXPECT_EQ(WBXMLPublicIdFromString("-//WAPFORUM//DTD PROV 1.0//EN"), 0x0Bu);
    EXPECT_EQ(WBXMLPublicIdFromString("-//wapforum//dtd wml 1.1//en"), 0u);
    // More than 65535 bytes is refused rather than cut to 16 bits.
    Bytes big{0x03, 0x04, 0x6A, 0x00, 0x45};
    big.v.resize(70000, 0x01);
    Held h(big);
    WBXMLDoc doc;
    EXPECT_EQ(WBXMLDocInit(h.data(), h.size(), &doc, 2, 2, 0), 0);
}

TEST_F(WbxmlReader, AttributeValuesFromPrefixAndParts) {
    // <a href="http://" + "www.x.org/" ...>: href=http:// (0x4B) then STR_I, ENTITY, STR_T, .org/
    Bytes table = str("tab");
    Bytes body = Bytes{0xDC, 0x4B} + inline_str("www.x") + Bytes{0x88} + // .org/
                 Bytes{0x4D} + inline_str("a") + Bytes{0x02, 0x41} + inline_str("b") +     // value
                 Bytes{0x21, 0x83, 0x00} +                                                // name=STR_T
                 Bytes{0x01} + inline_str("go") + Bytes{0x01};
    Held held(wml_doc(body, table));
    WBXMLDoc doc;
    ASSERT_EQ(WmlDocOpen(&doc, held.data(), held.size()), 1);
    WBXMLDesc a = WBXMLGetRoot(&doc);
    ASSERT_STREQ(WBXMLTagName(&doc, a), "a");
    WBXMLDesc href = WBXMLFirstAttribute(&doc, a);
    WBXMLDesc value = WBXMLNextAttribute(&doc, href);
    WBXMLDesc name = WBXMLNextAttribute(&doc, value);
    EXPECT_EQ(WBXMLDescKind(WBXMLNextAttribute(&doc, name)), kWBXMLEnd);
    struct Case {
        WBXMLDesc attribute;
        int32_t size;
        std::string text;
        int32_t result;
    } cases[] = {
        {href, 100, "http://www.x.org/", 18},
        {href, 10, "http://ww", 10}, // cut to 9 characters
        {href, 1, "", 1},
        {value, 100, "ab", 3}, // an entity adds nothing to a value
        {name, 100, "tab", 4},
    };
    for (const Case& c : cases) {
        int32_t result = 0;
        EXPECT_EQ(value_in(&doc, c.attribute, c.size, &result), c.text);
        EXPECT_EQ(result, c.result) << c.text;
    }
    EXPECT_EQ(WBXMLGetAttributeValue(&doc, href, nullptr, 0), 18);
    EXPECT_EQ(WBXMLCompareAttrName(&doc, href, "href"), 0);
    EXPECT_EQ(WBXMLCompareAttrName(&doc, href, "href=ftp"), 0);
    EXPECT_NE(WBXMLCompareAttrName(&doc, href, "hre"), 0);
    EXPECT_EQ(WBXMLCompareAttrValue(&doc, href, "http://www.x.org/"), 0);
    EXPECT_NE(WBXMLCompareAttrValue(&doc, href, "http://www.x.org"), 0);
    EXPECT_EQ(WBXMLFindAttribute(&doc, a, "name"), name);
    EXPECT_EQ(WBXMLAttributeEquals(&doc, a, "value", "ab"), 1);
}

TEST_F(WbxmlReader, OpaqueStaysInsideBufferAndDocument) {
    // value="x" + OPAQUE of 6 bytes; then an OPAQUE whose length runs past the body.
    Bytes good = Bytes{0x9C, 0x4D} + inline_str("x") + Bytes{0xC3, 0x06, 'A', 'B', 'C', 'D', 'E', 'F', 0x01, 0x01};
    Held held(wml_doc(good));
    WBXMLDoc doc;
    ASSERT_EQ(WmlDocOpen(&doc, held.data(), held.size()), 1);
    WBXMLDesc a = WBXMLFirstAttribute(&doc, WBXMLGetRoot(&doc));
    int32_t result = 0;
    EXPECT_EQ(value_in(&doc, a, 100, &result), "xABCDEF");
    EXPECT_EQ(result, 8);
    EXPECT_EQ(value_in(&doc, a, 4, &result), "xAB");
    EXPECT_EQ(result, 4);

    Bytes lying = Bytes{0x9C, 0x4D} + inline_str("x") + Bytes{0xC3, 0x7F, 'A', 'B', 0x01, 0x01};
    Held held2(wml_doc(lying));
    ASSERT_EQ(WmlDocOpen(&doc, held2.data(), held2.size()), 1);
    a = WBXMLFirstAttribute(&doc, WBXMLGetRoot(&doc));
    EXPECT_EQ(value_in(&doc, a, 100, &result), "x");
    EXPECT_EQ(WBXMLDescKind(WBXMLNextAttribute(&doc, a)), kWBXMLEnd);
    // As content: no bytes at all, and the walk ends at the body's end.
    Bytes content = Bytes{0x60, 0xC3, 0x84, 0x00, 'A', 0x01};
    Held held3(wml_doc(content));
    ASSERT_EQ(WmlDocOpen(&doc, held3.data(), held3.size()), 1);
    WBXMLDesc o = WBXMLFirstChild(&doc, WBXMLGetRoot(&doc));
    uint32_t n = 99;
    EXPECT_EQ(WBXMLGetOpaque(&doc, o, &n), nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(WBXMLDescKind(WBXMLNextSibling(&doc, o)), kWBXMLEnd);
}

TEST_F(WbxmlReader, WalksChildrenSiblingsAndEnds) {
    // <p>text<br/><b>x</b></p> then a second top-level node is never reached through p.
    Bytes body = Bytes{0x60} + inline_str("t") + Bytes{0x26, 0x64} + inline_str("x") + Bytes{0x01, 0x01};
    Held held(wml_doc(body));
    WBXMLDoc doc;
    ASSERT_EQ(WmlDocOpen(&doc, held.data(), held.size()), 1);
    WBXMLDesc p = WBXMLGetRoot(&doc);
    WBXMLDesc text = WBXMLFirstChild(&doc, p);
    ASSERT_EQ(WBXMLDescKind(text), kWBXMLContent);
    EXPECT_STREQ(WBXMLGetString(&doc, text, nullptr), "t");
    WBXMLDesc br = WBXMLNextSibling(&doc, text);
    EXPECT_STREQ(WBXMLTagName(&doc, br), "br");
    EXPECT_EQ(WBXMLDescKind(WBXMLFirstChild(&doc, br)), kWBXMLEnd); // no content
    WBXMLDesc b = WBXMLNextSibling(&doc, br);
    EXPECT_STREQ(WBXMLTagName(&doc, b), "b");
    WBXMLDesc end = WBXMLNextSibling(&doc, b); // the last child: p's END
    EXPECT_EQ(WBXMLDescKind(end), kWBXMLEnd);
    EXPECT_EQ(WBXMLDescOffset(end), uint32_t(doc.length - 1));
    EXPECT_EQ(WBXMLNextNode(&doc, p), text);
    EXPECT_EQ(WBXMLFindChildByName(&doc, p, "b"), br); // the first that begins so
    EXPECT_EQ(WBXMLFindNextSiblingByName(&doc, text, "b"), b);
    EXPECT_EQ(WBXMLFindDescendantTag(&doc, p, WBXMLFirstChild(&doc, b), 1), 0);
}

TEST_F(WbxmlReader, DeepAndUnendedNestingEndsAtTheBody) {
    // 10,000 nested <p> with content and no END but the document's last byte.
    Bytes body;
    body.v.assign(10000, 0x60);
    body += inline_str("deep") + Bytes{0x01};
    Held held(wml_doc(body));
    WBXMLDoc doc;
    ASSERT_EQ(WmlDocOpen(&doc, held.data(), held.size()), 1);
    WBXMLDesc root = WBXMLGetRoot(&doc);
    WBXMLDesc next = WBXMLNextSibling(&doc, root);
    EXPECT_EQ(WBXMLDescKind(next), kWBXMLEnd);
    EXPECT_EQ(WBXMLDescOffset(next), uint32_t(doc.length - 1));
    WBXMLDesc bold = WBXMLDesc(0x24 << 16); // <b>, which the document lacks
    EXPECT_EQ(WBXMLFindDescendantTag(&doc, root, bold, 100000), 0); // bounded, no stack overflow
    EXPECT_EQ(WBXMLDescTag(WBXMLFindDescendantTag(&doc, root, WBXMLGetRoot(&doc), 3)), 0x20);
    // A LITERAL whose string-table offset lies past the table has no name.
    Held held2(wml_doc(Bytes{0x44, 0x20, 0x01}, str("abc")));
    ASSERT_EQ(WmlDocOpen(&doc, held2.data(), held2.size()), 1);
    EXPECT_EQ(WBXMLTagName(&doc, WBXMLGetRoot(&doc)), nullptr);
}

const WBXMLCodepageEntry kPage[] = {{"a", 0x05}, {"b", 0x06}, {"c", 0x07}, {"d", 0x08}};

TEST_F(WbxmlReader, PagesLiteralsAndLookup) {
    // <a/> on page 0, switch to page 255: <a/>, to page 1: <a/>, then LITERAL p:card and card.
    Bytes table = str("p:card") + str("card");
    Bytes body = Bytes{0x45, 0x05, 0x00, 0xFF, 0x05, 0x00, 0x01, 0x05, 0x04, 0x00, 0x04, 0x07,
                       0x08, 0x01};
    Held held(wml_doc(body, table));
    WBXMLDoc doc;
    ASSERT_EQ(WBXMLDocInit(held.data(), held.size(), &doc, 3, 2, 0), 1);
    ASSERT_EQ(WBXMLAddTagCodepage(&doc, 0, 3, kPage), 1); // "d" lies past the count
    ASSERT_EQ(WBXMLAddTagCodepage(&doc, 255, 3, kPage), 1);
    ASSERT_EQ(WBXMLAddTagCodepage(&doc, 1, 3, kPage), 1);
    EXPECT_EQ(WBXMLAddTagCodepage(&doc, 2, 3, kPage), 0); // all tag slots taken
    WBXMLDesc root = WBXMLGetRoot(&doc);
    WBXMLDesc p0 = WBXMLFirstChild(&doc, root);
    WBXMLDesc p255 = WBXMLNextSibling(&doc, p0);
    WBXMLDesc p1 = WBXMLNextSibling(&doc, p255);
    WBXMLDesc lit1 = WBXMLNextSibling(&doc, p1);
    WBXMLDesc lit2 = WBXMLNextSibling(&doc, lit1);
    WBXMLDesc d = WBXMLNextSibling(&doc, lit2);
    EXPECT_EQ(WBXMLDescTagSlot(p0), 0u);
    EXPECT_EQ(WBXMLDescTagSlot(p255), 1u);
    EXPECT_EQ(WBXMLDescTagSlot(p1), 2u);
    EXPECT_EQ(WBXMLCompareTagToken(&doc, p0, p255), 0);
    EXPECT_NE(WBXMLCompareTagToken(&doc, p0, p1), 0);
    EXPECT_STREQ(WBXMLTagName(&doc, lit1), "p:card");
    EXPECT_EQ(WBXMLCompareTagToken(&doc, lit1, lit2), 0);
    EXPECT_NE(WBXMLCompareTagToken(&doc, lit1, p0), 0);
    EXPECT_STREQ(WBXMLTagName(&doc, p1), "a");
    EXPECT_EQ(WBXMLTagName(&doc, d), nullptr); // token 8, beyond the 3 entries
    EXPECT_EQ(WBXMLTagTokenFromName(&doc, "B"), 0x06u);
    EXPECT_EQ(WBXMLTagTokenFromName(&doc, "d"), 0xFFFFu);
    // A page no slot has selects slot 0.
    Held held2(wml_doc(Bytes{0x00, 0x09, 0x05, 0x01}));
    ASSERT_EQ(WBXMLDocInit(held2.data(), held2.size(), &doc, 2, 2, 0), 1);
    WBXMLAddTagCodepage(&doc, 4, 3, kPage);
    WBXMLAddTagCodepage(&doc, 9, 3, kPage);
    EXPECT_EQ(WBXMLDescTagSlot(WBXMLGetRoot(&doc)), 1u);
    Held held3(wml_doc(Bytes{0x00, 0x07, 0x05, 0x01}));
    ASSERT_EQ(WBXMLDocInit(held3.data(), held3.size(), &doc, 2, 2, 0), 1);
    WBXMLAddTagCodepage(&doc, 4, 3, kPage);
    WBXMLAddTagCodepage(&doc, 9, 3, kPage);
    EXPECT_EQ(WBXMLDescTagSlot(WBXMLGetRoot(&doc)), 0u);
}

TEST_F(WbxmlReader, MbUintWriterReadsBack) {
    for (uint32_t v : {0u, 1u, 0x7Fu, 0x80u, 0x3FFFu, 0x4000u, 0x1FFFFFu, 0x200000u, 0xFFFFFFFFu}) {
        ByteBuffer b;
        BufferInit(&b, 2, 2);
        BufferPutByte(&b, 0xAA);
        WBXMLBufferPutMbUint(&b, v);
        uint32_t back = 1;
        int32_t n = UintvarDecode(&back, b.data + 1, b.buflength - 1);
        EXPECT_EQ(n, b.buflength - 1) << v;
        EXPECT_EQ(back, v);
        EXPECT_EQ(b.data[0], 0xAA);
        NqMidUnref(BufferDetachMID(&b));
    }
}

} // namespace
