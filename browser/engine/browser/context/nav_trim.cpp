// History trimming under memory pressure, and the maintenance walks over both stacks: laid-out
// cards dropped, stale marks of revalidated documents, the history list's record.
#include "browser/engine/browser/context/nav_stack_access.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/core/nq_assert.h"
#include "ruda/arm/cpu.h"

namespace {

// Drops one activation of entry index: in the current entry the end farther from the current
// activation (nothing with one activation); in any other entry its oldest.
bool trim_activation(NqMID* ctx, bool stable, int32_t index) {
    NqMID* stack = nav_stack(ctx, stable);
    NavContextEntry e;
    if (!nav_entry(stack, index, &e)) return false;
    NqMID* activations = word_ptr<NqMID>(e.activations);
    int32_t n = NavActivationsLength(activations);
    if (n <= 1) return false;
    NavPosition p = nav_position(ctx, stable);
    bool current = index == p.context;
    int32_t h = current ? p.history : n - 1;
    int32_t victim = (n - h - 1) < h || !current ? 0 : n - 1;
    NavActivation a;
    nav_activation(activations, victim, &a);
    activations = nav_remove_element(activations, int32_t(sizeof a), victim);
    e.activations = ptr_word(activations);
    if (victim == 0) {
        e.bottomTrims++;
        if (current) p.history--;
    } else {
        e.topTrims++;
    }
    nav_put_entry(stack, index, &e);
    if (current) nav_set_position(ctx, stable, p);
    NavActivationRelease(&a);
    return true;
}

// Drops a whole entry that is new and not current, or else one of its activations.
bool trim_step(NqMID* ctx, bool stable, bool fromTop) {
    NqMID* stack = nav_stack(ctx, stable);
    int32_t n = NavStackLength(stack);
    if (!n) return false;
    NavPosition p = nav_position(ctx, stable);
    int32_t index = fromTop ? n - 1 : 0;
    NavContextEntry e;
    nav_entry(stack, index, &e);
    bool whole = (e.flags & kEntryNew) && (fromTop ? p.context < index : p.context > 0);
    if (!whole) return trim_activation(ctx, stable, index);
    nav_set_stack(ctx, stable, nav_remove_element(stack, int32_t(sizeof e), index));
    if (fromTop) {
        nav_raise_trims(ctx, stable, 0, 1);
    } else {
        nav_raise_trims(ctx, stable, 1, 0);
        p.context--;
        nav_set_position(ctx, stable, p);
    }
    NavEntryRelease(&e);
    return true;
}

bool more_above(NqMID* ctx, bool stable) {
    int32_t n = NavStackLength(nav_stack(ctx, stable));
    NavPosition p = nav_position(ctx, stable);
    return n > 1 && n - 1 - p.context > p.context;
}

NqMID* trim_visitor(NqMID* child, int32_t, void*, uint32_t*) {
    return NavContextTrim(child) ? child : nullptr;
}

// Calls fn on every activation of both stacks, writing back what it changed.
template <typename F> void each_activation(NqMID* ctx, F fn) {
    for (int32_t which = 0; which < 2; which++) {
        bool stable = which == 0;
        NqMID* stack = nav_stack(ctx, stable);
        for (int32_t i = 0; i < NavStackLength(stack); i++) {
            NavContextEntry e;
            nav_entry(stack, i, &e);
            NqMID* activations = word_ptr<NqMID>(e.activations);
            for (int32_t k = 0; k < NavActivationsLength(activations); k++) {
                NavActivation a;
                nav_activation(activations, k, &a);
                if (fn(&a)) nav_put_activation(activations, k, &a);
            }
        }
    }
}

} // namespace

int32_t NavContextTrim(NqMID* ctx) {
    NavContext* c = NavContextLock(ctx);
    if (!c) return 0;
    bool allowed = c->flags & kCtxTrimming;
    NavContextUnlock(ctx);
    if (allowed) {
        bool fromTop = more_above(ctx, true) && more_above(ctx, false);
        bool freed = trim_step(ctx, true, fromTop);
        freed = trim_step(ctx, false, fromTop) || freed;
        if (freed) return 1;
    }
    return NavContextVisitChildren(ctx, 0, nullptr, trim_visitor) ? 1 : 0;
}

int32_t NavContextReclaimStep(NqMID* ctx) {
    if (!ctx) return 0;
    if (NavContextTrim(ctx)) return 1;
    NavContext* c = NavContextLock(ctx);
    NqMID* kids = word_ptr<NqMID>(c->slave.currentRecord.kidsMID);
    NavContextUnlock(ctx);
    if (kids && GlueMemGetUseCount(kids) == 1 && ActionSetClear(kids)) return 1;
    return NavReclaimA(ctx) || NavReclaimB(ctx) ? 1 : 0;
}

void NavContextDropLayouts(NqMID* ctx) {
    if (!ctx) return;
    each_activation(ctx, [](NavActivation* a) {
        if (a->cardObject) FuguObjectRelease(word_ptr<NqMID>(a->cardObject));
        a->cardObject = 0;
        a->flags &= kActDisplayMode;
        RequestResultRelease(&a->rootDoc.document);
        if (a->rootDoc.kidsMID) ActionSetFree(word_ptr<NqMID>(a->rootDoc.kidsMID));
        if (a->rootDoc.attached) GlueMemRelease(word_ptr<NqMID>(a->rootDoc.attached));
        nq_memset(&a->rootDoc, 0, sizeof a->rootDoc);
        return true;
    });
}

void NavCacheRevalidated(NqMID* body) {
    NqMID* ctx = NavContextCurrent();
    if (!ctx || !body) return;
    uint32_t word = ptr_word(body);
    each_activation(ctx, [word](NavActivation* a) {
        if (a->rootDoc.document.entityMID != word) return false;
        a->rootDoc.document.docFlags |= 1;
        return true;
    });
}

void NavContextClearOneStep() {
    NqMID* ctx = NavContextCurrent();
    NavContext* c = NavContextLock(ctx);
    if (!c) return;
    c->stepBytes[1] = 0;
    NavContextUnlock(ctx);
}

NqMID* NavContextTopVariables(NqMID* ctx) {
    NqMID* stack = nav_stack(ctx, false);
    NavContextEntry e;
    if (!nav_entry(stack, NavStackLength(stack) - 1, &e)) return nullptr;
    return word_ptr<NqMID>(e.variables);
}

void NavContextRecordHistory(NqMID* ctx) {
    NavActivation a;
    if (!NavCurrentActivation(ctx, &a) || !a.request[0]) return;
    RequestParams params;
    nq_memset(&params, 0, sizeof params);
    nq_memcpy(&params, a.request, sizeof a.request);
    TVHistoryAdd(&params, word_ptr<NqMID>(a.rootDoc.attached),
                 (a.flags & kActTitleValid) ? word_ptr<NqMID>(a.title) : nullptr,
                 word_ptr<NqMID>(a.dataA), NavContextTopVariables(ctx));
}
