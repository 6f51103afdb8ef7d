// The management module's side of an exchange: the document the exchange fetched is gathered
// piece by piece and, once the response ended, read and run by the management module
// (browser/engine/framework/mmc), with the module's reads, writes and commit reaching the
// exchange's provisioning parameters instead of the configuration store. A write of
// "browser:display.message" is shown by the exchange; one of "browser:display.confirm" asks the
// user, and the commands after it wait for the answer: yes runs them, no aborts the exchange.
// The module's session ends with the last command run (what it wrote is committed); the reply,
// one result per reported command of all its parts, then goes to the document's status URI
// (each binary value read as a part of its own), and the exchange ends with the answer: code 0
// when every command succeeded, 2 otherwise or when the status URI refused the reply. A
// management document in the answer runs next in the same exchange.
#include <cstdio>
#include <cstring>

#include "browser/engine/framework/compiler/compiler.h"
#include "browser/engine/framework/mmc/mmc.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/mmc/nq_mmc.h"
#include "browser/framework/prov/mmc/nq_mmc_prov.h"

namespace {

// The markup compiler's bound: a longer document would run only in part.
constexpr int32_t kMaxDocument = 64000;
const char* const kMessage = "browser:display.message";
const char* const kConfirm = "browser:display.confirm";

NqMMCProv* gSession;  // the exchange whose parameters the module's commands reach
NqMMCProv* gGathered; // the exchange whose document gDocument holds
NqMID* gDocument;
int32_t gContentIds;
// The commands waiting for the user's answer to a confirmation, with the outcome so far.
MmcDocument* gPending;
bool gPendingOk;
bool gAsked; // the last write asked the user
// The reported results of the document's parts, answered together at its end (only those
// reported are kept: a whole document's records are large).
struct Answers {
    char statusUri[kMmcTextMax];
    int32_t count;
    MmcElement* elements; // suite heap
};
Answers* gAnswers;
NqMMCProv* gReplying; // the exchange whose reply is on its way
int32_t gReplyCode;   // the exchange's outcome once the reply is taken
constexpr int32_t kReplyRoom = 16384;
void drop_document() {
    NqMidUnref(gDocument);
    gDocument = nullptr;
    gGathered = nullptr;
}

// The module's store on the bound exchange. A read answers its value as a text (a value with
// its terminating zero, "t" or "f" for a boolean); the codes are the module's own numbers.
int32_t session_read(const char* key, char* out, int32_t room) {
    if (!gSession) return kNqMMCFailed;
    NqMMCCommand c;
    c.name = key;
    int16_t r = gSession->ReadParam(&c);
    int32_t n = 0;
    if (r == kNqMMCOk && c.readValue)
        for (; n < c.readLength && n < room - 1 && c.readValue[n]; n++)
            out[n] = char(c.readValue[n]);
    if (room > 0) out[n] = 0;
    NqFree(c.readValue);
    return r;
}

// A write of no value leaves the parameter empty; the two display objects go to the user.
int32_t session_write(const char* key, const char* value) {
    if (!gSession) return kNqMMCFailed;
    NqMMCCommand c;
    c.name = key;
    c.value = reinterpret_cast<const uint8_t*>(value ? value : "");
    c.valueLength = value ? int32_t(strlen(value)) : 0;
    if (key && strcmp(key, kMessage) == 0) return gSession->NotifyPrompt(&c);
    if (key && strcmp(key, kConfirm) == 0) {
        int16_t r = gSession->ConfirmPrompt(&c);
        gAsked = r == kNqMMCOk;
        return r;
    }
    return gSession->PostDocument(&c);
}

// A read into the element: a text with its terminating zero, or a binary value with its byte
// count, content type and content id.
int32_t session_read_element(MmcElement* m) {
    if (!gSession) return kNqMMCFailed;
    NqMMCCommand c;
    c.name = m->object;
    int16_t r = gSession->ReadParam(&c);
    if (r == kNqMMCOk && c.readValue && c.readContentId) {
        if (c.readLength > int32_t(sizeof m->readValue)) {
            r = kNqMMCFailed; // larger than a reply part of the module takes
        } else {
            memcpy(m->readValue, c.readValue, size_t(c.readLength));
            m->readLength = c.readLength;
            snprintf(m->valueType, sizeof m->valueType, "%s", c.readType);
            snprintf(m->valueref, sizeof m->valueref, "cid:element.%d@handset",
                     int(c.readContentId));
        }
    } else {
        int32_t n = 0;
        if (r == kNqMMCOk && c.readValue)
            for (; n < c.readLength && n < int32_t(sizeof m->readValue) - 1 && c.readValue[n]; n++)
                m->readValue[n] = char(c.readValue[n]);
        m->readValue[n] = 0;
    }
    NqFree(c.readValue);
    return r;
}

int32_t session_commit() {
    return gSession ? int32_t(gSession->Commit()) : int32_t(kNqMMCFailed);
}

const MmcStore kSessionStore = {session_read, session_write, session_commit, session_read_element};

// The gathered document read into commands: a markup text is compiled first (refused when the
// compiler would leave part of it out).
bool read_document(MmcDocument* doc) {
    if (!gDocument || NqMidGetSize(gDocument) <= 0) return false;
    if (static_cast<const char*>(NqMidGetPtr(gDocument))[0] == '<') {
        int32_t leftOut = 0;
        if (CompileMarkup(0, gDocument, &leftOut) != 0 || leftOut != 0) return false;
    }
    return MmcReadDocument(static_cast<const uint8_t*>(NqMidGetPtr(gDocument)),
                           NqMidGetSize(gDocument), doc);
}

} // namespace

void MmcSetProvSession(NqMMCProv* exchange) {
    gSession = exchange;
    MmcSetStore(exchange ? &kSessionStore : nullptr);
}

NqMMCProv* MmcGetProvSession() {
    return gSession;
}

bool NqMMCModuleTake(NqMMCProv* exchange, NqMID* data) {
    if (!exchange || !data) return false;
    if (gGathered && gGathered != NqMMCProv::Current()) drop_document(); // an exchange gone
    // The module runs one session at a time: not while a page's document or another exchange
    // holds it.
    if ((gGathered && gGathered != exchange) || (gSession && gSession != exchange) ||
        MmcSessionOpen() || MmcReplyInFlight())
        return false;
    int32_t at = gDocument ? NqMidGetSize(gDocument) : 0;
    int32_t n = NqMidGetSize(data);
    if (n <= 0) return true;
    if (n > kMaxDocument - at) {
        drop_document();
        return false;
    }
    if (!gDocument) {
        gDocument = NqMidAlloc(n, 2);
        if (!gDocument) return false;
    } else if (!NqMidResizeEx(gDocument, at + n, 2)) {
        drop_document();
        return false;
    }
    gGathered = exchange;
    NqMidRead(data, 0, n, static_cast<uint8_t*>(NqMidGetPtr(gDocument)) + at);
    return true;
}

namespace {

bool succeeded(const MmcDocument* doc, int32_t from, int32_t to) {
    for (int32_t i = from; i < to; i++)
        if (doc->elements[i].status != kMmcOk && doc->elements[i].status != kMmcKnownEmpty)
            return false;
    return true;
}

void drop_answers() {
    if (gAnswers) NqFree(gAnswers->elements);
    NqFree(gAnswers);
    gAnswers = nullptr;
}

// A new document's results start empty, answered to its own status URI.
bool start_answers(const MmcDocument* doc) {
    drop_answers();
    gAnswers = static_cast<Answers*>(NqMalloc(int32_t(sizeof(Answers))));
    if (!gAnswers) return false;
    memset(gAnswers, 0, sizeof *gAnswers);
    memcpy(gAnswers->statusUri, doc->statusUri, sizeof gAnswers->statusUri);
    return true;
}

// The reported results of a part run; skip: the confirmation reported only to keep the session
// open for the commands after it (answered only when it failed).
void collect(const MmcDocument* doc, int32_t skip) {
    if (!gAnswers) return;
    for (int32_t i = 0; i < doc->count && gAnswers->count < kMmcMaxCommands; i++) {
        const MmcElement& m = doc->elements[i];
        if (!m.report || (i == skip && m.status == kMmcOk)) continue;
        auto* grown = static_cast<MmcElement*>(
            NqRealloc(gAnswers->elements, int32_t(sizeof(MmcElement)) * (gAnswers->count + 1)));
        if (!grown) return; // the reply then answers what it has
        gAnswers->elements = grown;
        gAnswers->elements[gAnswers->count++] = m;
    }
}

int32_t run(NqMMCProv* exchange, MmcDocument* doc, bool ok);

// The status URI's answer to the reply: a management document runs next in the exchange,
// another 2xx ends it with its outcome, anything else ends it as a failure.
void reply_answered(int32_t status, const RequestResult* answer) {
    NqMMCProv* exchange = gReplying;
    gReplying = nullptr;
    if (!exchange || exchange != NqMMCProv::Current()) return;
    if (status < 200 || status >= 300) {
        exchange->End(2);
        return;
    }
    auto* doc = static_cast<MmcDocument*>(NqMalloc(int32_t(sizeof(MmcDocument))));
    if (doc && MmcReadAnswer(answer, doc) && start_answers(doc)) {
        int32_t code = run(exchange, doc, gReplyCode == 0);
        if (code >= 0) exchange->End(code);
        return;
    }
    NqFree(doc);
    exchange->End(gReplyCode);
}

// The results go to the status URI, written in the document's record (its commands all run):
// true when the reply is on its way.
bool post_answers(NqMMCProv* exchange, MmcDocument* doc, const char* sessionId, int32_t code) {
    if (!gAnswers || !gAnswers->statusUri[0] || gAnswers->count == 0) return false;
    memcpy(doc->statusUri, gAnswers->statusUri, sizeof doc->statusUri);
    doc->count = gAnswers->count;
    memcpy(doc->elements, gAnswers->elements, sizeof(MmcElement) * size_t(gAnswers->count));
    char* reply = static_cast<char*>(NqMalloc(kReplyRoom));
    bool posted = reply && MmcWriteXmlReply(doc, sessionId, reply, kReplyRoom) >= 0 &&
                  MmcPostReply(doc, reply, reply_answered);
    NqFree(reply);
    if (posted) {
        gReplying = exchange;
        gReplyCode = code;
    }
    return posted;
}

void drop_pending() {
    NqFree(gPending);
    gPending = nullptr;
}

bool aborted(const MmcDocument* doc) {
    for (int32_t i = 0; i < doc->count; i++)
        if (doc->elements[i].status == kMmcAbort) return true;
    return false;
}

// Runs the document's commands in the exchange's session, a part at a time up to a write of the
// confirmation object; when that asked the user, the commands after it wait in gPending. The
// outcome: 0 every command ran and succeeded, 2 one failed, -1 waiting for the answer.
int32_t run(NqMMCProv* exchange, MmcDocument* doc, bool ok) {
    MmcSetProvSession(exchange);
    for (;;) {
        int32_t count = doc->count, confirm = count - 1;
        for (int32_t i = 0; i < count; i++)
            if (doc->elements[i].command == kMmcWrite &&
                strcmp(doc->elements[i].object, kConfirm) == 0) {
                confirm = i;
                break;
            }
        int32_t rest = count - confirm - 1;
        doc->count = confirm + 1;
        // A run that reports nothing ends the module's session: while commands follow, the
        // confirmation is reported so that the session stays open for them.
        bool forced = false;
        if (rest > 0) {
            forced = !doc->elements[confirm].report;
            doc->elements[confirm].report = true;
            if (!doc->statusUri[0]) snprintf(doc->statusUri, sizeof doc->statusUri, "mmc:");
        }
        gAsked = false;
        MmcRunDocument(doc, nullptr, 0);
        ok = ok && succeeded(doc, 0, doc->count);
        collect(doc, forced ? confirm : -1);
        if (rest <= 0 || aborted(doc)) break;
        // The commands after it, as a document of their own in the same session.
        memmove(&doc->elements[0], &doc->elements[confirm + 1], sizeof(MmcElement) * size_t(rest));
        doc->count = rest;
        doc->mmcId[0] = 0;
        if (gAsked) {
            gPending = doc;
            gPendingOk = ok;
            return -1;
        }
    }
    char id[kMmcTextMax];
    snprintf(id, sizeof id, "%s", MmcSessionId());
    int32_t ended = MmcEndSession();
    MmcReset();
    MmcSetProvSession(nullptr);
    int32_t code = ok && ended == kMmcOk ? 0 : 2;
    bool posted = post_answers(exchange, doc, id, code);
    drop_answers();
    NqFree(doc);
    return posted ? -1 : code;
}

} // namespace

int32_t NqMMCModuleRun(NqMMCProv* exchange) {
    if (!exchange || gGathered != exchange || gPending || gReplying) return 2;
    auto* doc = static_cast<MmcDocument*>(NqMalloc(int32_t(sizeof(MmcDocument))));
    bool read = doc && read_document(doc) && start_answers(doc);
    drop_document();
    if (!read) {
        NqFree(doc);
        return 2;
    }
    return run(exchange, doc, true);
}

void NqMMCRunPending(NqMMCProv* exchange) {
    if (!gPending || gSession != exchange) return;
    MmcDocument* doc = gPending;
    gPending = nullptr;
    int32_t code = run(exchange, doc, gPendingOk);
    if (code >= 0) exchange->End(code);
}

void NqMMCAbortExchange(NqMMCProv* exchange, int16_t) {
    if (gGathered == exchange) drop_document();
    if (gReplying == exchange) {
        gReplying = nullptr;
        MmcCancelHeld(); // the reply in flight
    }
    if (gSession != exchange) return;
    drop_pending();
    drop_answers();
    // What the module wrote stays uncommitted: the exchange's session rolls it back.
    MmcReset();
    MmcSetProvSession(nullptr);
}

int32_t NqMMCNewContentId() {
    return ++gContentIds;
}
