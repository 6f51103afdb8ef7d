// The push source's common part: the sink held while a start runs, the error callback, writes
// resumed until the sink took everything, and the response information of URL sources.
#include <cstring>

#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/net/nq_certificate.h"
#include "browser/framework/transfer/nq_content_source.h"

NqContentSource::~NqContentSource() {
    dropSink();
    if (fErrorContext) fErrorContext->Release();
}

bool NqContentSource::replaceSink(NqContentSink* sink) {
    if (!fSink) return false;
    if (sink) sink->AddRef();
    fSink->Release();
    fSink = sink;
    return true;
}

void NqContentSource::setErrorCallback(ErrorCallback callback, NqRefCnt* context) {
    if (context) context->AddRef();
    if (fErrorContext) fErrorContext->Release();
    fErrorContext = context;
    fErrorCallback = callback;
}

void NqContentSource::reportError(const char* text) {
    if (fErrorCallback) fErrorCallback(fErrorContext, text);
}

void NqContentSource::takeSink(NqContentSink* sink) {
    if (sink) sink->AddRef();
    if (fSink) fSink->Release();
    fSink = sink;
}

void NqContentSource::dropSink() {
    NqContentSink* sink = fSink;
    fSink = nullptr;
    if (sink) sink->Release();
}

int32_t NqContentSource::ChunkFor(int32_t asked, int32_t fallback, int32_t limit) {
    if (asked <= 0) return fallback;
    return asked > limit ? limit : asked;
}

bool NqContentSource::WriteAll(NqContentSink* sink, const void* bytes, int32_t length,
                               int32_t empty) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    while (length > 0) {
        int32_t n = 0;
        if (!sink->write(p, length, &n)) return false;
        // A sink that claims more than it was offered is not believed.
        if (n < 0 || n > length) return false;
        if (n == 0) {
            if (++empty >= kMaxEmptyWrites) return false;
            continue;
        }
        empty = 0;
        p += n;
        length -= n;
    }
    return true;
}

// --- response information --------------------------------------------------------------------

NqResponseInfo::NqResponseInfo(const char* finalURL, NqCertificate* certificate)
    : fCertificate(certificate) {
    if (finalURL) fFinalURL = NqMidFromCString(finalURL, 3);
    if (fCertificate) fCertificate->AddRef();
}

NqResponseInfo::~NqResponseInfo() {
    if (fFinalURL) NqMidUnref(fFinalURL);
    if (fCertificate) fCertificate->Release();
}

bool NqResponseInfo::getFinalURL(NqString* out) const {
    if (!fFinalURL) return false;
    int32_t size = NqMidGetSize(fFinalURL);
    const char* text = static_cast<const char*>(NqMidLock(fFinalURL));
    if (!text) return false;
    out->setBytes(text, size > 0 && text[size - 1] == '\0' ? size - 1 : size);
    NqMidUnlock(fFinalURL);
    return true;
}
