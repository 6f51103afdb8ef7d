// The two stacks of a context: the working (process) stack that a navigation pushes, pops and
// moves through, its commit to the stable stack and the rollback from it. A grown array is a
// new handle filled after its allocation, so that a reclaim inside that allocation trims only
// the old one.
#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_stack_access.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/core/nq_assert.h"
#include "ruda/arm/cpu.h"

namespace {

// The array handle with one more element appended: a new handle of n + 1 elements holding the
// old one's elements as they are after the allocation; the old handle is freed.
NqMID* append(NqMID* array, int32_t elementSize, const void* element) {
    int32_t before = array ? GlueGetMIDSize(array) / elementSize : 0;
    NqMID* grown = GlueMemAlloc((before + 1) * elementSize, 0);
    int32_t n = array ? GlueGetMIDSize(array) / elementSize : 0; // a reclaim may have trimmed it
    uint8_t* to = static_cast<uint8_t*>(GlueMemLock(grown));
    if (n) {
        nq_memcpy(to, GlueMemLock(array), size_t(n) * elementSize);
        GlueMemUnlock(array);
    }
    nq_memcpy(to + size_t(n) * elementSize, element, size_t(elementSize));
    GlueMemUnlock(grown);
    if (n < before) GlueMemResize(grown, (n + 1) * elementSize, 0);
    if (array) GlueMemFree(array);
    return grown;
}

void put_stack_entry(NqMID* ctx, int32_t index, const NavContextEntry* e) {
    nav_put_entry(nav_stack(ctx, false), index, e);
}

// Releases the process entries above the position and the activations above it in the current
// entry.
void truncate(NqMID* ctx) {
    NavPosition p = nav_position(ctx, false);
    if (p.context < 0) return;
    NqMID* stack = nav_stack(ctx, false);
    for (int32_t i = NavStackLength(stack) - 1; i > p.context; i--) {
        NavContextEntry e;
        nav_entry(stack, i, &e);
        stack = nav_remove_element(stack, int32_t(sizeof e), i);
        nav_set_stack(ctx, false, stack);
        NavEntryRelease(&e);
    }
    NavContextEntry e;
    if (!nav_entry(stack, p.context, &e)) return;
    NqMID* activations = word_ptr<NqMID>(e.activations);
    for (int32_t i = NavActivationsLength(activations) - 1; i > p.history; i--) {
        NavActivation a;
        nav_activation(activations, i, &a);
        activations = nav_remove_element(activations, int32_t(sizeof a), i);
        e.activations = ptr_word(activations);
        put_stack_entry(ctx, p.context, &e);
        NavActivationRelease(&a);
    }
}

// Marks the activation at a stack's position visited; answers whether it had been.
bool mark_visited(NqMID* ctx, bool stable) {
    NavActivation a;
    if (!nav_position_activation(ctx, stable, &a)) return true;
    bool visited = a.flags & kActVisited;
    a.flags |= kActVisited;
    nav_update_position_activation(ctx, stable, &a);
    return visited;
}

// The copy of one stack into the other, with the source's indices and cleared trim counters.
void copy_stack(NqMID* ctx, bool fromStable) {
    NqMID* copy = NavStackCopy(ctx, fromStable);
    NqMID* old = nav_stack(ctx, !fromStable);
    nav_set_stack(ctx, !fromStable, copy);
    NavStackRelease(old);
    nav_set_position(ctx, !fromStable, nav_position(ctx, fromStable));
    NavContext* c = NavContextLock(ctx);
    c->stableTrimsBottom = c->stableTrimsTop = c->processTrimsBottom = c->processTrimsTop = 0;
    NavContextUnlock(ctx);
}

} // namespace

void NavContextResetProcess(NqMID* ctx) {
    if (!NQ_CHECK(ctx != nullptr)) return;
    NqMID* old = nav_stack(ctx, false);
    nav_set_stack(ctx, false, nullptr);
    NavStackRelease(old);
    nav_set_position(ctx, false, {-1, -1});
    NavContextPushContext(ctx, nullptr, GlueMemNewFromBytes("", 1), 0, 0, 0, 0);
}

void NavContextCommit(NqMID* ctx) {
    if (!NQ_CHECK(ctx != nullptr)) return;
    NavState empty = {0, 0, 0};
    NavContextSetState(ctx, &empty);
    copy_stack(ctx, false);
    bool visited = mark_visited(ctx, true);
    mark_visited(ctx, false);
    NavContext* c = NavContextLock(ctx);
    c->flags = uint8_t(visited ? c->flags & ~kCtxFirstVisit : c->flags | kCtxFirstVisit);
    NavContextUnlock(ctx);
    BrowserPostNavIdle();
}

void NavContextRollback(NqMID* ctx) {
    if (!NQ_CHECK(ctx != nullptr)) return;
    copy_stack(ctx, true);
}

void NavContextTruncate(NqMID* ctx) {
    if (ctx) truncate(ctx);
}

void NavContextPushContext(NqMID* ctx, NqMID* activations, NqMID* variables, uint32_t wordA,
                           uint32_t wordB, int32_t hidden, int32_t popByIndex) {
    if (!NQ_CHECK(ctx != nullptr)) return;
    truncate(ctx);
    for (;;) { // the oldest contexts give way
        NqMID* stack = nav_stack(ctx, false);
        if (NavStackLength(stack) < kNavMaxStack) break;
        NavContextEntry e;
        nav_entry(stack, 0, &e);
        nav_set_stack(ctx, false, nav_remove_element(stack, int32_t(sizeof e), 0));
        NavEntryRelease(&e);
    }
    NavContextEntry e;
    nq_memset(&e, 0, sizeof e);
    e.activations = ptr_word(activations);
    e.variables = ptr_word(variables);
    e.wordA = wordA;
    e.wordB = wordB;
    e.flags =
        uint8_t(kEntryNew | (popByIndex ? kEntryPopByIndex : 0) | (hidden ? kEntryHidden : 0));
    NqMID* stack = append(nav_stack(ctx, false), int32_t(sizeof e), &e);
    nav_set_stack(ctx, false, stack);
    int32_t top = NavStackLength(stack) - 1;
    nav_set_position(ctx, false, {int16_t(top), int16_t(nav_last_activation(&e))});
}

void NavContextPushActivation(NqMID* ctx, const NavRootDoc* rootDoc, const RequestParams* params,
                              NqMID* title, NqMID* dataA, NqMID* dataB, NqMID* cardObject,
                              uint16_t flags) {
    NavActivation a;
    nq_memset(&a, 0, sizeof a);
    if (rootDoc) a.rootDoc = *rootDoc;
    NQ_ASSERT_MSG(a.rootDoc.kidsMID != 0, "rootDoc->kidsMID");
    if (params) nq_memcpy(a.request, params, sizeof a.request);
    a.title = ptr_word(title);
    a.dataA = ptr_word(dataA);
    a.dataB = ptr_word(dataB);
    a.cardObject = ptr_word(cardObject);
    a.flags = uint16_t(flags & 0xFF);
    if (!NQ_CHECK(ctx != nullptr)) {
        NavActivationRelease(&a);
        return;
    }
    truncate(ctx);
    NavPosition p = nav_position(ctx, false);
    NavContextEntry e;
    if (!NQ_CHECK_MSG(nav_entry(nav_stack(ctx, false), p.context, &e), "contextCount")) {
        NavActivationRelease(&a);
        return;
    }
    while (NavActivationsLength(word_ptr<NqMID>(e.activations)) >= kNavMaxStack) {
        NavActivation oldest;
        nav_activation(word_ptr<NqMID>(e.activations), 0, &oldest);
        e.activations =
            ptr_word(nav_remove_element(word_ptr<NqMID>(e.activations), int32_t(sizeof oldest), 0));
        put_stack_entry(ctx, p.context, &e);
        NavActivationRelease(&oldest);
        NavActivation newest;
        int32_t last = nav_last_activation(&e);
        NQ_ASSERT_MSG(!nav_activation(word_ptr<NqMID>(e.activations), last, &newest) ||
                          newest.rootDoc.document.entityMID != 0,
                      "rootDoc.document.entityMID");
    }
    a.id = nav_next_activation_id(kNavActivationIdStep);
    a.visit = nav_next_visit(false);
    NqMID* grown = append(word_ptr<NqMID>(e.activations), int32_t(sizeof a), &a);
    // The reclaim inside the allocation may have trimmed this stack: fetch the entry again.
    p = nav_position(ctx, false);
    nav_entry(nav_stack(ctx, false), p.context, &e);
    e.activations = ptr_word(grown);
    put_stack_entry(ctx, p.context, &e);
    nav_set_position(ctx, false, {p.context, int16_t(NavActivationsLength(grown) - 1)});
}

void NavContextPopContext(NqMID* ctx) {
    NavPosition p = nav_position(ctx, false);
    NavContextEntry e;
    if (!nav_entry(nav_stack(ctx, false), p.context, &e)) return;
    if (e.flags & kEntryPopByIndex) {
        int16_t index = p.context > 0 ? int16_t(p.context - 1) : 0;
        nav_entry(nav_stack(ctx, false), index, &e);
        nav_set_position(ctx, false, {index, int16_t(nav_last_activation(&e))});
        return;
    }
    truncate(ctx);
    NqMID* stack = nav_stack(ctx, false);
    int32_t top = NavStackLength(stack) - 1;
    nav_entry(stack, top, &e);
    stack = nav_remove_element(stack, int32_t(sizeof e), top);
    nav_set_stack(ctx, false, stack);
    NavEntryRelease(&e);
    NavContextSetTop(ctx);
}

void NavContextMoveContext(NqMID* ctx, int32_t delta) {
    NavPosition p = nav_position(ctx, false);
    int32_t n = NavStackLength(nav_stack(ctx, false));
    if (!n) return;
    int32_t index = p.context + delta;
    index = index < 0 ? 0 : index > n - 1 ? n - 1 : index;
    NavContextEntry e;
    nav_entry(nav_stack(ctx, false), index, &e);
    int32_t history = delta > 0 ? 0 : delta < 0 ? nav_last_activation(&e) : p.history;
    nav_set_position(ctx, false, {int16_t(index), int16_t(history)});
}

void NavContextSetTop(NqMID* ctx) {
    NqMID* stack = nav_stack(ctx, false);
    int32_t top = NavStackLength(stack) - 1;
    NavContextEntry e;
    int32_t history = nav_entry(stack, top, &e) ? nav_last_activation(&e) : -1;
    nav_set_position(ctx, false, {int16_t(top), int16_t(history)});
}

void NavContextSetState(NqMID* ctx, const NavState* state) {
    NavContext* c = NavContextLock(ctx);
    if (!c) return;
    NavState old = c->state;
    c->state = *state;
    NavContextUnlock(ctx);
    NavStateRelease(&old, state->user);
}

void NavContextSetWords(NqMID* ctx, uint32_t wordA, uint32_t wordB) {
    NavPosition p = nav_position(ctx, false);
    NavContextEntry e;
    if (!nav_entry(nav_stack(ctx, false), p.context, &e)) return;
    e.wordA = wordA;
    e.wordB = wordB;
    put_stack_entry(ctx, p.context, &e);
}

void NavContextSetAppEntry(NqMID* ctx, NqMID* text) {
    NavPosition p = nav_position(ctx, false);
    NavContextEntry e;
    if (!nav_entry(nav_stack(ctx, false), p.context, &e)) {
        if (text) GlueMemRelease(text);
        return;
    }
    uint32_t old = e.appEntry;
    e.appEntry = ptr_word(text);
    put_stack_entry(ctx, p.context, &e);
    if (old) GlueMemRelease(word_ptr<NqMID>(old));
}

int32_t NavContextCount(NqMID* ctx) {
    return NavStackLength(nav_stack(ctx, false));
}

int32_t NavContextActivationCount(NqMID* ctx, int32_t index) {
    NavContextEntry e;
    if (!nav_entry(nav_stack(ctx, false), index, &e)) return 0;
    return NavActivationsLength(word_ptr<NqMID>(e.activations));
}

bool NavContextCopyEntry(NavContextEntry* out, NqMID* ctx, int32_t index) {
    NQ_ASSERT(index <= 32767);
    return nav_entry(nav_stack(ctx, false), index, out);
}

bool NavContextCopyActivation(NavActivation* out, NqMID* ctx, int32_t index, int32_t history) {
    NavContextEntry e;
    if (!nav_entry(nav_stack(ctx, false), index, &e)) return false;
    return nav_activation(word_ptr<NqMID>(e.activations), history, out);
}
