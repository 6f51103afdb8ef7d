// HTTP responses read by the response reader and fed to the request object's stream callbacks
// as the request layer feeds them: the first byte picks the method (HEAD or GET), the block
// size and the status the end reports when the reading fails. Whatever the bytes, the owner gets
// at most one start, then data, then exactly one end or one error event; the data events add
// up to the body read (a success), an error body is at most 4096 bytes and is the body's
// beginning, and the request ends in the state its events say.
#include <cstdint>
#include <cstring>
#include <string>

#include "browser/engine/framework/net/http_response.h"
#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

bool NqSystemResources_GetText(int32_t, char*, int32_t) {
    return false;
}

void EngineStandinLog(const char*, ...) {}

namespace {

class Owner : public NqHTTPRequest {
  public:
    int32_t starts = 0, ends = 0, errors = 0, errorStatus = 0;
    std::string data, errorBody;
    bool late = false; // an event after the end or error
    void onStart(int32_t, MimeHeaderList* h) override {
        if (ends || errors || starts || !data.empty()) late = true;
        starts++;
        if (h) MimeHeaderFree(h);
    }
    void onData(NqMID* d) override {
        if (ends || errors) late = true;
        const char* p = static_cast<const char*>(NqMidLock(d));
        data.append(p, size_t(NqMidGetSize(d)));
        NqMidUnlock(d);
        NqMidUnref(d);
    }
    void onEnd() override {
        if (ends || errors) late = true;
        ends++;
    }
    void onError(int32_t status, MimeHeaderList* h, NqMID* d) override {
        if (ends || errors) late = true;
        errors++;
        errorStatus = status;
        if (d) {
            const char* p = static_cast<const char*>(NqMidLock(d));
            errorBody.assign(p, size_t(NqMidGetSize(d)));
            NqMidUnlock(d);
            NqMidUnref(d);
        }
        if (h) MimeHeaderFree(h);
    }
};

// The reader's findings handed to the request as the request layer hands them.
struct Feeder : HttpResponseListener {
    Owner* r;
    int32_t blockSize;
    MimeHeaderList* headers = MimeHeaderNew();
    int32_t status = 0;
    std::string body;
    ~Feeder() override { MimeHeaderFree(headers); }
    bool OnHeader(const char* name, const char* value) override {
        MimeHeaderAdd(headers, name, value); // a header the list refuses is dropped
        return true;
    }
    bool OnHead(int32_t s) override {
        status = s;
        r->responseStart(s, headers);
        return true;
    }
    bool OnData(const uint8_t* p, int32_t n) override {
        body.append(reinterpret_cast<const char*>(p), size_t(n));
        while (n > 0) {
            int32_t k = n < blockSize ? n : blockSize;
            NqMID* m = NqMidNew(k);
            memcpy(NqMidLock(m), p, size_t(k));
            NqMidUnlock(m);
            r->responseData(m);
            NqMidUnref(m);
            // The loop runs between two reads of the exchange, as on the handset: a body in
            // many small pieces never piles up as events.
            while (NqEvent_DispatchOne()) {
            }
            p += k;
            n -= k;
        }
        return true;
    }
};

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
    NqSetCurrAppCtx(0);
    NqEvent_Start();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    start();
    bool head = data[0] & 1;
    int32_t blockSize = 1 + ((data[0] >> 1) & 7) * 300;
    int32_t failure = (data[0] & 0x10) ? NqHTTPRequest::kErrorCut : NqHTTPRequest::kErrorBadResponse;
    auto* r = new Owner;
    {
        Feeder f;
        f.r = r;
        f.blockSize = blockSize;
        HttpResponseParser p(&f, head);
        p.Feed(data + 1, int32_t(size - 1));
        HttpResponseParser::State s = p.Finish();
        bool ok = s == HttpResponseParser::kDone;
        r->responseEnd(ok ? f.status : failure);
        while (NqEvent_DispatchOne()) {
        }
        bool success = ok && (f.status & 0x7FFF) >= 200 && (f.status & 0x7FFF) <= 299;
        if (r->late || r->starts > 1 || r->ends + r->errors != 1) __builtin_trap();
        if (success) {
            if (r->ends != 1 || r->state() != NqHTTPRequest::kStateDone) __builtin_trap();
            if (r->data != f.body) __builtin_trap();
            if ((f.status & 0x7FFF) != 206 && r->starts != 1) __builtin_trap();
        } else {
            if (r->errors != 1 || r->errorBody.size() > size_t(NqHTTPRequest::kErrorBodyMax))
                __builtin_trap();
            int32_t want = r->errorStatus & 0x7FFF;
            int32_t st = r->state();
            if (want == 300 ? st != NqHTTPRequest::kStateDone : st != NqHTTPRequest::kStateError)
                __builtin_trap();
            // The kept body is the error response's own beginning (none after a success start).
            if (r->starts == 0 && ok && f.body.compare(0, r->errorBody.size(), r->errorBody) != 0)
                __builtin_trap();
        }
    }
    r->Abort();
    r->Release();
    return 0;
}
