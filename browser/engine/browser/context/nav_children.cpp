// The child contexts of the current context: eleven slots, the order in which children were
// attached, walks over them, and the context bound to a request.
#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/framework/core/nq_assert.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr int32_t kNone = kMaxChildrenIMID; // also the sentinel's index

// lower: the next older child (the sentinel's: the newest); upper: the next newer one (the
// sentinel's: the oldest).
struct Link {
    int32_t upper, lower;
};
Link gOrder[kMaxChildrenIMID + 1] = {
    {kNone, kNone}, {kNone, kNone}, {kNone, kNone}, {kNone, kNone}, {kNone, kNone}, {kNone, kNone},
    {kNone, kNone}, {kNone, kNone}, {kNone, kNone}, {kNone, kNone}, {kNone, kNone}, {kNone, kNone}};

bool slot_ok(int32_t slot) {
    return NQ_CHECK_MSG(slot >= 0 && slot < kMaxChildrenIMID, "slot < kMaxChildrenIMID");
}

void call_removed(NqMID* child) {
    NavContext* c = NavContextLock(child);
    uint32_t fn = c->removedCallback, user = c->userData;
    NavContextUnlock(child);
    if (fn) word_fn<void(uint32_t)>(fn)(user);
}

// The engine's callbacks of a child opened in a slot (its user data is the slot number).
void child_release(uint32_t) {}

void child_removed(uint32_t slot) {
    if (browser_globals_ptr && browser_globals_ptr->displayActive)
        BrowserPostEvent(kEvChildDone, slot);
    NavDisplayRefreshDisplayed();
}

int32_t child_status(uint32_t, NqMID*) {
    return 0;
}

void child_finished(uint32_t, int32_t code) {
    BrowserPostEvent(kEvChildDone, uint32_t(code));
}

NqMID* bound_context(NqMID* ctx, NqMID** request) {
    NavContext* c = NavContextLock(ctx);
    *request = word_ptr<NqMID>(c->nav.pendingRequest);
    NavContextUnlock(ctx);
    return *request ? RequestGetNavContext(*request) : nullptr;
}

// Visits the context bound to ctx's request; a visitor that clears the word unbinds it.
NqMID* visit_bound(NqMID* ctx, int32_t order, void* fn, NavChildVisitor visitor) {
    NqMID* request;
    NqMID* bound = bound_context(ctx, &request);
    if (!bound) return nullptr;
    uint32_t word = ptr_word(bound);
    NqMID* result = visitor(bound, order, fn, &word);
    if (!word) RequestSetNavContext(request, nullptr);
    return result;
}

} // namespace

void NavChildOrderReset() {
    for (Link& l : gOrder)
        l = {kNone, kNone};
}

int32_t NavChildExists() {
    return gOrder[kNone].upper != kNone ? 1 : 0;
}

void NavChildOrderAttach(int32_t i) {
    Link& sentinel = gOrder[kNone];
    gOrder[i].lower = sentinel.lower;
    gOrder[i].upper = kNone;
    if (sentinel.lower != kNone)
        gOrder[sentinel.lower].upper = i;
    else
        sentinel.upper = i;
    sentinel.lower = i;
}

void NavChildOrderDetach(int32_t i) {
    Link l = gOrder[i];
    if (l.upper != kNone)
        gOrder[l.upper].lower = l.lower;
    else
        gOrder[kNone].lower = l.lower;
    if (l.lower != kNone)
        gOrder[l.lower].upper = l.upper;
    else
        gOrder[kNone].upper = l.upper;
    gOrder[i] = {kNone, kNone};
}

int32_t NavChildOrderNewest() {
    return gOrder[kNone].lower;
}

int32_t NavChildOrderOldest() {
    return gOrder[kNone].upper;
}

int32_t NavChildOrderNext(int32_t slot, int32_t newestFirst) {
    if (slot < 0 || slot >= kMaxChildrenIMID) return kNone;
    return newestFirst ? gOrder[slot].lower : gOrder[slot].upper;
}

NqMID* NavContextGetChild(int32_t slot) {
    if (!slot_ok(slot)) return nullptr;
    NqMID* current = NavContextCurrent();
    NavContext* c = NavContextLock(current);
    if (!c) return nullptr;
    NqMID* child = word_ptr<NqMID>(c->children[slot]);
    NavContextUnlock(current);
    return child;
}

NqMID* NavContextSetChild(int32_t slot, NqMID* ctx, int32_t releaseOld) {
    if (!slot_ok(slot)) return nullptr;
    NqMID* current = NavContextCurrent();
    if (!NQ_CHECK(current != nullptr)) return nullptr;
    NqMID* previous = NavContextGetChild(slot);
    if (previous) {
        if (previous != ctx && NavContextIsLoading(previous)) NavContextAbortGo(previous);
        NavContext* c = NavContextLock(current);
        c->children[slot] = 0;
        NavContextUnlock(current);
        NavChildOrderDetach(slot);
        call_removed(previous);
        if (releaseOld) NavContextRelease(previous);
        BrowserPostNavIdle();
    }
    if (ctx) {
        NavContext* c = NavContextLock(current);
        c->children[slot] = ptr_word(ctx);
        NavContextUnlock(current);
        NavChildOrderAttach(slot);
        NavContext* child = NavContextLock(ctx);
        child->slotInParent = slot;
        NavContextUnlock(ctx);
    }
    return previous;
}

void NavContextRemoveAllChildren() {
    for (int32_t slot = 0; slot < kMaxChildrenIMID; slot++)
        NavContextSetChild(slot, nullptr, 1);
    if (browser_globals_ptr && browser_globals_ptr->activeContext) {
        NqMID* active = word_ptr<NqMID>(browser_globals_ptr->activeContext);
        browser_globals_ptr->activeContext = 0;
        NavContextRelease(active);
    }
}

// Every child of the current context goes; with force the page's loads end too and the current
// context's own pending go is aborted.
void NavRemoveChildrenAndEnd(int32_t force) {
    NavContextRemoveAllChildren();
    if (!force) return;
    BrowserEndLoad(1);
    NqMID* current = NavContextCurrent();
    NavContext* c = NavContextLock(current);
    if (!c) return;
    bool pending = c->nav.goFlags & kGoPending;
    NavContextUnlock(current);
    if (pending) NavGoAbort(current);
}

NqMID* NavContextOpenChild(int32_t slot, NqMID* url, uint32_t wordA, uint32_t wordB) {
    if (slot < 0 || slot >= kMaxChildrenIMID) return nullptr;
    NqMID* child =
        NavContextCreate(1, 1, uint32_t(slot), child_release, child_removed, child_status, nullptr);
    NavContext* c = NavContextLock(child);
    c->finishedCallback = fn_word(child_finished);
    c->childWordA = wordA;
    c->childWordB = wordB;
    NavContextUnlock(child);
    NavContextSetChild(slot, child, 1);
    if (url) NavTaskStart(child, 6, url, nullptr);
    BrowserPostNavIdle();
    return child;
}

NqMID* NavContextVisitChildren(NqMID* ctx, int32_t order, void* fn, NavChildVisitor visitor) {
    if (!ctx || !visitor) return nullptr;
    NqMID* result = nullptr;
    if (order) result = visit_bound(ctx, order, fn, visitor);
    NavContext* c = NavContextLock(ctx);
    if (ctx == NavContextCurrent()) {
        int32_t slot = order ? NavChildOrderNewest() : NavChildOrderOldest();
        while (slot != kNone) {
            int32_t next = NavChildOrderNext(slot, order); // the visit may detach the slot
            if (c->children[slot]) {
                NqMID* r =
                    visitor(word_ptr<NqMID>(c->children[slot]), order, fn, &c->children[slot]);
                if (r) result = r;
            }
            slot = next;
        }
    } else {
        for (int32_t slot = 0; slot < kMaxChildrenIMID; slot++) {
            if (!c->children[slot]) continue;
            NqMID* r = visitor(word_ptr<NqMID>(c->children[slot]), order, fn, &c->children[slot]);
            if (r) result = r;
        }
    }
    NavContextUnlock(ctx);
    if (!order) {
        NqMID* r = visit_bound(ctx, order, fn, visitor);
        if (r) result = r;
    }
    return result;
}

namespace {

NqMID* find_visitor(NqMID* child, int32_t order, void* fn, uint32_t*) {
    return NavContextFindShown(child, order, reinterpret_cast<NqMID* (*)(NqMID*)>(fn));
}

} // namespace

NqMID* NavContextFindShown(NqMID* ctx, int32_t order, NqMID* (*fn)(NqMID* ctx)) {
    if (!ctx) return nullptr;
    if (!NavContextHasNoStable(ctx)) return fn ? fn(ctx) : ctx;
    return NavContextVisitChildren(ctx, order, reinterpret_cast<void*>(fn), find_visitor);
}

void NavContextDetachFromRequest(NqMID* request, NqMID* ctx, int32_t release) {
    if (!NQ_CHECK(request != nullptr)) return;
    NqMID* previous = RequestGetNavContext(request);
    RequestSetNavContext(request, ctx);
    if (previous && previous != ctx) {
        call_removed(previous);
        if (release) NavContextRelease(previous);
    }
    BrowserPostNavIdle();
}
