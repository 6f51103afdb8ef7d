// What the engine's event handlers share.
#include "browser/engine/browser/nav_event_support.h"

#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/neighbours/nav_services.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "ruda/arm/cpu.h"

NqMID* nav_url_from_cstr(const char* text) {
    return text ? GlueMemNewFromBytes(text, int32_t(nq_strlen(text)) + 1) : nullptr;
}

NqMID* nav_url_from_text(uint32_t code) {
    return nav_url_from_cstr(word_ptr<const char>(code));
}

void nav_task(NqMID* ctx, int32_t task, NqMID* url, NqMID* postData) {
    NavTaskStartSynced(ctx, task, url, postData);
    if (url) GlueMemRelease(url);
    if (postData) GlueMemRelease(postData);
}

void nav_set_reload(NqMID* ctx, bool on) {
    NavContext* c = NavContextLock(ctx);
    if (!c) return;
    c->nav.goFlags2 = uint8_t(on ? c->nav.goFlags2 | kGoReload : c->nav.goFlags2 & ~kGoReload);
    NavContextUnlock(ctx);
}

void nav_set_restart_mark(NqMID* ctx) {
    NavContext* c = NavContextLock(ctx);
    if (!c) return;
    c->flags2 |= kCtx2RestartMark;
    NavContextUnlock(ctx);
}

void nav_set_user_navigation(NqMID* ctx) {
    NavContext* c = NavContextLock(ctx);
    if (!c) return;
    c->nav.navFlags |= kNavUserNavigation;
    NavContextUnlock(ctx);
}

uint16_t nav_interaction_flags(NqMID* ctx) {
    NavContext* c = NavContextLock(ctx);
    if (!c) return 0;
    uint16_t flags = c->interactionFlags;
    NavContextUnlock(ctx);
    return flags;
}

namespace {

uint32_t content_bits(NqMID* ctx) {
    NavContext* c = NavContextLock(ctx);
    if (!c) return 0;
    uint32_t bits = c->slave.contentBits;
    NavContextUnlock(ctx);
    return bits;
}

} // namespace

bool nav_holds_document(NqMID* ctx) {
    return content_bits(ctx) & kContentHasDocument;
}

bool nav_engine_page(NqMID* ctx) {
    return content_bits(ctx) & kContentEnginePage;
}

bool nav_engine_busy() {
    return NavChildExists() || DialogRequestActive() || NavContextIsBusy(NavContextCurrent());
}

void nav_stop_all_loads() {
    NqMID* current = NavContextCurrent();
    if (current && NavContextIsLoading(current)) NavContextAbortGo(current);
    for (int32_t slot = 0; slot < kMaxChildrenIMID; slot++) {
        NqMID* child = NavContextGetChild(slot);
        if (child && NavContextIsLoading(child)) NavContextAbortGo(child);
    }
    NavDisplayLoadsStop();
}
