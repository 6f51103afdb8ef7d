// Proxy objects: the common header of every proxy, its 27-slot operation table, reference
// counting with delayed destruction, status listeners and the module's life cycle. The kinds
// (HTTP, WSP, group, access point) fill the table and embed the header first in their records,
// which live in fixed tables (addresses fit a 32-bit word). One recursive mutex guards every
// proxy object and the module's flags; listeners run with it held.
#pragma once

#include <cstdint>

struct NqMID;
struct NqNetProxyInstance;

// Proxy states (slot GetState): higher is better.
enum NqNetProxyState : int32_t {
    kProxyNotUsable = 0,
    kProxyUnavailable = 1,
    kProxyIdle = 2,
    kProxyActivating = 3,
    kProxyBearerUp = 4,
    kProxyConnected = 5,
};

struct NqNetProxyMethods {
    int32_t (*GetState)(NqNetProxyInstance* proxy);
    uint32_t (*GetBearer)(NqNetProxyInstance* proxy); // access point << 8 | bearer id
    int32_t (*GetSecurity)(NqNetProxyInstance* proxy);
    int32_t (*QuerySecureRoute)(NqNetProxyInstance* proxy, const char* host);
    int32_t (*GetMessageSizeLimit)(NqNetProxyInstance* proxy);
    int32_t (*GetMaxPduSize)(NqNetProxyInstance* proxy);
    int32_t (*GetLogicalIndex)(NqNetProxyInstance* proxy);
    int32_t (*Describe)(NqNetProxyInstance* proxy, char* text, int32_t size);
    int32_t (*GetProtocol)(NqNetProxyInstance* proxy); // 1 WSP, 2 HTTP, 0 none
    bool (*GetParam)(NqNetProxyInstance* proxy, int32_t index, void* buffer, int32_t* length);
    bool (*SetParam)(NqNetProxyInstance* proxy, int32_t index, const char* text);
    bool (*GetParamMID)(NqNetProxyInstance* proxy, int32_t index, NqMID** value);
    void (*GetProxyAuth)(NqNetProxyInstance* proxy, NqMID** auth, NqMID** user, NqMID** password);
    bool (*SetProxyAuthChallenge)(NqNetProxyInstance* proxy, NqMID* headers);
    void (*SetProxyCredentials)(NqNetProxyInstance* proxy, NqMID* user, NqMID* password);
    void (*Activate)(NqNetProxyInstance* proxy);
    void (*Reload)(NqNetProxyInstance* proxy);
    void (*Disconnect)(NqNetProxyInstance* proxy);
    int32_t (*RequestFailed)(NqNetProxyInstance* proxy, NqMID* action, int32_t code);
    bool (*CanAccept)(NqNetProxyInstance* proxy, NqMID* action);
    void (*StartRequest)(NqNetProxyInstance* proxy, NqMID* action);
    void (*CancelRequest)(NqNetProxyInstance* proxy, NqMID* action);
    bool (*UsableForRequests)(NqNetProxyInstance* proxy, NqMID* action, uint32_t options);
    void (*EndRequest)(NqNetProxyInstance* proxy, NqMID* action);
    void (*Destroy)(NqNetProxyInstance* proxy);
    void (*PushReply)(NqNetProxyInstance* proxy, uint32_t transaction, int32_t outcome);
    int32_t (*NapConflict)(NqNetProxyInstance* proxy, int32_t bearer, int32_t accessPoint);
};
static_assert(sizeof(NqNetProxyMethods) == 27 * sizeof(void*));

struct NqNetProxyInstance {
    const NqNetProxyMethods* fMethods;
    NqMID* fPath;      // configuration key of the proxy, or null
    NqMID* fCallbacks; // StatusCallbackRec array, null while empty
    uint32_t fKind;    // 0 plain, 1 group built by selection, 2 shell group
    NqMID* fCriteria;  // kinds 1 and 2: the serialized selection criteria
    uint32_t fDestroyTimer;
    uint32_t fLastFailure;
    uint16_t fRefCnt; // 0: a free slot
};

using ProxyStatusProc = void (*)(NqNetProxyInstance* proxy, int32_t state, void* data);
struct StatusCallbackRec {
    ProxyStatusProc fProc;
    void* fData;
};

inline uint8_t NqNetProxyBearer(uint32_t word) {
    return uint8_t(word);
}
inline uint8_t NqNetProxyNAP(uint32_t word) {
    return uint8_t(word >> 8);
}

// The common part of a kind's constructor: the header cleared, the table set, one reference,
// and the object counted among the module's proxies (false when the module holds its most).
bool ProxyInitBase(NqNetProxyInstance* proxy, const NqNetProxyMethods* methods);
// Frees the header's handles, takes the object out of the module's proxies and marks the slot
// free (the common part of every Destroy).
void ProxyFreeBase(NqNetProxyInstance* proxy);

void ProxyAddRef(NqNetProxyInstance* proxy);
void ProxyRelease(NqNetProxyInstance* proxy);
int32_t ProxyGetRefCount(NqNetProxyInstance* proxy);
void ProxyTouch(NqNetProxyInstance* proxy);
constexpr int32_t kProxyDestroyDelay = 30000; // ms a released proxy waits for a new reference

void ProxyAddStatusCallback(NqNetProxyInstance* proxy, ProxyStatusProc proc, void* data);
bool ProxyRemoveStatusCallback(NqNetProxyInstance* proxy, ProxyStatusProc proc, void* data);
void ProxyNotifyStatus(NqNetProxyInstance* proxy, int32_t state);
void ProxyStatusChanged(NqNetProxyInstance* proxy, int32_t state);

// Calls the function for every live proxy in the order they were made; stops and answers false
// as soon as the function does.
using ProxyForEachProc = bool (*)(NqNetProxyInstance* proxy, void* data);
bool ProxyForEach(ProxyForEachProc proc, void* data);
bool ProxyCollect();
bool ProxyIsFailureCode(int32_t code);
void ProxyClearFailures(int32_t bearer);

// The common parameter implementation (slots 9, 10 and 11) for the indexes a kind does not
// handle itself: index 9 is the criteria block of a proxy of kind 1 or 2; the named indexes
// read and write "PATH.NAME" under the proxy's configuration path. Indexes from
// kProxyParamCount are reported and fail.
constexpr int32_t kProxyParamCount = 14;
bool ProxyGetParam(NqNetProxyInstance* proxy, int32_t index, void* buffer, int32_t* length);
bool ProxySetParam(NqNetProxyInstance* proxy, int32_t index, const char* text);
bool ProxyGetParamMID(NqNetProxyInstance* proxy, int32_t index, NqMID** value);

// Start pages and trust (parameters 0, 1, 7 and 8; the settings before them).
NqMID* ProxyGetStartPage(NqNetProxyInstance* proxy);
NqMID* ProxyGetHomePage(NqNetProxyInstance* proxy);
NqMID* ProxyGetTrustedDomain(NqNetProxyInstance* proxy);
bool ProxyIsTrusted(NqNetProxyInstance* proxy);

void ProxyModuleLock();
void ProxyModuleUnlock();
void ProxyModuleStart();
void ProxyModuleStop();
void ProxyDisableAll();
void ProxyEnableAll(bool configured);
bool ProxiesConfigured();
void ProxyRefreshAll();
bool ProxyModuleStopping();
bool ProxyModuleDisabled();
