// The one sink of an OTA download, used for four components in turn: the descriptor (kept in
// memory, at most 30720 bytes, converted to UTF-8), the object (into a temporary file), its icon
// (a side resource of the object's file) and the reply to the install notification. The end of
// each component reaches the handler as download event 0. A sink released before the install
// leaves no file behind.
#pragma once

#include <cstdint>

#include "browser/framework/download/nq_download_sink.h"
#include "browser/framework/text/nq_string.h"

class NqOtaSink : public NqDownloadSinkBase {
  public:
    enum Component : int32_t { kNone = 0, kDescriptor = 1, kObject = 2, kIcon = 3, kNotify = 4 };
    enum : uint8_t { kAssociated = 1, kInstalled = 2, kInstalling = 4, kKeepData = 8,
                     kDescriptorStored = 0x10 };
    static constexpr int32_t kMaxDescriptor = 30720;

    explicit NqOtaSink(uint32_t handler);
    ~NqOtaSink() override;
    // The object is read in large blocks; the small components in the base's.
    int32_t getChunkSize() override { return fComponent == kObject ? kObjectChunk : kDefaultChunkSize; }
    static constexpr int32_t kObjectChunk = 32768;
    bool start(MimeHeaderList* headers, NqContentSource* source) override;
    bool startType(const char* mimeType) override;
    bool writeMID(NqMID* data, int32_t* consumed) override;
    bool write(const void* bytes, int32_t length, int32_t* written) override;
    void end() override;
    void error(int32_t code) override;
    int32_t onStatus(int32_t status) override;
    // Moves the object to the final path: 0, or 11 when it cannot be stored.
    virtual int32_t install(const char* finalPath, bool deleteExisting);

    void setComponent(int32_t n);
    int32_t component() const { return fComponent; }
    int32_t getObjectSize() const;
    void closeFile();
    int32_t removeObject();
    // Posts text with the headers to the URL as component 4.
    bool sendNotify(NqMID* url, MimeHeaderList* headers, NqMID* text, bool success);
    uint32_t getInfo(int32_t which) const;
    bool received(int32_t component) const { return (fReceived >> component) & 1; }

    NqMID* descriptorText() const { return fDescriptorText; }
    MimeHeaderList* descriptorHeaders() const { return fDescriptorHeaders; }
    MimeHeaderList* objectHeaders() const { return fObjectHeaders; }
    MimeHeaderList* notifyHeaders() const { return fNotifyHeaders; }
    const char* path() const { return fPath.text(); }
    int32_t objectBytes() const { return fObjectBytes; }
    int32_t failure() const { return fFailure; }
    uint8_t fSinkFlags = 0;

  private:
    bool fail(int32_t code);
    void post(uint16_t code, int32_t value);
    void keepHeaders(MimeHeaderList** slot, MimeHeaderList* headers);
    bool append(const void* bytes, int32_t length);
    bool convertDescriptor();

    int32_t fFailure = 0;
    int32_t fLastStatus = 0;
    int32_t fComponent = kNone;
    NqMID* fData = nullptr;
    int32_t fDataUsed = 0;
    uint8_t fReceived = 0;
    NqString fPath;
    NqMID* fDescriptorText = nullptr;
    NqMID* fDescriptorURL = nullptr;
    MimeHeaderList* fObjectHeaders = nullptr;
    MimeHeaderList* fNotifyHeaders = nullptr;
    MimeHeaderList* fDescriptorHeaders = nullptr;
    uint32_t fObjectInfo = 0;
    uint32_t fDescriptorInfo = 0;
    uint32_t fHandler;
    int32_t fFile = -1;
    int32_t fObjectBytes = 0;
};
