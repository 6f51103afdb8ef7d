// The management module's side of an exchange: the document the exchange fetched is gathered
// piece by piece and, once the response ended, read and run by the management module
// (browser/engine/framework/mmc) in one go, with the module's reads, writes and commit reaching
// the exchange's provisioning parameters instead of the configuration store. The module's
// session ends with the run (what it wrote is committed), and so does the exchange: code 0 when
// every command succeeded, 2 otherwise. The run never pauses, so no command waits for a
// confirmation and none is pending after one.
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

NqMMCProv* gSession;  // the exchange whose parameters the module's commands reach
NqMMCProv* gGathered; // the exchange whose document gDocument holds
NqMID* gDocument;
int32_t gContentIds;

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

// A write of no value leaves the parameter empty.
int32_t session_write(const char* key, const char* value) {
    if (!gSession) return kNqMMCFailed;
    NqMMCCommand c;
    c.name = key;
    c.value = reinterpret_cast<const uint8_t*>(value ? value : "");
    c.valueLength = value ? int32_t(strlen(value)) : 0;
    return gSession->PostDocument(&c);
}

int32_t session_commit() {
    return gSession ? int32_t(gSession->Commit()) : int32_t(kNqMMCFailed);
}

const MmcStore kSessionStore = {session_read, session_write, session_commit};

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

bool NqMMCModuleRun(NqMMCProv* exchange) {
    if (!exchange || gGathered != exchange) return false;
    auto* doc = static_cast<MmcDocument*>(NqMalloc(int32_t(sizeof(MmcDocument))));
    bool read = doc && read_document(doc);
    drop_document();
    if (!read) {
        NqFree(doc);
        return false;
    }
    MmcSetProvSession(exchange);
    MmcRunDocument(doc, nullptr, 0);
    int32_t ended = MmcEndSession();
    MmcReset();
    MmcSetProvSession(nullptr);
    bool ok = ended == kMmcOk;
    for (int32_t i = 0; i < doc->count; i++) {
        int16_t s = doc->elements[i].status;
        ok = ok && (s == kMmcOk || s == kMmcKnownEmpty);
    }
    NqFree(doc);
    return ok;
}

void NqMMCRunPending(NqMMCProv*) {
    // The run is whole: nothing waits for the user's answer.
}

void NqMMCAbortExchange(NqMMCProv* exchange, int16_t) {
    if (gGathered == exchange) drop_document();
    if (gSession != exchange) return;
    // What the module wrote stays uncommitted: the exchange's session rolls it back.
    MmcReset();
    MmcSetProvSession(nullptr);
}

int32_t NqMMCNewContentId() {
    return ++gContentIds;
}
