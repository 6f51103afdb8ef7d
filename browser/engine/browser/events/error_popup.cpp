// Network error popups in a sub-context above the page.
#include "browser/engine/browser/events/error_popup.h"

#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/nav/nav.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/util/strutil.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/engine/glue/tv_memory.h"
#include "browser/engine/uitext/uitext_glue.h"

#if NQ_HOST_BUILD
// Host programs link the built-in decks only when they use them (see nav_reply.cpp): without
// them no popup opens.
extern const uint8_t* BrowserFindResource(int32_t id, int32_t* size) __attribute__((weak));
#endif

NqMID* NavErrorPopup(NqMID*, int32_t deckId, int32_t reasonId, NqMID* variables, int32_t asDialog) {
    int32_t size = 0;
#if NQ_HOST_BUILD
    if (!BrowserFindResource) return nullptr;
#endif
    const uint8_t* bytes = BrowserFindResource(deckId, &size);
    if (!bytes || size <= 0) return nullptr;
    NqMID* deck = GlueMemNewFromBytes(bytes, size);
    if (!deck) return nullptr;
    NqMID* child =
        NavContextOpenChild(asDialog ? kNavPopupDialogSlot : kNavPopupSlot, nullptr, 0, 0);
    if (!child) {
        GlueMemRelease(deck);
        return nullptr;
    }
    NavShowDeck(child, deck, kNavErrorPopupUrl, "std"); // the deck's handle passes to the page
    // The page's variables (they exist once it shows) are read when its card is drawn.
    if (variables)
        for (const char* e = VarsFirst(variables); e; e = VarsNext(variables, e))
            NavSetVariable(child, e, VarsValueOf(e));
    if (reasonId != -1) NavSetVariable(child, "reason", TVGetResource(reasonId));
    return child;
}

NqMID* NavRandomPopup(NqMID* ctx, int32_t reasonId) {
    uint8_t bytes[2] = {0, 0};
    TVRandomFill(bytes, 2);
    char text[8];
    StrFormat(text, int32_t(sizeof text), "%u", unsigned(bytes[0]) << 8 | bytes[1]);
    NqMID* variables = GlueMemNewFromBytes("", 1);
    if (variables) variables = VarsSetValueStr(variables, "random", text);
    NqMID* child = NavErrorPopup(ctx, kNavErrorPopupDeck, reasonId, variables, 1);
    if (variables) GlueMemRelease(variables);
    return child;
}

NqMID* NavNetworkErrorPopup(NqMID* ctx, int32_t reasonId) {
    return NavErrorPopup(ctx, kNavErrorPopupDeck, reasonId, nullptr, 1);
}
