// View messages and the engine's message context. A message or content entity that another
// application hands the browser is shown as a page of its own in child context 8 over the
// current page; the entity is copied first (the application keeps its bytes as they were).
#include "browser/engine/glue/tv_viewmsg.h"

#include <cstdio>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/nav/nav.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/show/show.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/compiler/compiler.h"
#include "browser/engine/framework/content/content_convert.h"
#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/mime/mime_multipart.h"
#include "browser/engine/glue/tv_app.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr int32_t kMessageSlot = 8;
constexpr const char kThisMessage[] = "thismessage:/";
constexpr const char kShowContentUrl[] = "internal:showContent";

// The message context's view message is still on the application's stack: the first of its
// link-away and its end pops it, once.
bool gMessageOpen;

// The message context's user word when the engine had no page of its own under the message:
// the browser was started to show the message, and the message's end ends the browser too.
constexpr uint32_t kMessageAlone = 1;
constexpr int32_t kBoundaryMost = 70; // the longest boundary a multipart may use

NqMID* text_handle(const char* text) {
    return GlueMemNewFromBytes(text, int32_t(nq_strlen(text)) + 1);
}

const char* text_of(NqMID* mid) {
    return GlueMemStableText(mid);
}

// A copy of a suite handle's bytes as an engine handle (an empty one for none).
NqMID* copy_of(NqMID* mid) {
    int32_t n = mid ? NqMidGetSize(mid) : 0;
    if (n <= 0) return GlueMemAlloc(0, 0);
    const void* p = NqMidLock(mid);
    NqMID* copy = p ? GlueMemNewFromBytes(p, n) : GlueMemAlloc(0, 0);
    if (p) NqMidUnlock(mid);
    return copy;
}

void close_message() {
    if (!gMessageOpen) return;
    gMessageOpen = false;
    TVPopViewMessage();
}

// The link filter of the message context: 0 the engine loads the link in the message, 1 the
// link is dropped, 2 the message closes and the link goes to the page under it.
int32_t message_link(uint32_t, NqMID* url) {
    const char* u = text_of(url);
    if (BrowserUrlIsInternal(u) || BrowserUrlIsContentId(u) ||
        !nq_strncasecmp(u, kThisMessage, sizeof kThisMessage - 1))
        return 0;
    if (!nq_strncasecmp(u, "mmsform:", 8)) { // the form goes back to the messaging application
        NqMID* ctx = NavContextCurrent() ? NavContextGetChild(kMessageSlot) : nullptr;
        NavContext* c = ctx ? NavContextLock(ctx) : nullptr;
        NqMID* variables = c ? word_ptr<NqMID>(c->slave.currentVarsMID) : nullptr;
        if (c) NavContextUnlock(ctx);
        if (TVBrowserIsActive()) TVPostMmsRequest(ctx ? NavContextGetUrl(ctx) : nullptr, url, variables);
        return 1;
    }
    close_message();
    return 2;
}

void message_released(uint32_t user) {
    const bool open = gMessageOpen; // not a message replaced by the next or left by a link
    close_message();
    // Not while the engine shuts down (its show state is gone first): the browser ends anyway.
    if (!open || user != kMessageAlone || !ShowGetState()) return;
    ShowSuspend(0);
    if (TVBrowserIsActive()) TVRequestBrowserQuit();
}

// Whether the engine shows (or loads) a page of its own in its current context.
bool has_own_page() {
    NqMID* ctx = NavContextCurrent();
    NavContext* c = ctx ? NavContextLock(ctx) : nullptr;
    const bool shown = c && c->slave.currentDocumentMID;
    if (c) NavContextUnlock(ctx);
    return shown || (ctx && NavContextIsLoading(ctx));
}

// The root part of a multipart block handed over without its entity: the body a copy of its
// own (an empty one when the block does not split or its root has no body) and the part's URI
// (null when it names none). A block of text form begins with its boundary line, any other is
// read in WSP's binary form.
NqMID* split_multipart(NqMID* block, NqMID** uri) {
    *uri = nullptr;
    const int32_t n = block ? NqMidGetSize(block) : 0;
    const auto* p = n > 0 ? static_cast<const char*>(NqMidLock(block)) : nullptr;
    char type[40 + kBoundaryMost + 4] = "application/vnd.wap.multipart.related";
    if (p && n > 2 && p[0] == '-' && p[1] == '-') {
        int32_t end = 2;
        while (end < n && end - 2 <= kBoundaryMost && p[end] != '\r' && p[end] != '\n')
            end++;
        int32_t length = end - 2;
        while (length > 0 && (p[1 + length] == ' ' || p[1 + length] == '\t'))
            length--;
        if (length > 0 && length <= kBoundaryMost && end < n)
            snprintf(type, sizeof type, "multipart/related; boundary=\"%.*s\"", int(length), p + 2);
        else
            type[0] = 0; // no boundary line: no multipart
    }
    if (p) NqMidUnlock(block);
    NqMID* entity = nullptr;
    NqMID* headers = type[0] ? MimeHeaderNew() : nullptr;
    if (headers && MimeHeaderSetString(headers, kHeaderContentType, type)) {
        MimeMultipart* m = MimeMultipartNew(headers, nullptr);
        headers = nullptr; // the multipart took it over
        NqMID* copy = m ? copy_of(block) : nullptr;
        if (copy && MimeMultipartParse(m, copy, 0, 0)) {
            NqMID* partHeaders = nullptr;
            NqMID* body = nullptr;
            if (MimeMultipartGetRoot(m, uri, &partHeaders, &body, nullptr, nullptr) > 0 && body)
                entity = copy_of(body);
            if (partHeaders) MimeHeaderFree(partHeaders);
            if (body) NqMidUnref(body);
        }
        if (copy) GlueMemRelease(copy);
        if (m) MimeMultipartFree(m);
    }
    if (headers) MimeHeaderFree(headers);
    if (!entity && *uri) { // nothing of the part to show: no URI of it either
        NqMidUnref(*uri);
        *uri = nullptr;
    }
    return entity ? entity : GlueMemAlloc(0, 0);
}

void message_removed(uint32_t) {
    NavDisplayRefreshDisplayed();
}

// A markup body compiled into a deck; a compiled deck as it is. Null when it cannot be shown.
NqMID* message_deck(NqMID* entity) {
    int32_t n = GlueGetMIDSize(entity);
    const uint8_t* p = n > 0 ? static_cast<const uint8_t*>(GlueMemLockStable(entity)) : nullptr;
    int32_t at = 0;
    while (p && at < n && (p[at] == ' ' || p[at] == '\t' || p[at] == '\r' || p[at] == '\n'))
        at++;
    bool markup = p && at < n && p[at] == '<';
    bool compiled = p && n > 0 && p[0] >= 1 && p[0] <= 3;
    if (p) GlueMemUnlock(entity);
    if (markup && CompileMarkup(0, entity) == 0) return entity;
    if (compiled && !markup) return entity;
    GlueMemRelease(entity);
    return nullptr;
}

// Shows deck at url in a new message context (flags of a message: its links filtered).
int32_t show_in_message_context(NqMID* deck, const char* url, bool filtered) {
    gMessageOpen = false; // the message context before this one pops nothing of this message
    NavContextSetChild(kMessageSlot, nullptr, 1);
    const uint32_t user = has_own_page() ? 0 : kMessageAlone;
    // A message's context: its history may be trimmed, and its slot holds its reference (so a
    // leave releases it).
    NqMID* ctx = NavContextCreate(1, 1, user, message_released, message_removed,
                                  filtered ? message_link : nullptr, nullptr);
    if (!ctx) {
        GlueMemRelease(deck);
        return 0;
    }
    NavContextSetChild(kMessageSlot, ctx, 1); // the slot keeps the context's reference
    gMessageOpen = true;
    NavShowDeck(ctx, deck, url, ""); // the deck's handle passes to the page
    BrowserPostNavIdle();
    TVWakeApplication();
    return 1;
}

} // namespace

TVViewMessage* TVViewMessage::Create(NqEvent* request) {
    if (!request) return nullptr;
    TVViewMessage* m = new TVViewMessage;
    const char* url = request->findString("NqTovaroUrl");
    m->fUrl = text_handle(url ? url : kThisMessage);
    int32_t action = 0;
    request->findInt("NqTovaroAction", &action);
    m->fTyped = action == 4;
    NqMID* entity = request->findMid("NqTovaroXHTMLDoc");
    if (m->fTyped) {
        const char* type = request->findString("NqTovaroContentType");
        int32_t n = type ? int32_t(nq_strlen(type)) : 0;
        m->fType = new char[n + 1];
        nq_memcpy(m->fType, type ? type : "", size_t(n) + 1);
        m->fHeaders = request->findMid("NqTovaroMimeHeader");
        if (m->fHeaders) MimeHeaderAddRef(m->fHeaders);
    } else {
        m->fMultipart = request->findMid("NqTovarMultipart");
        if (m->fMultipart) entity = nullptr; // the block's root part is the entity
        if (m->fMultipart) NqMidRef(m->fMultipart);
    }
    m->fEntity = entity;
    if (entity) NqMidRef(entity);
    return m;
}

TVViewMessage::~TVViewMessage() {
    if (fUrl) GlueMemRelease(fUrl);
    if (fEntity) NqMidUnref(fEntity);
    if (fMultipart) NqMidUnref(fMultipart);
    if (fHeaders) MimeHeaderFree(fHeaders);
    delete[] fType;
}

const char* TVViewMessage::url() const {
    return text_of(fUrl);
}

void TVViewMessage::Run() {
    if (!NQ_CHECK_MSG(fUrl != nullptr, "fUrl")) {
        if (fEntity) NqMidUnref(fEntity);
        fEntity = nullptr;
        return;
    }
    if (fTyped)
        TVShowContent(fUrl, fEntity, fType, fHeaders);
    else
        TVShowMessage(fUrl, fEntity, fMultipart, 0);
    GlueMemRelease(fUrl);
    fUrl = nullptr;
    if (fEntity) NqMidUnref(fEntity);
    fEntity = nullptr;
}

int32_t TVShowMessage(NqMID* url, NqMID* entity, NqMID* multipart, int32_t) {
    if (!NQ_CHECK_MSG(entity || multipart, "entityMID || mpDoc.mid")) return 0;
    if (!NavContextCurrent()) return 0;
    // A block without its entity is split: its root part is the message, at the part's URI
    // when it names one.
    NqMID* partUri = nullptr;
    NqMID* deck = message_deck(entity ? copy_of(entity) : split_multipart(multipart, &partUri));
    if (!deck) deck = message_deck(text_handle("<wml><card/></wml>"));
    if (!deck) {
        if (partUri) NqMidUnref(partUri);
        return 0;
    }
    const char* shownUrl = text_of(url)[0] ? text_of(url) : kThisMessage;
    const char* part = partUri ? static_cast<const char*>(NqMidGetPtr(partUri)) : nullptr;
    int32_t partLength = partUri ? NqMidGetSize(partUri) : 0;
    if (part && partLength > 0 && part[partLength - 1] == 0 && part[0]) shownUrl = part;
    int32_t shown = show_in_message_context(deck, shownUrl, true);
    if (partUri) NqMidUnref(partUri);
    return shown;
}

int32_t TVShowContent(NqMID*, NqMID* entity, const char* type, NqMID* headers) {
    if (!entity || !type || !NavContextCurrent()) return 0;
    NqMID* list = headers;
    if (list) {
        MimeHeaderAddRef(list);
    } else {
        list = MimeHeaderNew();
        if (!list) return 0;
        MimeHeaderSetString(list, kHeaderContentType, type);
    }
    int32_t kind = ContentTypeFromString(type);
    NqMID* body = ContentConvert(nullptr, list, copy_of(entity), &kind);
    MimeHeaderFree(list);
    if (!body) return 0;
    if (kind != kTypeWmlc) {
        // Nothing the engine shows as a page: the user is told so, as a go to such content is.
        GlueMemRelease(body);
        NavGoFail(NavContextCurrent(), kNavUnsupportedType);
        return 0;
    }
    return show_in_message_context(body, kShowContentUrl, false);
}

const char* TVMessageContextUrl() {
    NqMID* ctx = NavContextCurrent() ? NavContextGetChild(kMessageSlot) : nullptr;
    return ctx ? text_of(NavContextGetUrl(ctx)) : "";
}

// The browser application's hooks (tv_app_neighbours.h).
TVViewMessage* TVViewMessageCreate(NqEvent* request) {
    return TVViewMessage::Create(request);
}

void TVViewMessageShow(TVViewMessage* message) {
    if (message) message->Run();
}
