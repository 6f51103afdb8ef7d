// The retry slot: the last failed go of a context kept whole (its URL and card, its body and
// Content-Type) so that "device:retry" sends the same request again, past the cache. The slot
// is armed by a failure, running while its resend is in flight, and empty again once a reply
// becomes the page (or the context's request is reset).
#include "browser/engine/browser/nav/nav.h"

#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/glue/tv_memory.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/request/request_action.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr int32_t kTextMax = kNavTargetMax + 1;
constexpr int32_t kTypeMax = 160;

struct RetrySlot {
    NqMID* ctx; // compared only: the slot holds no reference of it
    NqMID* body;
    char url[kTextMax]; // with "#fragment" when the go named a card
    char type[kTypeMax];
    bool armed;
    bool running;
};
RetrySlot gSlot;

void copy_text(char* to, int32_t room, const char* from) {
    int32_t i = 0;
    for (; from && from[i] && i < room - 1; i++)
        to[i] = from[i];
    to[i] = 0;
}

} // namespace

const char* NavRetryUrl() {
    return gSlot.armed ? gSlot.url : "";
}

bool NavRetryRunning() {
    return gSlot.armed && gSlot.running;
}

void NavRetryClear() {
    if (gSlot.body) GlueMemRelease(gSlot.body);
    nq_memset(&gSlot, 0, sizeof gSlot);
}

bool NavRetrySave(NqMID* ctx, const char* url, const char* fragment, NqMID* body,
                  const char* type) {
    if (gSlot.armed && gSlot.running && gSlot.ctx == ctx) {
        gSlot.running = false; // the resend failed too: the same request stays for the next one
        return true;
    }
    NavRetryClear();
    if (!ctx || !url || !url[0]) return false;
    gSlot.ctx = ctx;
    copy_text(gSlot.url, kTextMax, url);
    if (fragment && fragment[0]) {
        int32_t n = int32_t(nq_strlen(gSlot.url));
        if (n < kTextMax - 1) {
            gSlot.url[n] = '#';
            copy_text(gSlot.url + n + 1, kTextMax - n - 1, fragment);
        }
    }
    if (body) {
        GlueMemRetain(body);
        gSlot.body = body;
        copy_text(gSlot.type, kTypeMax,
                  type && type[0] ? type : "application/x-www-form-urlencoded");
    }
    gSlot.armed = true;
    return false;
}

bool NavRetryArm(NqMID* ctx, NqMID* action, const char* fragment) {
    if (!action) return false;
    NqMID* url = RequestGetUrl(action);
    char text[kTextMax];
    GlueMemGetText(url, text, kTextMax);
    if (url) GlueMemRelease(url);
    NqMID* body = nullptr;
    NqMID* headers = nullptr;
    {
        const RequestAction* a = static_cast<const RequestAction*>(GlueMemLock(action));
        if (a->request.requestType == kRequestPost) body = word_ptr<NqMID>(a->request.bodyMID);
        headers = word_ptr<NqMID>(a->request.headerMID);
        GlueMemUnlock(action);
    }
    char* type = nullptr;
    if (body && headers) MimeHeaderGetString(headers, kHeaderContentType, &type);
    bool running = NavRetrySave(ctx, text, fragment, body, type);
    if (type) MimeHeaderFreeString(type);
    return running;
}

int32_t NavRetryStart(NqMID* ctx) {
    if (!gSlot.armed || !ctx || gSlot.ctx != ctx) return 0;
    NqMID* url = GlueMemNewFromBytes(gSlot.url, int32_t(nq_strlen(gSlot.url)) + 1);
    if (!url) return 0;
    NqMID* body = gSlot.body;
    if (body) GlueMemRetain(body); // the go below may clear the slot
    char type[kTypeMax];
    copy_text(type, kTypeMax, gSlot.type);
    gSlot.running = true;
    // The user already answered any prompt for this request when it first went out.
    NavGoRequest go{url, body, body ? type : nullptr, nullptr, 1, 1, 0};
    int32_t started = NavGoFetch(ctx, &go);
    if (!started && gSlot.armed) gSlot.running = false;
    GlueMemRelease(url);
    if (body) GlueMemRelease(body);
    return started ? 1 : 0;
}
