// Remote management of settings: a management exchange fetched from a server owns one
// provisioning session (protocol "mmc"); the management module's get, replace, commit and
// prompt commands run on its parameters here, each answered with a result code.
#pragma once

#include <cstdint>

class NqProvSessionImpl;
struct NqRequestAction;
struct NqMID;

// Result codes of the commands.
enum : int16_t {
    kNqMMCOk = 0,
    kNqMMCNotText = -1, // a prompt whose content type is not text
    kNqMMCStoreFailed = -100,
    kNqMMCNoName = -101,
    kNqMMCFailed = -102,
    kNqMMCNoParam = -153,
    kNqMMCDeclined = -155,
    kNqMMCBadValue = -160,
    kNqMMCNoValue = -164,
    kNqMMCDenied = -166,
};

// Request flags: bit 0 for the request manager, bit 1 "Configuring phone..." instead of
// "Updating configuration...", bit 3 no notice at all.
enum : uint32_t {
    kNqMMCFlagManager = 1, kNqMMCFlagConfigure = 2, kNqMMCFlagUpdate = 4, kNqMMCFlagSilent = 8,
};

// One command of the management module.
struct NqMMCCommand {
    const char* name = nullptr;        // the parameter's name
    const uint8_t* value = nullptr;    // replace: the bytes; read: filled (heap, NqFree)
    int32_t valueLength = 0;
    const char* contentType = nullptr; // replace/prompts: given; read: filled for bin
    bool contentId = false;            // replace: record the content type as a header
    const char* header = nullptr;      // replace: passed to the parameter
    int16_t result = 0;
    // Filled by a read.
    uint8_t* readValue = nullptr;
    int32_t readLength = 0;
    char readType[64] = {};
    int32_t readContentId = 0;
};

class NqMMCProv {
  public:
    typedef void (*Completion)(uint32_t user, int32_t code);
    // The context with its launched session and (unless silent) its notice; nil when one
    // exists already or the session cannot be launched.
    static NqMMCProv* Create(Completion completion, uint32_t user, uint32_t flags);
    static NqMMCProv* Current();
    ~NqMMCProv();

    int16_t ReadParam(NqMMCCommand* command);
    int16_t PostDocument(NqMMCCommand* command);
    int16_t Commit();
    int16_t EndSession();
    // Ends the exchange: code 2 is a failure (the error notice, then finished).
    void End(int32_t code);
    int16_t NotifyPrompt(NqMMCCommand* command);
    // Asks the user; yes runs the module's pending commands, no ends with -155.
    int16_t ConfirmPrompt(NqMMCCommand* command);
    void Abort(int16_t code);

    NqProvSessionImpl* Session() const { return fSession; }
    bool NoticeShown() const { return fNotice; }
    int32_t Code() const { return fCode; }
    void TakeCompletion(Completion* completion, uint32_t* user) {
        *completion = fCompletion;
        *user = fUser;
        fCompletion = nullptr;
    }
    NqRequestAction* fAction = nullptr;

  private:
    NqMMCProv() = default;
    void finish();
    NqProvSessionImpl* fSession = nullptr;
    Completion fCompletion = nullptr;
    uint32_t fUser = 0, fFlags = 0;
    int32_t fCode = 0;
    bool fNotice = false, fCommitRequested = false, fCommitted = false, fEnded = false;
};

// Starts a management exchange from the URL (write: a POST): false when one runs already or
// it cannot start.
bool NqMMCRequest(const char* url, bool write, NqMMCProv::Completion completion, uint32_t user,
                  uint32_t flags);
// Destroys the finished exchange (the next finish or the stop does it).
void NqMMCShutdown();
