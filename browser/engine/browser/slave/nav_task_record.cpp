// The navigation task record's references, and the records for a step back, a reload and the
// current page.
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "ruda/arm/cpu.h"

namespace {

void retain_word(uint32_t w) {
    if (w) GlueMemRetain(word_ptr<NqMID>(w));
}

void release_word(uint32_t* w) {
    if (*w) GlueMemRelease(word_ptr<NqMID>(*w));
    *w = 0;
}

RequestParams params_of(const uint32_t* words) {
    RequestParams p;
    nq_memset(&p, 0, sizeof p);
    nq_memcpy(&p, words, sizeof(uint32_t) * kRequestParamsHeadWords);
    return p;
}

bool has_document_part(const NavRootDoc& d) {
    return d.document.entityMID || d.kidsMID || d.attached;
}

// The record takes the slave's current (or previous-context) request record and request.
int32_t take_slave_record(NqMID* ctx, NavTaskRecord* r, bool previousContext, uint32_t task,
                          NqMID* url) {
    NavContext* c = NavContextLock(ctx);
    if (!c) return 0;
    NavRootDoc doc = previousContext ? c->slave.previousContextRecord : c->slave.currentRecord;
    uint32_t request[kRequestParamsHeadWords];
    if (previousContext) nq_memcpy(request, c->slave.previousContextRequest, sizeof request);
    else nq_memcpy(request, &c->slave.request, sizeof request);
    NavContextUnlock(ctx);
    r->document = doc;
    if (has_document_part(doc)) NavRootDocRetain(&r->document);
    nq_memcpy(r->request, request, sizeof request);
    RequestParams p = params_of(r->request);
    RequestParamsAddRef(&p);
    r->followUpTask = task;
    r->followUpUrl = ptr_word(url);
    retain_word(r->followUpUrl);
    return 1;
}

} // namespace

void NavTaskRecordRetain(NavTaskRecord* r) {
    if (has_document_part(r->document)) NavRootDocRetain(&r->document);
    RequestParams p = params_of(r->request);
    RequestParamsAddRef(&p);
    retain_word(r->dataA);
    if (r->cardObject) FuguObjectRetain(word_ptr<NqMID>(r->cardObject));
    retain_word(r->variablesToSet);
    retain_word(r->eventValues);
    retain_word(r->taskEventExceptionNameMID);
    retain_word(r->followUpUrl);
}

void NavTaskRecordRelease(NavTaskRecord* r) {
    if (has_document_part(r->document)) NavRootDocRelease(&r->document);
    nq_memset(&r->document, 0, sizeof r->document);
    RequestParams p = params_of(r->request);
    RequestParamsRelease(&p);
    nq_memset(r->request, 0, sizeof r->request);
    release_word(&r->dataA);
    if (r->cardObject) FuguObjectRelease(word_ptr<NqMID>(r->cardObject));
    r->cardObject = 0;
    release_word(&r->variablesToSet);
    release_word(&r->eventValues);
    release_word(&r->taskEventExceptionNameMID);
    release_word(&r->followUpUrl);
}

int32_t NavTaskRecordForPrev(NqMID* ctx, NavTaskRecord* r, uint32_t task, NqMID* url) {
    if (r->contextDelta == -1) return 0;
    int8_t oldDelta = r->contextDelta;
    NavTaskRecordRelease(r);
    nq_memset(r, 0, sizeof *r);
    bool previousContext = oldDelta != 1;
    r->contextDelta = previousContext ? -1 : 0;
    return take_slave_record(ctx, r, previousContext, task, url);
}

int32_t NavTaskRecordForReload(NqMID* ctx, NavTaskRecord* r, uint32_t task, NqMID* url) {
    if (r->contextDelta == -1 || r->historyDelta == -1) return 0;
    NavTaskRecordRelease(r);
    nq_memset(r, 0, sizeof *r);
    return take_slave_record(ctx, r, false, task, url);
}

void NavTaskRecordForCurrent(NqMID* ctx, NavTaskRecord* r) {
    NavContext* c = NavContextLock(ctx);
    if (!c) return;
    NavRootDoc doc = c->slave.currentRecord;
    NavContextUnlock(ctx);
    if (has_document_part(doc)) NavRootDocRetain(&doc);
    if (has_document_part(r->document)) NavRootDocRelease(&r->document);
    r->document = doc;
    r->binding = 0;
    c = NavContextLock(ctx);
    c->slave.contentBits &= ~(kContentEnteredBackward | kContentEnteredForward);
    NavContextUnlock(ctx);
    r->historyDelta = 0;
    r->contextDelta = 0;
    r->contextWordA = r->contextWordB = 0;
    r->goFlags &= uint8_t(~(4 | 8));
    RequestParams p = params_of(r->request);
    RequestParamsRelease(&p);
    nq_memset(r->request, 0, sizeof r->request);
    release_word(&r->dataA);
    if (r->cardObject) FuguObjectRelease(word_ptr<NqMID>(r->cardObject));
    r->cardObject = 0;
}
