// The fetcher of a URL source: an HTTP request (owning the network events of its own exchange)
// whose response goes into a content sink: start, data (partial writes resumed before the next
// block is read), end, error statuses as the sink answers them (continue, retry, fail) and the
// interrupt, reported to the sink as error 27.
#pragma once

#include <cstdint>

#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/transfer/nq_content_source.h"

class NqURLFetch final : public NqHTTPRequest {
  public:
    // A sink that answers "retry" to every error is told the error after this many retries.
    static constexpr int32_t kMaxRetries = 3;
    // The network layer's out-of-memory status.
    static constexpr int32_t kStatusNoMemory = 12;

    NqURLFetch(NqContentSink* sink, const NqHTTPRequest& model, uint32_t options, bool buffered)
        : NqHTTPRequest(0, model, options), fBuffered(buffered), fSink(sink) {
        fSink->AddRef();
    }
    ~NqURLFetch() override {
        if (!fStopped && fSink) fSink->error(kNqErrRefused);
        stop(false);
    }
    // Ends the fetch: the kept data goes, the exchange is aborted when asked, the sink released.
    void stop(bool abort) {
        fStopped = true;
        for (int32_t i = 0; i < fBufferCount; i++) NqMidUnref(fBuffers[i]);
        if (fBuffers) NqFree(fBuffers);
        fBuffers = nullptr;
        fBufferCount = 0;
        if (abort) Abort(true);
        NqContentSink* sink = fSink;
        fSink = nullptr;
        if (sink) sink->Release();
    }
    void replace(NqContentSink* sink) {
        if (!fSink) return;
        if (sink) sink->AddRef();
        fSink->Release();
        fSink = sink;
    }
    bool stopped() const { return fStopped; }

    void onStart(int32_t status, MimeHeaderList* headers) override {
        if (!fStopped && fSink) {
            fStatus = status;
            if (fSink->start(headers, nullptr)) {
                NqResponseInfo* info = new NqResponseInfo(GetFinalUrl(), GetServerCertificate());
                fSink->setResponseInfo(info);
                info->Release();
            } else {
                fail(kNqErrRefused);
            }
        }
        if (headers) MimeHeaderFree(headers);
    }
    void onData(NqMID* data) override {
        if (!fStopped && fSink && data) take(data);
        if (data) NqMidUnref(data);
    }
    void onEnd() override {
        if (fStopped || !fSink) return;
        fSink->setInfo(uint32_t(fStatus));
        fStopped = true;
        NqContentSink* sink = fSink;
        sink->AddRef();
        sink->end();
        stop(false);
        sink->Release();
    }
    void onError(int32_t status, MimeHeaderList* headers, NqMID* data) override {
        if (fStopped || !fSink) {
            if (headers) MimeHeaderFree(headers);
            if (data) NqMidUnref(data);
            return;
        }
        int32_t code = (status & 0x7FFF) == kStatusNoMemory ? kNqErrNoMemory : status;
        int32_t answer = fSink->onStatus(status);
        if (answer == NqContentSink::kStatusContinue) {
            NqHTTPRequest::onError(status, headers, data); // the request's own handling
            return;
        }
        if (headers) MimeHeaderFree(headers);
        if (data) NqMidUnref(data);
        if (answer == NqContentSink::kStatusRetry && fRetries < kMaxRetries) {
            fRetries++;
            Retry();
            return;
        }
        fail(code);
    }
    void onInterrupt() override {
        if (fStopped || !fSink) return;
        fail(kNqErrInterrupted);
    }

  private:
    void take(NqMID* data) {
        if (fBuffered && keep(data)) NqMidRef(data);
        fSink->setInfo(uint32_t(fStatus));
        int32_t size = NqMidGetSize(data);
        int32_t consumed = 0;
        if (!fSink->writeMID(data, &consumed) || consumed < 0 || consumed > size) {
            fail(kNqErrRefused);
            return;
        }
        if (consumed < size) {
            const uint8_t* bytes = static_cast<const uint8_t*>(NqMidLock(data));
            bool written = bytes && NqContentSource::WriteAll(fSink, bytes + consumed,
                                                              size - consumed, consumed ? 0 : 1);
            if (bytes) NqMidUnlock(data);
            if (!written) fail(kNqErrRefused);
        }
    }
    bool keep(NqMID* data) {
        void* grown = NqRealloc(fBuffers, (fBufferCount + 1) * int32_t(sizeof(NqMID*)));
        if (!grown) return false;
        fBuffers = static_cast<NqMID**>(grown);
        fBuffers[fBufferCount++] = data;
        return true;
    }
    void fail(int32_t code) {
        fStopped = true;
        NqContentSink* sink = fSink;
        sink->AddRef();
        sink->error(code);
        stop(true);
        sink->Release();
    }

    bool fBuffered;
    bool fStopped = false;
    NqContentSink* fSink;
    NqMID** fBuffers = nullptr;
    int32_t fBufferCount = 0;
    int32_t fStatus = 0;
    int32_t fRetries = 0;
};
