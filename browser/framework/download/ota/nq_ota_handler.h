// The OTA download handler: a state machine (states 0 to 24) that reads the descriptor its sink
// received, checks it with the device and the user, fetches and verifies the object and its
// icon, installs the object, reports the result to the server and offers the installed object.
// It runs one state after the other until it waits for a transfer, a pending step or the user.
// NqOMAHandler is the handler for OMA download descriptors.
#pragma once

#include <cstdint>

#include "browser/framework/download/nq_download_handler.h"
#include "browser/framework/text/nq_string.h"

class NqDescriptor;
class NqOtaSink;
class NqOtaUI;

// Results of the duplicate query and of a step that goes on in the background.
enum : int32_t { kOtaStsNewer = 50, kOtaStsOlder = 51, kOtaStsSame = 52, kOtaStsPending = 53 };

// The device layer's hooks (each may be nil). The duplicate query answers 0 (not installed),
// 50, 51 or 52 with the installed path, or a status; the message hook copies the text for a
// status (or a duplicate answer) into out (size bytes) and answers its length, 0 for none.
// The install hook, when set, installs the object itself: it gets the temporary object's path,
// the installed version's path (nil when none is replaced), the object's Content-Type and the
// flags (bit 0 replace, bit 1 keep the application's data), writes the final path into
// finalPath and answers 0 (done), kOtaStsPending (it goes on in the background: the device
// posts download event 3 with 0 or a failure code when it ends) or a status.
struct NqOtaDeviceHooks {
    int32_t (*duplicate)(NqDescriptor* descriptor, NqString* installedPath);
    int32_t (*message)(int32_t status, char* out, int32_t size);
    int32_t (*install)(const char* objectPath, const char* installedPath, const char* contentType,
                       uint32_t flags, char finalPath[256]);
};
// Tests and the device layer replace them; nil restores none. The previous table is answered.
const NqOtaDeviceHooks* NqOtaSetDeviceHooks(const NqOtaDeviceHooks* hooks);

// The install status of a transfer error.
int32_t NqOtaStatusOfError(int32_t error);
// The status line of an install notification ("900 Success" ...).
const char* NqOtaStatusLine(int32_t status);

class NqOtaDownloadHandler : public NqDownloadHandler {
  public:
    enum : uint8_t { kTransferRuns = 1, kResend = 2, kPending = 8, kReports = 0x10 };
    // Watches every state change (tests and tools): the handler and its new state.
    using StateProc = void (*)(NqOtaDownloadHandler* handler, int32_t state);
    static void SetStateProc(StateProc proc);

    NqOtaDownloadHandler(NqMID* url, int32_t kind);
    ~NqOtaDownloadHandler() override;

    bool HandleEvent(NqEvent* event) override;
    NqDownloadSinkBase* getSink(MimeHeaderList* headers, int32_t second) override;

    virtual NqDescriptor* createDescriptor(NqMID* url, MimeHeaderList* headers, NqMID* text) = 0;
    // The device's text for a status, nil when it has none (the caller frees it with NqFree).
    virtual char* getStatusText(int32_t status);
    virtual int32_t checkDescriptor();
    virtual int32_t checkType();
    virtual int32_t checkStorage(const char* type, int32_t reserved, int32_t size);
    virtual int32_t verifyObject();
    virtual int32_t verifyDupVersion(NqString* path, int32_t* replaceMode);
    virtual int32_t reportResult(int32_t result, MimeHeaderList* headers, bool* retry);
    virtual NqMID* getInstallNotifyText(int32_t status) = 0;
    virtual int32_t sendInstallNotify(int32_t status);
    virtual bool reportDone() { return true; }
    virtual NqMID* getInstallNotifyURI();

    int32_t state() const { return fState; }
    int32_t status() const { return fStatus; }
    NqOtaSink* sink() const { return fSink; }
    NqOtaUI* ui() const { return fUI; }
    NqDescriptor* descriptor() const { return fDescriptor; }
    const char* installedPath() const { return fPath.text(); }
    const char* nextURL() const { return fNextURL.text(); }
    static int32_t NextState(int32_t state, bool failed, int32_t kind, bool resend);

  protected:
    void step();
    int32_t run(int32_t state);
    void fail(int32_t status, bool notify);
    int32_t fetch(int32_t component, const char* url, int32_t length);
    bool choosePath();
    void stopAll();
    void handleDownloadEvent(NqEvent* event, uint16_t code, int32_t value);
    // The folder the user picked: the object goes there under a new unique name.
    void folderPicked(NqEvent* event);
    void handleAnswer(int32_t answer);
    void setState(int32_t state);
    // Installs the object at fPath: through the device's install hook when there is one,
    // else the sink's move; 0, kOtaStsPending or a status.
    int32_t installObject(bool replace);
    // The background install ended (download event 3).
    void installEnded(int32_t value);

    int32_t fKind;
    NqDescriptor* fDescriptor = nullptr;
    NqOtaUI* fUI;
    uint8_t fFlags = 0;
    NqOtaSink* fSink = nullptr;
    NqString fPath;
    NqString fNextURL;
    int32_t fStatus = 0;
    int32_t fNotifyResult = 0;
    uint8_t fState = 0;
    int32_t fReplaceMode = 2;
    NqString fFolder;
    NqString fAltFolder;
    bool fReported = false;
    bool fInstallRetried = false; // a background install failed and went on under another path
};

class NqOMAHandler : public NqOtaDownloadHandler {
  public:
    explicit NqOMAHandler(NqMID* url);
    NqDescriptor* createDescriptor(NqMID* url, MimeHeaderList* headers, NqMID* text) override;
    int32_t verifyDupVersion(NqString* path, int32_t* replaceMode) override;
    int32_t reportResult(int32_t result, MimeHeaderList* headers, bool* retry) override;
    NqMID* getInstallNotifyText(int32_t status) override;

  private:
    uint8_t fNotifyRetries = 0;
};
