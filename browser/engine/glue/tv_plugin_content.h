// The content object a plug-in service receives with its request (TVPluginContent): the
// object's MIME type, length and properties over the instance's buffer. The service reads the
// bytes either pushed into a sink of its own (TVPluginContentSource: what has arrived at once,
// the rest as it arrives) or with seek and read (TVPluginSeekableSource, told when data arrives
// and when the buffer is complete).
#pragma once

#include <cstdint>

#include "browser/framework/common/nq_metadata.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/text/nq_string.h"
#include "browser/framework/transfer/nq_content_source.h"

class TVPluginBuffer;

// The name under which the service request carries the content object.
extern const char kTVPluginContentName[]; // "gPluginContent"

class TVPluginContentSource : public NqContentSource {
  public:
    // One reference to the buffer; charset may be nil.
    TVPluginContentSource(TVPluginBuffer* buffer, const char* mimeType, const char* charset,
                          int32_t length);
    ~TVPluginContentSource() override;
    // Opens the sink with the content type (and charset and length when known), writes what has
    // arrived, and ends it when the buffer is already closed; later handles go straight on.
    bool start(NqContentSink* sink) override;
    // Lets go of the buffer (its reference) and the sink; answers 0.
    int32_t cancel() override;

    // From the buffer while attached: a handle that arrived, the buffer closed.
    void writeHandle(NqMID* data);
    void finish();

  private:
    void refuse(); // the sink refused a write: it gets -1002 and is dropped
    void detach();

    TVPluginBuffer* fBuffer;
    NqString fMimeType, fCharset;
    int32_t fLength;
};

class TVPluginSeekableSource : public NqSeekableSource {
  public:
    TVPluginSeekableSource(TVPluginBuffer* buffer, const char* mimeType); // one reference
    ~TVPluginSeekableSource() override;
    int32_t getSize() override;
    void getMimeType(NqString* out) override { out->set(fMimeType.text()); }
    int32_t seek(int32_t offset, int32_t whence) override;
    int32_t read(void* buffer, int32_t length) override;
    int32_t tell() override;
    void begin() override; // complete only once the buffer is closed

    // From the buffer: data arrived; the buffer closed.
    void dataArrived();
    void closed();

  private:
    TVPluginBuffer* fBuffer;
    NqString fMimeType;
};

class TVPluginContent : public NqContent {
  public:
    // target: the instance's sink; one reference to the buffer; the properties are copied.
    TVPluginContent(uint32_t target, const char* mimeType, TVPluginBuffer* buffer, int32_t length,
                    const NqMetaData& properties);
    ~TVPluginContent() override;

    uint32_t getCapabilities() override { return kCanSource | kCanSeekableSource; }
    // The content's length in bytes, -1 when not known.
    int32_t getContentLength() override { return fLength; }
    bool getSize(int32_t* out) const;
    uint32_t target() const { return fTarget; }
    using NqContent::getMimeType;
    void getMimeType(NqString* out) override;
    const char* getMimeType() override { return fMimeType.text(); }
    const NqMetaData& properties() const { return fProperties; }

    // Once: a push source over the buffer (the content forgets the buffer then); nil after.
    NqContentSource* getSource(uint32_t flags) override;
    // The one seekable source, remembered with the key (mode); asked again with the same key
    // while only the content holds it, the same source rewound to 0. Nil when another is out.
    NqSeekableSource* getSeekableSource(int32_t mode) override;

  private:
    uint32_t fTarget;
    NqString fMimeType;
    TVPluginBuffer* fBuffer;
    int32_t fLength;
    NqMetaData fProperties;
    TVPluginSeekableSource* fSeekableSource = nullptr;
    int32_t fSeekableKey = 0;
};
