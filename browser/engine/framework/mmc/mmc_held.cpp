// The page request a management document answered (the request layer's conflict detour): held
// while its document runs, sent again by "retry", cancelled when the session ends without one;
// and the reply to the document's status URI, posted through the request manager.
#include <cstdio>
#include <cstring>

#include "browser/engine/framework/compiler/compiler.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/mime/mime_multipart.h"
#include "browser/engine/framework/mmc/mmc.h"
#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_calls_later.h"
#include "browser/engine/framework/request/request_queues.h"
#include "browser/engine/framework/request/response/response.h"
#include "browser/engine/framework/request/retry/request_retry.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/toolkit/NqBrowserInvocationService.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr uint8_t kTypeMmcWbxml = 3, kTypeMmcXml = 4, kTypeDeck = 10;
constexpr int32_t kReplyMax = 16384;
constexpr char kReplyId[] = "mmc-reply@handset";
constexpr char kErrorDeckType[] = "text/vnd.wap.wml";

NqMID* gHeld;  // the page request, one reference
NqMID* gReply; // the reply in flight, one reference
// The management proxy: the held request's, one reference while the session lives.
NqNetProxyInstance* gProxy;
bool gRetried;    // the document's run sent the held request again
bool gRunning;    // a document runs (its reply still to be posted)
MmcDocument gDoc; // the document being run
char gReplyText[kReplyMax];
MmcReplyAnswer gAnswered; // who hears the reply's answer (null: this module)

// Once nothing is held and no reply is on its way, the management proxy goes.
void release_proxy_when_idle() {
    if (gRunning || gHeld || gReply || !gProxy) return;
    NqNetProxyInstance* proxy = gProxy;
    gProxy = nullptr;
    ProxyRelease(proxy);
}

// The document's bytes as WBXML: a management WBXML as it came, the XML kind compiled. A text
// longer than the compiler takes is refused whole: its first part alone would run only some of
// the commands and report them as the document's.
// A compiled deck (type 10) is taken as WBXML as it came too: the reader refuses it unless its
// root is "mmc".
bool read_document(const RequestResult* document, MmcDocument* out, bool deck = false) {
    NqMID* entity = word_ptr<NqMID>(document->entityMID);
    bool compiled = document->type == kTypeMmcWbxml || (deck && document->type == kTypeDeck);
    if (!entity || (!compiled && document->type != kTypeMmcXml)) return false;
    int32_t n = NqMidGetSize(entity);
    NqMID* copy = NqMidFromBytes(NqMidGetPtr(entity), n, 0);
    if (!copy) return false;
    int32_t leftOut = 0;
    bool ok = compiled || (CompileMarkup(0, copy, &leftOut) == 0 && leftOut == 0);
    ok = ok &&
         MmcReadDocument(static_cast<const uint8_t*>(NqMidGetPtr(copy)), NqMidGetSize(copy), out);
    NqMidUnref(copy);
    return ok;
}

// The session ends: what was written is committed, the held request cancelled.
void end_session() {
    MmcEndSession();
}

void reply_end(NqMID* action, int32_t status, NqMID* headers);
const RequestBlockTable kReplyBlock = {reply_end, reply_end};

bool post_reply(const MmcDocument* doc, const char* reply);

// The document runs and its reply is posted; the session ends with a retry, or at once when
// there is no reply to wait for.
void run_document() {
    gRetried = false;
    gRunning = true;
    bool answered = MmcRunDocument(&gDoc, gReplyText, kReplyMax);
    if (gRetried) end_session(); // the session ends with the retry; its reply still goes
    gAnswered = nullptr;
    bool posted = answered && post_reply(&gDoc, gReplyText);
    if (!posted) end_session();
    gRunning = false;
    release_proxy_when_idle();
}

// A reply the status URI did not take (an HTTP status outside 2xx, or the request layer's
// code when the post failed): the browser shows an error deck saying so, the page of the URI.
void show_error_deck(int32_t status, const char* statusUri) {
    char deck[512];
    int32_t n =
        snprintf(deck, sizeof deck,
                 "<?xml version=\"1.0\"?>\n<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.1//EN\" "
                 "\"http://www.wapforum.org/DTD/wml_1.1.xml\">\n<wml><card id=\"error\" "
                 "title=\"Error\"><p>Error %d</p></card></wml>\n",
                 int(status < 0 ? 0 : status));
    NqMID* content = n > 0 && n < int32_t(sizeof deck) ? NqMidFromBytes(deck, n, 0) : nullptr;
    if (!content) return;
    NqBrowserInvocationService::ShowContent(content, kErrorDeckType, statusUri, nullptr);
    NqMidUnref(content); // the request holds its own reference
}

// The status URI's answer: another management document (or a compiled deck that holds one)
// runs next; a 2xx ends the session, any other answer ends it with an error deck.
void reply_end(NqMID* action, int32_t status, NqMID*) {
    if (action != gReply) return;
    RequestResult document;
    {
        ActionLock a(action);
        document = a->document;
    }
    if (MmcReplyAnswer answered = gAnswered) {
        gAnswered = nullptr;
        gReply = nullptr;
        answered(status, &document);
        RequestRelease(action);
        release_proxy_when_idle();
        return;
    }
    bool taken = status >= 200 && status < 300;
    bool next = taken && read_document(&document, &gDoc, true);
    gReply = nullptr;
    if (!taken) show_error_deck(status, gDoc.statusUri);
    if (next)
        run_document();
    else
        end_session();
    RequestRelease(action);
    release_proxy_when_idle();
}

// One part of the reply message: its head (type and content id) and its bytes. With out null
// only its length is counted.
int32_t put_part(char* out, const char* type, const char* id, const void* bytes, int32_t n) {
    char head[256];
    int32_t h = snprintf(head, sizeof head, "--%s\r\nContent-Type: %s\r\nContent-ID: <%s>\r\n\r\n",
                         kMimeDefaultBoundary, type, id);
    if (h <= 0 || h >= int32_t(sizeof head)) return -1;
    if (out) {
        memcpy(out, head, size_t(h));
        memcpy(out + h, bytes, size_t(n));
        memcpy(out + h + n, "\r\n", 2);
    }
    return h + n + 2;
}

// The binary values read, each after the reply as a part of its own: its content type (or
// "application/octet-stream") and the content id of its valueref without the scheme.
bool value_part(const MmcElement& m) {
    return m.report && m.command == kMmcRead && m.readHasValue && m.valueref[0];
}
const char* value_type(const MmcElement& m) {
    return m.valueType[0] ? m.valueType : "application/octet-stream";
}
const char* value_id(const MmcElement& m) {
    return strncmp(m.valueref, "cid:", 4) == 0 ? m.valueref + 4 : m.valueref;
}

// The message: the reply, then the values' parts, then the closing boundary. Its length, or
// -1 when a part head does not fit.
int32_t put_message(char* out, const MmcDocument* doc, const char* reply) {
    int32_t n =
        put_part(out, "application/vnd.tessaly.mmc-xml", kReplyId, reply, int32_t(strlen(reply)));
    if (n < 0) return -1;
    for (int32_t i = 0; i < doc->count; i++) {
        const MmcElement& m = doc->elements[i];
        if (!value_part(m)) continue;
        int32_t k = put_part(out ? out + n : nullptr, value_type(m), value_id(m), m.readValue,
                             m.readLength);
        if (k < 0) return -1;
        n += k;
    }
    int32_t t = snprintf(out ? out + n : nullptr, out ? 64 : 0, "--%s--\r\n", kMimeDefaultBoundary);
    return n + t;
}

// The reply as the first part of a multipart/related message.
bool post_reply(const MmcDocument* doc, const char* reply) {
    if (!doc->statusUri[0] || gReply) return false;
    char type[256];
    snprintf(type, sizeof type,
             "multipart/related; boundary=\"%s\"; type=\"application/vnd.tessaly.mmc-xml\"; "
             "start=\"<%s>\"",
             kMimeDefaultBoundary, kReplyId);
    int32_t length = put_message(nullptr, doc, reply);
    if (length < 0) return false;
    NqMID* url = NqMidFromCString(doc->statusUri, 4);
    NqMID* body = NqMidNew(length + 1); // room for the closing line's NUL
    NqMID* headers = MimeHeaderNew();
    if (!url || !body || !headers || !MimeHeaderAdd(headers, "Content-Type", type)) {
        NqMidUnref(url);
        NqMidUnref(body);
        MimeHeaderFree(headers);
        return false;
    }
    put_message(static_cast<char*>(NqMidGetPtr(body)), doc, reply);
    NqMidResizeEx(body, length, 4);
    RequestAction record{};
    record.proxy = ptr_word(gProxy); // null: the selection's for the status URI
    record.request.urlMID = ptr_word(url);
    record.request.headerMID = ptr_word(headers);
    record.request.bodyMID = ptr_word(body);
    record.request.requestType = kRequestPost;
    record.request.acceptKind = 5; // no Accept: any answer is read
    record.controlFlags = kReqForeground;
    record.controlOptions = kReqNoRedirects;
    record.block = ptr_word(&kReplyBlock);
    record.feedback = ptr_word(&gRequestEmptyFeedback);
    gReply = RequestStart(&record);
    if (!gReply) RequestParamsRelease(&record.request);
    return gReply != nullptr;
}

} // namespace

bool MmcStartHeldRequest(NqMID* action, const RequestResult* document) {
    if (!action || MmcSessionOpen() || gHeld || gReply) return false;
    if (!read_document(document, &gDoc)) return false;
    static const MmcHeldCalls kCalls = {MmcRetryHeld, MmcCancelHeld};
    MmcSetHeldCalls(&kCalls);
    RequestRetain(action);
    gHeld = action;
    gProxy = RequestGetProxy(action);
    if (gProxy) ProxyAddRef(gProxy);
    run_document();
    return true;
}

bool MmcStartRequest(const RequestResult* document) {
    if (!document || MmcSessionOpen() || gRunning || gHeld || gReply) return false;
    if (!read_document(document, &gDoc)) return false;
    static const MmcHeldCalls kCalls = {MmcRetryHeld, MmcCancelHeld};
    MmcSetHeldCalls(&kCalls);
    run_document();
    return true;
}

void MmcForgetHeldRequest(NqMID* action) {
    if (!action || action != gHeld) return;
    gHeld = nullptr;
    RequestRelease(action);
    release_proxy_when_idle();
}

int32_t MmcRetryHeld(const char* header, const char* value) {
    NqMID* held = gHeld;
    if (!held) return kMmcRetryInvalid;
    if (header && *header && value && *value) {
        ActionLock a(held);
        if (NqMID* headers = word_ptr<NqMID>(a->request.headerMID))
            MimeHeaderAdd(headers, header, value);
    }
    NqMidRef(held);
    // A page request rejoins the page load (stopping the page stops it); the detour's end
    // forgets it here.
    RetrySendAgain(held);
    NqMidUnref(held);
    gRetried = true;
    return kMmcOk;
}

bool MmcReplyInFlight() {
    return gReply != nullptr;
}

void MmcCancelHeld() {
    if (NqMID* held = gHeld) {
        gHeld = nullptr;
        DetourEnd(held); // its own consumers back
        if (RequestQueueHas(kBlockedQ, held)) RequestCancelInQueues(held, 1, kReqCancelled);
        RequestRelease(held);
    }
    if (NqMID* reply = gReply) {
        gReply = nullptr; // its end is not this module's any more
        gAnswered = nullptr;
        RequestCancel(reply, 1);
        RequestRelease(reply);
    }
    release_proxy_when_idle();
}

bool MmcPostReply(const MmcDocument* doc, const char* reply, MmcReplyAnswer answered) {
    if (!doc || !reply || gReply || gHeld || gRunning) return false;
    gAnswered = answered;
    if (post_reply(doc, reply)) return true;
    gAnswered = nullptr;
    return false;
}

bool MmcReadAnswer(const RequestResult* answer, MmcDocument* out) {
    return answer && out && read_document(answer, out, true);
}
