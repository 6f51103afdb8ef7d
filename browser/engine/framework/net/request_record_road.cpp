// The streamed entry points of nq_request_manager.h while the request manager runs: the record's
// request goes as an HTTP request object's action of the manager (nq_http_request.h), whose
// notifications come back as the record's stream callbacks: the start with the status and the
// headers, the data, the end with the status (a failure's code, or after an error status's
// start and kept body, that status). Credentials set for a retry answer the challenge the
// last 401 or 407 carried.
#include "browser/engine/framework/net/request_record_road.h"

#include <cstring>

#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/engine/framework/net/nq_request_manager.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

char* copy_text(const char* text) {
    size_t n = strlen(text);
    auto* c = static_cast<char*>(NqMalloc(uint32_t(n + 1)));
    if (c) memcpy(c, text, n + 1);
    return c;
}

void forget(char** text) {
    if (!*text) return;
    memset(*text, 0, strlen(*text));
    NqFree(*text);
    *text = nullptr;
}

// The request object of one record: its notifications go to the record's owner while it is
// attached.
class RecordRequest : public NqHTTPRequest {
  public:
    RecordRequest(const NqRequestRecord* r, const NqHTTPRequest& model, uint32_t options)
        : NqHTTPRequest(0, model, options), fStream(*r->stream), fReadBody(r->readBody),
          fInterrupt(r->interrupt) {
        attach(r->owner, r->ownerRef);
    }
    ~RecordRequest() override {
        detach();
        forget(&fUser);
        forget(&fPassword);
    }
    void attach(void* owner, NqRefCnt* ownerRef) {
        if (ownerRef) ownerRef->AddRef();
        detach(); // the hold of the turn before
        fOwner = owner;
        fOwnerRef = ownerRef;
        fAttached = true;
        fStarted = false;
        fStatus = 0;
    }
    void detach() {
        fAttached = false;
        fOwner = nullptr;
        if (NqRefCnt* o = fOwnerRef) {
            fOwnerRef = nullptr;
            o->Release();
        }
    }
    bool setCredentials(const char* user, const char* password) {
        forget(&fUser);
        forget(&fPassword);
        fUser = copy_text(user);
        fPassword = copy_text(password);
        return fUser && fPassword;
    }
    void retry() {
        if (fUser)
            RetryWithAuth(fUser, fPassword);
        else
            Retry();
    }

    void onStart(int32_t status, MimeHeaderList* headers) override {
        fStarted = true;
        fStatus = status & 0x7FFF;
        if (fAttached && fStream.start) fStream.start(fOwner, status, headers);
        if (headers) MimeHeaderFree(headers);
    }
    void onData(NqMID* data) override {
        if (fAttached && fStream.data && data) fStream.data(fOwner, data);
        if (data) NqMidUnref(data);
    }
    void onEnd() override { end(fStatus ? fStatus : 200); }
    void onError(int32_t status, MimeHeaderList* headers, NqMID* data) override {
        int32_t s = status & 0x7FFF;
        // An error status: its start and kept body now; a failure's code after a start ends it.
        if (s >= 100 && !fStarted) {
            fStarted = true;
            if (fAttached && fStream.start) fStream.start(fOwner, status, headers);
            if (fAttached && fStream.data && data && NqMidGetSize(data) > 0)
                fStream.data(fOwner, data);
        }
        if (headers) MimeHeaderFree(headers);
        if (data) NqMidUnref(data);
        end(s);
    }
    void onInterrupt() override {
        if (fAttached && fInterrupt) fInterrupt(fOwner);
    }
    int32_t readBody(int32_t offset, void* buffer, int32_t n) override {
        return fAttached && fReadBody ? fReadBody(fOwner, offset, buffer, n) : 0;
    }

  private:
    // The end: nothing more reaches the owner, which stays held (as by any action) until the
    // action is cancelled, retried or released.
    void end(int32_t status) {
        if (!fAttached) return;
        AddRef(); // the owner may let the action go in its end
        fAttached = false;
        if (fStream.end) fStream.end(fOwner, status);
        Release();
    }

    NqRequestStream fStream;
    int32_t (*fReadBody)(void*, int32_t, void*, int32_t);
    void (*fInterrupt)(void*);
    void* fOwner = nullptr;
    NqRefCnt* fOwnerRef = nullptr;
    bool fAttached = false;
    bool fStarted = false;
    int32_t fStatus = 0;
    char* fUser = nullptr;
    char* fPassword = nullptr;
};

RecordRequest* of(NqHTTPRequest* r) {
    return static_cast<RecordRequest*>(r);
}

} // namespace

NqHTTPRequest* RecordRoadStart(const NqRequestRecord* record) {
    // Background requests (the interrupt asked for) yield the bearer to foreground ones.
    uint32_t options =
        record->interrupt ? NqHTTPRequest::kOptionBackground | NqHTTPRequest::kOptionInterrupt : 0;
    NqHTTPRequest* model = new NqHTTPRequest;
    if (!model) return nullptr;
    auto* r = new RecordRequest(record, *model, options);
    model->Release();
    if (!r) return nullptr;
    MimeHeaderList* headers = record->headers ? MimeHeaderCopy(record->headers) : nullptr;
    const char* url = record->url ? record->url : "";
    int32_t block = record->stream->blockSize > 0 ? record->stream->blockSize : 1024;
    switch (record->method) {
    case NqHTTPRequest::kPost:
        r->Post(url, record->body, block, headers);
        break;
    case NqHTTPRequest::kPut:
        r->Put(url, record->body, block, headers);
        break;
    case NqHTTPRequest::kHead:
        r->Head(url, headers);
        break;
    default:
        r->Get(url, block, headers);
        break;
    }
    if (headers) MimeHeaderFree(headers);
    return r;
}

void RecordRoadCancel(NqHTTPRequest* r, bool cancel) {
    of(r)->detach();
    r->Abort(cancel);
}

void RecordRoadRelease(NqHTTPRequest* r) {
    of(r)->detach();
    r->Abort(false);
    r->Release();
}

void RecordRoadRetry(NqHTTPRequest* r, void* owner, NqRefCnt* ownerRef) {
    of(r)->attach(owner, ownerRef);
    of(r)->retry();
}

bool RecordRoadSetCredentials(NqHTTPRequest* r, const char* user, const char* password) {
    return of(r)->setCredentials(user, password);
}
