// The one go in flight of each navigation context: its pending action (one reference held), the
// go stamp that advances by 0xDEADBEEF (modulo 2^32) with every go, and the routing of a reply.
// A reply of an action that is not the pending one is late (the user moved on) and is dropped.
#include "browser/engine/browser/tasks/tasks.h"

#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/neighbours/request_calls.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/mime/mime_headers.h"

namespace {

struct GoSlot {
    NqMID* ctx;
    NqMID* pending;
    uint32_t stamp;
    uint32_t marked;
};

constexpr int32_t kSlots = 32;
GoSlot gSlots[kSlots];

GoSlot* slot_of(NqMID* ctx, bool make) {
    if (!ctx) return nullptr;
    for (GoSlot& s : gSlots)
        if (s.ctx == ctx) return &s;
    if (!make) return nullptr;
    for (GoSlot& s : gSlots)
        if (!s.ctx || !s.pending) {
            s = GoSlot{ctx, nullptr, 0, 0};
            return &s;
        }
    return nullptr;
}

} // namespace

NavReplyRoute NavRouteReply(int32_t status, int32_t contentIndex) {
    if (status == 204 || status == 205) return kNavReplyKeepPage;
    if (status == 22) return kNavReplyPartial;
    switch (contentIndex) {
    case 10:
        return kNavReplyDocument;
    case 11:
        return kNavReplyScript;
    case 3:
        return kNavReplyMmc;
    case 5:
        return kNavReplyCacheOp;
    case 6:
        return kNavReplyFinish;
    default:
        return kNavReplyUnsupported;
    }
}

NqMID* NavGoBegin(NqMID* ctx, NqMID* action) {
    GoSlot* s = slot_of(ctx, true);
    if (!s) return nullptr;
    NqMID* older = s->pending;
    s->pending = action;
    if (action) RequestRetain(action);
    s->stamp += kNavGoStampStep;
    return older;
}

NqMID* NavGoPending(NqMID* ctx) {
    GoSlot* s = slot_of(ctx, false);
    return s ? s->pending : nullptr;
}

bool NavGoIsPending(NqMID* ctx, NqMID* action) {
    GoSlot* s = slot_of(ctx, false);
    return s && action && s->pending == action;
}

bool NavGoFinish(NqMID* ctx, NqMID* action) {
    if (!NavGoIsPending(ctx, action)) {
        EngineStandinLog("late reply dropped");
        return false;
    }
    NavGoClear(ctx);
    return true;
}

void NavGoClear(NqMID* ctx) {
    GoSlot* s = slot_of(ctx, false);
    if (!s || !s->pending) return;
    NqMID* action = s->pending;
    s->pending = nullptr;
    RequestRelease(action);
}

uint32_t NavGoStamp(NqMID* ctx) {
    GoSlot* s = slot_of(ctx, false);
    return s ? s->stamp : 0;
}

void NavGoMarkStamp(NqMID* ctx) {
    GoSlot* s = slot_of(ctx, true);
    if (s) s->marked = s->stamp;
}

bool NavGoStampUnchanged(NqMID* ctx) {
    GoSlot* s = slot_of(ctx, false);
    return !s || s->marked == s->stamp;
}

void nav_go_set_stamp(NqMID* ctx, uint32_t stamp) {
    GoSlot* s = slot_of(ctx, true);
    if (s) s->stamp = stamp;
}

bool NavGoIsRetry(const char* url) {
    return url && !nq_strncmp(url, "device:retry", 12);
}

void NavDropPostBody(NqMID* headers, NqMID** body) {
    if (headers) {
        MimeHeaderRemove(headers, kHeaderContentType);
        MimeHeaderRemove(headers, MimeHeaderNameToId("Content-Length"));
    }
    if (body && *body) {
        NqMID* b = *body;
        *body = nullptr;
        GlueMemRelease(b);
    }
}
