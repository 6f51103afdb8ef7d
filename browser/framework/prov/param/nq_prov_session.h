// The provisioning session: every change the network makes to the handset's settings runs in
// one. The protocol opens parameters by name (resolved through the parameter maps into
// streams), writes them, and commits: every stream's value lands in one configuration
// transaction, committed as a whole and followed by the network-reset notification, or rolled
// back with nothing written.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/memory/nq_heap_object.h"

struct NqConfigTransaction;
class NqEvent;
class NqProvParamImpl;
class NqProvUIEvent;

// Session statuses.
enum : int32_t {
    kNqProvOK = 0,
    kNqProvStoreRefused = 1,
    kNqProvAccessDenied = 2,
    kNqProvDeleteFailed = 4,
    kNqProvExecMissing = 5,
    kNqProvNoParam = 6,
    kNqProvBadValue = 9,
    kNqProvWrongState = 12,
    kNqProvNoValue = 13,
    kNqProvNotConnected = 14,
};

class NqProvSessionImpl : public NqHeapObject {
  public:
    static constexpr int32_t kMaxParams = 256;

    // name: the protocol ("mmc", "wp"); version ("1.0" or empty).
    NqProvSessionImpl(const char* name, const char* version, bool start);
    ~NqProvSessionImpl();

    void Start();
    bool Launch();
    // The same for a document the suite carries itself and applies while it starts: the
    // platform is not asked to bring the browser up for it, nor told of its end.
    bool LaunchBuiltIn();
    // The stream of a name (or of a key); the same stream again for a key already open.
    NqProvParamImpl* OpenParam(const char* name);
    NqProvParamImpl* OpenParamByKey(int32_t space, const char* key);
    void ReleaseParam(NqProvParamImpl* param);
    bool Commit();
    void Close();
    // Posts a UI request (the session takes it): to the active request's reply target, else
    // wrapped in a service event ("uie") for the "provagent" service; with neither it is
    // reported and deleted.
    void Post(NqProvUIEvent* event);
    uint32_t Target() const { return fTarget; }

    int32_t Status() const { return fStatus; }
    void SetStatus(int32_t status) { fStatus = status; }
    uint16_t Owner() const { return fOwner; }
    void SetOwner(uint16_t owner) { fOwner = owner; }
    bool HaveServer() const { return fFlags & kHaveServer; }
    int32_t ParamCount() const { return fCount; }
    // The session's configuration transaction, opened on first call (nil when none opens).
    NqConfigTransaction* Transaction();

  private:
    enum : uint8_t { kConnected = 1, kHaveServer = 2, kLaunched = 4, kBuiltIn = 8 };
    NqProvParamImpl* adopt(class NqProvParamMap* descriptor);

    NqProvParamImpl* fParams[kMaxParams] = {};
    int32_t fCount = 0;
    char* fName = nullptr;
    char* fVersion = nullptr;
    NqConfigTransaction* fTxn = nullptr;
    uint32_t fTarget = 0;
    int32_t fStatus = 0;
    uint16_t fOwner = 0xFFFF;
    uint8_t fFlags = 0;
};

// The base of every handler of answers to provisioning requests: each answer drops the
// reference that the pending request held.
class NqProvHandler : public NqRefCnt {
  public:
    virtual void SessionStartAnswer(int32_t decline);
    virtual void BootPINAnswer(const char* pin);
    virtual void LoginAnswer(const char* user, const char* password);
    virtual void ConfirmationAnswer(int32_t no);
    virtual void TextAnswer(const char* text);
    virtual void SelectionAnswer(int32_t index);
    virtual void Done();
};

// The UI request a service event carries under "uie" (nil for none); Detach hands it over.
NqEvent* NqProvWrapUIEvent(NqProvUIEvent* event);
bool NqProvIsUIServiceEvent(NqEvent* service);
NqProvUIEvent* NqProvGetUIEvent(NqEvent* service);
NqProvUIEvent* NqProvDetachUIEvent(NqEvent* service);

// The one active provisioning request.
class NqProvRequest : public NqRefCnt {
  public:
    typedef void (*Completion)(uint32_t user, uint8_t result);
    // (kind, name, a, b): true when the request started.
    virtual bool Start(int32_t kind, const char* name, const char* a, const char* b) = 0;

    // Makes the request the active one and starts it: false when one is active already or the
    // start fails (nothing is active then).
    static bool Begin(NqProvRequest* request, int32_t kind, const char* name, const char* a,
                      const char* b, Completion completion, uint32_t user, uint32_t replyTarget);
    static void Finish(NqProvRequest* request, uint8_t result);
    static NqProvRequest* Active();

    uint32_t ReplyTarget() const { return fReplyTarget; }

  private:
    Completion fCompletion = nullptr;
    uint32_t fUser = 0;
    uint32_t fReplyTarget = 0;
    int32_t fKind = 0;
};

// The provisioning service's start and stop (level 3003): the start creates the active
// request's lock.
void NqMMC_Start();
void NqMMC_Stop();
