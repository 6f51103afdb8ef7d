// The same-page record of a context: when a go comes back to the page it left (a fragment, a
// reload), the page's root document is kept here, referenced, in a block of the navigation
// layer's own words of the context, until the next one replaces it or the navigation ends.
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/nav/nav.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr int32_t kSameRecordWord = 0; // of NavNavigationState::layer

// The record's block taken out of ctx (its references now the caller's).
NqMID* take_record(NqMID* ctx) {
    NavContext* c = ctx ? NavContextLock(ctx) : nullptr;
    if (!c) return nullptr;
    NqMID* block = word_ptr<NqMID>(c->nav.layer[kSameRecordWord]);
    c->nav.layer[kSameRecordWord] = 0;
    NavContextUnlock(ctx);
    return block;
}

void free_record(NqMID* block) {
    if (!block) return;
    NavRootDoc* kept = static_cast<NavRootDoc*>(GlueMemLock(block));
    if (kept) NavRootDocRelease(kept);
    GlueMemUnlock(block);
    GlueMemRelease(block);
}

} // namespace

int32_t NavSetSameRecord(NqMID* ctx, const NavRootDoc* rootDoc) {
    if (!ctx) return 0;
    NqMID* old = take_record(ctx);
    int32_t had = old ? 1 : 0;
    free_record(old);
    if (!rootDoc) return had;
    NqMID* block = GlueMemAlloc(int32_t(sizeof(NavRootDoc)), 0);
    NavRootDoc* copy = block ? static_cast<NavRootDoc*>(GlueMemLock(block)) : nullptr;
    if (!copy) return had;
    *copy = *rootDoc;
    NavRootDocRetain(copy);
    GlueMemUnlock(block);
    NavContext* c = NavContextLock(ctx);
    if (!c) {
        free_record(block);
        return had;
    }
    c->nav.layer[kSameRecordWord] = ptr_word(block);
    NavContextUnlock(ctx);
    return had;
}

bool NavSameRecord(NqMID* ctx, NavRootDoc* out) {
    NavContext* c = ctx ? NavContextLock(ctx) : nullptr;
    if (!c) return false;
    NqMID* block = word_ptr<NqMID>(c->nav.layer[kSameRecordWord]);
    NavContextUnlock(ctx);
    if (!block) return false;
    if (out) {
        nq_memcpy(out, GlueMemLock(block), sizeof(NavRootDoc));
        GlueMemUnlock(block);
    }
    return true;
}

void NavDropSameRecord(NqMID* ctx) {
    free_record(take_record(ctx));
}
