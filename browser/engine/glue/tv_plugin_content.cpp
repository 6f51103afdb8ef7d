// The plug-in service's content object and the two sources that read the instance's buffer.
#include "browser/engine/glue/tv_plugin_content.h"

#include <cstdio>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/glue/tv_plugin.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"

const char kTVPluginContentName[] = "gPluginContent";

// --- the push source -----------------------------------------------------------------------------

TVPluginContentSource::TVPluginContentSource(TVPluginBuffer* buffer, const char* mimeType,
                                             const char* charset, int32_t length)
    : fBuffer(buffer), fLength(length) {
    if (fBuffer) fBuffer->AddRef();
    fMimeType.set(mimeType ? mimeType : "");
    if (charset) fCharset.set(charset);
}

TVPluginContentSource::~TVPluginContentSource() {
    detach();
}

void TVPluginContentSource::detach() {
    TVPluginBuffer* buffer = fBuffer;
    fBuffer = nullptr;
    if (buffer) {
        if (buffer->fSource == this) buffer->fSource = nullptr;
        buffer->Release();
    }
}

int32_t TVPluginContentSource::cancel() {
    detach();
    dropSink();
    return 0;
}

void TVPluginContentSource::refuse() {
    if (fSink) fSink->error(kNqErrRefused);
    dropSink();
    detach();
}

bool TVPluginContentSource::start(NqContentSink* sink) {
    if (!NQ_CHECK_MSG(sink != nullptr, "sink") || !fBuffer || fSink) return false;
    MimeHeaderList* headers = MimeHeaderNew();
    if (!headers) return false;
    MimeHeaderSetString(headers, kHeaderContentType, fMimeType.text());
    if (!fCharset.isEmpty()) MimeHeaderSetString(headers, kHeaderCharset, fCharset.text());
    if (fLength >= 0) {
        char length[16];
        snprintf(length, sizeof length, "%d", int(fLength));
        MimeHeaderSetString(headers, MimeHeaderNameToId("Content-Length"), length);
    }
    takeSink(sink);
    bool opened = sink->start(headers, this);
    MimeHeaderFree(headers);
    if (!opened) {
        refuse();
        return false;
    }
    // What has arrived goes at once; the buffer hands the rest over as it comes.
    for (int32_t i = 0; fSink && fBuffer && i < fBuffer->count(); i++)
        writeHandle(fBuffer->at(i));
    if (!fSink || !fBuffer) return false;
    if (fBuffer->isClosed()) {
        finish();
        return true;
    }
    fBuffer->fSource = this;
    return true;
}

void TVPluginContentSource::writeHandle(NqMID* data) {
    if (!fSink || !data) return;
    int32_t size = GlueGetMIDSize(data);
    int32_t consumed = 0;
    if (!fSink->writeMID(data, &consumed) || consumed < 0 || consumed > size) {
        refuse();
        return;
    }
    if (consumed == size) return;
    const auto* bytes = static_cast<const uint8_t*>(NqMidGetPtr(data));
    // The sink may take a handle in several parts.
    if (!bytes || !WriteAll(fSink, bytes + consumed, size - consumed, consumed ? 0 : 1)) refuse();
}

void TVPluginContentSource::finish() {
    if (fSink) fSink->end();
    dropSink();
    detach();
}

// --- the seekable source -------------------------------------------------------------------------

TVPluginSeekableSource::TVPluginSeekableSource(TVPluginBuffer* buffer, const char* mimeType)
    : fBuffer(buffer) {
    if (fBuffer) {
        fBuffer->AddRef();
        fBuffer->fSeekable = this;
    }
    fMimeType.set(mimeType ? mimeType : "");
}

TVPluginSeekableSource::~TVPluginSeekableSource() {
    if (!fBuffer) return;
    if (fBuffer->fSeekable == this) fBuffer->fSeekable = nullptr;
    fBuffer->Release();
}

int32_t TVPluginSeekableSource::getSize() {
    return fBuffer ? fBuffer->size() : 0;
}

int32_t TVPluginSeekableSource::seek(int32_t offset, int32_t whence) {
    return fBuffer ? fBuffer->seek(offset, whence) : -1;
}

int32_t TVPluginSeekableSource::read(void* buffer, int32_t length) {
    return fBuffer ? fBuffer->read(buffer, length) : 0;
}

int32_t TVPluginSeekableSource::tell() {
    return fBuffer ? fBuffer->tell() : 0;
}

void TVPluginSeekableSource::begin() {
    if (fBuffer && fBuffer->isClosed()) NqSeekableSource::begin();
}

void TVPluginSeekableSource::dataArrived() {
    if (fListener) fListener->dataAvailable(this);
}

void TVPluginSeekableSource::closed() {
    NqSeekableSource::begin();
}

// --- the content ---------------------------------------------------------------------------------

TVPluginContent::TVPluginContent(uint32_t target, const char* mimeType, TVPluginBuffer* buffer,
                                 int32_t length, const NqMetaData& properties)
    : fTarget(target), fBuffer(buffer), fLength(length), fProperties(properties) {
    if (fBuffer) fBuffer->AddRef();
    fMimeType.set(mimeType ? mimeType : "");
}

TVPluginContent::~TVPluginContent() {
    if (fSeekableSource) fSeekableSource->Release();
    if (fBuffer) fBuffer->Release();
}

bool TVPluginContent::getSize(int32_t* out) const {
    if (out) *out = fLength;
    return true;
}

void TVPluginContent::getMimeType(NqString* out) {
    if (out) out->set(fMimeType.text());
}

NqContentSource* TVPluginContent::getSource(uint32_t) {
    if (!fBuffer) return nullptr;
    auto* source = new TVPluginContentSource(fBuffer, fMimeType.text(),
                                             fProperties.findString("charset", nullptr), fLength);
    fBuffer->Release(); // the source reads it from now on
    fBuffer = nullptr;
    return source;
}

NqSeekableSource* TVPluginContent::getSeekableSource(int32_t mode) {
    if (fSeekableSource) {
        // Handed out again to the same asker once it gave its reference back.
        if (mode == fSeekableKey && fSeekableSource->RefCount() == 1) {
            fSeekableSource->seek(0, NqSeekableSource::kSeekSet);
            fSeekableSource->AddRef();
            return fSeekableSource;
        }
        NqAssertFailed("fSeekableSource == nil", __FILE__, __LINE__);
        return nullptr;
    }
    if (!fBuffer) return nullptr;
    fSeekableSource = new TVPluginSeekableSource(fBuffer, fMimeType.text());
    fSeekableKey = mode;
    fSeekableSource->AddRef(); // one for the content, one for the caller
    return fSeekableSource;
}
