// The content slave's build and release.
#include "browser/engine/browser/slave/nav_slave.h"

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/context/nav_stack_access.h"
#include "browser/engine/browser/events/card_events.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/net/nq_net_settings.h"
#include "browser/engine/framework/request/request_keys.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/framework/core/nq_assert.h"
#include "ruda/arm/cpu.h"

namespace {

void retain_word(uint32_t w) {
    if (w) GlueMemRetain(word_ptr<NqMID>(w));
}

void release_word(uint32_t w) {
    if (w) GlueMemRelease(word_ptr<NqMID>(w));
}

// The text of a handle (NUL-ended inside it), or "" for none.
const char* text_of(NqMID* mid) {
    if (!mid || GlueGetMIDSize(mid) <= 0) return "";
    const char* p = static_cast<const char*>(GlueMemLockStable(mid));
    GlueMemUnlock(mid);
    return nq_memchr(p, 0, size_t(GlueGetMIDSize(mid))) ? p : "";
}

bool begins(const char* text, const char* prefix) {
    return !nq_strncmp(text, prefix, nq_strlen(prefix));
}

bool begins_nocase(const char* text, const char* prefix) {
    return !nq_strncasecmp(text, prefix, nq_strlen(prefix));
}

bool engine_page(const char* url) {
    if (begins(url, "error:")) return true;
    if (!begins(url, "internal:")) return false;
    return begins(url, "internal:error-") || !nq_strcmp(url, "internal:apperr-text") ||
           !nq_strcmp(url, "internal:main-menu") || !nq_strcmp(url, "internal:syserr-text");
}

bool same_url(uint32_t a, NqMID* b) {
    return a && b && !nq_strcmp(text_of(word_ptr<NqMID>(a)), text_of(b));
}

void params_retain(uint32_t* words) {
    RequestParams p;
    nq_memset(&p, 0, sizeof p);
    nq_memcpy(&p, words, sizeof(uint32_t) * kRequestParamsHeadWords);
    RequestParamsAddRef(&p);
}

void params_release(uint32_t* words) {
    RequestParams p;
    nq_memset(&p, 0, sizeof p);
    nq_memcpy(&p, words, sizeof(uint32_t) * kRequestParamsHeadWords);
    RequestParamsRelease(&p);
    nq_memset(words, 0, sizeof(uint32_t) * kRequestParamsHeadWords);
}

// An attribute of an element as a new handle, or null.
NqMID* attribute(WBXMLDoc* doc, WBXMLDesc element, const char* name) {
    return WBXMLGetAttributeValueMID(doc, element, name);
}

// The card the fragment names (declare="declare" elements count as cards), the first card,
// and the slave's bits; the root when the deck has no card.
bool is_element(WBXMLDesc d) {
    return d != 0 && WBXMLDescIsNode(d) && WBXMLDescKind(d) == kWBXMLElement;
}

void choose_card(NavContentSlave* s) {
    WBXMLDoc* doc = &s->reader;
    WBXMLDesc root = WBXMLGetRoot(doc);
    WBXMLDesc first = 0;
    if (is_element(root))
        for (WBXMLDesc c = WBXMLFirstChild(doc, root); c != 0 && WBXMLDescIsNode(c);
             c = WBXMLNextSibling(doc, c))
            if (is_element(c) && WBXMLDescTag(c) == kWmlTagCard) {
                first = c;
                break;
            }
    const char* fragment = text_of(word_ptr<NqMID>(s->fragment));
    bool hasFragment = s->fragment && fragment[0];
    WBXMLDesc chosen = 0;
    if (hasFragment && is_element(root)) {
        // Elements in document order; every step moves forward.
        uint32_t last = 0;
        for (WBXMLDesc d = root; WBXMLDescOffset(d) < doc->length; d = WBXMLNextNode(doc, d)) {
            if (d != root && WBXMLDescOffset(d) <= last) break; // every step moves forward
            last = WBXMLDescOffset(d);
            if (!is_element(d)) continue;
            bool card = WBXMLDescTag(d) == kWmlTagCard;
            if (!card && !WBXMLAttributeEquals(doc, d, "declare", "declare")) continue;
            if (WBXMLAttributeEquals(doc, d, "id", fragment)) {
                chosen = d;
                break;
            }
        }
    }
    if (!first) {
        s->currentCard = root;
        s->contentBits |= kContentNoCard;
        if (hasFragment) s->contentBits |= kContentFragmentNoCard;
        return;
    }
    if (!chosen) {
        chosen = first;
        if (hasFragment) s->contentBits |= kContentFragmentNoCard;
    }
    s->currentCard = chosen;
    if (chosen == first) s->contentBits |= kContentFirstCard;
}

uint32_t window_kind(NavContentSlave* s) {
    if (s->contentBits & kContentNoCard) return 0;
    WBXMLDoc* doc = &s->reader;
    if (WBXMLAttributeEquals(doc, s->currentCard, "window", "dialog")) return 1;
    if (WBXMLAttributeEquals(doc, s->currentCard, "window", "menu")) return 2;
    return 3;
}

// Digits from the start of a text, base 10, with their sign: false when none or when the
// number passes limit.
bool leading_number(const char* text, int64_t limit, int64_t* out) {
    while (*text == ' ' || *text == '\t')
        text++;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') text++;
    if (!nq_isdigit(*text)) return false;
    int64_t n = 0;
    for (; nq_isdigit(*text); text++) {
        n = n * 10 + (*text - '0');
        if (n > limit) return false;
    }
    *out = negative ? -n : n;
    return true;
}

} // namespace

int32_t NavTimerTenths(const char* text) {
    int64_t n;
    if (!text || !leading_number(text, 0x7FFFFFFF / 100, &n) || n < 0) return -1;
    return int32_t(n * 100);
}

int32_t NavRefreshSeconds(const char* text) {
    int64_t n;
    if (!text || !leading_number(text, 0x7FFFFFFF / 1000, &n) || n < 0) return -1;
    const char* t = text;
    while (*t == ' ' || *t == '\t')
        t++;
    if (!nq_strcmp(t, "0")) return 1;
    return int32_t(n * 1000);
}

namespace {

// The timer of the card: a "p:timer" with its name and value, or a refresh meta element.
void setup_timer(NqMID* ctx, NavContentSlave* s) {
    WBXMLDoc* doc = &s->reader;
    WBXMLDesc t = s->timerElement;
    s->timerValue = -1;
    if (!t) return;
    const char* tag = WBXMLTagName(doc, t);
    if (tag && !nq_strcmp(tag, "meta")) {
        NqMID* content = attribute(doc, t, "content");
        const char* c = text_of(content);
        const char* semi = nq_strchr(c, ';');
        NqMID* url = nullptr;
        char delay[32];
        int32_t n = 0;
        if (semi) {
            const char* eq = nq_strchr(semi + 1, '=');
            if (eq && eq[1]) url = GlueMemNewFromBytes(eq + 1, int32_t(nq_strlen(eq + 1)) + 1);
            for (const char* p = c; p < semi && n < int32_t(sizeof delay) - 1; p++)
                delay[n++] = *p;
        } else {
            NqMID* requested = word_ptr<NqMID>(s->request.urlMID);
            if (requested) url = GlueMemNewFromBytes(text_of(requested), int32_t(nq_strlen(text_of(requested))) + 1);
            for (const char* p = c; *p && n < int32_t(sizeof delay) - 1; p++)
                delay[n++] = *p;
        }
        delay[n] = 0;
        if (content) GlueMemRelease(content);
        if (!url) return;
        int32_t ms = NavRefreshSeconds(delay);
        if (ms < 0) { // no number, negative, or beyond 32 bits: no timer at all
            GlueMemRelease(url);
            return;
        }
        s->refreshUrl = ptr_word(url);
        s->timerValue = ms;
        return;
    }
    NQ_ASSERT(tag && !nq_strcmp(tag, "p:timer"));
    NqMID* name = attribute(doc, t, "name");
    s->timerName = ptr_word(name);
    const char* value = nullptr;
    NqMID* valueMID = nullptr;
    const char* held = name ? VarsFindValue(word_ptr<NqMID>(s->currentVarsMID), text_of(name)) : nullptr;
    char number[32];
    if (held) {
        int32_t i = 0;
        for (; held[i] && i < int32_t(sizeof number) - 1; i++)
            number[i] = held[i];
        number[i] = 0;
        value = number;
    } else {
        valueMID = attribute(doc, t, "value");
        if (!valueMID) return;
        value = text_of(valueMID);
        if (name) NavSetVariable(ctx, text_of(name), value);
    }
    int32_t ms = NavTimerTenths(value);
    if (valueMID) GlueMemRelease(valueMID);
    if (ms < 0) return;
    s->timerValue = ms;
}

} // namespace

void NavSlaveSetup(NqMID* ctx) {
    NavActivation a;
    if (!NavCurrentActivation(ctx, &a) || !a.rootDoc.document.entityMID) return;
    NavPosition p = nav_position(ctx, false);
    NavContextEntry entry;
    if (!nav_entry(nav_stack(ctx, false), p.context, &entry)) return;
    NavContextEntry below;
    bool haveBelow = p.context > 0 && nav_entry(nav_stack(ctx, false), p.context - 1, &below) &&
                     nav_last_activation(&below) >= 0;
    NavActivation previousContext;
    if (haveBelow) haveBelow = nav_activation(word_ptr<NqMID>(below.activations),
                                              nav_last_activation(&below), &previousContext);
    NavActivation previous;
    bool havePrevious = p.history > 0 &&
                        nav_activation(word_ptr<NqMID>(entry.activations), p.history - 1, &previous);

    NavContext* c = NavContextLock(ctx);
    NavContentSlave* s = &c->slave;
    nq_memset(s, 0, sizeof *s);
    s->contentBits = kContentHasDocument;
    s->currentVarsMID = entry.variables;
    retain_word(s->currentVarsMID);
    s->currentRecord = a.rootDoc;
    NavRootDocRetain(&s->currentRecord);
    s->result = a.rootDoc.document;
    RequestResultAddRef(&s->result);
    nq_memcpy(&s->request, a.request, sizeof a.request);
    RequestParamsAddRef(&s->request);
    s->currentDocumentMID = s->documentRef = a.rootDoc.document.entityMID;
    retain_word(s->documentRef);
    if (!a.rootDoc.navWords[1]) retain_word(s->currentDocumentMID);
    s->activationId = a.id;
    s->currentSequence = a.visit;
    s->fragment = a.dataA;
    retain_word(s->fragment);
    if (a.rootDoc.document.docFlags & 2) s->contentBits |= kContentProxyTrusted;
    if (havePrevious) {
        nq_memcpy(s->previousRequest, previous.request, sizeof previous.request);
        params_retain(s->previousRequest);
        s->contentBits |= kContentHasPrevRequest;
    }
    if (haveBelow) {
        s->previousContextWordA = below.wordA;
        s->previousContextWordB = below.wordB;
        nq_memcpy(s->previousContextRequest, previousContext.request, sizeof previousContext.request);
        params_retain(s->previousContextRequest);
        s->previousContextRecord = previousContext.rootDoc;
        NavRootDocRetain(&s->previousContextRecord);
        s->previousContextDocument = previousContext.rootDoc.document.entityMID;
        if (previousContext.rootDoc.document.docFlags & 2) s->contentBits |= kContentPrevProxyTrusted;
        s->contentBits |= kContentHasPrevContext;
    }
    if (c->flags & kCtxApplying) s->contentBits |= kContentWasApplying;
    NqMID* requested = word_ptr<NqMID>(s->request.urlMID);
    if ((c->nav.goFlags & 4) || same_url(c->nav.urlA, requested) || same_url(c->nav.urlB, requested))
        s->contentBits |= kContentSamePage;
    bool samePage = s->contentBits & kContentSamePage;
    const char* url = text_of(requested);
    if (engine_page(url)) s->contentBits |= kContentEnginePage;
    s->postKey = RequestPostKey(&s->request);
    NavRootDoc record = s->currentRecord;

    // The document opened with the entry's variables; the bytes stay locked while it is open.
    NqMID* document = word_ptr<NqMID>(s->currentDocumentMID);
    int32_t size = GlueGetMIDSize(document);
    const uint8_t* bytes = size > 0 ? static_cast<const uint8_t*>(GlueMemLock(document)) : nullptr;
    if (bytes && WmlDocOpen(&s->reader, bytes, size)) {
        WBXMLSetVarList(&s->reader, word_ptr<NqMID>(s->currentVarsMID));
        s->contentBits |= kContentReaderOpen;
    } else if (bytes) {
        GlueMemUnlock(document);
    }
    NavContextUnlock(ctx);

    if (samePage) NavSetSameRecord(ctx, &record);
    if (NetIsTrustedUrl(requested, nullptr)) {
        c = NavContextLock(ctx);
        c->slave.contentBits |= kContentTrustedUrl;
        NavContextUnlock(ctx);
    }
    c = NavContextLock(ctx);
    s = &c->slave;
    if (!(s->contentBits & kContentReaderOpen)) {
        NavContextUnlock(ctx);
        return; // the derived fields stay empty
    }
    WBXMLDoc* doc = &s->reader;
    // The base URL: head/base href against the context's URL.
    WBXMLDesc head = WmlDeckGetHead(doc);
    if (is_element(head)) {
        WBXMLDesc base = 0;
        for (WBXMLDesc c = WBXMLFirstChild(doc, head); c != 0 && WBXMLDescIsNode(c);
             c = WBXMLNextSibling(doc, c))
            if (is_element(c) && WBXMLTagName(doc, c) && !nq_strcmp(WBXMLTagName(doc, c), "base")) {
                base = c;
                break;
            }
        NqMID* href = base ? attribute(doc, base, "href") : nullptr;
        if (href) {
            NavContextUnlock(ctx);
            NqMID* resolved = BrowserResolveUrl(NavContextGetUrl(ctx), href);
            GlueMemRelease(href);
            c = NavContextLock(ctx);
            s = &c->slave;
            doc = &s->reader;
            s->baseUrl = ptr_word(resolved);
        }
    }
    choose_card(s);
    s->windowKind = window_kind(s);
    if (!s->fragment && !(s->contentBits & kContentNoCard)) {
        NqMID* id = attribute(doc, s->currentCard, "id");
        s->fragment = ptr_word(id);
    }
    NavContextUnlock(ctx);
    NavSlaveMarkable(ctx);
    NavSlaveDisplayProps(ctx);

    NqMID* table = GlueMemAlloc(kNavBindingWords * 4, 0);
    c = NavContextLock(ctx);
    s = &c->slave;
    s->bindings = ptr_word(table);
    uint32_t* words = static_cast<uint32_t*>(GlueMemLock(table));
    WBXMLDoc reader = s->reader;
    WBXMLDesc card = s->currentCard;
    NavContextUnlock(ctx);
    WBXMLDesc timer = NavBuildBindings(ctx, &reader, card, WmlDeckGetTemplate(&reader), words);
    GlueMemUnlock(table);
    c = NavContextLock(ctx);
    c->slave.timerElement = timer;
    bool kept = c->flags2 & 4;
    NavContextUnlock(ctx);
    if (!timer) return;
    // setup_timer may set a variable (a new allocation): it works through the context.
    c = NavContextLock(ctx);
    NavContentSlave copy = c->slave;
    NavContextUnlock(ctx);
    copy.timerName = copy.refreshUrl = 0;
    setup_timer(ctx, &copy);
    c = NavContextLock(ctx);
    c->slave.timerName = copy.timerName;
    c->slave.refreshUrl = copy.refreshUrl;
    c->slave.timerValue = copy.timerValue;
    if (kept && WBXMLTagName(&c->slave.reader, timer) &&
        nq_strcmp(WBXMLTagName(&c->slave.reader, timer), "meta"))
        c->slave.contentBits |= kContentTimerKept;
    NavContextUnlock(ctx);
}

void NavSlaveMarkable(NqMID* ctx) {
    NavContext* c = NavContextLock(ctx);
    if (!c) return;
    const char* url = text_of(word_ptr<NqMID>(c->slave.request.urlMID));
    bool engine = BrowserUrlIsInternal(url) || begins_nocase(url, "snap:") || begins_nocase(url, "error:");
    c->slave.contentBits &= ~kContentMarkable;
    NavContextUnlock(ctx);
    if (engine) return;
    NqMID* name = nullptr;
    int32_t markable = NavBookmarkProperty(ctx, &name);
    c = NavContextLock(ctx);
    if (markable) c->slave.contentBits |= kContentMarkable;
    release_word(c->slave.markableName);
    c->slave.markableName = ptr_word(name);
    NavContextUnlock(ctx);
}

void NavSlaveDisplayProps(NqMID* ctx) {
    NavContext* c = NavContextLock(ctx);
    if (!c) return;
    NavContentSlave* s = &c->slave;
    s->contentBits &= ~(kContentNotDisplayed | kContentHdml);
    if (s->contentBits & kContentReaderOpen) {
        NqMID* fragment = word_ptr<NqMID>(s->fragment);
        int32_t first = (s->contentBits & kContentFirstCard) ? 1 : 0;
        if (NavPageProperty(&s->reader, "vnd.vd.nodisplay", fragment, first, 0) == 1)
            s->contentBits |= kContentNotDisplayed;
        if (NavPageProperty(&s->reader, "vnd.vd.hdml", fragment, first, 0) == 1)
            s->contentBits |= kContentHdml;
    }
    NavContextUnlock(ctx);
}

void NavSlaveRelease(NavContentSlave* s) {
    if (s->contentBits & kContentHasDocument) {
        NavRootDocRelease(&s->currentRecord);
        RequestResultRelease(&s->result);
        RequestParamsRelease(&s->request);
        if (s->contentBits & kContentReaderOpen) GlueMemUnlock(word_ptr<NqMID>(s->currentDocumentMID));
        release_word(s->currentVarsMID);
        release_word(s->fragment);
        release_word(s->timerName);
        release_word(s->refreshUrl);
        release_word(s->markableName);
        release_word(s->baseUrl);
        if (s->currentDocumentMID != s->documentRef || !s->currentRecord.navWords[1])
            release_word(s->currentDocumentMID);
        release_word(s->documentRef);
        release_word(s->bindings);
    }
    if (s->contentBits & kContentHasPrevRequest) params_release(s->previousRequest);
    if (s->contentBits & kContentHasPrevContext) {
        params_release(s->previousContextRequest);
        NavRootDocRelease(&s->previousContextRecord);
    }
    nq_memset(s, 0, sizeof *s);
}

void NavRebuildCurrent(NqMID* ctx) {
    if (!ctx) return;
    NavContext* c = NavContextLock(ctx);
    NavRootDoc keep = c->slave.currentRecord;
    bool had = c->slave.contentBits & kContentHasDocument;
    if (had) NavRootDocRetain(&keep);
    NavSlaveRelease(&c->slave);
    NavContextUnlock(ctx);
    NavContextResetProcess(ctx);
    NavContextCommit(ctx);
    NavContextClearOneStep();
    NavSlaveSetup(ctx);
    if (had) NavRootDocRelease(&keep);
}

uint32_t NavContextStamp(NqMID* ctx) {
    NavContext* c = NavContextLock(ctx);
    if (!c) return 0;
    uint32_t stamp = uint32_t(c->nav.pageCounter) + c->slave.activationId;
    NavContextUnlock(ctx);
    return stamp;
}
