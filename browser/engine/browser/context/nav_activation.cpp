// The activations at a context's positions, the steps between them, the updates of the current
// one, and the display mode.
#include "browser/engine/browser/context/nav_stack_access.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/neighbours/layout_hooks.h"
#include "browser/framework/core/nq_assert.h"
#include "ruda/arm/cpu.h"

namespace {

// The activation after (index, history) of the process stack, crossing into the next entry at
// its activation 0; none when the entry or the next one is hidden.
bool next_of(NqMID* ctx, NavPosition p, NavActivation* out, NavPosition* at) {
    NqMID* stack = nav_stack(ctx, false);
    NavContextEntry e;
    if (!nav_entry(stack, p.context, &e) || (e.flags & kEntryHidden)) return false;
    NavPosition next = {p.context, int16_t(p.history + 1)};
    if (next.history > nav_last_activation(&e)) {
        if (!nav_entry(stack, p.context + 1, &e) || (e.flags & kEntryHidden)) return false;
        next = {int16_t(p.context + 1), 0};
    }
    if (!nav_activation(word_ptr<NqMID>(e.activations), next.history, out)) return false;
    if (at) *at = next;
    return true;
}

template <typename F> void update_current(NqMID* ctx, F change) {
    NavActivation a;
    if (!nav_position_activation(ctx, false, &a)) return;
    change(&a);
    nav_update_position_activation(ctx, false, &a);
}

} // namespace

bool NavCurrentActivation(NqMID* ctx, NavActivation* out) {
    return nav_position_activation(ctx, false, out);
}

bool NavCurrentStableActivation(NqMID* ctx, NavActivation* out) {
    return nav_position_activation(ctx, true, out);
}

bool NavNextActivation(NqMID* ctx, NavActivation* out) {
    return next_of(ctx, nav_position(ctx, false), out, nullptr);
}

bool NavAdvanceActivation(NqMID* ctx, NavActivation* out) {
    NavPosition p = nav_position(ctx, false);
    if (!nav_position_activation(ctx, false, out)) return false;
    NavContextEntry e;
    nav_entry(nav_stack(ctx, false), p.context, &e);
    NavPosition next = {p.context, int16_t(p.history + 1)};
    if (next.history > nav_last_activation(&e) && p.context + 1 < NavContextCount(ctx))
        next = {int16_t(p.context + 1), 0};
    nav_set_position(ctx, false, next);
    return true;
}

void NavActivationSetTitle(NqMID* ctx, NqMID* title, int32_t valid) {
    uint32_t old = 0;
    bool done = false;
    update_current(ctx, [&](NavActivation* a) {
        old = a->title;
        a->title = ptr_word(title);
        a->flags = uint16_t(valid ? a->flags | kActTitleValid : a->flags & ~kActTitleValid);
        done = true;
    });
    if (old) GlueMemRelease(word_ptr<NqMID>(old));
    if (!done && title) GlueMemRelease(title);
}

void NavActivationSetDataA(NqMID* ctx, NqMID* handle) {
    uint32_t old = 0;
    bool done = false;
    update_current(ctx, [&](NavActivation* a) {
        old = a->dataA;
        a->dataA = ptr_word(handle);
        done = true;
    });
    if (old) GlueMemRelease(word_ptr<NqMID>(old));
    if (!done && handle) GlueMemRelease(handle);
}

void NavActivationSetCardObject(NqMID* ctx, NqMID* object) {
    uint32_t old = 0;
    bool done = false;
    update_current(ctx, [&](NavActivation* a) {
        old = a->cardObject;
        a->cardObject = ptr_word(object);
        done = true;
    });
    if (old) FuguObjectRelease(word_ptr<NqMID>(old));
    if (!done && object) FuguObjectRelease(object);
}

void NavActivationOrFlags(NqMID* ctx, uint16_t bits) {
    update_current(ctx, [&](NavActivation* a) { a->flags |= bits; });
}

void NavActivationRenewId(NqMID* ctx) {
    update_current(ctx, [&](NavActivation* a) { a->id = nav_next_activation_id(1); });
}

void NavActivationTouch(NqMID* ctx) {
    uint32_t visit = 0;
    bool done = false;
    update_current(ctx, [&](NavActivation* a) {
        a->visit = visit = nav_next_visit(true);
        done = true;
    });
    if (!done) return;
    NavContext* c = NavContextLock(ctx);
    c->slave.currentSequence = visit;
    NavContextUnlock(ctx);
}

NqMID* NavStableCardObject(NqMID* ctx) {
    NavActivation a;
    return NavCurrentStableActivation(ctx, &a) ? word_ptr<NqMID>(a.cardObject) : nullptr;
}

int32_t NavContextDisplayMode(NqMID* ctx) {
    NavContext* c = NavContextLock(ctx);
    if (!c) return 0;
    uint8_t flags = c->flags;
    bool firstCard = c->slave.contentBits & kContentFirstCard;
    NavContextUnlock(ctx);
    if ((flags & kCtxTrimming) || ((flags & kCtxSecondFlag) && firstCard)) return 1;
    if (flags & kCtxForcedMode3) return 3;
    NavActivation a;
    return NavCurrentStableActivation(ctx, &a) ? a.flags & kActDisplayMode : 0;
}
