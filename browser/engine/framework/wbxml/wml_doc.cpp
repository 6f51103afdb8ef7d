// Opening compiled WML decks, WML variable references, the deck queries and the select copy.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "browser/engine/framework/request/url.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/framework/wbxml/wbxml_internal.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/engine/uitext/uitext_glue.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"

using namespace wbxml;

namespace {

// The text cut to room - 1 characters and NUL-terminated when out is given: its length + 1.
int32_t copy_cut(const char* text, char* out, int32_t room) {
    if (room <= 0) return 0;
    size_t n = strlen(text);
    if (n > size_t(room - 1)) n = size_t(room - 1);
    if (out) {
        memcpy(out, text, n);
        out[n] = 0;
    }
    return int32_t(n) + 1;
}

bool hex4(const char* s) {
    for (int i = 0; i < 4; i++)
        if (!isxdigit(static_cast<unsigned char>(s[i]))) return false;
    return s[4] == 0;
}

// The name of a variable reference at a body offset: EXT_I inline, EXT_T from the string table.
const char* reference_name(const WBXMLDoc* doc, uint32_t offset) {
    uint8_t t = at(doc, offset);
    if (t >= kWBXMLExtI0 && t <= kWBXMLExtI2) {
        uint32_t o = offset + 1;
        if (at(doc, o) == kWBXMLStrI) o++;
        return inline_string(doc, o);
    }
    if (t >= kWBXMLExtT0 && t <= kWBXMLExtT2) {
        uint32_t index = WbxmlMbUintAt(doc, doc->deck + offset + 1);
        return WBXMLStringAt(doc, index);
    }
    return nullptr;
}

// The offset of a pointer into the body, or the body length when it lies outside.
uint32_t body_offset(const WBXMLDoc* doc, const uint8_t* p) {
    if (!p || p < doc->deck || p >= doc->deck + doc->length) return doc->length;
    return uint32_t(p - doc->deck);
}

WBXMLDesc first_before_card(WBXMLDoc* doc, uint8_t tag) {
    WBXMLDesc root = WBXMLGetRoot(doc);
    for (WBXMLDesc c = WBXMLFirstChild(doc, root); WBXMLDescIsNode(c);
         c = WBXMLNextSibling(doc, c)) {
        if (WBXMLDescKind(c) != kWBXMLElement) continue;
        if (WBXMLDescTag(c) == kWmlTagCard) return 0;
        if (WBXMLDescTag(c) == tag) return c;
    }
    return 0;
}

struct EndRecord {
    int16_t end;
    int16_t unused;
    int32_t element;
};

} // namespace

int32_t WmlDocOpen(WBXMLDoc* doc, const uint8_t* data, int32_t length) {
    if (!WBXMLDocInit(data, length, doc, 2, 2, 1)) return 0;
    WBXMLAddTagCodepage(doc, 0, kWmlTagCount, kWmlTags);
    WBXMLAddAttrCodepage(doc, 0, uint8_t(kWmlAttrCount), kWmlAttrs);
    WBXMLSetExtensionCallback(doc, WmlVariableCallback);
    return 1;
}

void WmlDocKeepVariables(WBXMLDoc* doc) {
    WBXMLSetExtensionCallback(doc, WmlKeepVariableCallback);
}

uint32_t WbxmlMbUintAt(const WBXMLDoc* doc, const uint8_t* p) {
    uint32_t value = 0;
    WBXMLReadMbUint(doc, body_offset(doc, p), &value);
    return value;
}

int32_t WmlGetVariableValue(WBXMLDoc* doc, const char* name, int32_t mode, char* out,
                            int32_t room) {
    if (out && room > 0) out[0] = 0;
    if (!name || !name[0] || room <= 0) return 0;
    if (name[0] == '^' && hex4(name + 1)) {
        const char* text = TVGetResource(int32_t(strtol(name + 1, nullptr, 16)));
        return copy_cut(text && text[0] ? text : name, out, room);
    }
    if (!doc->varList) return 0;
    const char* value = VarsFindValue(doc->varList, name);
    if (!value) return 0;
    int32_t got;
    switch (mode) {
    case 0:
        got = UrlEscapeSpaces20(out, value, room);
        break;
    case 1:
        got = UrlUnescape(out, value, room);
        break;
    default:
        return copy_cut(value, out, room);
    }
    if (out) return int32_t(strlen(out)) + 1;
    return got < room ? got : room;
}

int32_t WmlVariableCallback(WBXMLDoc* doc, const uint8_t* token, char* out, int32_t room) {
    if (out && room > 0) out[0] = 0;
    uint32_t offset = body_offset(doc, token);
    uint8_t t = at(doc, offset);
    if (!(t >= kWBXMLExtI0 && t <= kWBXMLExtI2) && !(t >= kWBXMLExtT0 && t <= kWBXMLExtT2))
        return 0;
    return WmlGetVariableValue(doc, reference_name(doc, offset), t & 3, out, room);
}

int32_t WmlKeepVariableCallback(WBXMLDoc* doc, const uint8_t* token, char* out, int32_t room) {
    if (out && room > 0) out[0] = 0;
    const char* name = reference_name(doc, body_offset(doc, token));
    if (!name || room < 2) return 0;
    size_t n = strlen(name);
    if (n > size_t(room - 2)) n = size_t(room - 2);
    if (out) {
        out[0] = char(kWBXMLExt0);
        memcpy(out + 1, name, n);
        out[n + 1] = 0;
    }
    return int32_t(n) + 2;
}

int32_t WbxmlCopyValueText(WBXMLDoc* doc, WBXMLDesc node, char* buffer, int32_t size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    if (WBXMLDescKind(node) != kWBXMLContent) return 0;
    uint8_t t = WBXMLDescToken(node);
    if (t == kWBXMLStrI || t == kWBXMLStrT)
        return copy_cut(WBXMLGetString(doc, node, nullptr), buffer, size) - 1;
    if (t == kWBXMLEntity) {
        uint32_t code = WBXMLGetEntity(doc, node);
        if (code == 0 || code >= 128 || size < 2) return 0;
        buffer[0] = char(code);
        buffer[1] = 0;
        return 1;
    }
    if (WBXMLIsExtensionToken(t)) {
        char value[1024];
        if (WBXMLExpandVariable(doc, node, value, sizeof value) <= 0) return 0;
        return copy_cut(value, buffer, size) - 1;
    }
    return 0;
}

WBXMLDesc WmlDeckGetHead(WBXMLDoc* doc) {
    return first_before_card(doc, kWmlTagHead);
}

WBXMLDesc WmlDeckGetTemplate(WBXMLDoc* doc) {
    return first_before_card(doc, kWmlTagTemplate);
}

WBXMLDesc WmlOptionOnPick(WBXMLDoc* doc, WBXMLDesc option) {
    NQ_ASSERT(WBXMLDescKind(option) == kWBXMLElement && WBXMLDescTag(option) == kWmlTagOption);
    WBXMLDesc a = WBXMLFindAttributeToken(doc, option, kWmlAttrOnpick, 0);
    if (a) return a;
    for (WBXMLDesc c = WBXMLFirstChild(doc, option); WBXMLDescIsNode(c);
         c = WBXMLNextSibling(doc, c))
        if (WBXMLDescKind(c) == kWBXMLElement && WBXMLDescTag(c) == kWmlTagOnevent) return c;
    return 0;
}

int32_t WmlAttrValueIs(WBXMLDoc* doc, WBXMLDesc attribute, const char* value) {
    char text[34];
    WBXMLGetAttributeValue(doc, attribute, text, sizeof text);
    return value && !strcmp(text, value) ? 1 : 0;
}

int32_t WmlIsTextStyleTag(uint8_t tag) {
    switch (tag & 0x3F) {
    case 0x24: // b
    case 0x3D: // u
    case 0x2D: // i
    case 0x25: // big
    case 0x38: // small
    case 0x29: // em
    case 0x39: // strong
        return 1;
    default:
        return 0;
    }
}

int32_t WmlDeckCopyToSelect(WBXMLDoc* doc, const char* id, uint8_t* buffer, int32_t* openSelect) {
    if (openSelect) *openSelect = 0;
    WBXMLDesc select = 0;
    bool found = false;
    // Document order from the root; every step moves forward, the body's end stops it.
    for (WBXMLDesc d = WBXMLGetRoot(doc);;) {
        if (WBXMLDescKind(d) == kWBXMLElement && WBXMLDescTag(d) == kWmlTagSelect) {
            WBXMLDesc a = id ? WBXMLFindAttribute(doc, d, "id") : 0;
            char own[33] = "";
            if (a) WBXMLGetAttributeValue(doc, a, own, sizeof own);
            if (!id || (a && !strncmp(own, id, 32))) {
                select = d, found = true;
                break;
            }
        }
        WBXMLDesc next = WBXMLNextNode(doc, d);
        if (WBXMLDescOffset(next) <= WBXMLDescOffset(d)) break;
        d = next;
    }
    if (!found) return 0;
    uint32_t cut;
    bool content = WBXMLDescHasContent(select);
    if (content) {
        WBXMLDesc c = WBXMLFirstChild(doc, select);
        while (WBXMLDescIsNode(c) &&
               !(WBXMLDescKind(c) == kWBXMLElement && WBXMLDescTag(c) == kWmlTagOption))
            c = WBXMLNextSibling(doc, c);
        cut = WBXMLDescOffset(c);
    } else {
        cut = WBXMLDescOffset(WBXMLNextSibling(doc, select));
    }
    int32_t result = int32_t(doc->deckOffset + cut);
    if (buffer) {
        memcpy(buffer, doc->start, size_t(result));
        if (!content) {
            buffer[doc->deckOffset + WBXMLDescOffset(select)] |= 0x40;
            if (openSelect) *openSelect = 1;
        }
    } else if (!content && openSelect) {
        *openSelect = 1;
    }
    return result;
}

int32_t WmlBuildEndMap(WBXMLDoc* doc, WBXMLDesc from, WBXMLDesc to, NqMID* map) {
    WBXMLDesc stack[31];
    int32_t top = 0, count = 0;
    if (map) NqMidResize(map, 0);
    uint32_t end = WBXMLDescOffset(to);
    for (WBXMLDesc d = from; WBXMLDescOffset(d) < end && WBXMLDescOffset(d) < doc->length;) {
        if (WBXMLDescKind(d) == kWBXMLElement && WBXMLDescHasContent(d)) {
            if (top == 31) return -1;
            stack[top++] = d;
        } else if (WBXMLDescKind(d) == kWBXMLEnd && top > 0) {
            EndRecord r{int16_t(WBXMLDescOffset(d)), 0, stack[--top]};
            if (map) {
                NqMidResize(map, (count + 1) * int32_t(sizeof r));
                memcpy(static_cast<uint8_t*>(NqMidGetPtr(map)) + count * sizeof r, &r, sizeof r);
            }
            count++;
        }
        WBXMLDesc next = WBXMLNextNode(doc, d);
        if (WBXMLDescOffset(next) <= WBXMLDescOffset(d)) break;
        d = next;
    }
    return count + 1;
}

WBXMLDesc WmlEndMapLookup(int32_t endOffset, NqMID* map) {
    if (!map) return 0;
    int32_t n = NqMidGetSize(map) / int32_t(sizeof(EndRecord));
    const EndRecord* r = static_cast<const EndRecord*>(NqMidGetPtr(map));
    for (int32_t i = 0; i < n; i++)
        if (r[i].end == int16_t(endOffset)) return r[i].element;
    return 0;
}
