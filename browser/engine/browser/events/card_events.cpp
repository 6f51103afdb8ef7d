// The card's event table: slots by event type, the card's and the template's soft-key
// candidates merged into 22 positions, the timer of the card.
#include "browser/engine/browser/events/card_events.h"

#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/framework/core/nq_assert.h"

namespace {

const char* const kTypeNames[kNavEventSlots] = {"",
                                                "accept",
                                                "",
                                                "",
                                                "",
                                                "",
                                                "",
                                                "",
                                                "",
                                                "",
                                                "",
                                                "",
                                                "",
                                                "",
                                                "",
                                                "",
                                                "",
                                                "",
                                                "",
                                                "",
                                                "",
                                                "",
                                                "",
                                                "help",
                                                "vnd.vd.send",
                                                "delete",
                                                "prev",
                                                "next",
                                                "onenterbackward",
                                                "onenterforward",
                                                "ontimer",
                                                "onexit",
                                                "onthrow",
                                                "onpick",
                                                "onshow",
                                                "onhide",
                                                "onhome",
                                                "onend"};

// A name with the engine's "p:" prefix removed.
const char* bare(const char* tag) {
    return tag && !nq_strncmp(tag, "p:", 2) ? tag + 2 : tag;
}

bool is_element(WBXMLDesc d) {
    return d != 0 && WBXMLDescIsNode(d) && WBXMLDescKind(d) == kWBXMLElement;
}

bool tag_is(WBXMLDoc* doc, WBXMLDesc d, const char* name) {
    const char* tag = is_element(d) ? bare(WBXMLTagName(doc, d)) : nullptr;
    return tag && !nq_strcmp(tag, name);
}

template <typename F> void each_child(WBXMLDoc* doc, WBXMLDesc element, F f) {
    if (!is_element(element) || !WBXMLDescHasContent(element)) return;
    for (WBXMLDesc c = WBXMLFirstChild(doc, element); c != 0 && WBXMLDescIsNode(c);
         c = WBXMLNextSibling(doc, c))
        if (is_element(c) && f(c)) return;
}

bool attr_text(WBXMLDoc* doc, WBXMLDesc e, const char* name, char* out, int32_t size) {
    out[0] = 0;
    return is_element(e) && WBXMLGetAttributeByName(doc, e, name, out, size) > 0 && out[0];
}

int32_t binding_type(WBXMLDoc* doc, WBXMLDesc binding) {
    char type[40];
    attr_text(doc, binding, "type", type, int32_t(sizeof type));
    return NavEventTypeOf(type);
}

// The binding's name for shadowing: its "name", else its "type".
void binding_name(WBXMLDoc* doc, WBXMLDesc binding, char* out, int32_t size) {
    if (!attr_text(doc, binding, "name", out, size)) attr_text(doc, binding, "type", out, size);
}

bool optional(WBXMLDoc* doc, WBXMLDesc binding) {
    char value[8];
    return attr_text(doc, binding, "optional", value, int32_t(sizeof value)) &&
           !nq_strcasecmp(value, "true");
}

bool is_noop(WBXMLDoc* doc, WBXMLDesc binding) {
    if (!is_element(binding) || WBXMLDescKind(binding) != kWBXMLElement) return false;
    bool noop = false;
    each_child(doc, binding, [&](WBXMLDesc c) {
        noop = tag_is(doc, c, "noop");
        return true; // the first element child is the task
    });
    return noop;
}

struct Candidates {
    WBXMLDesc list[kNavCandidateRoom];
    int32_t count;
};

// A binding of the card or the template into the slots or the candidates.
void take_binding(WBXMLDoc* doc, WBXMLDesc binding, NavCardEvents* events, Candidates* into) {
    int32_t type = binding_type(doc, binding);
    bool candidate = events->slots[type] != 0 || type == kNavEvAccept || type == kNavEvHelp ||
                     type == kNavEvSend || type == kNavEvDelete;
    if (!candidate) {
        events->slots[type] = binding;
        events->values[type + 22] = binding;
        return;
    }
    if (into->count >= kNavCandidateRoom) { // more than the list holds: the first are kept
        NQ_ASSERT_MSG(into->count < kNavCandidateRoom, "count < kMaxSoftKeys");
        events->dropped++;
        return;
    }
    into->list[into->count++] = binding;
}

// The bindings of a card or template: do and onevent elements (not of type "button"), inside
// fieldset and p elements too. timer gets the last timer element.
void walk(WBXMLDoc* doc, WBXMLDesc element, NavCardEvents* events, Candidates* into,
          const WBXMLDesc* shadows, int32_t shadowCount, WBXMLDesc* timer) {
    each_child(doc, element, [&](WBXMLDesc c) {
        if (tag_is(doc, c, "fieldset") || tag_is(doc, c, "p")) {
            walk(doc, c, events, into, shadows, shadowCount, timer);
            return false;
        }
        if (tag_is(doc, c, "timer")) {
            if (timer) *timer = c;
            return false;
        }
        if (!tag_is(doc, c, "do") && !tag_is(doc, c, "onevent")) return false;
        char type[40];
        attr_text(doc, c, "type", type, int32_t(sizeof type));
        if (!nq_strcasecmp(type, "button")) return false;
        if (shadows) { // a template binding that a card binding of its name shadows
            char name[64], other[64];
            binding_name(doc, c, name, int32_t(sizeof name));
            for (int32_t i = 0; i < shadowCount; i++) {
                binding_name(doc, shadows[i], other, int32_t(sizeof other));
                if (name[0] && !nq_strcmp(name, other)) return false;
            }
        }
        take_binding(doc, c, events, into);
        return false;
    });
}

// Every do and onevent of a card, for the template's shadowing (at most kNavShadowCompared).
void card_bindings(WBXMLDoc* doc, WBXMLDesc element, WBXMLDesc* out, int32_t* count) {
    each_child(doc, element, [&](WBXMLDesc c) {
        if (tag_is(doc, c, "fieldset") || tag_is(doc, c, "p"))
            card_bindings(doc, c, out, count);
        else if ((tag_is(doc, c, "do") || tag_is(doc, c, "onevent")) && *count < kNavShadowCompared)
            out[(*count)++] = c;
        return false;
    });
}

void drop_noops(WBXMLDoc* doc, Candidates* c) {
    int32_t kept = 0;
    for (int32_t i = 0; i < c->count; i++)
        if (!is_noop(doc, c->list[i])) c->list[kept++] = c->list[i];
    c->count = kept;
}

WBXMLDesc refresh_meta(WBXMLDoc* doc) {
    WBXMLDesc refresh = 0;
    each_child(doc, WmlDeckGetHead(doc), [&](WBXMLDesc c) {
        char value[16];
        if (tag_is(doc, c, "meta") &&
            attr_text(doc, c, "http-equiv", value, int32_t(sizeof value)) &&
            !nq_strcasecmp(value, "refresh"))
            refresh = c;
        return false;
    });
    return refresh;
}

// The html element's body stands for the card.
WBXMLDesc card_element(WBXMLDoc* doc, WBXMLDesc card) {
    if (!tag_is(doc, card, "html")) return card;
    WBXMLDesc body = 0;
    each_child(doc, card, [&](WBXMLDesc c) {
        if (!tag_is(doc, c, "body")) return false;
        body = c;
        return true;
    });
    return body ? body : card;
}

// An attribute of the card by its name, or by the engine's "p:" form of it.
WBXMLDesc card_attribute(WBXMLDoc* doc, WBXMLDesc card, const char* name) {
    WBXMLDesc a = WBXMLFindAttribute(doc, card, name);
    if (a) return a;
    char engine[40] = "p:";
    nq_strncat(engine, name, sizeof engine - 3);
    return WBXMLFindAttribute(doc, card, engine);
}

bool accept_binding(WBXMLDoc* doc, WBXMLDesc b) {
    return binding_type(doc, b) == kNavEvAccept;
}

} // namespace

int32_t NavEventTypeOf(const char* name) {
    if (!name || !name[0]) return kNavEvAccept;
    for (int32_t t = 1; t < kNavEventSlots; t++)
        if (kTypeNames[t][0] && !nq_strcasecmp(name, kTypeNames[t])) return t;
    return kNavEvAccept;
}

const char* NavEventTypeName(int32_t type) {
    return type > 0 && type < kNavEventSlots ? kTypeNames[type] : "";
}

bool NavSoftKeyInsert(WBXMLDoc* doc, WBXMLDesc* list, int32_t* count, bool acceptOnly,
                      WBXMLDesc binding) {
    if (*count >= kNavSoftKeyRoom) {
        if (optional(doc, binding)) return false;
        int32_t last = -1;
        for (int32_t i = 0; i < *count; i++)
            if (list[i] && optional(doc, list[i])) last = i;
        if (last < 0) return false;
        for (int32_t i = last; i + 1 < *count; i++)
            list[i] = list[i + 1];
        list[--*count] = 0;
    }
    int32_t at = *count;
    if (acceptOnly) {
        at = 0;
        for (int32_t i = 0; i < *count; i++)
            if (list[i] && accept_binding(doc, list[i])) at = i + 1;
    }
    for (int32_t i = *count; i > at; i--)
        list[i] = list[i - 1];
    list[at] = binding;
    ++*count;
    return true;
}

WBXMLDesc NavBuildCardEvents(WBXMLDoc* doc, WBXMLDesc card, WBXMLDesc deckTemplate,
                             NavCardEvents* events) {
    nq_memset(events, 0, sizeof *events);
    card = card_element(doc, card);
    static const struct {
        int32_t type;
        const char* name;
    } kAttributes[] = {{kNavEvEnterForward, "onenterforward"},
                       {kNavEvEnterBackward, "onenterbackward"},
                       {kNavEvTimer, "ontimer"},
                       {kNavEvShow, "onshow"},
                       {kNavEvHide, "onhide"}};
    for (const auto& a : kAttributes)
        if (!events->slots[a.type] && is_element(card))
            events->slots[a.type] = card_attribute(doc, card, a.name);
    Candidates own{}, shared{};
    WBXMLDesc timer = 0;
    walk(doc, card, events, &own, nullptr, 0, &timer);
    if (is_element(deckTemplate)) {
        WBXMLDesc shadows[kNavShadowCompared];
        int32_t shadowCount = 0;
        card_bindings(doc, card, shadows, &shadowCount);
        walk(doc, deckTemplate, events, &shared, shadows, shadowCount, nullptr);
    }
    if (!timer) timer = refresh_meta(doc);
    drop_noops(doc, &own);
    drop_noops(doc, &shared);
    for (int32_t t = kNavEvEnterBackward; t <= kNavEvThrow; t++)
        if (is_noop(doc, events->slots[t])) events->slots[t] = events->values[t + 22] = 0;
    WBXMLDesc list[kNavSoftKeyRoom + 1] = {};
    int32_t count = 0;
    const Candidates* order[] = {&own, &shared};
    for (const Candidates* c : order)
        for (int32_t i = 0; i < c->count; i++)
            if (accept_binding(doc, c->list[i]) &&
                !NavSoftKeyInsert(doc, list, &count, true, c->list[i]))
                events->dropped++;
    if (count == 0 && (own.count || shared.count)) list[count++] = 0; // kept for an accept key
    for (const Candidates* c : order)
        for (int32_t i = 0; i < c->count; i++)
            if (!accept_binding(doc, c->list[i]) &&
                !NavSoftKeyInsert(doc, list, &count, false, c->list[i]))
                events->dropped++;
    for (int32_t i = 0; i < count; i++)
        events->values[i + 1] = list[i];
    events->softKeys = count;
    return timer;
}
