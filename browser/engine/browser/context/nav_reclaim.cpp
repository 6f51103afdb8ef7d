// The navigation layer's own reclaim steps, after the history and the page's embedded loads
// gave what they could: the same-page record (only a later go back to the page would use it,
// and it is fetched again then), then the laid-out cards of the history entries not shown (a
// card is laid out again when its entry shows).
#include "browser/engine/browser/context/nav_stack_access.h"
#include "browser/engine/browser/nav/nav.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/fugu/layout.h"
#include "ruda/arm/cpu.h"

namespace {

NavReclaimStep gHostStep;

// The card objects of every activation of the stack but the one at the stack's position:
// true when one was released.
bool drop_cards(NqMID* ctx, bool stable) {
    NqMID* stack = nav_stack(ctx, stable);
    NavPosition at = nav_position(ctx, stable);
    bool freed = false;
    for (int32_t i = 0; i < NavStackLength(stack); i++) {
        NavContextEntry e;
        if (!nav_entry(stack, i, &e)) continue;
        NqMID* activations = word_ptr<NqMID>(e.activations);
        for (int32_t k = 0; k < NavActivationsLength(activations); k++) {
            if (i == at.context && k == at.history) continue;
            NavActivation a;
            if (!nav_activation(activations, k, &a) || !a.cardObject) continue;
            FuguObjectRelease(word_ptr<NqMID>(a.cardObject));
            a.cardObject = 0;
            nav_put_activation(activations, k, &a);
            freed = true;
        }
    }
    return freed;
}

} // namespace

void NavSetReclaimHostStep(NavReclaimStep step) {
    gHostStep = step;
}

int32_t NavReclaimA(NqMID* ctx) {
    if (gHostStep && gHostStep(ctx)) return 1;
    if (!ctx || !NavSameRecord(ctx, nullptr)) return 0;
    NavDropSameRecord(ctx);
    return 1;
}

int32_t NavReclaimB(NqMID* ctx) {
    if (!ctx) return 0;
    bool freed = drop_cards(ctx, false);
    return drop_cards(ctx, true) || freed ? 1 : 0;
}
