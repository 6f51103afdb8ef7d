// The secure layer of the WAP stacks: the connection object, the client handshake, the record
// layer with its keys, replay window and alerts, and the compact certificates with the trusted
// list. The connection holds fixed buffers; what it sends and tells goes through the
// environment's operations.
#pragma once

#include <cstdint>

#include "browser/engine/framework/wapstack/wtls/wtls_cert.h"

constexpr int32_t kWtlsNoErr = 0x7FFF;
constexpr int32_t kWtlsStarted = 0xFFFF;
// Internal results.
constexpr int32_t kWtlsErrAlertNotClear = 15000, kWtlsErrPlainType = 15001,
                  kWtlsErrReplay = 15002, kWtlsErrNoMemory = 15003, kWtlsErrSuiteNotOffered = 15004,
                  kWtlsErrNoConnection = 15006, kWtlsErrRsa = 15007, kWtlsErrRc5Length = 15008,
                  kWtlsErrKit = 15014, kWtlsErrNoSession = 15015, kWtlsErrSendLater = 15024,
                  kWtlsKitBase = 15968;

// Alert descriptions.
enum WtlsAlert : int32_t {
    kAlertCloseNotify = 0,
    kAlertSessionCloseNotify = 1,
    kAlertNoConnection = 5,
    kAlertUnexpectedMessage = 10,
    kAlertBadRecordMac = 20,
    kAlertDecryptionFailed = 21,
    kAlertRecordOverflow = 22,
    kAlertHandshakeFailure = 40,
    kAlertBadCertificate = 42,
    kAlertUnsupportedCertificate = 43,
    kAlertCertificateExpired = 45,
    kAlertIllegalParameter = 47,
    kAlertUnknownCa = 48,
    kAlertDecodeError = 50,
    kAlertDecryptError = 51,
    kAlertDuplicateFinished = 57,
    kAlertProtocolVersion = 70,
    kAlertInternalError = 80,
    kAlertUserCanceled = 90,
};
constexpr int32_t kAlertWarning = 1, kAlertCritical = 2, kAlertFatal = 3;

// Record content types and handshake message types.
constexpr uint8_t kWtlsChangeCipher = 1, kWtlsAlertType = 2, kWtlsHandshake = 3, kWtlsAppData = 4;
constexpr uint8_t kHsClientHello = 1, kHsServerHello = 2, kHsCertificate = 11,
                  kHsServerKeyExchange = 12, kHsServerHelloDone = 14, kHsClientKeyExchange = 16,
                  kHsFinished = 20;
constexpr uint8_t kWtlsClass1 = 1, kWtlsClass2 = 2;
constexpr int32_t kWtlsFullHeader = 5;

// Connection states.
constexpr int32_t kWtlsStateNone = 0, kWtlsCreating = 1, kWtlsCommit2 = 4, kWtlsHeldFinished = 6,
                  kWtlsOpen = 7;

// Primitives given to the owner.
constexpr int32_t kWtlsPrimAbandoned = 11, kWtlsPrimSession = 13, kWtlsPrimDone = 14,
                  kWtlsPrimInvalidated = 15, kWtlsPrimClosed = 16, kWtlsPrimKeyInit = 17,
                  kWtlsPrimEncrypt = 18, kWtlsPrimPreMaster = 19;

struct WtlsBulkCipher {
    uint8_t id;
    bool exportable;
    uint8_t type; // 1 stream, 2 block
    uint8_t keyMaterial;
    uint8_t expKeyMaterial;
    uint8_t ivSize;
    uint8_t blockSize;
    uint8_t rounds;
};

struct WtlsMacAlg {
    uint8_t id;
    uint8_t keySize;
    uint8_t hashOutput;
    uint8_t blockSize;
    uint8_t macSize;
};

struct WtlsKeyExchSuite {
    uint8_t id;
    uint8_t paramIndex;
    bool authenticated;
};

struct WtlsCipherSuite {
    uint8_t bulk;
    uint8_t mac;
};

const WtlsBulkCipher* WtlsFindBulk(uint8_t id);
const WtlsMacAlg* WtlsFindMac(uint8_t id);
const char* WtlsBulkCipherName(int32_t id);
extern const WtlsKeyExchSuite kWtlsKeyExchSuites[6];
extern const WtlsCipherSuite kWtlsCipherSuites[12];

// Alert table: the default level (fatal for descriptions not in it) and whether it may travel
// in the clear.
int32_t WtlsAlertLevel(int32_t description);
bool WtlsAlertClear(int32_t description);
int32_t WtlsAlertTableSize();

struct WtlsSession {
    uint32_t connectionEnd; // 2: client
    uint8_t bulk, mac;
    uint8_t master[20];
    uint8_t version;
    uint8_t id[8];
    uint8_t idLen;
    uint8_t compression;
    uint8_t extra[12];
    bool valid;
};

// One direction's keys and sequence numbers; the read side also has the replay window.
struct WtlsConnState {
    const WtlsBulkCipher* bulk;
    const WtlsMacAlg* mac;
    bool keyed;
    uint8_t macSecret[20];
    uint8_t key[16];
    uint8_t iv[8];
    uint16_t nextSeq;
    uint16_t windowNext; // next expected
    uint16_t windowBits; // bit k-1: windowNext - k seen
};

struct WtlsConn;

struct WtlsEnv {
    void* owner;
    void (*invalidate)(void* owner, const uint8_t* id, int32_t len);
    void (*closed)(void* owner, WtlsConn* conn, int32_t flags, int32_t description);
    // 0 when sent, kWtlsErrSendLater when the bearer takes it later, other values on failure.
    int32_t (*send)(void* owner, const uint8_t* data, int32_t len);
    uint32_t (*now)(void* owner); // seconds since 1970
    void (*deliver)(void* owner, const uint8_t* data, int32_t len);
    bool (*random)(void* owner, uint8_t* out, int32_t len); // null: the kit's generator
    // A primitive; 19 carries the server certificate (data, len), the others nothing.
    void (*primitive)(void* owner, int32_t code, int32_t value, const uint8_t* data, int32_t len);
    void (*timer)(void* owner, int32_t seconds); // 0 stops it
};

// The retransmission and key refresh block of a bearer's configuration row.
struct WtlsConfig {
    uint16_t lastInterval;  // index of the last interval
    uint16_t intervals[10]; // seconds
    uint16_t maxCount;
    uint16_t keyRefresh;
};

constexpr int32_t kWtlsDatagramMax = 4096, kWtlsHsMax = 8192;

struct WtlsPending {
    WtlsSession session;
    WtlsConnState write, read;
    const WtlsKeyExchSuite* kx;
    uint8_t verify[12];
    uint8_t hs[kWtlsHsMax];
    int32_t hsLen;
    uint8_t preMaster[20];
    uint8_t encPreMaster[256];
    int32_t encPreMasterLen;
    bool resumeRequired;
    bool newSession;
    uint8_t offered; // bit i: kWtlsKeyExchSuites[i]
    uint8_t classes;
    char serverName[128];
    uint8_t keyRefresh;
    bool serverCcs;
    bool useWrite; // records go out with the pending write state
    bool useRead;  // records come in through the pending read state
};

struct WtlsConn {
    int32_t hsKind;
    int32_t state;
    int32_t sessionKind; // 1 new, 2 resumption
    bool resumable;
    WtlsSession session;
    WtlsConnState write, read;
    uint8_t keyRefresh;
    uint8_t clientRandom[16], serverRandom[16];
    uint32_t ring[8];
    int32_t ringStart, ringCount;
    uint32_t lastReceived;
    int32_t warnings;
    WtlsPending p;
    bool stopped;
    uint8_t accum[kWtlsDatagramMax];
    int32_t accumLen;
    uint8_t flight[kWtlsDatagramMax];
    int32_t flightLen;
    bool flightHeld; // a Finished waiting for the first application data
    // Working buffers of the record layer (kept off the thread's stack).
    uint8_t rxCopy[kWtlsDatagramMax];
    uint8_t rxPlain[kWtlsDatagramMax];
    uint8_t txPlain[kWtlsDatagramMax];
    WtlsEnv env;
    WtlsConfig config;
    int32_t retransCount;
    uint8_t identity[140];
    int32_t identityLen;
};

void WtlsConnInit(WtlsConn* c, const WtlsEnv* env, const WtlsConfig* config);
void WtlsConnClose(WtlsConn* c);
// Starts a handshake: kWtlsStarted or an error.
int32_t WtlsHandshakeStart(WtlsConn* c, const uint8_t* identity, int32_t identityLen,
                           const WtlsSession* resume, const char* serverName, bool forceNew,
                           bool resumeRequired, uint8_t classes);
void WtlsCloseReq(WtlsConn* c);
void WtlsExportSession(const WtlsConn* c, WtlsSession* out);
bool WtlsIsOpen(const WtlsConn* c);
int32_t WtlsSecureAvailable();
// A datagram from the peer.
void WtlsUnitdataArrived(WtlsConn* c, const uint8_t* data, int32_t len);
// Application data: kWtlsNoErr when sent, else the internal result.
int32_t WtlsSendAppData(WtlsConn* c, const uint8_t* data, int32_t len);
void WtlsTimerExpired(WtlsConn* c);
int32_t WtlsHeaderLen();

// Record layer pieces (wtls_record.cpp), open for the tests.
uint32_t WtlsChecksum(const uint8_t* data, int32_t len);
// The replay window: 0 new, 1 duplicate, kWtlsErrReplay refused.
int32_t WtlsWindowCheck(const WtlsConnState* s, uint16_t seq);
void WtlsWindowUpdate(WtlsConnState* s, uint16_t seq);
void WtlsWindowReset(WtlsConnState* s);
// Protects data of a record (first byte, sequence number) into out (header included); the
// length written, or a negative internal result.
int32_t WtlsProtect(WtlsConn* c, WtlsConnState* s, uint8_t first, const uint8_t* data,
                    int32_t len, uint8_t* out, int32_t room);
// Unprotects a record's fragment in place: kWtlsNoErr with *dataLen, or an alert/result.
int32_t WtlsUnprotect(WtlsConn* c, WtlsConnState* s, uint8_t first, uint16_t seq,
                      uint8_t* fragment, int32_t len, int32_t* dataLen);
int32_t WtlsSendAlert(WtlsConn* c, int32_t error, int32_t defaultDesc, bool escalate);
int32_t WtlsAdjustLevel(WtlsConn* c, int32_t level, int32_t description);

// Keys (wtls_keys.cpp).
int32_t WtlsPRF(const uint8_t* secret, int32_t secretLen, const char* label, const uint8_t* seed,
                int32_t seedLen, uint8_t* out, int32_t outLen);
int32_t WtlsDeriveMaster(WtlsConn* c, const uint8_t* pre, int32_t preLen);
// Keys of one direction (write: the handset's) for a sequence number into s.
int32_t WtlsDeriveKeys(WtlsConn* c, const WtlsSession* session, WtlsConnState* s, uint16_t seq,
                       bool write, bool extra);
