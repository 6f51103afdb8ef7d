// Content sources. A push source (NqContentSource) is started with a sink and writes the whole
// content into it: the headers or the MIME type, the bytes, then the end or an error. Memory,
// file and resource sources do so at once; the asynchronous memory source a chunk per event
// turn; the URL source as the network delivers the response of an NqHTTPRequest.
#pragma once

#include <cstdint>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/text/nq_string.h"
#include "browser/framework/transfer/nq_content_sink.h"

class NqCertificate;
class NqHTTPRequest;
class NqResources;
class NqNetProxy;

// The type of bytes that came without one: the registered detectors first, then the content
// layer's own recognition of the common signatures. *status: 0 recognised, 1 more bytes could
// tell, 2 not recognised (nil answered for 1 and 2).
const char* NqContentDetectType(const void* data, int32_t length, int32_t* status);

class NqContentSource : public NqRefCnt {
  public:
    // A sink that takes nothing this many times in a row has refused the content.
    static constexpr int32_t kMaxEmptyWrites = 16;
    // The largest chunk a source hands out in one write.
    static constexpr int32_t kMaxChunk = 65536;

    using ErrorCallback = void (*)(NqRefCnt* context, const char* text);

    ~NqContentSource() override;
    virtual bool start(NqContentSink* sink) = 0;
    virtual int32_t cancel() { return 0; }
    // While a delivery runs, continues it into another sink.
    virtual bool replaceSink(NqContentSink* sink);
    // A new handle with the content's description, or nil.
    virtual NqMID* getDescription() { return nullptr; }
    virtual void setOptions(uint32_t, bool) {}
    // The context gets one reference.
    void setErrorCallback(ErrorCallback callback, NqRefCnt* context);
    void reportError(const char* text);

    // Each creator gives a new source with one reference, or nil.
    static NqContentSource* CreateFile(const char* path, bool async = false, int32_t delay = 0);
    static NqContentSource* CreateFromBytes(const void* bytes, int32_t length, const char* mimeType,
                                            uint32_t info);
    static NqContentSource* CreateFromMID(NqMID* data, const char* mimeType, uint32_t info,
                                          bool duplicate, bool async = false, int32_t delay = 0);
    static NqContentSource* CreateFromMID(NqMID* data, MimeHeaderList* headers, uint32_t info,
                                          bool duplicate, bool async = false, int32_t delay = 0);
    static NqContentSource* CreateResource(NqResources* resources, uint32_t id);
    // A GET with only the Accept header (when given) over a new request with the option bits
    // and the proxy (the request manager's; nil: the one the selection gives the URL).
    static NqContentSource* CreateURL(const char* url, const char* accept, uint32_t requestOptions,
                                      NqNetProxy* proxy, uint32_t options);
    // A POST of the data when given (else a GET) with the headers (the caller keeps its list).
    static NqContentSource* CreateURL(const char* url, MimeHeaderList* headers, NqMID* postData,
                                      uint32_t requestOptions, NqNetProxy* proxy,
                                      uint32_t options);

    // The chunk a source hands out for a sink's preference: 0 or less gives fallback, more than
    // limit gives limit.
    static int32_t ChunkFor(int32_t asked, int32_t fallback, int32_t limit);

    // Writes all of the bytes into the sink, resuming partial writes; false when the sink
    // refused, claimed more than it was offered or took nothing kMaxEmptyWrites times in a row.
    // empty: the empty answers the sink gave just before (a whole handle it took none of).
    static bool WriteAll(NqContentSink* sink, const void* bytes, int32_t length, int32_t empty = 0);

  protected:
    void takeSink(NqContentSink* sink);
    void dropSink();

    NqContentSink* fSink = nullptr;

  private:
    NqRefCnt* fErrorContext = nullptr;
    ErrorCallback fErrorCallback = nullptr;
};

// CreateURL for code that may run in a program without the network (where nothing else links
// the URL source): the reference is weak there, so such code checks the function before it
// calls it.
NqContentSource* NqContentSourceCreateURLOptional(const char* url, MimeHeaderList* headers,
                                                  NqMID* postData, uint32_t options)
    __attribute__((weak));

// What a response came with: the URL it finally came from and the server's certificate.
class NqResponseInfo : public NqRefCnt {
  public:
    NqResponseInfo(const char* finalURL, NqCertificate* certificate);
    ~NqResponseInfo() override;
    bool getFinalURL(NqString* out) const;
    NqCertificate* getCertificate() const { return fCertificate; }

  private:
    NqMID* fFinalURL = nullptr;
    NqCertificate* fCertificate;
};

// A seekable source is read like a file: size, type, seek, read, tell.
class NqSeekableSource : public NqRefCnt {
  public:
    enum Whence : int32_t { kSeekSet = 0, kSeekCur = 1, kSeekEnd = 2 };
    enum Flags : uint8_t { kComplete = 1 };

    class Listener : public NqRefCnt {
      public:
        virtual void dataAvailable(NqSeekableSource*) {}
        virtual void complete(NqSeekableSource*) {}
    };

    ~NqSeekableSource() override;
    virtual int32_t getSize() = 0;
    virtual void getMimeType(NqString* out) = 0;
    virtual uint32_t getInfo() { return 0; }
    virtual NqMID* getDescription() { return nullptr; }
    // The new position; -1 for any other whence or a position before 0 or past the size
    // (the position is then unchanged).
    virtual int32_t seek(int32_t offset, int32_t whence) = 0;
    // Bytes copied: at most length and at most what is left after the position; 0 at the end.
    virtual int32_t read(void* buffer, int32_t length) = 0;
    virtual int32_t tell() = 0;
    // Called when a listener is set; complete sources tell it so.
    virtual void begin();

    void setListener(Listener* listener);
    uint8_t getFlags() const { return fFlags; }

    // Nil for a nil path or a file that cannot be opened (a file layer answer of -7 gives the
    // system text 500 in *error when asked). No type: the one of the name's extension.
    static NqSeekableSource* OpenFile(const char* path, NqString* error, const char* mimeType);
    static NqSeekableSource* OpenResource(NqResources* resources, uint32_t id);
    // Shares the handle (one more reference) or owns a duplicate; nil for a nil handle. No
    // type: recognised from the bytes.
    static NqSeekableSource* OpenMID(NqMID* data, const char* mimeType, uint32_t info = 0,
                                     bool duplicate = false);

  protected:
    // The position after moving by offset from base within size, or -1.
    static int32_t Moved(int32_t base, int32_t offset, int32_t size);

    Listener* fListener = nullptr;
    uint8_t fFlags = 0;
};

// The C interface over seekable sources.
using NqSeekableSourceCallback = void (*)(NqSeekableSource* source, void* value);
int32_t NqSeekableSourceSize(NqSeekableSource* handle);
void NqSeekableSourceMimeType(NqSeekableSource* handle, char* out, int32_t size);
uint32_t NqSeekableSourceInfo(NqSeekableSource* handle);
NqMID* NqSeekableSourceDescription(NqSeekableSource* handle);
int32_t NqSeekableSourceSeek(NqSeekableSource* handle, int32_t offset, int32_t whence);
int32_t NqSeekableSourceRead(NqSeekableSource* handle, void* buffer, int32_t length);
int32_t NqSeekableSourceTell(NqSeekableSource* handle);
void NqSeekableSourceClose(NqSeekableSource* handle);
void NqSeekableSourceSetCallback(NqSeekableSource* handle, NqSeekableSourceCallback callback,
                                 void* value);
