// The WSP client's connection-mode session over WTP: Connect and its capabilities, the
// ConnectReply's negotiation, methods in the session (Get, Post), their Replies (whole or in
// groups), pushes within the session, Disconnect either way. Every event goes up to the stack's
// owner as a primitive (codes of wap_stack.h and below).
#pragma once

#include <cstdint>

struct NqMID;

#include "browser/engine/framework/wapstack/wsp/wsp_client.h"
#include "browser/engine/framework/wapstack/wtp/wtp_layer.h"

constexpr uint16_t kWspResumeUnderWay = 12291, kWspNoSession = 12292, kWspSuspended = 12293,
                   kWspNoResumeOption = 12297;

enum WspState : uint32_t {
    kWspNull = 0,
    kWspConnecting = 1,
    kWspConnected = 2,
    kWspSuspendedState = 3,
    kWspResuming = 4
};

enum : uint8_t {
    kWapPrimInvokeCnf = 1,
    kWapPrimMethodAbort = 2,
    kWapPrimDisconnected = 3,
    kWapPrimConnectReply = 4,
    kWapPrimConnected = 5,
    kWapPrimResult = 6,
    kWapPrimRedirect = 7,
    kWapPrimSuspended = 9,
    kWapPrimSessionPush = 10,
    kWapPrimNoResponse = 11,
    kWapPrimResumed = 20,
    kWapPrimIdle = 22,
    kWapPrimNextGroup = 26, // a streamed Post's next group: value the body bytes sent
    kWapPrimResultFirst = 23,
    kWapPrimResultMiddle = 24,
    kWapPrimResultLast = 25,
    kWapPrimPushFirst = 32,
    kWapPrimPushMiddle = 33,
    kWapPrimPushLast = 34,
};

// The negotiated lists keep at most this many bytes each (pairs of a code and a NUL-ended name,
// as the gateway sent them).
constexpr int32_t kWspCapListBytes = 10;

struct WspClient {
    WapStackInstance* si;
    WtpLayer* wtp;
    uint32_t state;
    uint32_t clientSdu, serverSdu;
    uint8_t options, methodMor, pushMor;
    uint8_t extMethodsLength, extMethods[kWspCapListBytes];
    uint8_t codePagesLength, codePages[kWspCapListBytes];
    bool largeTransfers; // off when the WTP layer cannot segment
    uint8_t block[16];
    uint16_t connectHandle;
    uint32_t sessionId;
    uint16_t resumeHandle;  // of the Resume transaction
    uint32_t resumeSession; // the session id being resumed
};

// The upward operations the WTP layer of the session takes.
extern const WtpUpOps kWspWtpOps;

// An extended method or header code page offered in a Connect; a list ends with a null name.
struct WspCapName {
    uint8_t code;
    const char* name;
};

void WspClientInit(WspClient* wsp, const uint8_t block[16]);
// Connects afresh (any session torn down without PDUs) with the seven capabilities: the header
// code pages and extended methods offered (either list may be null), the headers after them.
uint16_t WspConnectReq(WspClient* wsp, const WspCapName* codePages, const WspCapName* extMethods,
                       const uint8_t* headers, int32_t headersLength);
uint16_t WspDisconnectReq(WspClient* wsp);
// Suspends the session (its requests aborted with 226, a Suspend sent): 0xFFFF, else 12292
// without a session, 12293 when suspended already, 12297 when session resume was not agreed.
uint16_t WspSuspendReq(WspClient* wsp);
// Resumes a suspended (or connected) session with the headers: 0xFFFF once the Resume is sent
// (or when there is no session to resume), 12291 while one is under way.
uint16_t WspResumeReq(WspClient* wsp, const uint8_t* headers, int32_t headersLength);
uint16_t WspMethodGetReq(WspClient* wsp, uint8_t type, const char* uri, int32_t uriLength,
                         const uint8_t* headers, int32_t headersLength, uint16_t* handle);
// A Post in the session: the content type's encoded value (at least one byte) and the
// headers go before the data handle's whole size of body. A Post larger than one send is
// streamed: the transaction keeps a reference to the body and sends it group by group
// (primitive 26 as each further group goes); its size is bounded by the server's SDU size.
uint16_t WspMethodPostReq(WspClient* wsp, uint8_t type, const char* uri, int32_t uriLength,
                          const uint8_t* contentType, int32_t contentTypeLength,
                          const uint8_t* headers, int32_t headersLength, NqMID* data,
                          uint16_t* handle);
// Aborts one method of the session with the reason (the Abort is sent).
void WspMethodAbortReq(WspClient* wsp, uint16_t handle, uint8_t reason);
// The final acknowledgement of a method's reply or of a confirmed push; the acknowledgement
// headers go with it (as the WTP Ack's Info) only when the gateway agreed to them (option 0x10).
void WspMethodResultRes(WspClient* wsp, uint16_t handle, const uint8_t* headers = nullptr,
                        int32_t headersLength = 0);
void WspPushRes(WspClient* wsp, uint16_t handle, const uint8_t* headers = nullptr,
                int32_t headersLength = 0);
uint32_t WspGetSessionId(const WspClient* wsp);
bool WspIsEstablished(const WspClient* wsp);
// True when the session can be resumed instead of connected again: it stands (connected or
// suspended) and the gateway agreed to session resume.
bool WspCanResume(const WspClient* wsp);
// The negotiated extended methods / header code pages as the gateway listed them (at most 10
// bytes of {code, NUL-ended name} pairs): their length, the bytes through the pointer.
int32_t WspGetExtMethods(const WspClient* wsp, const uint8_t** data);
int32_t WspGetCodePages(const WspClient* wsp, const uint8_t** data);
// True when the gateway accepted the header code page / listed the extended method's PDU type.
bool WspHasCodePage(const WspClient* wsp, uint8_t page);
bool WspHasExtMethod(const WspClient* wsp, uint8_t pduType);

// The session record the stack store keeps: state, the 36 bytes of negotiated values, the session
// id, and the WTP layer's TID counter and segmentation flag, little-endian:
//   0 state (4), 4 client SDU (4), 8 server SDU (4), 12 options, 13 method MOR, 14 push MOR,
//   15 extended-methods length, 16 its 10 bytes, 26 code-pages length, 27 its 10 bytes,
//   37 large transfers, 38-39 zero, 40 session id (4), 44 TID counter (2), 46 segmentation, 47 0.
constexpr int32_t kWspSessionRecordSize = 48;
struct WtlsSavedState;
// Saves the session; for a secure stack also its WTLS state into *wtls when one is given (the
// caller decides where key material may go; the record itself holds none). False without a
// session layer.
bool WspSaveSession(const WspClient* wsp, uint8_t record[kWspSessionRecordSize],
                    WtlsSavedState* wtls);
// Restores a saved record (and the WTLS state when given and valid). A record that cannot be one
// (a state above 4, a list longer than 10 bytes, no SDU sizes for a session) is refused and the
// session left as it was. A session saved while connecting comes back as none, one saved while
// resuming as suspended.
bool WspRestoreSession(WspClient* wsp, const uint8_t record[kWspSessionRecordSize],
                       const WtlsSavedState* wtls);
// Whether WspRestoreSession would take the record.
bool WspSessionRecordValid(const uint8_t record[kWspSessionRecordSize]);
