// The WBXML reader on arbitrary documents: opened as a compiled WML deck (dense tables) and
// with sorted code pages in three slots each (SWITCH_PAGE honoured), then walked in document
// order and by first child and next sibling, every name, attribute value (in its measured
// size and in a 5-byte buffer), string, entity, opaque part and variable reference (into a
// 7-byte buffer) read, and the tree that browse fetch prints built. Every walk must move
// forward and end; every value must end with its NUL inside its buffer.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/framework/util/vars.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "tools/browse/browse_tree.h"
#include "tests/fuzz/nq_fuzz_core.h"

// The engine resource texts that "^NNNN" references read.
const char* TVGetResource(int32_t number) {
    return number == 1 ? "resource one" : "";
}

namespace {

using nq_fuzz::check;

void start() {
    nq_fuzz::start_core();
}

bool terminated(const char* buffer, int32_t size) {
    return memchr(buffer, 0, size_t(size)) != nullptr;
}

void read_attribute(WBXMLDoc* doc, WBXMLDesc a) {
    WBXMLAttrName(doc, a);
    int32_t size = WBXMLGetAttributeValue(doc, a, nullptr, 0);
    check(size >= 1 && size <= 32767);
    std::vector<char> exact(size_t(size), '#');
    int32_t got = WBXMLGetAttributeValue(doc, a, exact.data(), size);
    check(got == size && exact[size_t(size - 1)] == 0);
    char small[5];
    got = WBXMLGetAttributeValue(doc, a, small, sizeof small);
    check(got >= 1 && got <= 5 && terminated(small, sizeof small));
    WBXMLCompareAttrValue(doc, a, "http://www.");
    WBXMLCompareAttrName(doc, a, "href");
}

void read_node(WBXMLDoc* doc, WBXMLDesc d) {
    if (WBXMLDescKind(d) == kWBXMLElement) {
        WBXMLTagName(doc, d);
        int32_t attributes = 0;
        for (WBXMLDesc a = WBXMLFirstAttribute(doc, d); WBXMLDescKind(a) == kWBXMLAttribute;
             a = WBXMLNextAttribute(doc, a)) {
            check(WBXMLDescOffset(a) < doc->length && ++attributes <= doc->length);
            read_attribute(doc, a);
        }
    } else if (WBXMLDescKind(d) == kWBXMLContent) {
        uint16_t n = 0;
        const char* s = WBXMLGetString(doc, d, &n);
        check(strlen(s) == n);
        uint32_t length = 0;
        const uint8_t* p = WBXMLGetOpaque(doc, d, &length);
        check(!p || (p >= doc->deck && p + length <= doc->deck + doc->length));
        WBXMLGetEntity(doc, d);
        WBXMLGetExtName(doc, d);
        char out[7];
        memset(out, '#', sizeof out);
        int32_t got = WBXMLExpandVariable(doc, d, out, sizeof out);
        check(got >= 0 && got <= 7 && (got == 0 || terminated(out, sizeof out)));
        char text[7];
        WbxmlCopyValueText(doc, d, text, sizeof text);
        check(terminated(text, sizeof text));
    }
}

void walk(WBXMLDoc* doc) {
    // Document order: every step moves forward until END at the body's end.
    WBXMLDesc d = WBXMLGetRoot(doc);
    for (uint32_t steps = 0;; steps++) {
        check(steps <= doc->length);
        read_node(doc, d);
        if (WBXMLDescKind(d) == kWBXMLEnd && WBXMLDescOffset(d) + 1u >= doc->length) break;
        WBXMLDesc next = WBXMLNextNode(doc, d);
        check(WBXMLDescOffset(next) > WBXMLDescOffset(d) || WBXMLDescOffset(next) + 1u >= doc->length);
        d = next;
    }
    // Children of the root and of its children, by sibling steps.
    WBXMLDesc root = WBXMLGetRoot(doc);
    uint32_t siblings = 0;
    for (WBXMLDesc c = WBXMLFirstChild(doc, root); WBXMLDescIsNode(c); c = WBXMLNextSibling(doc, c)) {
        check(++siblings <= doc->length);
        for (WBXMLDesc g = WBXMLFirstChild(doc, c); WBXMLDescIsNode(g); g = WBXMLNextSibling(doc, g))
            check(++siblings <= 2u * doc->length);
        WBXMLFindChildTag(doc, c, root);
    }
    WBXMLFindDescendantTag(doc, root, WBXMLDesc(0x37 << 16), 300);
    WmlDeckGetHead(doc);
    WmlDeckGetTemplate(doc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size > 0xFFFF) return 0;
    NqMID* vars = VarsSetValueStr(nullptr, "a", "x y");
    vars = VarsSetValueStr(vars, "b", "%41");
    WBXMLDoc doc;
    if (WmlDocOpen(&doc, data, int32_t(size))) {
        check(doc.deckOffset + doc.length == size && data[size - 1] == 0x01);
        WBXMLSetVarList(&doc, vars);
        walk(&doc);
        int32_t open = 0;
        int32_t n = WmlDeckCopyToSelect(&doc, nullptr, nullptr, &open);
        check(n >= 0 && size_t(n) <= size);
        std::vector<uint8_t> copy(size_t(n) + 1);
        WmlDeckCopyToSelect(&doc, nullptr, copy.data(), &open);
        WmlDocKeepVariables(&doc);
        walk(&doc);
    }
    if (WBXMLDocInit(data, int32_t(size), &doc, 3, 3, 0)) {
        // The WML tables are sorted by token, so they serve as searched pages too.
        WBXMLAddTagCodepage(&doc, 0, kWmlTagCount, kWmlTags);
        WBXMLAddTagCodepage(&doc, 1, 10, kWmlTags);
        WBXMLAddTagCodepage(&doc, 255, kWmlTagCount, kWmlTags);
        WBXMLAddAttrCodepage(&doc, 0, uint8_t(kWmlAttrCount), kWmlAttrs);
        WBXMLAddAttrCodepage(&doc, 1, 20, kWmlAttrs + 100);
        WBXMLSetExtensionCallback(&doc, WmlVariableCallback);
        WBXMLSetVarList(&doc, vars);
        walk(&doc);
    }
    std::string tree, error;
    browse_tree("application/vnd.wap.wmlc", data, int32_t(size), &tree, &error);
    NqMidUnref(vars);
    NqMidLegacyReleaseAll();
    return 0;
}
