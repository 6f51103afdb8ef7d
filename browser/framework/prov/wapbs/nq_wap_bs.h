// The WAP bootstrap: one client provisioning document (pushed or fetched) checked against the
// operator's code, shown to the user where required, applied one characteristic type per step
// inside one "wp" provisioning session, committed at once, and its outcome told to the user.
// Each step is the handling of one event of its own type, so the event loop stays responsive.
#pragma once

#include <cstdint>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/prov/param/nq_prov_session.h"

struct NqMID;
class NqProvUIEvent;
class NqWapProvDoc;

class NqWapBS : public NqEventSink {
  public:
    enum Status : int32_t {
        kNotUsable = 0,    // or a VENDORCONFIG handler failed
        kRefused = 1,      // not a provisioning document, or a version other than 1.0
        kVendorNoRoom = 2,
        kProcessing = 3,
        kNoRoom = 4, // no room for a new entry, or the commit failed
        kPinFailure = 5,
        kWrongUrl = 6, // a fetched document from an unexpected URL, or not authenticated
        kCancelled = 7,
        kSuccess = 8,
    };
    static constexpr int32_t kFirstStepDelay = 75, kStepDelay = 250, kNotifyDelay = 3000;
    static constexpr int32_t kCancelDelay = 250, kNotifyCloses = 15000, kPinTries = 3;

    // Keeps a reference on the headers and on the document. Not usable when another bootstrap
    // exists, without a document, or when the session cannot be launched.
    NqWapBS(MimeHeaderList* headers, NqMID* document);
    ~NqWapBS() override;
    bool HandleEvent(NqEvent* event) override;

    static NqWapBS* Current();
    bool Usable() const { return fUsable; }
    // "sec" and "mac" of the Content-Type: a known method with its "mac", and the network PIN
    // stored when the method needs it.
    bool Precheck();
    // The security check with a typed PIN (nil for none).
    bool CheckSecurity(const char* pin);
    char Method() const { return fSec; }
    // Posts the first step.
    void Start();
    // Ends at once with the status: the result notice (when the bootstrap is usable), then the
    // bootstrap goes.
    void Fail(int32_t status);
    // The active provisioning request is the one that fetched the document.
    void BindRequest();
    // Whether some logical proxy or access point slot is free.
    bool SlotCheck();
    // Whether the URL is one of the configured provisioning URLs (the URL itself, or followed
    // by '/' or '?'). exact: the same text only.
    static bool ProvUrlMatch(const char* url, bool exact);
    // Asks the user whether to take the pushed document ("OK to update network
    // configuration?", or "initialize" when every slot is taken); with the agent's automatic
    // provisioning set, the document is taken without asking.
    void AskSessionStart();
    // The answers of the session-start question, the PIN entry and the progress dialog.
    void SessionStartAnswer(int32_t decline);
    void PinAnswer(const char* pin);
    void Cancel(bool flag);
    // Destroys the bootstrap (its session rolls back what it did not commit).
    void Dispose();

    int32_t GetStatus() const { return fStatus; }
    int32_t Step() const { return fStep; }
    NqProvSessionImpl* Session() const { return fSession; }
    // Posts a UI request through the session.
    void Post(NqProvUIEvent* event);

  private:
    class Handler;
    void post(int32_t step, int32_t delay);
    void run(int32_t step);
    int32_t apply(const char* type);
    void progress(bool first);
    void notifyResult();

    MimeHeaderList* fHeaders = nullptr;
    NqMID* fDocument = nullptr;
    uint8_t* fBytes = nullptr; // the document's bytes while it is locked
    int32_t fSize = 0;
    char* fMac = nullptr;
    char fSec = 0;
    NqProvSessionImpl* fSession = nullptr;
    NqWapProvDoc* fDoc = nullptr;
    NqProvRequest* fRequest = nullptr;
    bool fUsable = false, fOwner = false, fBound = false, fActivity = false;
    bool fPinShown = false, fDone = false;
    int32_t fStep = 0, fStatus = kSuccess, fTries = 0, fPinTries = 0, fPosition = 0;
    uint32_t fTimer = 0;
};

// The bootstrap's init object (level 3004): owns the current bootstrap while its flag is set.
void NqWapBS_Start();
void NqWapBS_Stop();
// The owned flag and the bootstrap it names (tests).
bool NqWapBSOwned();
void NqWapBSSetOwned(bool owned);
