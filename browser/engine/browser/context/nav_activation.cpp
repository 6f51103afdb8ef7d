// The activations at a context's positions, the steps between them, the updates of the current
// one, the card object an entry keeps, and the display mode.
#include <cstddef>

#include "browser/engine/browser/context/nav_stack_access.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/fugu/layout.h"
#include "browser/framework/core/nq_assert.h"
#include "ruda/arm/cpu.h"

namespace {

// The multipart body's word among the request words an activation keeps.
constexpr int32_t kMultipartWord = int32_t(offsetof(RequestParams, multipart) / sizeof(uint32_t));
static_assert(kMultipartWord < kRequestParamsHeadWords);

RequestParams params_of(const NavActivation& a) {
    RequestParams p = {};
    static_assert(sizeof a.request <= sizeof p);
    nq_memcpy(&p, a.request, sizeof a.request);
    return p;
}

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

void NavActivationSetRootDoc(NqMID* ctx, const NavRootDoc* rootDoc, RequestParams* params) {
    if (!NQ_CHECK(rootDoc != nullptr)) return;
    NavRootDoc fresh = *rootDoc;
    NavRootDoc old = {};
    uint32_t oldMultipart = 0;
    bool done = false;
    update_current(ctx, [&](NavActivation* a) {
        old = a->rootDoc;
        if (old.document.entityMID != fresh.document.entityMID) a->flags &= uint16_t(~kActVisited);
        a->rootDoc = fresh;
        if (params && params->multipart) { // the caller's reference passes to the activation
            oldMultipart = a->request[kMultipartWord];
            a->request[kMultipartWord] = params->multipart;
            params->multipart = 0;
        }
        done = true;
    });
    if (!done) return;
    NavRootDocRetain(&fresh); // before the old record goes: the two may share handles
    NavRootDocRelease(&old);
    if (oldMultipart) GlueMemRelease(word_ptr<NqMID>(oldMultipart));
}

bool NavActivationGetRootDoc(NqMID* ctx, RequestParams* params, NavRootDoc* out) {
    NavActivation a;
    if (!nav_position_activation(ctx, false, &a)) return false;
    if (out) *out = a.rootDoc;
    uint32_t multipart = a.request[kMultipartWord];
    if (params && multipart && params->multipart != multipart) {
        GlueMemRetain(word_ptr<NqMID>(multipart));
        if (params->multipart) GlueMemRelease(word_ptr<NqMID>(params->multipart));
        params->multipart = multipart;
    }
    return true;
}

bool NavStableRootDoc(NqMID* ctx, NavRootDoc* out) {
    NavActivation a;
    if (!nav_position_activation(ctx, true, &a)) return false;
    if (out) *out = a.rootDoc;
    return true;
}

void NavActivationNewKids(NqMID* ctx) {
    NqMID* kids = ActionSetNew(); // may trim: the current activation is fetched after it
    uint32_t old = 0;
    bool done = false;
    update_current(ctx, [&](NavActivation* a) {
        old = a->rootDoc.kidsMID;
        a->rootDoc.kidsMID = ptr_word(kids);
        done = true;
    });
    if (!done) {
        ActionSetFree(kids);
        return;
    }
    if (old) ActionSetFree(word_ptr<NqMID>(old));
}

void NavActivationSetParams(NqMID* ctx, const RequestParams* params) {
    if (!NQ_CHECK(params != nullptr)) return;
    RequestParams fresh = *params;
    RequestParams old = {};
    bool done = false;
    update_current(ctx, [&](NavActivation* a) {
        old = params_of(*a);
        nq_memcpy(a->request, &fresh, sizeof a->request);
        done = true;
    });
    if (!done) return;
    RequestParamsAddRef(&fresh); // its handles all lie in the words the activation keeps
    RequestParamsRelease(&old);
}

NqMID* NavEntryCardObject(NqMID* ctx, uint32_t activationId) {
    NavActivation s, p;
    bool inStable = nav_position_activation(ctx, true, &s) && s.id == activationId;
    bool inProcess = nav_position_activation(ctx, false, &p) && p.id == activationId;
    if (!inStable && !inProcess) return nullptr;
    uint32_t object = inStable ? s.cardObject : p.cardObject;
    bool made = false;
    if (!object) {
        object = ptr_word(WmNewCardObject()); // may trim: both positions are read again
        made = true;
        if (!object) return nullptr;
    }
    bool owned = made; // the new object's one reference still waits for a holder
    const bool positions[] = {true, false}; // the stable one first
    for (bool stable : positions) {
        NavActivation a;
        if (!nav_position_activation(ctx, stable, &a) || a.id != activationId) continue;
        if (a.cardObject == object) continue;
        if (owned)
            owned = false;
        else
            FuguObjectRetain(word_ptr<NqMID>(object));
        uint32_t old = a.cardObject;
        a.cardObject = object;
        nav_update_position_activation(ctx, stable, &a);
        if (old) FuguObjectRelease(word_ptr<NqMID>(old));
    }
    if (owned) { // both activations went while the object was made
        FuguObjectRelease(word_ptr<NqMID>(object));
        return nullptr;
    }
    return word_ptr<NqMID>(object);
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
