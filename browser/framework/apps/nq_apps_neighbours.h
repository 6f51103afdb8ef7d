// What the applications, launcher and services use of modules built elsewhere: the
// applications of the table and their factories, the content object with its data sinks and
// sink streams, the engine's content types and URL resolution (stand-ins in apps_standin.cpp
// until those modules exist).
#pragma once

#include <cstdint>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/view/NqApplication.h"

class NqEvent;
class NqIStream;
class NqSeekableSource;
struct NqMID;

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

// Content handed between services: a reference-counted object with a flag word, which may be
// able to handle itself.
class NqContent : public NqRefCnt {
  public:
    enum : uint32_t { kHandlesItself_Flag = 0x40, kNoSelfHandling_Flag = 0x100 };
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
    // The handle holding the URL text (no reference for the caller); nil when none.
    virtual NqMID* getURL();
    // A source read like a file (mode 2: for a decoder), one reference for the caller; nil
    // when the content has none.
    virtual NqSeekableSource* getSeekableSource(int32_t mode);
};

// An application that serves a named service (nil for none) on behalf of another party.
class NqProxyApplication : public NqApplication {
  public:
    explicit NqProxyApplication(const char* service);
    bool HandleEvent(NqEvent* event) override;
    const char* getService() const { return fService; }

  private:
    const char* fService;
};

class NqFinder {
  public:
    static const char* AppName();
    static NqApplication* Factory();
    // A request with the content to the service "finder"; reply may be nil.
    static void RequestService(NqContent* content, NqEvent* reply);
};

class NqFinderPicker {
  public:
    static const char* AppName();
    static NqApplication* Factory();
};

// The suite's application factories.
NqApplication* NaMetaViewApp();
NqApplication* bookmarks();
NqApplication* editurl();
NqApplication* snapshotapp();
NqApplication* bsettings();
NqApplication* about();
NqApplication* browser();
NqApplication* provagentapp();
// The suite's default root application (a service-proxy application).
NqApplication* NqDefaultRootApp();
// The provisioning agent's service factory: the sink that serves a request, 0 for none.
uint32_t provagent(int32_t verb, const char* name, void* factory, NqEvent* request);

// The engine's content type number of a MIME type (0 when it knows none) and its flags.
int32_t ContentTypeFromString(const char* mimeType);
uint32_t ContentTypeGetFlags(int32_t type);

