// Reading values and names: attribute values assembled from their prefix and value parts into
// a caller buffer (always NUL-terminated within it), strings, entities, opaque data,
// extensions, the comparators and the finders.
#include <cstdlib>
#include <cstring>

#include "browser/engine/framework/wbxml/wbxml_internal.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"

using namespace wbxml;

namespace {

// Appends into a buffer of room characters (plus its NUL); without a buffer only counts.
struct Out {
    char* buffer;
    int32_t room;
    int32_t n;
    int32_t left() const { return room - n; }
    void put(const void* bytes, uint32_t length) {
        int32_t take = length < uint32_t(left()) ? int32_t(length) : left();
        if (buffer && take > 0) memcpy(buffer + n, bytes, size_t(take));
        n += take;
    }
    void put_text(const char* text) {
        if (text) put(text, uint32_t(strlen(text)));
    }
};

const char* after_equals(const char* name) {
    if (!name) return "";
    const char* eq = strchr(name, '=');
    return eq ? eq + 1 : "";
}

uint8_t page_of(const WBXMLPageSlot* slot) {
    uint8_t page = slot && slot->table ? slot->page : 0;
    return page == 255 ? 0 : page;
}

bool same_tag_page(const WBXMLDoc* doc, uint32_t a, uint32_t b) {
    return a == b || page_of(tag_slot(doc, a)) == page_of(tag_slot(doc, b));
}

bool same_attr_page(const WBXMLDoc* doc, uint32_t a, uint32_t b) {
    return a == b || page_of(attr_slot(doc, a)) == page_of(attr_slot(doc, b));
}

const char* without_p(const char* name) {
    return name[0] == 'p' && name[1] == ':' ? name + 2 : name;
}

// The assembled value of the attribute whose start is at the descriptor.
int32_t read_value(WBXMLDoc* doc, WBXMLDesc attribute, Out* out) {
    if (WBXMLDescKind(attribute) != kWBXMLAttribute) return 0;
    uint32_t ts = WBXMLDescTagSlot(attribute), as = WBXMLDescAttrSlot(attribute);
    WBXMLDesc d = WBXMLMakeDesc(doc, WBXMLDescOffset(attribute), ts, as, kWBXMLAttribute);
    if (WBXMLDescKind(d) != kWBXMLAttribute) return 0;
    as = WBXMLDescAttrSlot(d);
    uint32_t offset = WBXMLDescOffset(d);
    uint8_t t = WBXMLDescToken(d);
    if (t == kWBXMLLiteral) {
        offset = WBXMLReadMbUint(doc, offset + 1, nullptr);
    } else {
        out->put_text(after_equals(attr_name(doc, as, t)));
        offset++;
    }
    while (offset < doc->length) {
        t = doc->deck[offset];
        if (t == kWBXMLTokEnd || is_attr_start(t)) break;
        switch (t) {
        case kWBXMLSwitchPage:
            if (offset + 1 >= doc->length) return out->n;
            if (!doc->dense) as = find_slot(doc, true, doc->deck[offset + 1]);
            offset += 2;
            continue;
        case kWBXMLStrI:
            out->put_text(inline_string(doc, offset + 1));
            offset = skip_string(doc, offset + 1);
            continue;
        case kWBXMLStrT: {
            uint32_t index = 0;
            offset = WBXMLReadMbUint(doc, offset + 1, &index);
            out->put_text(WBXMLStringAt(doc, index));
            continue;
        }
        case kWBXMLOpaque: {
            uint32_t n = 0;
            uint32_t data = WBXMLReadMbUint(doc, offset + 1, &n);
            if (n > doc->length - data) return out->n; // cut: nothing of it is read
            out->put(doc->deck + data, n);
            offset = data + n;
            continue;
        }
        default:
            break;
        }
        if (WBXMLIsExtensionToken(t)) {
            if (doc->extension) {
                int32_t left = out->left();
                int32_t got = doc->extension(doc, doc->deck + offset,
                                             out->buffer ? out->buffer + out->n : nullptr, left + 1);
                if (got > 1) out->n += got - 1 < left ? got - 1 : left;
            }
            uint32_t o = offset;
            WBXMLSkipContent(doc, &o);
            offset = o;
            continue;
        }
        if (t == kWBXMLEntity || t == kWBXMLPI) { // an entity adds nothing to a value
            offset = skip_attr_part(doc, offset);
            continue;
        }
        if (t >= 0x85) {
            const char* name = attr_name(doc, as, t);
            if (name) {
                const char* text = strchr(name, '=') ? after_equals(name) : name;
                out->put(text, uint32_t(strcspn(text, "\"")));
            }
        }
        offset++;
    }
    return out->n;
}

} // namespace

int32_t WBXMLGetAttributeValue(WBXMLDoc* doc, WBXMLDesc attribute, char* buffer, int32_t size) {
    Out out{buffer, buffer ? size - 1 : 32767 - 1, 0};
    if (buffer && size <= 0) return 0;
    read_value(doc, attribute, &out);
    if (buffer) buffer[out.n] = 0;
    return out.n + 1;
}

const char* WBXMLGetString(WBXMLDoc* doc, WBXMLDesc node, uint16_t* length) {
    const char* text = nullptr;
    uint32_t offset = WBXMLDescOffset(node);
    if (WBXMLDescKind(node) == kWBXMLContent) {
        if (WBXMLDescToken(node) == kWBXMLStrI) {
            text = inline_string(doc, offset + 1);
        } else if (WBXMLDescToken(node) == kWBXMLStrT) {
            uint32_t index = 0;
            WBXMLReadMbUint(doc, offset + 1, &index);
            text = WBXMLStringAt(doc, index);
        }
    }
    if (!text) text = "";
    if (length) *length = uint16_t(strlen(text));
    return text;
}

uint32_t WBXMLGetEntity(WBXMLDoc* doc, WBXMLDesc node) {
    if (WBXMLDescKind(node) != kWBXMLContent || WBXMLDescToken(node) != kWBXMLEntity) return 0;
    uint32_t code = 0;
    WBXMLReadMbUint(doc, WBXMLDescOffset(node) + 1, &code);
    return code;
}

const uint8_t* WBXMLGetOpaque(WBXMLDoc* doc, WBXMLDesc node, uint32_t* length) {
    NQ_ASSERT(length);
    if (length) *length = 0;
    if (WBXMLDescKind(node) != kWBXMLContent || WBXMLDescToken(node) != kWBXMLOpaque) return nullptr;
    uint32_t n = 0;
    uint32_t data = WBXMLReadMbUint(doc, WBXMLDescOffset(node) + 1, &n);
    if (data >= doc->length || n > doc->length - data) return nullptr;
    if (length) *length = n;
    return doc->deck + data;
}

int32_t WBXMLExpandVariable(WBXMLDoc* doc, WBXMLDesc node, char* buffer, int32_t size) {
    if (buffer && size > 0) buffer[0] = 0;
    if (!doc->extension || WBXMLDescKind(node) != kWBXMLContent) return 0;
    if (!WBXMLIsExtensionToken(WBXMLDescToken(node))) return 0;
    return doc->extension(doc, doc->deck + WBXMLDescOffset(node), buffer, size);
}

const char* WBXMLGetExtName(WBXMLDoc* doc, WBXMLDesc node) {
    uint8_t t = WBXMLDescToken(node);
    uint32_t offset = WBXMLDescOffset(node);
    const char* name = nullptr;
    if (WBXMLDescKind(node) == kWBXMLContent || WBXMLDescKind(node) == kWBXMLAttribute) {
        if (t >= kWBXMLExtI0 && t <= kWBXMLExtI2) {
            uint32_t o = offset + 1;
            if (at(doc, o) == kWBXMLStrI) o++;
            name = inline_string(doc, o);
        } else if (t >= kWBXMLExtT0 && t <= kWBXMLExtT2) {
            uint32_t index = 0;
            WBXMLReadMbUint(doc, offset + 1, &index);
            name = WBXMLStringAt(doc, index);
        }
    }
    return name ? name : "";
}

const char* WBXMLExtTokenName(uint8_t token) {
    if (!WBXMLIsExtensionToken(token)) return "";
    static const char* const kNames[] = {"WBXMLExt0", "WBXMLExt1", "WBXMLExt2"};
    return kNames[token & 3];
}

const char* WBXMLTagName(WBXMLDoc* doc, WBXMLDesc element) {
    if (WBXMLDescKind(element) != kWBXMLElement) return nullptr;
    uint8_t tag = WBXMLDescTag(element);
    if (tag == kWBXMLLiteral) return literal_name(doc, WBXMLDescOffset(element));
    return tag_name(doc, WBXMLDescTagSlot(element), tag);
}

const char* WBXMLAttrName(WBXMLDoc* doc, WBXMLDesc attribute) {
    if (WBXMLDescKind(attribute) != kWBXMLAttribute) return nullptr;
    uint8_t t = WBXMLDescToken(attribute);
    if (t == kWBXMLLiteral) return literal_name(doc, WBXMLDescOffset(attribute));
    return attr_name(doc, WBXMLDescAttrSlot(attribute), t);
}

const char* WBXMLAttrNameByToken(WBXMLDoc* doc, uint32_t attrSlot, uint8_t token) {
    return attr_name(doc, attrSlot, token);
}

uint32_t WBXMLTagTokenFromName(WBXMLDoc* doc, const char* name) {
    if (!name) return 0xFFFF;
    for (uint32_t i = 0; i < doc->tagSlots; i++) {
        const WBXMLPageSlot* s = tag_slot(doc, i);
        if (!s->table) continue;
        for (uint32_t e = 0; e < s->count; e++)
            if (s->table[e].name && !strcasecmp(s->table[e].name, name))
                return i << 8 | s->table[e].token;
    }
    return 0xFFFF;
}

int32_t WBXMLCompareTagToken(WBXMLDoc* doc, WBXMLDesc a, WBXMLDesc b) {
    bool la = WBXMLDescTag(a) == kWBXMLLiteral, lb = WBXMLDescTag(b) == kWBXMLLiteral;
    if (!la && !lb)
        return WBXMLDescTag(a) == WBXMLDescTag(b) &&
                       same_tag_page(doc, WBXMLDescTagSlot(a), WBXMLDescTagSlot(b))
                   ? 0
                   : 1;
    const char* na = WBXMLTagName(doc, a);
    const char* nb = WBXMLTagName(doc, b);
    if (!na || !nb) return 1;
    return strcmp(without_p(na), without_p(nb));
}

int32_t WBXMLCompareTagName(WBXMLDoc* doc, WBXMLDesc element, const char* name) {
    if (!name) return -1;
    const char* tag = WBXMLTagName(doc, element);
    if (!tag) return 1;
    return strcmp(tag, name);
}

int32_t WBXMLCompareAttrName(WBXMLDoc* doc, WBXMLDesc attribute, const char* name) {
    if (!NQ_CHECK(name && name[0])) return 1;
    const char* own = WBXMLAttrName(doc, attribute);
    if (!own) return 1;
    size_t a = strcspn(own, "="), b = strcspn(name, "=");
    if (a != b) return a < b ? -1 : 1;
    return strncmp(own, name, a);
}

int32_t WBXMLCompareAttrToken(WBXMLDoc* doc, WBXMLDesc a, WBXMLDesc b) {
    uint8_t ta = WBXMLDescToken(a), tb = WBXMLDescToken(b);
    if (ta != kWBXMLLiteral && tb != kWBXMLLiteral)
        return ta == tb && same_attr_page(doc, WBXMLDescAttrSlot(a), WBXMLDescAttrSlot(b)) ? 0 : 1;
    const char* na = WBXMLAttrName(doc, a);
    const char* nb = WBXMLAttrName(doc, b);
    if (!na || !nb) return 1;
    size_t la = strcspn(na, "="), lb = strcspn(nb, "=");
    if (la != lb) return 1;
    return strncmp(na, nb, la) ? 1 : 0;
}

int32_t WBXMLCompareAttrValue(WBXMLDoc* doc, WBXMLDesc attribute, const char* value) {
    if (!value) return 1;
    int32_t size = int32_t(strlen(value)) + 2; // one character more than the string
    char local[256];
    char* buffer = size <= int32_t(sizeof local) ? local : static_cast<char*>(NqMalloc(size));
    if (!buffer) return 1;
    WBXMLGetAttributeValue(doc, attribute, buffer, size);
    int32_t result = strcmp(buffer, value);
    if (buffer != local) NqFree(buffer);
    return result;
}

WBXMLDesc WBXMLFindAttribute(WBXMLDoc* doc, WBXMLDesc element, const char* name) {
    if (!name || !name[0]) return 0;
    for (WBXMLDesc a = WBXMLFirstAttribute(doc, element); WBXMLDescKind(a) == kWBXMLAttribute;
         a = WBXMLNextAttribute(doc, a))
        if (!WBXMLCompareAttrName(doc, a, name)) return a;
    return 0;
}

WBXMLDesc WBXMLFindAttributeByDesc(WBXMLDoc* doc, WBXMLDesc element, WBXMLDesc attribute) {
    for (WBXMLDesc a = WBXMLFirstAttribute(doc, element); WBXMLDescKind(a) == kWBXMLAttribute;
         a = WBXMLNextAttribute(doc, a))
        if (!WBXMLCompareAttrToken(doc, a, attribute)) return a;
    return 0;
}

WBXMLDesc WBXMLFindAttributeToken(WBXMLDoc* doc, WBXMLDesc element, uint8_t token, uint8_t page) {
    uint8_t want = page == 255 ? 0 : page;
    for (WBXMLDesc a = WBXMLFirstAttribute(doc, element); WBXMLDescKind(a) == kWBXMLAttribute;
         a = WBXMLNextAttribute(doc, a)) {
        uint8_t t = WBXMLDescToken(a);
        if (t == kWBXMLLiteral || t != token) continue;
        uint32_t slot = WBXMLDescAttrSlot(a);
        if (slot == page || page_of(attr_slot(doc, slot)) == want) return a;
    }
    return 0;
}

WBXMLDesc WBXMLFindChildTag(WBXMLDoc* doc, WBXMLDesc element, WBXMLDesc tag) {
    for (WBXMLDesc c = WBXMLFirstChild(doc, element); WBXMLDescIsNode(c);
         c = WBXMLNextSibling(doc, c))
        if (WBXMLDescKind(c) == kWBXMLElement && !WBXMLCompareTagToken(doc, c, tag)) return c;
    return 0;
}

WBXMLDesc WBXMLFindNextSiblingTag(WBXMLDoc* doc, WBXMLDesc node, WBXMLDesc tag) {
    for (WBXMLDesc c = WBXMLNextSibling(doc, node); WBXMLDescIsNode(c);
         c = WBXMLNextSibling(doc, c))
        if (WBXMLDescKind(c) == kWBXMLElement && !WBXMLCompareTagToken(doc, c, tag)) return c;
    return 0;
}

WBXMLDesc WBXMLFindDescendantTag(WBXMLDoc* doc, WBXMLDesc element, WBXMLDesc tag, int32_t depth) {
    // The children of a level first, then each child's own descendants, one level less deep;
    // kept on an explicit stack of at most kWBXMLMaxDepth levels.
    struct Frame {
        WBXMLDesc next; // the next child whose descendants are searched
    };
    Frame stack[kWBXMLMaxDepth];
    if (depth > kWBXMLMaxDepth) depth = kWBXMLMaxDepth;
    if (depth <= 0) return 0;
    int32_t top = 0;
    WBXMLDesc found = WBXMLFindChildTag(doc, element, tag);
    if (found) return found;
    stack[0].next = WBXMLFirstChild(doc, element);
    while (top >= 0) {
        WBXMLDesc c = stack[top].next;
        if (!WBXMLDescIsNode(c)) {
            top--;
            continue;
        }
        stack[top].next = WBXMLNextSibling(doc, c);
        if (WBXMLDescKind(c) != kWBXMLElement || !WBXMLDescHasContent(c) || top + 1 >= depth)
            continue;
        found = WBXMLFindChildTag(doc, c, tag);
        if (found) return found;
        stack[++top].next = WBXMLFirstChild(doc, c);
    }
    return 0;
}

WBXMLDesc WBXMLFindChildByName(WBXMLDoc* doc, WBXMLDesc element, const char* prefix) {
    if (!prefix) return 0;
    size_t n = strlen(prefix);
    for (WBXMLDesc c = WBXMLFirstChild(doc, element); WBXMLDescIsNode(c);
         c = WBXMLNextSibling(doc, c)) {
        const char* name = WBXMLTagName(doc, c);
        if (name && !strncmp(name, prefix, n)) return c;
    }
    return 0;
}

WBXMLDesc WBXMLFindNextSiblingByName(WBXMLDoc* doc, WBXMLDesc node, const char* name) {
    if (!name) return 0;
    for (WBXMLDesc c = WBXMLNextSibling(doc, node); WBXMLDescIsNode(c);
         c = WBXMLNextSibling(doc, c)) {
        const char* own = WBXMLTagName(doc, c);
        if (own && !strcmp(own, name)) return c;
    }
    return 0;
}
