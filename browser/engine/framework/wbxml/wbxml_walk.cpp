// Descriptors and walks. Every step moves at least one octet forward and stops at the body's
// end, where an element that never ended reads as ended: walks are loops, never recursion.
#include <cstring>

#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/engine/framework/wbxml/wbxml_internal.h"
#include "browser/framework/core/nq_assert.h"

using namespace wbxml;

namespace wbxml {

uint32_t find_slot(const WBXMLDoc* doc, bool attributes, uint8_t page) {
    uint32_t count = attributes ? doc->attrSlots : doc->tagSlots;
    for (uint32_t i = 0; i < count; i++) {
        const WBXMLPageSlot* s = attributes ? attr_slot(doc, i) : tag_slot(doc, i);
        if (s->table && s->page == page) return i;
    }
    return 0;
}

const char* slot_name_in(const WBXMLPageSlot* slot, uint8_t token, bool dense) {
    if (!slot || !slot->table || token < 5) return nullptr;
    // Dense tables are indexed by token - 5; the others are sorted by token.
    if (dense) return uint32_t(token - 5) < slot->count ? slot->table[token - 5].name : nullptr;
    int32_t lo = 0, hi = int32_t(slot->count) - 1;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        uint8_t t = slot->table[mid].token;
        if (t == token) return slot->table[mid].name;
        if (t < token) lo = mid + 1;
        else hi = mid - 1;
    }
    return nullptr;
}

uint32_t skip_string(const WBXMLDoc* doc, uint32_t offset) {
    if (offset >= doc->length) return doc->length;
    const void* nul = memchr(doc->deck + offset, 0, doc->length - offset);
    if (!nul) return doc->length;
    return uint32_t(static_cast<const uint8_t*>(nul) - doc->deck) + 1;
}

const char* inline_string(const WBXMLDoc* doc, uint32_t offset) {
    if (offset >= doc->length || !memchr(doc->deck + offset, 0, doc->length - offset))
        return nullptr;
    return reinterpret_cast<const char*>(doc->deck + offset);
}

bool is_attr_start(uint8_t t) {
    return t == kWBXMLLiteral || (t >= 0x05 && t < 0x80 && (t < 0x40 || t > 0x43));
}

uint32_t skip_attr_part(const WBXMLDoc* doc, uint32_t offset) {
    uint8_t t = at(doc, offset);
    if (t == kWBXMLLiteral) return WBXMLReadMbUint(doc, offset + 1, nullptr);
    uint32_t o = offset;
    if (WBXMLSkipContent(doc, &o)) return o;
    if (t == kWBXMLPI) {
        uint32_t end = offset + 1;
        while (end < doc->length && doc->deck[end] != kWBXMLTokEnd)
            end++;
        return end < doc->length ? end + 1 : doc->length;
    }
    return offset + 1;
}

const char* literal_name(const WBXMLDoc* doc, uint32_t offset) {
    uint32_t index = 0;
    uint32_t after = WBXMLReadMbUint(doc, offset + 1, &index);
    if (after >= doc->length) return nullptr; // a LITERAL needs at least its END after it
    return WBXMLStringAt(doc, index);
}

} // namespace wbxml

bool WBXMLIsContentToken(uint8_t t) {
    return t == kWBXMLEntity || t == kWBXMLStrI || (t >= 0x40 && t <= 0x42) ||
           (t >= 0x80 && t <= 0x83) || (t >= 0xC0 && t <= 0xC3);
}

bool WBXMLIsExtensionToken(uint8_t t) {
    return (t >= 0x40 && t <= 0x42) || (t >= 0x80 && t <= 0x82) || (t >= 0xC0 && t <= 0xC2);
}

uint32_t WBXMLReadMbUint(const WBXMLDoc* doc, uint32_t offset, uint32_t* value) {
    uint32_t v = 0;
    int32_t n = 0;
    if (offset < doc->length) n = UintvarDecode(&v, doc->deck + offset, int32_t(doc->length - offset));
    if (value) *value = n > 0 ? v : 0;
    return n > 0 ? offset + uint32_t(n) : doc->length;
}

namespace {

uint32_t skip_pi(const WBXMLDoc* doc, uint32_t offset) {
    uint32_t end = offset + 1;
    while (end < doc->length && doc->deck[end] != kWBXMLTokEnd)
        end++;
    return end < doc->length ? end + 1 : doc->length;
}

WBXMLDesc make(uint32_t kind, uint32_t ts, uint32_t as, uint8_t token, uint32_t offset) {
    return WBXMLDesc(kind << 30 | (ts & 7) << 27 | (as & 7) << 24 | uint32_t(token) << 16 |
                     (offset & 0xFFFF));
}

WBXMLDesc end_of_body(const WBXMLDoc* doc, uint32_t ts, uint32_t as) {
    return WBXMLMakeEndDesc(ts, as, doc->length ? doc->length - 1u : 0u);
}

// Steps over a node of a sibling walk: the offset after it, the depth changed by its kind.
uint32_t step(WBXMLDoc* doc, WBXMLDesc node, uint32_t* ts, uint32_t* as, int32_t* depth) {
    uint32_t offset = WBXMLDescOffset(node);
    switch (WBXMLDescKind(node)) {
    case kWBXMLElement: {
        offset = WBXMLSkipTag(doc, offset, ts);
        if (WBXMLDescHasAttributes(node)) offset = WBXMLSkipAttributes(doc, offset, as);
        if (WBXMLDescHasContent(node)) ++*depth;
        return offset;
    }
    case kWBXMLContent: {
        uint32_t o = offset;
        if (offset < doc->length && WBXMLSkipContent(doc, &o)) return o;
        return offset + 1;
    }
    case kWBXMLEnd:
        --*depth;
        return offset + 1;
    default:
        return skip_attr_part(doc, offset);
    }
}

// The first attribute start from offset on (stray value parts passed over), or END.
WBXMLDesc attribute_from(WBXMLDoc* doc, uint32_t offset, uint32_t ts, uint32_t as) {
    for (;;) {
        WBXMLDesc d = WBXMLMakeDesc(doc, offset, ts, as, kWBXMLAttribute);
        if (WBXMLDescKind(d) == kWBXMLEnd || is_attr_start(WBXMLDescToken(d))) return d;
        as = WBXMLDescAttrSlot(d);
        offset = skip_attr_part(doc, WBXMLDescOffset(d));
        if (offset >= doc->length) return end_of_body(doc, ts, as);
    }
}

} // namespace

WBXMLDesc WBXMLMakeDesc(WBXMLDoc* doc, uint32_t offset, uint32_t ts, uint32_t as, uint32_t kind) {
    bool attributes = kind == kWBXMLAttribute;
    for (;;) {
        if (offset >= doc->length) return end_of_body(doc, ts, as);
        uint8_t t = doc->deck[offset];
        if (t == kWBXMLSwitchPage) {
            if (offset + 1 >= doc->length) return end_of_body(doc, ts, as);
            if (!doc->dense) {
                uint32_t slot = find_slot(doc, attributes, doc->deck[offset + 1]);
                (attributes ? as : ts) = slot;
            }
            offset += 2;
            continue;
        }
        if (t == kWBXMLTokEnd) return make(kWBXMLEnd, ts, as, t, offset);
        if (t == kWBXMLPI && !attributes) {
            offset = skip_pi(doc, offset);
            continue;
        }
        if (WBXMLIsContentToken(t)) return make(kWBXMLContent, ts, as, t, offset);
        return make(attributes ? kWBXMLAttribute : kWBXMLElement, ts, as, t, offset);
    }
}

WBXMLDesc WBXMLDescNormalize(WBXMLDoc* doc, WBXMLDesc desc) {
    uint32_t kind = WBXMLDescKind(desc) == kWBXMLAttribute ? kWBXMLAttribute : kWBXMLElement;
    return WBXMLMakeDesc(doc, WBXMLDescOffset(desc), WBXMLDescTagSlot(desc),
                         WBXMLDescAttrSlot(desc), kind);
}

WBXMLDesc WBXMLGetRoot(WBXMLDoc* doc) {
    NQ_ASSERT(doc->deckOffset == doc->strtableOffset + doc->strtableLen);
    return WBXMLMakeDesc(doc, 0, 0, 0, kWBXMLElement);
}

uint32_t WBXMLSkipTag(WBXMLDoc* doc, uint32_t offset, uint32_t* tagSlot) {
    while (offset + 1 < doc->length && doc->deck[offset] == kWBXMLSwitchPage) {
        if (!doc->dense) *tagSlot = find_slot(doc, false, doc->deck[offset + 1]);
        offset += 2;
    }
    if (offset >= doc->length) {
        NQ_ASSERT(offset < doc->length);
        return doc->length;
    }
    uint8_t t = doc->deck[offset];
    if ((t & 0x3F) == kWBXMLLiteral) return WBXMLReadMbUint(doc, offset + 1, nullptr);
    return offset + 1;
}

uint32_t WBXMLSkipAttributes(WBXMLDoc* doc, uint32_t offset, uint32_t* attrSlot) {
    while (offset < doc->length) {
        uint8_t t = doc->deck[offset];
        if (t == kWBXMLSwitchPage) {
            if (offset + 1 >= doc->length) return doc->length;
            if (!doc->dense) *attrSlot = find_slot(doc, true, doc->deck[offset + 1]);
            offset += 2;
        } else if (t == kWBXMLTokEnd) {
            return offset + 1;
        } else {
            offset = skip_attr_part(doc, offset);
        }
    }
    return doc->length;
}

int32_t WBXMLSkipContent(const WBXMLDoc* doc, uint32_t* offset) {
    uint32_t o = *offset;
    if (o >= doc->length) {
        NQ_ASSERT(o < doc->length);
        return 0;
    }
    uint8_t t = doc->deck[o];
    switch (t) {
    case kWBXMLEntity:
    case kWBXMLExtT0:
    case kWBXMLExtT1:
    case kWBXMLExtT2:
    case kWBXMLStrT:
        *offset = WBXMLReadMbUint(doc, o + 1, nullptr);
        return 1;
    case kWBXMLStrI:
        *offset = skip_string(doc, o + 1);
        return 1;
    case kWBXMLExtI0:
    case kWBXMLExtI1:
    case kWBXMLExtI2:
        o++;
        if (at(doc, o) == kWBXMLStrI) o++;
        *offset = skip_string(doc, o);
        return 1;
    case kWBXMLExt0:
    case kWBXMLExt1:
    case kWBXMLExt2:
        *offset = o + 1;
        return 1;
    case kWBXMLOpaque: {
        uint32_t n = 0;
        uint32_t data = WBXMLReadMbUint(doc, o + 1, &n);
        *offset = n > doc->length - data ? doc->length : data + n;
        return 1;
    }
    case kWBXMLPI:
        *offset = skip_pi(doc, o);
        return 1;
    default:
        return 0;
    }
}

WBXMLDesc WBXMLFirstChild(WBXMLDoc* doc, WBXMLDesc node) {
    uint32_t ts = WBXMLDescTagSlot(node), as = WBXMLDescAttrSlot(node);
    if (WBXMLDescKind(node) != kWBXMLElement || !WBXMLDescHasContent(node))
        return WBXMLMakeEndDesc(ts, as, WBXMLDescOffset(node));
    uint32_t offset = WBXMLSkipTag(doc, WBXMLDescOffset(node), &ts);
    if (WBXMLDescHasAttributes(node)) offset = WBXMLSkipAttributes(doc, offset, &as);
    return WBXMLMakeDesc(doc, offset, ts, as, kWBXMLElement);
}

WBXMLDesc WBXMLNextSibling(WBXMLDoc* doc, WBXMLDesc node) {
    uint32_t ts = WBXMLDescTagSlot(node), as = WBXMLDescAttrSlot(node);
    int32_t depth = 0;
    WBXMLDesc current = node;
    for (;;) {
        uint32_t offset = step(doc, current, &ts, &as, &depth);
        if (offset >= doc->length) return end_of_body(doc, ts, as);
        current = WBXMLMakeDesc(doc, offset, ts, as, kWBXMLElement);
        ts = WBXMLDescTagSlot(current);
        as = WBXMLDescAttrSlot(current);
        if (depth <= 0) return current;
    }
}

WBXMLDesc WBXMLNextNode(WBXMLDoc* doc, WBXMLDesc node) {
    uint32_t ts = WBXMLDescTagSlot(node), as = WBXMLDescAttrSlot(node);
    int32_t depth = 0;
    uint32_t offset = step(doc, node, &ts, &as, &depth);
    return WBXMLMakeDesc(doc, offset, ts, as, kWBXMLElement);
}

WBXMLDesc WBXMLFirstAttribute(WBXMLDoc* doc, WBXMLDesc element) {
    uint32_t ts = WBXMLDescTagSlot(element), as = WBXMLDescAttrSlot(element);
    if (WBXMLDescKind(element) != kWBXMLElement || !WBXMLDescHasAttributes(element))
        return WBXMLMakeEndDesc(ts, as, WBXMLDescOffset(element));
    uint32_t offset = WBXMLSkipTag(doc, WBXMLDescOffset(element), &ts);
    return attribute_from(doc, offset, ts, as);
}

WBXMLDesc WBXMLNextAttribute(WBXMLDoc* doc, WBXMLDesc attribute) {
    uint32_t ts = WBXMLDescTagSlot(attribute), as = WBXMLDescAttrSlot(attribute);
    if (WBXMLDescKind(attribute) == kWBXMLEnd) return attribute;
    uint32_t offset = skip_attr_part(doc, WBXMLDescOffset(attribute));
    if (offset >= doc->length) return end_of_body(doc, ts, as);
    return attribute_from(doc, offset, ts, as);
}
