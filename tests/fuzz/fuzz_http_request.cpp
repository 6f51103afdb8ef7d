// Responses fed to the request object's response operations as the request manager's stream
// table feeds them: the first byte picks the block size, whether a response started at all
// and whether its end reports a failure; the next two the status (100-599, bit 15 as a device
// may set it); the rest is the body. Whatever the bytes, the owner gets at most one start, then
// data, then exactly one end or one error event; the data events add up to the body (a
// success), an error body is at most 4096 bytes and is the body's beginning, and the request
// ends in the state its events say.
#include <cstdint>
#include <cstring>
#include <string>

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

// The body handed to the request in pieces of the block size, the loop run between two pieces
// as on the handset (a body in many small pieces never piles up as events).
void feed(Owner* r, const uint8_t* p, int32_t n, int32_t blockSize) {
    while (n > 0) {
        int32_t k = n < blockSize ? n : blockSize;
        NqMID* m = NqMidNew(k);
        memcpy(NqMidLock(m), p, size_t(k));
        NqMidUnlock(m);
        r->responseData(m);
        NqMidUnref(m);
        while (NqEvent_DispatchOne()) {
        }
        p += k;
        n -= k;
    }
}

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
    if (size < 3) return 0;
    start();
    int32_t blockSize = 1 + ((data[0] >> 1) & 7) * 300;
    bool started = !(data[0] & 1);               // else the exchange failed before any response
    bool ok = started && !(data[0] & 0x10);      // else the end reports a failure
    int32_t failure = (data[0] & 0x20) ? 7 : 26; // cut, timed out
    int32_t status = 100 + (data[1] | (data[2] & 0x7F) << 8) % 500 | (data[2] & 0x80) << 8;
    const uint8_t* body = data + 3;
    int32_t length = started ? int32_t(size - 3) : 0;
    auto* r = new Owner;
    {
        if (started) {
            MimeHeaderList* headers = MimeHeaderNew();
            MimeHeaderAdd(headers, "Content-Type", "text/plain");
            r->responseStart(status, headers);
            MimeHeaderFree(headers);
        }
        feed(r, body, length, blockSize);
        r->responseEnd(ok ? status : failure);
        while (NqEvent_DispatchOne()) {
        }
        std::string sent(reinterpret_cast<const char*>(body), size_t(length));
        bool success = ok && (status & 0x7FFF) >= 200 && (status & 0x7FFF) <= 299;
        if (r->late || r->starts > 1 || r->ends + r->errors != 1) __builtin_trap();
        if (success) {
            if (r->ends != 1 || r->state() != NqHTTPRequest::kStateDone) __builtin_trap();
            if (r->data != sent) __builtin_trap();
            if ((status & 0x7FFF) != 206 && r->starts != 1) __builtin_trap();
        } else {
            if (r->errors != 1 || r->errorBody.size() > size_t(NqHTTPRequest::kErrorBodyMax))
                __builtin_trap();
            int32_t want = r->errorStatus & 0x7FFF;
            int32_t st = r->state();
            if (want == 300 ? st != NqHTTPRequest::kStateDone : st != NqHTTPRequest::kStateError)
                __builtin_trap();
            // The kept body is the error response's own beginning (none after a success start).
            if (r->starts == 0 && sent.compare(0, r->errorBody.size(), r->errorBody) != 0)
                __builtin_trap();
        }
    }
    r->Abort();
    r->Release();
    return 0;
}
