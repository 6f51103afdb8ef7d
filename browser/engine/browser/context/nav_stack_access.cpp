// The context stack code's access to stacks, positions, counters and records.
#include "browser/engine/browser/context/nav_stack_access.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/core/nq_assert.h"
#include "ruda/arm/cpu.h"

namespace {

uint32_t gActivationIds; // the activation id counter
uint32_t gVisits;        // the visit sequence counter

} // namespace

void NavResetCounters() {
    gActivationIds = 0;
    gVisits = 0;
}

uint32_t nav_next_activation_id(uint32_t step) {
    gActivationIds += step; // modulo 2^32
    return gActivationIds;
}

uint32_t nav_next_visit(bool advance) {
    if (advance) gVisits++;
    return gVisits;
}

NqMID* nav_stack(NqMID* ctx, bool stable) {
    NavContext* c = NavContextLock(ctx);
    if (!c) return nullptr;
    uint32_t w = stable ? c->stableContextsMID : c->processContextsMID;
    NavContextUnlock(ctx);
    return word_ptr<NqMID>(w);
}

void nav_set_stack(NqMID* ctx, bool stable, NqMID* stack) {
    NavContext* c = NavContextLock(ctx);
    (stable ? c->stableContextsMID : c->processContextsMID) = ptr_word(stack);
    NavContextUnlock(ctx);
}

NavPosition nav_position(NqMID* ctx, bool stable) {
    NavContext* c = NavContextLock(ctx);
    if (!c) return {-1, -1};
    NavPosition p = stable
                        ? NavPosition{c->currentStableContextIndex, c->currentStableHistoryIndex}
                        : NavPosition{c->currentProcessContextIndex, c->currentProcessHistoryIndex};
    NavContextUnlock(ctx);
    return p;
}

void nav_set_position(NqMID* ctx, bool stable, NavPosition p) {
    NQ_ASSERT_MSG(p.context >= -1, "currentContextIndex >= -1");
    NQ_ASSERT_MSG(p.history >= -1, "currentHistoryIndex >= -1");
    NavContext* c = NavContextLock(ctx);
    if (stable) {
        c->currentStableContextIndex = p.context;
        c->currentStableHistoryIndex = p.history;
    } else {
        c->currentProcessContextIndex = p.context;
        c->currentProcessHistoryIndex = p.history;
    }
    NavContextUnlock(ctx);
}

void nav_trims(NqMID* ctx, bool stable, uint16_t* bottom, uint16_t* top) {
    NavContext* c = NavContextLock(ctx);
    *bottom = stable ? c->stableTrimsBottom : c->processTrimsBottom;
    *top = stable ? c->stableTrimsTop : c->processTrimsTop;
    NavContextUnlock(ctx);
}

void nav_raise_trims(NqMID* ctx, bool stable, int32_t bottom, int32_t top) {
    NavContext* c = NavContextLock(ctx);
    if (stable) {
        c->stableTrimsBottom = uint16_t(c->stableTrimsBottom + bottom);
        c->stableTrimsTop = uint16_t(c->stableTrimsTop + top);
    } else {
        c->processTrimsBottom = uint16_t(c->processTrimsBottom + bottom);
        c->processTrimsTop = uint16_t(c->processTrimsTop + top);
    }
    NavContextUnlock(ctx);
}

bool nav_entry(NqMID* stack, int32_t index, NavContextEntry* out) {
    if (!stack || index < 0 || index >= NavStackLength(stack)) return false;
    NavContextEntry* list = static_cast<NavContextEntry*>(GlueMemLock(stack));
    *out = list[index];
    GlueMemUnlock(stack);
    return true;
}

void nav_put_entry(NqMID* stack, int32_t index, const NavContextEntry* entry) {
    if (!NQ_CHECK(stack && index >= 0 && index < NavStackLength(stack))) return;
    NavContextEntry* list = static_cast<NavContextEntry*>(GlueMemLock(stack));
    list[index] = *entry;
    GlueMemUnlock(stack);
}

bool nav_activation(NqMID* activations, int32_t index, NavActivation* out) {
    if (!activations || index < 0 || index >= NavActivationsLength(activations)) return false;
    NavActivation* list = static_cast<NavActivation*>(GlueMemLock(activations));
    *out = list[index];
    GlueMemUnlock(activations);
    return true;
}

void nav_put_activation(NqMID* activations, int32_t index, const NavActivation* activation) {
    if (!NQ_CHECK(activations && index >= 0 && index < NavActivationsLength(activations))) return;
    NavActivation* list = static_cast<NavActivation*>(GlueMemLock(activations));
    list[index] = *activation;
    GlueMemUnlock(activations);
}

int32_t nav_last_activation(const NavContextEntry* entry) {
    return NavActivationsLength(word_ptr<NqMID>(entry->activations)) - 1;
}

NqMID* nav_remove_element(NqMID* array, int32_t elementSize, int32_t index) {
    int32_t n = GlueGetMIDSize(array) / elementSize;
    if (!NQ_CHECK(index >= 0 && index < n)) return array;
    if (n == 1) {
        GlueMemRelease(array);
        return nullptr;
    }
    uint8_t* base = static_cast<uint8_t*>(GlueMemLock(array));
    nq_memmove(base + size_t(index) * elementSize, base + size_t(index + 1) * elementSize,
               size_t(n - index - 1) * elementSize);
    GlueMemUnlock(array);
    GlueMemResize(array, (n - 1) * elementSize, 0); // smaller: takes no memory
    return array;
}

bool nav_position_activation(NqMID* ctx, bool stable, NavActivation* out) {
    NavPosition p = nav_position(ctx, stable);
    NavContextEntry e;
    if (!nav_entry(nav_stack(ctx, stable), p.context, &e)) return false;
    return nav_activation(word_ptr<NqMID>(e.activations), p.history, out);
}

void nav_update_position_activation(NqMID* ctx, bool stable, const NavActivation* activation) {
    NavPosition p = nav_position(ctx, stable);
    NavContextEntry e;
    if (!nav_entry(nav_stack(ctx, stable), p.context, &e)) return;
    nav_put_activation(word_ptr<NqMID>(e.activations), p.history, activation);
}
