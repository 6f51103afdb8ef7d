// The content wrapper: everything forwarded to the wrapped content; the sources it hands out
// report their error texts into the wrapper.
#include "browser/framework/content/nq_content.h"
#include "browser/framework/transfer/nq_content_source.h"

namespace {
void keep_error(NqRefCnt* context, const char* text) {
    if (context) static_cast<NqContent*>(context)->setError(text);
}
} // namespace

NqContentWrapper::NqContentWrapper(NqContent* inner) : fInner(inner) {
    if (fInner) fInner->AddRef();
}

NqContentWrapper::~NqContentWrapper() {
    if (fInner) fInner->Release();
}

uint32_t NqContentWrapper::getCapabilities() {
    return fInner ? fInner->getCapabilities() : 0;
}

bool NqContentWrapper::getInfo(uint32_t* info) {
    uint32_t inner = 0;
    bool known = fInner && fInner->getInfo(&inner);
    if (info) *info = inner & 0xFF;
    return known;
}

NqMID* NqContentWrapper::getURL() {
    return fInner ? fInner->getURL() : nullptr;
}

NqContentSource* NqContentWrapper::getSource(uint32_t flags) {
    NqContentSource* source = fInner ? fInner->getSource(flags) : nullptr;
    if (source) source->setErrorCallback(keep_error, this);
    return source;
}

NqSeekableSource* NqContentWrapper::getSeekableSource(int32_t mode) {
    if (!fInner) return nullptr;
    NqSeekableSource* source = fInner->getSeekableSource(mode);
    NqString error;
    if (!source && fInner->getError(&error)) setError(error.text());
    return source;
}

NqImage* NqContentWrapper::getImage() {
    return fInner ? fInner->getImage() : nullptr;
}

NqRefCnt* NqContentWrapper::createView(int32_t a, int32_t b) {
    return fInner ? fInner->createView(a, b) : nullptr;
}

NqAudioProxy* NqContentWrapper::createAudio(int32_t a, int32_t b) {
    return fInner ? fInner->createAudio(a, b) : nullptr;
}

NqRODom* NqContentWrapper::getDOM() {
    return fInner ? fInner->getDOM() : nullptr;
}

bool NqContentWrapper::open() {
    return fInner && fInner->open();
}

NqDataSource* NqContentWrapper::getDataSource() {
    return fInner ? fInner->getDataSource() : nullptr;
}

uint32_t NqContentWrapper::mapValue(uint32_t value) {
    return fInner ? fInner->mapValue(value) : value;
}
