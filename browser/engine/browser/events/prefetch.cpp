// The background fetch of a deck's "next" links: each head element with rel "next" has its
// href resolved like a task's target and fetched with the Referer its page gives and the
// context's proxy; the reply only fills the cache and is dropped.
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/glue/tv_memory.h"
#include "browser/engine/browser/neighbours/request_calls.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/browser/tasks/deck_reader.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "ruda/arm/cpu.h"

namespace {

void dropped(NqMID* action, int32_t, NqMID* headers) {
    if (headers) MimeHeaderFree(headers);
    RequestRelease(action);
}

const RequestBlockTable kPrefetchBlock = {dropped, dropped};


void fetch(NqMID* ctx, NqMID* url, const char* page) {
    char target[kUrlMax], referer[kUrlMax];
    GlueMemGetText(url, target, kUrlMax);
    if (!target[0] || BrowserUrlIsInternal(target)) return;
    RequestAction record;
    nq_memset(&record, 0, sizeof record);
    record.request.requestType = kRequestGet;
    // The record's references pass to the request it starts (its end releases them): one of
    // its own on the caller's URL, and the Referer.
    GlueMemRetain(url);
    record.request.urlMID = ptr_word(url);
    if (page[0] && BrowserRefererFor(page, target, referer, kUrlMax))
        record.request.refererMID =
            ptr_word(GlueMemNewFromBytes(referer, int32_t(nq_strlen(referer)) + 1));
    record.block = ptr_word(&kPrefetchBlock);
    NqNetProxyInstance* proxy = BrowserSelectProxy(ctx, url);
    record.proxy = ptr_word(proxy);
    // The block table gives the action's reference back with the reply.
    if (!TVNetStart(&record)) RequestParamsRelease(&record.request);
    if (proxy) ProxyRelease(proxy);
}

} // namespace

void NavPrefetchNext(NqMID* ctx, WBXMLDoc* doc) {
    EngineStandinLog("NavPrefetchNext");
    WBXMLDesc head = doc ? WmlDeckGetHead(doc) : 0;
    if (!ctx || !deck_is_element(head) || !WBXMLDescHasContent(head)) return;
    NavContext* c = NavContextLock(ctx);
    if (!c) return;
    NqMID* base = word_ptr<NqMID>(c->slave.baseUrl);
    NavContextUnlock(ctx);
    NqMID* current = NavContextGetUrl(ctx);
    if (!base) base = current;
    char page[kUrlMax];
    GlueMemGetText(current, page, kUrlMax);
    deck_each_child(doc, head, [&](WBXMLDesc e) {
        if (!WBXMLAttributeEquals(doc, e, "rel", "next")) return false;
        NqMID* href = WBXMLGetAttributeValueMID(doc, e, "href");
        if (!href) return false;
        NqMID* url = BrowserResolveUrl(base, href);
        GlueMemRelease(href);
        if (!url) return false;
        fetch(ctx, url, page);
        GlueMemRelease(url);
        return false;
    });
}
