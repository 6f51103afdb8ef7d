// Style sheets and style attributes from outside: the fuzzed text is parsed as a page's sheet
// (every @import it names is served the same text again, so imports loop), then the elements of
// a small page whose style attribute is fuzzed too are asked every property. Each lookup ends
// with a value or none, the saved-page lists are made, and the style gives back every handle.
#include <cstdint>
#include <cstring>
#include <string>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/css/css.h"
#include "browser/engine/css/css_neighbours.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "tests/fuzz/fuzz_show_double.h"
#include "tests/fuzz/nq_fuzz_core.h"

namespace {

using nq_fuzz::check;

int32_t g_live = 0;
std::string g_sheet;

uint32_t serve(const char*, int32_t* status) {
    *status = 2;
    return ptr_word(GlueMemNewFromBytes(g_sheet.c_str(), int32_t(g_sheet.size() + 1)));
}

// A deck whose card carries the fuzzed style attribute, with a p (class "a b", id "i", the
// style too) holding an a (class "x"): WML tokens, attribute names from the string table.
std::string deck(const std::string& style) {
    std::string strtab("style\0class\0id\0", 15);
    std::string d;
    d += '\x03';
    d += '\x04';
    d += '\x6A';
    d += char(strtab.size());
    d += strtab;
    auto attr = [&](char index, const std::string& value) {
        d += '\x04';
        d += index;
        d += '\x03';
        d += value;
        d += '\0';
    };
    d += '\x7F';       // wml, content
    d += '\xE7';       // card, attributes and content
    attr(0, style);
    d += '\x01';
    d += '\xE0';       // p
    attr(6, "a b");
    attr(12, "i");
    attr(0, style);
    d += '\x01';
    d += '\xDC';       // a
    attr(6, "x");
    d += '\x01';
    d += "\x03t";
    d += '\0';
    d += '\x01';       // a
    d += '\x01';       // p
    d += '\x01';       // card
    d += '\x01';       // wml
    return d;
}

void ask_all(WBXMLDoc* doc, uint32_t style) {
    int32_t path[4];
    int32_t depth = 0;
    for (WBXMLDesc e = WBXMLGetRoot(doc); WBXMLDescKind(e) == kWBXMLElement && depth < 4;) {
        for (int32_t p = 0; p < kCssExtraEnd; p++) {
            uint32_t v = CssElementProperty(doc, e, style, path, depth, p);
            if (v) {
                check(NqMidGetPtr(word_ptr<NqMID>(v)) != nullptr);
                GlueMemRelease(word_ptr<NqMID>(v));
            }
        }
        path[depth++] = e;
        if (!WBXMLDescHasContent(e)) break;
        e = WBXMLFirstChild(doc, e);
    }
}

} // namespace

// The engine memory the style module takes, on the suite's handles.
NqMID* GlueMemAlloc(int32_t size, int32_t) {
    NqMID* m = NqMidAlloc(size, 3);
    if (m && size > 0) memset(NqMidGetPtr(m), 0, size_t(size));
    if (m) g_live++;
    return m;
}
void GlueMemFix(NqMID* mid) {
    NqMidLock(mid);
}
void GlueMemRetain(NqMID* mid) {
    NqMidRef(mid);
}
void GlueMemRelease(NqMID* mid) {
    if (!mid) return;
    if (NqMidGetRefs(mid) == 1) g_live--;
    NqMidUnref(mid);
}
void GlueMemFree(NqMID* mid) {
    if (!mid) return;
    while (NqMidGetLocks(mid)) NqMidUnlock(mid);
    NqMidDelete(mid);
    g_live--;
}
int32_t GlueMemGetUseCount(NqMID* mid) {
    return mid ? NqMidGetRefs(mid) : 0;
}
NqMID* GlueMemNewFromBytes(const void* bytes, int32_t count) {
    NqMID* m = GlueMemAlloc(count, 0);
    if (m && count > 0) memcpy(NqMidGetPtr(m), bytes, size_t(count));
    return m;
}
void* GlueMemLock(NqMID* mid) {
    return mid ? NqMidLock(mid) : nullptr;
}
void GlueMemUnlock(NqMID* mid) {
    if (mid) NqMidUnlock(mid);
}
int32_t GlueMemResize(NqMID* mid, int32_t size, int32_t) {
    return NqMidResizeEx(mid, size, 3) ? 0 : -1;
}
// The layout's open elements: the target gives its ancestors as element references.
int32_t LayoutSnapshotElement(uint32_t) {
    return -1;
}
int32_t MemListGetCount(const MemList*) {
    return 0;
}
void* MemListGetItem(const MemList*, int32_t) {
    return nullptr;
}
const char* TVGetResource(int32_t) {
    return "p { color: red }";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nq_fuzz::start_core();
    if (size > 0xF000) return 0;
    // The sheet, then after a NUL the style attribute (without NULs, kept short).
    const char* text = reinterpret_cast<const char*>(data);
    size_t cut = 0;
    while (cut < size && data[cut]) cut++;
    g_sheet.assign(text, cut);
    std::string attribute;
    for (size_t i = cut + 1; i < size && attribute.size() < 200; i++)
        if (data[i]) attribute += char(data[i]);
    fuzz_show_reset(serve);
    std::string bytes = deck(attribute);
    WBXMLDoc doc;
    check(WmlDocOpen(&doc, reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size())) != 0);
    int32_t before = g_live;
    uint32_t style = CssStyleNew(&doc);
    check(style != 0);
    CssParseSheet(&doc, style, g_sheet.data(), int32_t(g_sheet.size()), 1);
    check(CssRuleCount(style) <= kCssMaxRules);
    ask_all(&doc, style);
    CssStyleRelease(style);
    uint32_t sheet = ptr_word(GlueMemNewFromBytes(g_sheet.c_str(), int32_t(g_sheet.size() + 1)));
    for (uint32_t list : {CssCollectImports(sheet, 0), CssFirstImport(sheet)})
        if (list) GlueMemRelease(word_ptr<NqMID>(list));
    GlueMemRelease(word_ptr<NqMID>(sheet));
    fuzz_show_reset(nullptr);
    check(g_live == before);
    return 0;
}
