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
    kWapPrimResultFirst = 23,
    kWapPrimResultMiddle = 24,
    kWapPrimResultLast = 25,
    kWapPrimPushFirst = 32,
    kWapPrimPushMiddle = 33,
    kWapPrimPushLast = 34,
};

struct WspClient {
    WapStackInstance* si;
    WtpLayer* wtp;
    uint32_t state;
    uint32_t clientSdu, serverSdu;
    uint8_t options, methodMor, pushMor;
    uint8_t block[16];
    uint16_t connectHandle;
    uint32_t sessionId;
    uint16_t resumeHandle;  // of the Resume transaction
    uint32_t resumeSession; // the session id being resumed
};

// The upward operations the WTP layer of the session takes.
extern const WtpUpOps kWspWtpOps;

void WspClientInit(WspClient* wsp, const uint8_t block[16]);
uint16_t WspConnectReq(WspClient* wsp, const uint8_t* headers, int32_t headersLength);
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
// headers go before the data handle's whole size of body.
uint16_t WspMethodPostReq(WspClient* wsp, uint8_t type, const char* uri, int32_t uriLength,
                          const uint8_t* contentType, int32_t contentTypeLength,
                          const uint8_t* headers, int32_t headersLength, NqMID* data,
                          uint16_t* handle);
// Aborts one method of the session with the reason (the Abort is sent).
void WspMethodAbortReq(WspClient* wsp, uint16_t handle, uint8_t reason);
void WspMethodResultRes(WspClient* wsp, uint16_t handle);
void WspPushRes(WspClient* wsp, uint16_t handle);
uint32_t WspGetSessionId(const WspClient* wsp);
bool WspIsEstablished(const WspClient* wsp);
