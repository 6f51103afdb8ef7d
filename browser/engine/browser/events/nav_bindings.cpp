// The navigation layer's binding table of the current card, filled from the card's event table:
// words 1 to 22 the soft-key positions, 23 to 25 the first help, send and delete candidates,
// 26 prev, 27 next, 28 onenterbackward, 29 onenterforward, 30 ontimer, 33 onpick, 34 onshow,
// 35 onhide: each number is the event type the binding answers.
#include <initializer_list>

#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/events/card_events.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/framework/common/nq_stdc.h"

namespace {

NavCardEventListener gListener;

int32_t candidate_type(WBXMLDoc* doc, WBXMLDesc binding) {
    char type[40] = "";
    if (binding && WBXMLDescKind(binding) == kWBXMLElement)
        WBXMLGetAttributeByName(doc, binding, "type", type, int32_t(sizeof type));
    return NavEventTypeOf(type);
}

} // namespace

static_assert(kBindingEnterBackward == kNavEvEnterBackward &&
                  kBindingEnterForward == kNavEvEnterForward && kBindingTimer == kNavEvTimer,
              "a binding number is its event type");

WBXMLDesc NavBuildBindings(NqMID*, WBXMLDoc* doc, WBXMLDesc card, WBXMLDesc deckTemplate,
                           uint32_t* table) {
    NavCardEvents events;
    WBXMLDesc timer = NavBuildCardEvents(doc, card, deckTemplate, &events);
    nq_memset(table, 0, sizeof(uint32_t) * kNavBindingWords);
    for (int32_t i = 1; i <= events.softKeys && i <= kNavSoftKeyRoom; i++)
        table[i] = uint32_t(events.values[i]);
    for (int32_t type : {kNavEvHelp, kNavEvSend, kNavEvDelete}) {
        table[type] = uint32_t(events.slots[type]);
        for (int32_t i = events.softKeys; i >= 1; i--) // the first candidate of the type
            if (events.values[i] && candidate_type(doc, events.values[i]) == type)
                table[type] = uint32_t(events.values[i]);
    }
    table[26] = uint32_t(events.slots[kNavEvPrev]);
    table[27] = uint32_t(events.slots[kNavEvNext]);
    table[kBindingEnterForward] = uint32_t(events.slots[kNavEvEnterForward]);
    table[kBindingEnterBackward] = uint32_t(events.slots[kNavEvEnterBackward]);
    table[33] = uint32_t(events.slots[kNavEvPick]);
    table[kBindingTimer] = uint32_t(events.slots[kNavEvTimer]);
    table[kNavEvShow] = uint32_t(events.slots[kNavEvShow]);
    table[kNavEvHide] = uint32_t(events.slots[kNavEvHide]);
    return timer;
}

int32_t NavBindingEventType(int32_t number) {
    if (number >= 1 && number <= 27) return number <= 22 ? kNavEvAccept : number;
    switch (number) {
    case kBindingEnterBackward:
    case kBindingEnterForward:
    case kBindingTimer:
    case kNavEvPick:
    case kNavEvShow:
    case kNavEvHide:
        return number;
    default:
        return 0;
    }
}

void NavSetCardEventListener(NavCardEventListener listener) {
    gListener = listener;
}

void NavCardEventRan(NqMID* ctx, int32_t type) {
    if (!gListener || !ctx) return;
    NavContext* c = NavContextLock(ctx);
    if (!c) return;
    bool open = c->slave.contentBits & kContentReaderOpen;
    WBXMLDoc doc = c->slave.reader;
    WBXMLDesc card = c->slave.currentCard;
    NavContextUnlock(ctx);
    char id[64] = "";
    if (open && card) WBXMLGetAttributeByName(&doc, card, "id", id, int32_t(sizeof id));
    gListener(id, NavEventTypeName(type));
}
