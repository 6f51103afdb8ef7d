// The WAX rewrite: a walk over the source page that copies, repeats or drops elements and
// writes the new body into a growing buffer. Nesting, output size and work are bounded, so no
// page recurses without end or writes past what a document can hold.
#include <cstring>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/flax/flax.h"
#include "browser/engine/framework/util/byte_buffer.h"
#include "browser/engine/taxi/taxi.h"
#include "browser/engine/wax/wax_vars.h"

namespace {

constexpr int32_t kMaxNesting = 64;
// Nodes and loop passes of one rewrite: loops whose passes write nothing still end.
constexpr int32_t kMaxSteps = 100000;
constexpr int32_t kMaxExamined = 255;
uint32_t gTaxiState = 0;

struct Out {
    ByteBuffer b;
    WBXMLDoc* doc;
    uint8_t tagPage, attrPage;
    int32_t nesting;
    int32_t steps;
    bool over;
};

// Counts one node or loop pass; false (and the rewrite failed) past the bound.
bool step(Out* o) {
    if (++o->steps > kMaxSteps) o->over = true;
    return !o->over;
}

void put(Out* o, const void* bytes, int32_t n) {
    if (o->over || n <= 0) return;
    if (o->b.offset + n > kTaxiMaxOutput) {
        o->over = true;
        return;
    }
    BufferPutBytes(&o->b, bytes, n);
}

void put_byte(Out* o, uint8_t c) {
    put(o, &c, 1);
}

uint8_t slot_page(WBXMLDoc* doc, uint32_t slot, bool attribute) {
    uint32_t index = attribute ? doc->tagSlots + slot : slot;
    if (index >= uint32_t(kWBXMLMaxSlots) || !doc->pages[index].table) return 0;
    return doc->pages[index].page;
}

void switch_page(Out* o, uint8_t* current, uint8_t page) {
    if (*current == page) return;
    put_byte(o, kWBXMLSwitchPage);
    put_byte(o, page);
    *current = page;
}

// The end of the token at offset in the attribute or content stream.
uint32_t token_end(WBXMLDoc* doc, uint32_t offset) {
    if (offset >= doc->length) return doc->length;
    uint8_t t = doc->deck[offset];
    if (t == kWBXMLLiteral) return WBXMLReadMbUint(doc, offset + 1, nullptr);
    if (t == kWBXMLSwitchPage) return offset + 2 <= doc->length ? offset + 2 : doc->length;
    uint32_t o = offset;
    if (WBXMLIsContentToken(t) && WBXMLSkipContent(doc, &o) && o > offset) return o;
    return offset + 1;
}

bool name_is(WBXMLDoc* doc, WBXMLDesc attr, const char* name) {
    return WBXMLCompareAttrName(doc, attr, name) == 0;
}

bool is_wax(WBXMLDoc* doc, WBXMLDesc attr) {
    const char* name = WBXMLAttrName(doc, attr);
    return name && std::strncmp(name, "wax:", 4) == 0;
}

// The text of a handle, up to its NUL.
int32_t text_length(NqMID* mid) {
    int32_t size = GlueGetMIDSize(mid);
    const char* p = static_cast<const char*>(GlueMemLock(mid));
    int32_t n = 0;
    while (p && n < size && p[n])
        ++n;
    GlueMemUnlock(mid);
    return n;
}

// Writes a value: a leading 0xC0 becomes 0x42 (a variable reference); an inline string unless
// it already starts one. Either is closed by its NUL.
void put_value(Out* o, NqMID* value) {
    int32_t n = value ? text_length(value) : 0;
    const uint8_t* p = value ? static_cast<const uint8_t*>(GlueMemLock(value)) : nullptr;
    uint8_t first = n ? (p[0] == 0xC0 ? 0x42 : p[0]) : 0;
    bool raw = n && (p[0] == kWBXMLStrI || p[0] == 0xC0);
    if (!raw) put_byte(o, kWBXMLStrI);
    if (n) {
        put_byte(o, first);
        put(o, p + 1, n - 1);
    }
    put_byte(o, 0); // both STR_I and EXT_I_2 take a terminated string
    if (value) GlueMemUnlock(value);
}

// The substituted and expanded value of an attribute; null when the expansion failed.
NqMID* expanded_value(WBXMLDoc* doc, WBXMLDesc attr, int32_t* changed) {
    int32_t substituted = 0;
    NqMID* value = TaxiAttributeValue(doc, attr, &substituted);
    *changed = substituted;
    if (!value) return nullptr;
    char head[kMaxExamined + 1];
    int32_t n = text_length(value);
    if (n > kMaxExamined) n = kMaxExamined;
    std::memcpy(head, GlueMemLock(value), size_t(n));
    GlueMemUnlock(value);
    head[n] = 0;
    if (!FlaxNeedsExpansion(head)) return value;
    NqMID* expanded = FlaxExpand(doc, value);
    if (expanded && expanded != value) *changed = 1;
    GlueMemRelease(value);
    return expanded;
}

NqMID* expand_attr(WBXMLDoc* doc, WBXMLDesc attr) {
    int32_t changed = 0;
    return expanded_value(doc, attr, &changed);
}

bool expands_to(WBXMLDoc* doc, WBXMLDesc attr, const char* text) {
    NqMID* v = expand_attr(doc, attr);
    int32_t n = v ? text_length(v) : -1;
    bool same =
        n == int32_t(std::strlen(text)) && std::memcmp(GlueMemLock(v), text, size_t(n)) == 0;
    if (v) GlueMemUnlock(v);
    if (v) GlueMemRelease(v);
    return same;
}

// A new value after an attribute start whose name carries a value prefix ("href=http://"):
// the prefix is cut from a value that still starts with it; else the start of the bare name in
// the same page is written instead. 0 when there is neither (the attribute stays as written),
// else 1 with the start token and the bytes of the value to skip.
int32_t start_for_value(WBXMLDoc* doc, WBXMLDesc attr, NqMID* value, uint8_t* token, int32_t* cut) {
    *token = WBXMLDescToken(attr);
    *cut = 0;
    const char* name = *token == kWBXMLLiteral ? nullptr : WBXMLAttrName(doc, attr);
    const char* eq = name ? std::strchr(name, '=') : nullptr;
    if (!eq) return 1;
    const char* prefix = eq + 1;
    int32_t n = int32_t(std::strlen(prefix));
    int32_t length = text_length(value);
    bool starts = length >= n && std::memcmp(GlueMemLock(value), prefix, size_t(n)) == 0;
    GlueMemUnlock(value);
    if (starts) {
        *cut = n;
        return 1;
    }
    int32_t bare = int32_t(eq - name);
    for (int32_t t = 0x05; t < 0x80; ++t) {
        const char* other = WBXMLAttrNameByToken(doc, WBXMLDescAttrSlot(attr), uint8_t(t));
        if (other && int32_t(std::strlen(other)) == bare &&
            std::memcmp(other, name, size_t(bare)) == 0) {
            *token = uint8_t(t);
            return 1;
        }
    }
    return 0;
}

// One attribute copied, or rewritten with its new value.
void copy_attribute(Out* o, WBXMLDesc attr, uint32_t next) {
    WBXMLDoc* doc = o->doc;
    uint32_t start = WBXMLDescOffset(attr);
    uint32_t startEnd = token_end(doc, start);
    int32_t changed = 0;
    NqMID* value = expanded_value(doc, attr, &changed);
    switch_page(o, &o->attrPage, slot_page(doc, WBXMLDescAttrSlot(attr), true));
    uint8_t token = 0;
    int32_t cut = 0;
    if (value && changed && start_for_value(doc, attr, value, &token, &cut)) {
        if (token == WBXMLDescToken(attr))
            put(o, doc->deck + start, int32_t(startEnd - start));
        else
            put_byte(o, token);
        if (cut) {
            NqMID* rest = GlueMemNewFromBytes(static_cast<const char*>(GlueMemLock(value)) + cut,
                                              text_length(value) - cut + 1);
            GlueMemUnlock(value);
            put_value(o, rest);
            GlueMemRelease(rest);
        } else {
            put_value(o, value);
        }
    } else {
        put(o, doc->deck + start, int32_t(startEnd - start));
        // As written (also when the expansion failed): the value tokens, page switches aside.
        for (uint32_t at = startEnd; at < next && at < doc->length && !o->over;) {
            uint32_t end = token_end(doc, at);
            if (doc->deck[at] != kWBXMLSwitchPage) put(o, doc->deck + at, int32_t(end - at));
            at = end;
        }
    }
    if (value) GlueMemRelease(value);
}

void process_children(Out* o, WBXMLDesc element);

// Writes an element's start tag and attributes (wax: ones left out unless keepWax), its
// children and END; the tag's bits follow what was written.
void emit_element(Out* o, WBXMLDesc el, bool keepWax) {
    WBXMLDoc* doc = o->doc;
    uint32_t ts = WBXMLDescTagSlot(el);
    uint32_t offset = WBXMLDescOffset(el);
    uint32_t tagEnd = WBXMLSkipTag(doc, offset, &ts);
    switch_page(o, &o->tagPage, slot_page(doc, ts, false));
    int32_t tagAt = o->b.offset;
    put(o, doc->deck + offset, int32_t(tagEnd - offset));
    if (o->over) return;
    uint8_t tag = o->b.data[tagAt];
    bool anyAttr = false;
    if (WBXMLDescHasAttributes(el)) {
        for (WBXMLDesc a = WBXMLFirstAttribute(doc, el); WBXMLDescKind(a) == kWBXMLAttribute;) {
            WBXMLDesc n = WBXMLNextAttribute(doc, a);
            uint32_t next = WBXMLDescOffset(n);
            if (next <= WBXMLDescOffset(a)) next = doc->length;
            if (keepWax || !is_wax(doc, a)) {
                copy_attribute(o, a, next);
                anyAttr = true;
            }
            if (WBXMLDescKind(n) != kWBXMLAttribute || WBXMLDescOffset(n) <= WBXMLDescOffset(a))
                break;
            a = n;
        }
        if (anyAttr) put_byte(o, kWBXMLTokEnd);
    }
    tag = anyAttr ? uint8_t(tag | 0x80) : uint8_t(tag & 0x7F);
    int32_t before = o->b.offset;
    if (WBXMLDescHasContent(el)) process_children(o, el);
    bool content = o->b.offset > before;
    if (content) put_byte(o, kWBXMLTokEnd);
    tag = content ? uint8_t(tag | 0x40) : uint8_t(tag & ~0x40);
    if (!o->over) o->b.data[tagAt] = tag;
}

// A template element: its value attribute, expanded, as a string of the content.
void emit_template(Out* o, WBXMLDesc el) {
    WBXMLDesc value = WBXMLFindAttribute(o->doc, el, "value");
    if (!value) return;
    NqMID* v = expand_attr(o->doc, value);
    if (v) put_value(o, v);
    if (v) GlueMemRelease(v);
}

bool is_template(WBXMLDoc* doc, WBXMLDesc el) {
    return WBXMLCompareTagName(doc, el, "text") == 0 ||
           WBXMLCompareTagName(doc, el, "variable") == 0;
}

void emit(Out* o, WBXMLDesc el) {
    if (is_template(o->doc, el))
        emit_template(o, el);
    else
        emit_element(o, el, false);
}

void run_loop(Out* o, WBXMLDesc el, WBXMLDesc foreachAttr, WBXMLDesc inAttr, WBXMLDesc ifAttr,
              WBXMLDesc unlessAttr) {
    WBXMLDoc* doc = o->doc;
    NqMID* names = TaxiAttributeValue(doc, foreachAttr, nullptr);
    NqMID* items = TaxiAttributeValue(doc, inAttr, nullptr);
    int32_t n = names ? FlaxCount(doc, names) : 0;
    int32_t m = items ? FlaxCount(doc, items) : 0;
    if (n == 0 || m == 0) {
        NqMID* both[2] = {names, items};
        for (NqMID* v : both) {
            NqMID* e = v ? FlaxExpand(doc, v) : nullptr;
            if (e) GlueMemRelease(e);
        }
    } else if (n == 1) {
        NqMID* nameText = FlaxElement(doc, names, 0);
        NqMID* name = nameText ? FlaxExpand(doc, nameText) : nullptr;
        if (nameText) GlueMemRelease(nameText);
        for (int32_t i = 0; name && i < m && step(o); ++i) {
            NqMID* item = FlaxElement(doc, items, i);
            bool pushed = WaxVarsPush(name, item);
            if (item) GlueMemRelease(item);
            bool keep = (!ifAttr || TaxiIsTrue(doc, ifAttr)) &&
                        (!unlessAttr || !TaxiIsTrue(doc, unlessAttr));
            if (keep) emit(o, el);
            if (pushed) WaxVarsPop();
        }
        if (name) GlueMemRelease(name);
    }
    if (names) GlueMemRelease(names);
    if (items) GlueMemRelease(items);
}

void process_node(Out* o, WBXMLDesc node) {
    WBXMLDoc* doc = o->doc;
    uint32_t kind = WBXMLDescKind(node);
    if (kind == kWBXMLContent) {
        uint32_t at = WBXMLDescOffset(node);
        uint32_t end = token_end(doc, at);
        put(o, doc->deck + at, int32_t(end - at));
        return;
    }
    if (kind != kWBXMLElement) return;
    if (!WBXMLDescHasAttributes(node)) {
        emit_element(o, node, false);
        return;
    }
    WBXMLDesc foreachAttr = 0, inAttr = 0, unlessAttr = 0, ifAttr = 0;
    for (WBXMLDesc a = WBXMLFirstAttribute(doc, node); WBXMLDescKind(a) == kWBXMLAttribute;) {
        if (!foreachAttr && name_is(doc, a, "wax:foreach"))
            foreachAttr = a;
        else if (!inAttr && name_is(doc, a, "wax:in"))
            inAttr = a;
        else if (!unlessAttr && name_is(doc, a, "wax:unless"))
            unlessAttr = a;
        else if (!ifAttr && name_is(doc, a, "wax:if"))
            ifAttr = a;
        WBXMLDesc n = WBXMLNextAttribute(doc, a);
        if (WBXMLDescOffset(n) <= WBXMLDescOffset(a)) break;
        a = n;
    }
    if (foreachAttr && inAttr) {
        run_loop(o, node, foreachAttr, inAttr, ifAttr, unlessAttr);
    } else if (foreachAttr || inAttr) {
        return; // a loop without its other half is dropped
    } else if (ifAttr || unlessAttr) {
        if (ifAttr && expands_to(doc, ifAttr, "false")) return;
        if (unlessAttr && TaxiIsTrue(doc, unlessAttr)) return;
        emit(o, node);
    } else if (is_template(doc, node)) {
        emit_template(o, node);
    } else {
        emit_element(o, node, true);
    }
}

void process_children(Out* o, WBXMLDesc element) {
    if (o->nesting >= kMaxNesting) return;
    ++o->nesting;
    WBXMLDoc* doc = o->doc;
    for (WBXMLDesc c = WBXMLFirstChild(doc, element); WBXMLDescIsNode(c) && step(o);) {
        process_node(o, c);
        WBXMLDesc n = WBXMLNextSibling(doc, c);
        if (WBXMLDescOffset(n) <= WBXMLDescOffset(c)) break;
        c = n;
    }
    --o->nesting;
}

} // namespace

NqMID* TaxiAttributeValue(WBXMLDoc* doc, WBXMLDesc attribute, int32_t* substituted) {
    if (substituted) *substituted = 0;
    NqMID* text = WBXMLAttributeValueMID(doc, attribute);
    if (!text) return nullptr;
    NqMID* result = WaxVarsSubstitute(text, substituted);
    GlueMemRelease(text);
    return result;
}

int32_t TaxiIsTrue(WBXMLDoc* doc, WBXMLDesc attribute) {
    return expands_to(doc, attribute, "true") ? 1 : 0;
}

void TaxiReset() {
    WaxVarsReset();
    FlaxResetAliasCache();
}

void TaxiInit() {
    gTaxiState = 0;
}

void TaxiShutdown() {
    TaxiReset(); // the loop bindings and the alias cache of the last page go
}

NqMID* TaxiBeginDocument(WBXMLDoc* doc) {
    TaxiReset();
    WBXMLDesc root = WBXMLGetRoot(doc);
    if (WBXMLDescKind(root) != kWBXMLElement) return nullptr;
    Out o{};
    o.doc = doc;
    BufferInit(&o.b, doc->deckOffset + 64, 256);
    put(&o, doc->start, int32_t(doc->deckOffset));
    uint32_t ts = WBXMLDescTagSlot(root);
    uint32_t offset = WBXMLDescOffset(root);
    uint32_t tagEnd = WBXMLSkipTag(doc, offset, &ts);
    // Page switches before the root are kept; its attributes as written.
    put(&o, doc->deck, int32_t(offset));
    int32_t tagAt = o.b.offset;
    uint32_t end = tagEnd;
    if (WBXMLDescHasAttributes(root)) end = WBXMLSkipAttributes(doc, tagEnd, &ts);
    put(&o, doc->deck + offset, int32_t(end - offset));
    if (!o.over) o.b.data[tagAt] = uint8_t(o.b.data[tagAt] & ~0x40);
    put_byte(&o, kWBXMLTokEnd);
    if (o.over) {
        NqMID* mid = BufferDetachMID(&o.b);
        if (mid) GlueMemRelease(mid);
        return nullptr;
    }
    return BufferDetachMID(&o.b);
}

int32_t TaxiProcessDocument(WBXMLDoc* doc, WBXMLDesc root, NqMID* output) {
    if (!output) return 0;
    Out o{};
    o.doc = doc;
    int32_t size = GlueGetMIDSize(output);
    BufferInitFromMID(&o.b, output, size, 0, 256);
    // The root's start tag sits right before the END that closes the begun output.
    int32_t rootAt = int32_t(doc->deckOffset + WBXMLDescOffset(root));
    o.b.offset = o.b.buflength = size - 1; // the final END removed
    int32_t before = o.b.offset;
    if (WBXMLDescHasContent(root)) process_children(&o, root);
    bool content = o.b.offset > before;
    if (content && rootAt < size) {
        o.b.data[rootAt] = uint8_t(o.b.data[rootAt] | 0x40);
        put_byte(&o, kWBXMLTokEnd);
    }
    bool ok = !o.over;
    BufferDetachMID(&o.b);
    return ok ? 1 : 0;
}

NqMID* TaxiRewrite(WBXMLDoc* doc) {
    NqMID* out = TaxiBeginDocument(doc);
    if (!out) return nullptr;
    if (!TaxiProcessDocument(doc, WBXMLGetRoot(doc), out)) {
        GlueMemRelease(out);
        return nullptr;
    }
    TaxiReset();
    return out;
}

int32_t TaxiDocumentHasWax(WBXMLDoc* doc) {
    int32_t visited = 0;
    for (WBXMLDesc n = WBXMLGetRoot(doc); WBXMLDescIsNode(n) && visited < 65536; ++visited) {
        if (WBXMLDescKind(n) == kWBXMLElement && WBXMLDescHasAttributes(n)) {
            for (WBXMLDesc a = WBXMLFirstAttribute(doc, n); WBXMLDescKind(a) == kWBXMLAttribute;) {
                if (is_wax(doc, a)) return 1;
                WBXMLDesc next = WBXMLNextAttribute(doc, a);
                if (WBXMLDescOffset(next) <= WBXMLDescOffset(a)) break;
                a = next;
            }
        }
        WBXMLDesc next = WBXMLNextNode(doc, n);
        if (WBXMLDescOffset(next) <= WBXMLDescOffset(n)) break;
        n = next;
    }
    return 0;
}
