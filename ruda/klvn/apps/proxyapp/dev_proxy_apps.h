// The device's hand-offs of URLs between the suite and the handset's Java side: URLs the Java
// side opens in the suite, and the "rtsp" and "mailto" schemes the suite hands back.
#pragma once

#include <cstdint>

#include "browser/framework/apps/nq_apps_neighbours.h"

class NqEvent;

// Opens the URL in the suite: "app:browser" goes to that service as a request, any other URL
// to the browser invocation service. Nil, and any URL while the suite's heap is not running, is
// ignored.
void DevOpenURL(const char* url);

// Starts the cycle proxy application: a request to the service "Veltra_Cycle_Proxy_App". True
// when the registry took it; otherwise the request is deleted. False while the suite's heap is
// not running.
bool DevLaunchCycleProxy();

// The scheme handlers (service procedures of the suite's registry): "rtsp" hands
// "rtsp:" + the URL's text to the Java side and answers 1, "mailto" takes the request and does
// nothing; both for requests and previews (kinds 1 and 2) only, 0 for other kinds.
bool DevHandleRtspScheme(uint16_t kind, const char* url, NqEvent* response, int32_t* result,
                         NqEvent* request);
bool DevHandleMailtoScheme(uint16_t kind, const char* url, NqEvent* response, int32_t* result,
                           NqEvent* request);
// Registers both with the registry (the content level of the start-up does this).
void DevRegisterSchemeHandlers();

// --- the port's applications ------------------------------------------------------------------

class NqApplication;

// The root application the launcher creates first: its first activation only notes that it
// ran; a later activation (the browser coming back to the front) tells the Java side to quit
// the browser service, unless a provisioning launch is pending.
NqApplication* DevNewRootApp();
// The content proxy application of the table's first row.
NqApplication* DevNewContentProxyApp();
// The cycle proxy application of the table's second row (at most one lives at a time).
NqApplication* DevNewCycleProxyApp();
// The living cycle proxy, or nil.
NqApplication* DevCycleProxy();
// Asks the cycle proxy to redraw and activate: the refresh is marked pending and, while one
// lives, its command with false is posted to it (any thread); otherwise it waits until the next
// one gets its command with false (an application event of message 0 whose
// payload is the flag).
void DevRefreshCycleProxy();
// Whether a refresh waits for a cycle proxy, and whether the living one was last activated.
bool DevCycleProxyRefreshPending();
bool DevCycleProxyIsActive();
// The cycle proxy's command operation: the application's default, then a pending refresh.
bool DevCycleProxyCommand(NqApplication* app, bool on);

// --- MIME types the Java side handles ---------------------------------------------------------

// Registers (after dropping any earlier registration) the device's content handler for the
// type; a refusal, and a name that is not a MIME type ("type/subtype" or the family "type/" in
// token characters, so that no service or URL scheme is taken over), is reported on the
// console. Nil, or any type while the suite's heap is not
// running, is ignored.
void DevRegisterMimeType(const char* type);
// Drops the type's registration when there is one.
void DevUnregisterMimeType(const char* type);
// The content handler: for requests and previews, content of the source's type and the
// request's content length that launches the content proxy when handled; nil otherwise.
NqContent* DevMimeContentHandler(uint16_t kind, NqContent* source, NqEvent* request);
// Hands content to the content proxy ("app:Veltra_Proxy_App"); with none, a plain request to
// "Veltra_Proxy_App:" whose answer is returned.
bool DevLaunchContentProxy(NqContent* content);

// Content of a type the Java side registered: its MIME type text (a type of 256 characters or
// more is an assertion failure and kept as the empty type) and length (-1 when not given).
// It handles itself by launching the content proxy.
class DevProxyContent : public NqContent {
  public:
    enum : uint32_t { kMimeTypeSize = 256 };
    // The source (a reference is kept, nil for none) gives the location and the bytes.
    DevProxyContent(const char* mimeType, int32_t length, NqContent* source = nullptr);
    ~DevProxyContent() override;
    uint32_t getFlags() override;
    void handleSelf() override;
    const char* getMimeType() override { return fMimeType; }
    const char* getLocation() override;
    NqIStream* openSourceStream() override;
    int32_t getContentLength() override { return fLength; }
    int32_t getLength() const { return fLength; }

  private:
    char fMimeType[kMimeTypeSize];
    int32_t fLength;
    NqContent* fSource;
};

// --- the content hand-off to the Java side's launcher -----------------------------------------

struct DevContentLauncher;

// Streams content to a Java content launcher for the application that owns it: start, any
// number of writes, then finish or cancel, each of which asks the owner to quit.
class DevLauncherSink : public NqDataSink {
  public:
    enum : int32_t { kCancelledError = -1002 };
    // Takes the launcher (nil when the Java side made none).
    DevLauncherSink(NqApplication* owner, DevContentLauncher* launcher, int32_t length);
    ~DevLauncherSink() override;
    // The response's content type, when the headers hold one, goes to the launcher as a header.
    void headers(MimeHeaderList* headers) override;
    void headers(const char* contentType);
    bool start() override;
    // 0 without a launcher or once a write was refused; otherwise the launcher's answer.
    int32_t write(const void* data, int32_t length, int32_t* taken) override;
    // The finish also lets the launcher go: the hand-off is over.
    void finish(int32_t status) override;
    void cancel() override;
    // The owner's command is the sink's status query: used while a request is active.
    bool command(int32_t code) override { return code == kStatusCommand && fActive; }
    void endOfData(int32_t status) { finish(status); }
    void error(int32_t code);
    int32_t progress() { return 0; }
    bool isActive() const { return fActive; }
    bool isRefused() const { return fRefused; }
    // The owner is gone (whoever still feeds the sink holds it): the ends no longer reach it.
    void orphan() {
        fOwner = nullptr;
        fOrphaned = true;
    }

    enum : int32_t { kStatusCommand = 2 };

  private:
    void endOwner();
    NqApplication* fOwner;
    DevContentLauncher* fLauncher;
    int32_t fLength;
    bool fActive = false;
    bool fRefused = false;
    bool fOrphaned = false;
};

// The content proxy's hand-off of content it was given: the content's bytes streamed to a new
// launcher for its location and type, in pieces of 1024 bytes, until the content ends or the
// launcher refuses more; then the finish ends the owner. False when the content has no bytes.
bool DevStreamContentToLauncher(NqContent* content, NqApplication* owner);
