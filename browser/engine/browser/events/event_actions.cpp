// The actions of the shown card's events: the binding table's word of an event type (a binding's
// number is the type it answers) runs its task or goes to its URL; onthrow and onexit of a
// task event, the catch that takes a thrown exception and the names that receive its values.
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/events/card_events.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/browser/tasks/deck_reader.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/core/nq_assert.h"
#include "ruda/arm/cpu.h"

namespace {

NavEventActionOverride gOverride;
uint64_t gOverrideBindings;

// The shown card's reader and binding table (false while the context shows no deck).
bool shown_deck(NqMID* ctx, WBXMLDoc* doc, NqMID** table) {
    NavContext* c = ctx ? NavContextLock(ctx) : nullptr;
    if (!c) return false;
    bool open = c->slave.contentBits & kContentReaderOpen;
    *doc = c->slave.reader;
    *table = word_ptr<NqMID>(c->slave.bindings);
    NavContextUnlock(ctx);
    return open && *table;
}

} // namespace

void NavSetEventActionOverride(NavEventActionOverride action, uint64_t bindings) {
    gOverride = action;
    gOverrideBindings = bindings;
}

int32_t NavRunAction(NqMID* ctx, WBXMLDoc* doc, WBXMLDesc d) {
    if (!d) return 0;
    if (WBXMLDescKind(d) == kWBXMLAttribute) { // an event attribute: a URL to go to
        NqMID* href = WBXMLAttributeValueMID(doc, d);
        if (!href) return 0;
        int32_t ran = GlueGetMIDSize(href) > 1 ? NavTaskGoHref(ctx, href, nullptr, nullptr) : 0;
        GlueMemRelease(href);
        return ran;
    }
    if (NavTaskKind(doc, d)) return NavTaskRun(ctx, doc, d);
    // The binding's store, clear, commit and effect children run first (the engine's own pages
    // and local files only, store_actions.cpp); an effect may end the context's page (the
    // security prompt's answer), so the context is held over it and a page that changed while
    // they ran runs no task of the old one.
    if (ctx) NavContextRetain(ctx);
    uint32_t stamp = ctx ? NavContextStamp(ctx) : 0;
    int32_t ran = NavRunWax(ctx, doc, d) > 0 ? 1 : 0;
    if (!ctx || NavContextStamp(ctx) == stamp) {
        WBXMLDesc task =
            deck_each_child(doc, d, [&](WBXMLDesc c) { return NavTaskKind(doc, c) != 0; });
        if (task && NavTaskRun(ctx, doc, task)) ran = 1;
    }
    if (ctx) NavContextRelease(ctx);
    return ran;
}

int32_t NavBindingPresent(NqMID* table, int32_t number) {
    if (!table || number < 0 || number >= kNavBindingWords) return 0;
    uint32_t w = static_cast<uint32_t*>(GlueMemLockStable(table))[number];
    GlueMemUnlock(table);
    return w != 0;
}

int32_t NavRunBinding(NqMID* ctx, int32_t number) {
    if (number < 1 || number >= kNavBindingWords) return 0;
    if (gOverrideBindings >> number & 1) {
        EngineStandinLog("NavRunBinding %d", number);
        return 1;
    }
    WBXMLDoc doc;
    NqMID* table = nullptr;
    if (!shown_deck(ctx, &doc, &table)) return 0;
    WBXMLDesc d = static_cast<WBXMLDesc>(static_cast<uint32_t*>(GlueMemLockStable(table))[number]);
    GlueMemUnlock(table);
    if (!d) return 0;
    EngineStandinLog("NavRunBinding %d", number);
    NavCardEventRan(ctx, NavBindingEventType(number));
    return NavRunAction(ctx, &doc, d);
}

int32_t NavDoEventAction(NqMID* ctx, int32_t type) {
    EngineStandinLog("NavDoEventAction %d", type);
    if (gOverride) return gOverride(ctx, type);
    WBXMLDoc doc;
    NqMID* table = nullptr;
    if (!shown_deck(ctx, &doc, &table) || type < 1 || type >= kNavEventSlots) return 0;
    if (NavRunBinding(ctx, type)) return 1;
    switch (type) { // what runs when the card binds nothing to the event
    case kNavEvHelp:
        NavShowInternalText(ctx, 5125, "internal:error-text"); // "No help available"
        return 1;
    case kNavEvPrev: // the prev code: a step back in the history
        NavHistoryMove(ctx, 0, -1);
        return 1;
    case kNavEvNext:
        NavTaskStart(ctx, 3, nullptr, nullptr);
        return 1;
    default:
        return 0;
    }
}

int32_t NavRunTaskEvent(NqMID* ctx, uint32_t action, WBXMLDoc* doc, WBXMLDesc element) {
    NQ_ASSERT_MSG(action == kActionExit || action == kActionOnThrow, "action == kActionOnThrow");
    const char* type = action == kActionExit ? "onexit" : "onthrow";
    WBXMLDesc onevent = deck_each_child(doc, element, [&](WBXMLDesc c) {
        return deck_tag_is(doc, c, "onevent") && WBXMLAttributeEquals(doc, c, "type", type);
    });
    if (onevent) return NavRunAction(ctx, doc, onevent);
    NqMID* href =
        deck_is_element(element) ? WBXMLGetAttributeValueMID(doc, element, type) : nullptr;
    if (!href) return 0;
    int32_t ran = NavTaskGoHref(ctx, href, nullptr, nullptr);
    GlueMemRelease(href);
    return ran;
}

WBXMLDesc NavFindCatch(WBXMLDoc* doc, WBXMLDesc eventTag, const char* name) {
    WBXMLDesc named = deck_each_child(doc, eventTag, [&](WBXMLDesc c) {
        return deck_tag_is(doc, c, "catch") && name && WBXMLAttributeEquals(doc, c, "name", name);
    });
    if (named) return named;
    return deck_each_child(doc, eventTag, [&](WBXMLDesc c) {
        return deck_tag_is(doc, c, "catch") && !WBXMLFindAttribute(doc, c, "name");
    });
}

int32_t NavHasResetChild(WBXMLDoc* doc, WBXMLDesc element) {
    return deck_each_child(doc, element, [&](WBXMLDesc c) { return deck_tag_is(doc, c, "reset"); })
               ? 1
               : 0;
}

NqMID* NavReceiveNames(WBXMLDoc* doc, WBXMLDesc element, int32_t) {
    char text[1024];
    int32_t n = 0;
    auto add = [&](const char* name, int32_t length) {
        if (length <= 0 || n + length + 1 > int32_t(sizeof text)) return;
        nq_memcpy(text + n, name, size_t(length));
        n += length;
        text[n++] = 0;
    };
    char value[512];
    if (WBXMLGetAttributeByName(doc, element, "receives", value, sizeof value) > 0 ||
        WBXMLGetAttributeByName(doc, element, "receive", value, sizeof value) > 0) {
        const char* p = value;
        while (*p) {
            while (*p == ';' || *p == ' ' || *p == '\t')
                p++;
            const char* start = p;
            while (*p && *p != ';' && *p != ' ' && *p != '\t')
                p++;
            add(start, int32_t(p - start));
        }
    } else {
        deck_each_child(doc, element, [&](WBXMLDesc c) {
            if (deck_tag_is(doc, c, "receive") &&
                WBXMLGetAttributeByName(doc, c, "name", value, sizeof value) > 0)
                add(value, int32_t(nq_strlen(value)));
            return false;
        });
    }
    return n ? GlueMemNewFromBytes(text, n) : nullptr;
}
