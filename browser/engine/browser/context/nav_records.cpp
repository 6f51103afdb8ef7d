// The records of the context stacks: lengths, and the references an activation, a context entry
// and an attached state hold.
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/core/nq_assert.h"
#include "ruda/arm/cpu.h"

namespace {

void release_handle(uint32_t word) {
    if (word) GlueMemRelease(word_ptr<NqMID>(word));
}

void retain_handle(uint32_t word) {
    if (word) GlueMemRetain(word_ptr<NqMID>(word));
}

RequestParams params_of(const NavActivation* a) {
    RequestParams p;
    nq_memset(&p, 0, sizeof p);
    nq_memcpy(&p, a->request, sizeof a->request);
    return p;
}

} // namespace

int32_t NavStackLength(NqMID* stack) {
    return stack ? GlueGetMIDSize(stack) / int32_t(sizeof(NavContextEntry)) : 0;
}

int32_t NavActivationsLength(NqMID* activations) {
    return activations ? GlueGetMIDSize(activations) / int32_t(sizeof(NavActivation)) : 0;
}

// Kind 0: the release function runs for the last reference on the user value's handle, and the
// handle is released; any other kind: the release function is told the new value.
void NavStateRelease(NavState* state, uint32_t newValue) {
    if (!state->user) return;
    if (state->kind) {
        if (NQ_CHECK(state->release != 0))
            word_fn<void(uint32_t, uint32_t)>(state->release)(state->user, newValue);
        return;
    }
    NqMID* user = word_ptr<NqMID>(state->user);
    if (GlueMemGetUseCount(user) == 1 && state->release)
        word_fn<void(uint32_t)>(state->release)(state->user);
    GlueMemRelease(user);
}

void NavActivationRelease(NavActivation* a) {
    RequestResultRelease(&a->rootDoc.document);
    if (a->rootDoc.kidsMID) ActionSetFree(word_ptr<NqMID>(a->rootDoc.kidsMID));
    release_handle(a->rootDoc.attached);
    RequestParams params = params_of(a);
    RequestParamsRelease(&params);
    if (a->cardObject) FuguObjectRelease(word_ptr<NqMID>(a->cardObject));
    NavStateRelease(&a->state, 0);
    release_handle(a->title);
    release_handle(a->dataA);
    release_handle(a->dataB);
    nq_memset(a, 0, sizeof *a);
}

void NavActivationRetain(NavActivation* a) {
    NavRootDocRetain(&a->rootDoc);
    RequestParams params = params_of(a);
    RequestParamsAddRef(&params);
    retain_handle(a->title);
    retain_handle(a->dataA);
    if (a->cardObject) FuguObjectRetain(word_ptr<NqMID>(a->cardObject));
    if (a->state.user && a->state.kind == 0) retain_handle(a->state.user);
}

void NavEntryRelease(NavContextEntry* e) {
    if (e->activations) {
        NqMID* activations = word_ptr<NqMID>(e->activations);
        int32_t n = NavActivationsLength(activations);
        for (int32_t i = 0; i < n; i++) { // oldest first; each release may allocate nothing
            NavActivation a;
            NavActivation* list = static_cast<NavActivation*>(GlueMemLock(activations));
            a = list[i];
            nq_memset(&list[i], 0, sizeof list[i]);
            GlueMemUnlock(activations);
            NavActivationRelease(&a);
        }
        GlueMemRelease(activations);
    }
    release_handle(e->variables);
    release_handle(e->appEntry);
    nq_memset(e, 0, sizeof *e);
}

// Every entry from the top down.
void NavStackRelease(NqMID* stack) {
    if (!stack) return;
    for (int32_t i = NavStackLength(stack) - 1; i >= 0; i--) {
        NavContextEntry* list = static_cast<NavContextEntry*>(GlueMemLock(stack));
        NavContextEntry e = list[i];
        nq_memset(&list[i], 0, sizeof list[i]);
        GlueMemUnlock(stack);
        NavEntryRelease(&e);
    }
    GlueMemRelease(stack);
}
