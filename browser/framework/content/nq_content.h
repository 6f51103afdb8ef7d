// Content objects: the suite's handle on one piece of content (bytes of a MIME type, reachable at
// a URL). A content hands out the objects through which it is read or shown (a push source, a
// seekable source, an image, a DOM, an "open" action, a data source) and says in one capability
// word which it offers. Memory, resource and file contents are defined here, with the wrapper
// on which content handlers add capabilities and the one-shot request handlers of the services.
// The application hand-off operations (flags, self-handling, sink streams and descriptions) are
// what the device's applications use of a content.
#pragma once

#include <cstdint>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/text/nq_string.h"

class NqAudioProxy;
class NqContentSource;
class NqDataSource;
class NqEvent;
class NqIStream;
class NqImage;
class NqRODom;
class NqResources;
class NqSeekableSource;

// A receiver of content as a transfer delivers it: the response's headers, the start, the data
// in pieces, then the finish with a status or the cancel. Reference counted: whoever feeds it
// holds a reference while it does.
class NqDataSink : public NqRefCnt {
  public:
    virtual void headers(MimeHeaderList* headers);
    // False when the sink cannot take the content.
    virtual bool start();
    // Takes the piece (the count in *taken); 0 when the sink wants no more.
    virtual int32_t write(const void* data, int32_t length, int32_t* taken);
    virtual void finish(int32_t status);
    virtual void cancel();
    // A command of the application that shows the content; true when the sink used it.
    virtual bool command(int32_t code);
};

// A stream that delivers a content's bytes to a sink as they come (a transfer under way).
class NqContentSinkStream {
  public:
    virtual ~NqContentSinkStream();
    // Hands everything that comes from now on to the sink.
    virtual void feed(NqDataSink* sink);
};

// What a content says of itself for people: a title or a name.
class NqContentDescription {
  public:
    virtual ~NqContentDescription();
    virtual const char* getText();
};

class NqContent : public NqRefCnt {
  public:
    // Capability bits: each says that the operation beside it gives a result.
    enum Capability : uint32_t {
        kCanSource = 1,
        kCanSeekableSource = 2,
        kCanImage = 4,
        kCanView = 8,
        kCanAudio = 16,
        kCanDOM = 32,
        kCanOpen = 64,
        kCanDataSource = 128,
    };
    // Flags of the application hand-off.
    enum : uint32_t { kHandlesItself_Flag = 0x40, kNoSelfHandling_Flag = 0x100 };

    ~NqContent() override;

    virtual uint32_t getCapabilities();
    virtual bool getInfo(uint32_t* info);
    // The handle holding the URL text (no reference for the caller); nil when none.
    virtual NqMID* getURL();
    virtual void getMimeType(NqString* out);
    // Each a new object with one reference for the caller, or nil.
    virtual NqContentSource* getSource(uint32_t flags);
    // mode 2: for a decoder.
    virtual NqSeekableSource* getSeekableSource(int32_t mode);
    virtual NqImage* getImage();
    virtual NqRefCnt* createView(int32_t a, int32_t b);
    virtual NqAudioProxy* createAudio(int32_t a, int32_t b);
    // A new DOM owned by the caller, or nil.
    virtual NqRODom* getDOM();
    // Hands the content to whatever shows it.
    virtual bool open();
    virtual NqDataSource* getDataSource();
    virtual uint32_t mapValue(uint32_t value) { return value; }

    // The application hand-off.
    virtual uint32_t getFlags();
    virtual void handleSelf();
    // The content's MIME type text; nil when it has none.
    virtual const char* getMimeType();
    // Its description, nil when it has none; the content keeps it.
    virtual NqContentDescription* getDescription();
    // Where the content came from (its URL); nil when not known.
    virtual const char* getLocation();
    // A new stream that feeds the content's bytes to a sink as they arrive, the caller's to
    // delete; nil when the content is not arriving (flags 1: for a hand-off).
    virtual NqContentSinkStream* openSinkStream(uint32_t flags);
    // The content's length in bytes, -1 when not known.
    virtual int32_t getContentLength();
    // A new stream of the content's bytes, the caller's to delete; nil when it has none.
    virtual NqIStream* openSourceStream();

    // The last error text reported for the content.
    bool getError(NqString* out) const;
    void setError(const char* text); // nil clears it

    // Each gives a new content with one reference, or nil (also when building it failed).
    // Nil data gives nil; the data, the URL and the resources get one reference each.
    static NqContent* CreateFromMID(NqMID* data, const char* mimeType, NqResources* resources,
                                    uint32_t info, NqMID* url);
    // Nil resources or id 0 give nil.
    static NqContent* CreateFromResource(NqResources* resources, uint32_t id, NqMID* url);
    // A nil, empty or missing path gives nil; without a URL it is "file:" and the path.
    static NqContent* CreateFromFile(const char* path, NqMID* url, const char* mimeType);

  private:
    NqString* fError = nullptr;
};

// Bytes held in a memory handle: a memory source, a seekable source and a DOM (35).
class NqMidContent : public NqContent {
  public:
    NqMidContent(NqMID* data, const char* mimeType, NqResources* resources = nullptr,
                 uint32_t info = 0, NqMID* url = nullptr);
    ~NqMidContent() override;
    uint32_t getCapabilities() override;
    bool getInfo(uint32_t* info) override;
    NqMID* getURL() override { return fURL; }
    using NqContent::getMimeType;
    NqContentSource* getSource(uint32_t flags) override;
    NqSeekableSource* getSeekableSource(int32_t mode) override;
    NqRODom* getDOM() override;

  private:
    NqMID* fData;
    uint32_t fInfo;
    NqString fType;
    NqResources* fResources;
    NqMID* fURL;
};

// An entry of a resource container (35).
class NqResourceContent : public NqContent {
  public:
    NqResourceContent(NqResources* resources, uint32_t id, NqMID* url);
    ~NqResourceContent() override;
    uint32_t getCapabilities() override;
    bool getInfo(uint32_t* info) override;
    NqMID* getURL() override { return fURL; }
    NqContentSource* getSource(uint32_t flags) override;
    NqSeekableSource* getSeekableSource(int32_t mode) override;
    NqRODom* getDOM() override;

  private:
    NqResources* fResources;
    uint32_t fResourceID;
    NqMID* fURL;
};

// A file of the suite's file layer (3). Its type is recomputed from the extension when the
// caller's string is empty.
class NqFileContent : public NqContent {
  public:
    explicit NqFileContent(const char* path, NqMID* url = nullptr, const char* mimeType = nullptr);
    ~NqFileContent() override;
    uint32_t getCapabilities() override;
    bool getInfo(uint32_t* info) override;
    NqMID* getURL() override { return fURL; }
    void getMimeType(NqString* out) override;
    using NqContent::getMimeType;
    NqContentSource* getSource(uint32_t flags) override;
    NqSeekableSource* getSeekableSource(int32_t mode) override;
    const char* getFilePath() const { return fPath.text(); }

  private:
    NqString fPath;
    NqMID* fURL = nullptr;
    NqString fType;
};

// Forwards to another content; handlers derive from it and override single operations. The
// sources it hands out report their error texts into the wrapper.
class NqContentWrapper : public NqContent {
  public:
    explicit NqContentWrapper(NqContent* inner);
    ~NqContentWrapper() override;
    NqContent* getInner() const { return fInner; }
    uint32_t getCapabilities() override;
    bool getInfo(uint32_t* info) override;
    NqMID* getURL() override;
    using NqContent::getMimeType;
    NqContentSource* getSource(uint32_t flags) override;
    NqSeekableSource* getSeekableSource(int32_t mode) override;
    NqImage* getImage() override;
    NqRefCnt* createView(int32_t a, int32_t b) override;
    NqAudioProxy* createAudio(int32_t a, int32_t b) override;
    NqRODom* getDOM() override;
    bool open() override;
    NqDataSource* getDataSource() override;
    uint32_t mapValue(uint32_t value) override;

  private:
    NqContent* fInner;
};

// One-shot handlers of a service request: made per request, they answer it and quit.
class NqContentRequestHandler : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override;
    // The content answered (one reference of the handler's own), or nil.
    virtual NqContent* handleRequest(NqContent* content, NqEvent* request) = 0;
    virtual NqContent* handlePreview(NqContent* content, NqEvent* request) = 0;
};

class NqURLRequestHandler : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override;
    // True when the answer is pending (the handler posts the response itself later).
    virtual bool handleRequest(const char* path, NqEvent* response, int32_t* result,
                               NqEvent* request) = 0;
    virtual bool handlePreview(const char* path, NqEvent* response, int32_t* result,
                               NqEvent* request) = 0;
};

// The content layer's start (the critical section of the default resources) and stop.
void NqContent_Start();
void NqContent_Stop();
