// Network agents: one per use of a WAP stack. A pull agent runs the WSP session of one WSP
// proxy: it decides what it needs next (a secure connect, a session connect, sending requests,
// a notification poll), drives its stack to do it, and turns the stack's primitives into
// replies (event 72), reply groups (120), pushes (77) and failures (81) for the request
// manager. Every change ends by posting a step (event 71), so stack callbacks never re-enter
// the state machine. Agents live in their own blocks, in a table of at most ten.
#pragma once

#include <cstdint>

#include "browser/engine/framework/wapstack/wdp_address.h"

struct NqMID;
struct NqNetProxyInstance;
struct WapStackInstance;

constexpr int32_t kNagsMax = 10;
constexpr int32_t kNagsPushType = 1, kNagsWapPushType = 2, kNagsPull = 4;

// Needs bits.
constexpr uint8_t kNeedsSecure = 1, kNeedsConnect = 2, kNeedsDeferred = 4, kNeedsSrvRqst = 8,
                  kNeedsPoll = 16;
constexpr uint8_t kWtlsBehaviorFallback = 0x01, kWtlsKeyRefresh = 0x04;
constexpr int32_t kNagsMaxAddresses = 8;
constexpr int32_t kNagsSavedSessionSize = 340;
// Where the WSP session's record begins in the saved session (after bearer, access point, address).
constexpr int32_t kNagsSavedRecordAt = 44;
constexpr int32_t kNagsResumeSize = 56;

struct NagsSlot {
    NqMID* action; // the request (one reference while it sits here)
    NqMID* url;
    NqMID* headers; // encoded WSP headers, or null
    NqMID* body;    // null without one
    uint8_t promptCheck, promptAllowed, connectionless, replyStarted;
    uint16_t handle; // the WSP method's transaction
    uint8_t waiting;
};

struct Nags {
    uint32_t sessionId;
    uint8_t connectAttempts, restored, securityAttempts;
    uint8_t needs, doing, lastDoing;
    uint8_t bearerHeld;
    uint8_t resume[kNagsResumeSize]; // the WTLS session to resume
    int32_t keyExchange;
    NagsSlot slots[2];
    uint32_t txnTimer, bearerTimer, pollTimer;
    uint8_t receivedSignal;
    uint8_t pollWaiting; // the notification poll is out, its method transaction in pollHandle
    uint16_t pollHandle;
    uint8_t pollNotice; // the poll's result in groups is a notification
    uint32_t actionStart, actionTime;
    uint8_t transportReady, longForm, page16Seen, noSegmentation;
    WapStackInstance* si;
    uint8_t pushSeqSeen;
    NqNetProxyInstance* proxy;
    // Address choice: the proxy's list, the redirect's list tried first, the walk.
    WdpAddress addresses[kNagsMaxAddresses];
    int32_t addressCount;
    WdpAddress provisioned[kNagsMaxAddresses];
    int32_t provisionedCount;
    uint8_t secure, waitingName;
    uint8_t ownList, restart;
    int32_t index;
    WdpAddress inUse;
    uint8_t bound;
    uint8_t wtlsBehavior;
    uint8_t reconnect, timeWanted;
    int32_t type;
    int32_t bearerIndex;
    int32_t ifState;
    NqMID* self;
};

// The table.
void NetWapStart();
void NetWapStop();
// An agent of the type: a pull agent (kNagsPull) of the proxy, at most kNagsMax of them, or one
// of the two push agents (types 1 and 2, made by NetWapStart, no proxy).
NqMID* NagsCreate(int32_t type, NqNetProxyInstance* proxy);
int32_t NagsCount(); // the pull agents
// The push agent of type 1 or 2, or null when none listens.
Nags* NagsPushAgent(int32_t type);
Nags* NagsOf(NqMID* agent); // null for a handle not in the table
NqMID* NagsFindByProxy(NqNetProxyInstance* proxy);

// Steps (event 71 runs NagsRunStep).
void NagsPostStep(NqMID* agent);
void NagsRunStep(NqMID* agent);

// Requests from the WSP proxy: 0, or -1 when refused (both slots taken, or the key exchange
// failed; the request then ended).
int32_t NagsPutRequest(NqMID* agent, NqMID* action, NqMID* url, NqMID* headers, NqMID* body,
                       bool promptCheck, bool promptAllowed);
void NagsCancelRequest(NqMID* agent, NqMID* action);
// Slots in use (0..2) and whether a busy slot carries a body.
int32_t NagsBusySlots(NqMID* agent, bool* withBody);
bool NagsNeedsConnect(NqMID* agent); // needs bit 2 or 4
void NagsActivate(NqMID* agent, bool reconnect);

// The proxy's agent torn down: timers cancelled, the doing ended, waiting requests failed with
// 1, the session disconnected or suspended and saved; remove frees the agent.
void NetWapTeardown(NqNetProxyInstance* proxy, bool disconnect, bool remove);
void NetWapInterfaceChanged();
// The bearer notifications the WAP sink hands on. A bearer's error status (the access point in
// the top byte, the device status in the low 16 bits) ends the requests of every pull agent on
// that access point with the status (event 10). A bearer closed, or one access point of it going
// down, tears down each pull agent on it without a Disconnect: a waiting request of its proxy is
// cancelled, every sent request fails with 1, the agent connects again when next needed (events
// 19 and 45; accessPoint -1: every access point).
void NetWapBearerStatus(uint32_t payload);
void NetWapBearerDown(int32_t bearer);
void NetWapNapDown(int32_t bearer, int32_t accessPoint);
// The handset's locale changed: every pull agent with a session connects again when next it
// runs, so the session's headers say the new languages (event 8).
void NetWapLocaleChanged();
// The abort of an agent's stack (event 80): its proxy's teardown with a Disconnect, the agent
// removed. A handle that is no agent does nothing.
void NetWapAbortAgent(NqMID* agent);
void NetWapMarkReconnect();
// Every proxy's pull agent polls for notifications (a signal push asks for it): one without a
// session connects first; at most one poll a minute, one asked for meanwhile follows the minute.
// The poll is the extended method 0x51 (a Get-type method with no URI, carrying the page-16
// push sequence header once that page is accepted); the Connect offers no extended methods, so
// it goes only to a gateway whose ConnectReply lists 0x51 anyway. Without it the poll need is
// dropped. Its Reply with 204 ends the need; any other status is a notification, handed to the
// push dispatch (event 77) as a session push, and the agent polls again.
constexpr uint8_t kWspGetNotify = 0x51;
void NetWapPollNotify();

// Parts of the session's establishment (nags_session.cpp).
int32_t NagsChooseAddress(Nags* n);
void NagsRestartWalk(Nags* n);
void NagsForgetLearned(Nags* n, bool choose);
int32_t NagsSessionConnect(Nags* n, bool shortForm);
// The connect header block (short or long form); the connectionless form is the common
// request headers alone. A new block.
NqMID* NagsConnectHeaders(Nags* n, bool shortForm, bool connectionless);
// -1 when a connect in the other header form follows.
int32_t NagsApplyReplyHeaders(Nags* n, const uint8_t* headers, int32_t length, bool page16);
void NagsSaveSession(Nags* n);
bool NagsRestoreSession(Nags* n);
// A Redirect PDU's bytes after the type octet; false when it is refused (nothing changed).
bool NagsRedirect(Nags* n, const uint8_t* pdu, int32_t length);
void NagsWtlsFailure(Nags* n, int32_t alert);
int32_t NagsSecureConnectStart(Nags* n);
// The user asked for a key exchange with anonymous suites only ("device:key-exch" with the
// header text "type=anon"): the agent's next handshake offers class 1 alone. It holds until a
// secure session stands or the secure connect ends in failure, never for the agent's life.
void NagsAskAnonymousKeyExchange(NqMID* agent);
int32_t NagsSecureConnect(Nags* n);
void NagsKeyRecordKept(Nags* n, const uint8_t* session, int32_t length);
// The dial-up linger (decimal text): true when stored.
bool NagsStoreLinger(const char* text, int32_t length);
// Whether a push with this sequence number is taken (stored is the last taken one).
bool NagsPushSequenceAccepted(uint16_t stored, uint16_t number);

// Shared inside the agents.
void NagsFailAll(Nags* n, int32_t code);
void NagsFailSlot(Nags* n, int32_t slot, int32_t code);
void NagsClearSlot(Nags* n, int32_t slot);
void NagsEndDoing(Nags* n);
void NagsStartTransaction(Nags* n);
void NagsRestartTxnTimer(Nags* n);
void NagsCancelTxnTimer(Nags* n);
void NagsEndTransaction(Nags* n);
bool NagsBearerIsIp(const Nags* n);
uint8_t NagsWdpBearerType(const Nags* n);
void NagsPrimitive(WapStackInstance* si, NqMID* primitive, void* user);
int32_t NagsRequestLimit(const Nags* n);
