// The URL source: a fetch over the suite's HTTP request, the response handed to the sink as the
// network delivers it. The fetcher is the request itself (it owns the network events of its
// exchange) and turns start, data, end, error and interrupt into the sink's operations.
#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/transfer/nq_content_source.h"
#include "browser/framework/transfer/nq_url_fetch.h"

namespace {

// Without a preference of the sink the response is read in blocks of this size.
constexpr int32_t kURLChunk = 4096;

class NqURLSource : public NqContentSource {
  public:
    NqURLSource(const char* url, MimeHeaderList* headers, NqMID* postData, NqHTTPRequest* request)
        : fRequest(request) {
        NQ_ASSERT_MSG(url && *url, "url");
        fURL.set(url ? url : "");
        fHeaders = headers ? MimeHeaderCopy(headers) : MimeHeaderNew();
        if (postData) NqMidRef(postData);
        fPostData = postData;
    }
    ~NqURLSource() override {
        cancel();
        if (fHeaders) MimeHeaderFree(fHeaders);
        if (fPostData) NqMidUnref(fPostData);
        fRequest->Release();
    }
    bool start(NqContentSink* sink) override {
        if (fURL.isEmpty() || !NQ_CHECK_MSG(sink, "sink")) return false;
        cancel();
        uint32_t options = (fOptions & 1 ? 2u : 0u) | (fOptions & 2 ? 0x80u : 0u);
        fFetch = new NqURLFetch(sink, *fRequest, options, false);
        int32_t chunk = ChunkFor(sink->getChunkSize(), kURLChunk, kMaxChunk);
        if (fPostData)
            fFetch->Post(fURL.text(), fPostData, chunk, fHeaders);
        else
            fFetch->Get(fURL.text(), chunk, fHeaders);
        return true;
    }
    int32_t cancel() override {
        NqURLFetch* fetch = fFetch;
        fFetch = nullptr;
        if (fetch) {
            if (!fetch->stopped()) fetch->stop(true);
            fetch->Release();
        }
        return 0;
    }
    bool replaceSink(NqContentSink* sink) override {
        if (!fFetch || fFetch->stopped()) return false;
        fFetch->replace(sink);
        return true;
    }
    void setOptions(uint32_t bits, bool on) override {
        fOptions = uint8_t(on ? fOptions | bits : fOptions & ~bits);
    }

  private:
    NqURLFetch* fFetch = nullptr;
    NqString fURL;
    MimeHeaderList* fHeaders = nullptr;
    NqMID* fPostData = nullptr;
    NqHTTPRequest* fRequest;
    uint8_t fOptions = 0;
};

NqContentSource* make_url(const char* url, MimeHeaderList* headers, NqMID* postData,
                          uint32_t requestOptions, NqNetProxy* proxy, uint32_t options) {
    if (!url || !*url) return nullptr;
    NqHTTPRequest* request = new NqHTTPRequest(0, requestOptions);
    request->SetProxy(proxy);
    NqContentSource* source = new NqURLSource(url, headers, postData, request);
    source->setOptions(options, true);
    return source;
}

} // namespace

NqContentSource* NqContentSource::CreateURL(const char* url, const char* accept,
                                            uint32_t requestOptions, NqNetProxy* proxy,
                                            uint32_t options) {
    MimeHeaderList* headers = MimeHeaderNew();
    if (!headers) return nullptr;
    if (accept) MimeHeaderSetString(headers, kHeaderAccept, accept);
    NqContentSource* source = make_url(url, headers, nullptr, requestOptions, proxy, options);
    MimeHeaderFree(headers);
    return source;
}

NqContentSource* NqContentSource::CreateURL(const char* url, MimeHeaderList* headers,
                                            NqMID* postData, uint32_t requestOptions,
                                            NqNetProxy* proxy, uint32_t options) {
    return make_url(url, headers, postData, requestOptions, proxy, options);
}

NqContentSource* NqContentSourceCreateURLOptional(const char* url, MimeHeaderList* headers,
                                                  NqMID* postData, uint32_t options) {
    return make_url(url, headers, postData, 0, nullptr, options);
}
