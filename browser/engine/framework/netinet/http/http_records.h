// The HTTP client's records, shared by its request side (http_client.cpp) and its event side
// (http_receive.cpp): three request records and two client connections in static storage.
#pragma once

#include <cstdint>

#include "browser/engine/framework/netinet/http/http_client.h"

struct NqMID;
struct Socket;
typedef struct x509_st X509;
struct NqNetProxyHTTPInstance;

enum HttpTxnState : uint8_t {
    CHttpTxnWaitingBearer = 0,
    CHttpTxnWaitingAddress = 1,
    CHttpTxnQueued = 2,
    CHttpTxnSecuring = 3,
    CHttpTxnSending = 4,
    CHttpTxnSent = 5,
    CHttpTxnReceiving = 6,
    CHttpTxnDone = 7,
    CHttpTxnFree = 8,
};
enum HttpMethod : uint8_t {
    CHttpMethodConnect = 0,
    CHttpMethodDelete = 1,
    CHttpMethodGet = 2,
    CHttpMethodHead = 3,
    CHttpMethodOptions = 4,
    CHttpMethodPost = 5,
    CHttpMethodPut = 6,
    CHttpMethodTrace = 7,
    CHttpMethodUnset = 8,
};
enum HttpScheme : uint8_t { kSchemeHttp = 0, kSchemeHttps = 1, kSchemeDownload = 2, kSchemeProxys = 3 };

struct HttpEntity {
    NqMID* body;
    HttpBodySource read;
    NqMID* data; // the action, for the callback
    int32_t total; // -1 unknown (chunked), -13 out of memory, -16 read failure
    int32_t delivered;
};

struct HttpReq {
    NqMID* action;
    NqNetProxyHTTPInstance* proxy;
    uint8_t state;
    uint8_t method;
    uint8_t scheme;
    bool reused, cancelled, direct, plain, inUse;
    NqMID* host; // "host:port"
    NqMID* path;
    NqMID* headers;
    HttpEntity entity;
    HttpReq* next;
};

enum HttpProcess : uint8_t {
    CHttpProcessNone = 0,
    CHttpProcessHeader = 1,
    CHttpProcessMessageBody = 2,
    CHttpProcessChunkBody = 3,
    CHttpProcessChunkTrailer = 4,
    CHttpProcessDone = 5,
};

struct HttpRecvBuf {
    NqMID* overflow;
    NqMID* data;
    int32_t current;   // bytes held
    int32_t processed; // decoded body bytes at the front
    int32_t capacity;
    uint8_t state;
    uint8_t readSize; // low 4 bits units of 4096 (1-4), high 4 bits short reads
    bool pendingCR;
    bool inChunk;
    int32_t chunkLeft;
};

struct HttpSendBuf {
    NqMID* header;
    uint8_t phase; // 255 not started, 0 header, 1 entity, 2 done, 3 entity failed
    int32_t offset, size;
    NqMID* block; // the current block
    bool chunked;
    int32_t blockBody; // entity bytes in the current block
};
constexpr uint8_t CHttpSendBufferDone = 2;

enum HttpSockState : uint8_t {
    CHttpClientSocketClosed = 0,
    CHttpClientSocketIdle = 2,
    CHttpClientSocketBusy = 3,
};
enum HttpSockUsage : uint8_t {
    CHttpSockUsageNone = 0,
    CHttpSockUsageDirect = 1,
    CHttpSockUsageDirectSecuring = 2,
    CHttpSockUsageDirectSecured = 3,
    CHttpSockUsageProxy = 4,
    CHttpSockUsageProxyLxlSecuring = 5,
    CHttpSockUsageProxyLxlSecured = 6,
    CHttpSockUsageProxyTunnelling = 7,
    CHttpSockUsageProxyTunnel = 8,
};
// kConnDraining: the connection closed, what it still holds is read whatever the consumer's hold.
constexpr uint8_t kConnReadPending = 1, kConnWritable = 2, kConnConnecting = 4, kConnDraining = 8;
constexpr int32_t CHttpTimeoutInvalid = -1;

struct HttpConn {
    Socket* socket;
    uint32_t address;
    uint16_t port;
    HttpRecvBuf rb;
    HttpSendBuf sb;
    uint8_t flags;
    NqNetProxyHTTPInstance* proxy;
    uint8_t state;
    uint8_t usage;
    uint8_t persistence; // 0 undecided, 1 no more requests, 2 keep-alive confirmed
    int32_t timeout;
    uint32_t timer;
    HttpReq* queue;
    int32_t status;
    NqMID* headers; // the response's
    bool closeAfter; // the response lists "close"
    int32_t remaining;
    NqMID* hostMID;
    NqMID* e2e;
    NqMID* chain; // from the last event
    X509* server;
    uint32_t wake; // the network timer that resumes a held reading (0: none)
};

constexpr int32_t kHttpConnections = 2, kHttpRequests = 3, kHttpUnit = 4096;
extern HttpConn gHttpConns[kHttpConnections];
extern HttpReq gHttpReqs[kHttpRequests];

// Request side.
void HttpReqRelease(HttpReq* req);
void HttpSending(HttpConn* c);
void HttpTimerArm(HttpConn* c);
void HttpTimerRestart(HttpConn* c);
void HttpTimerStop(HttpConn* c);
void HttpConnClose(HttpConn* c, bool abort);
void HttpConnect(HttpReq* req);
bool HttpPrepareOrigin(HttpConn* c, HttpReq* req);
bool HttpIsProxyUsage(uint8_t usage);
const char* HttpText(NqMID* m);
void HttpRecvClear(HttpRecvBuf* rb);
void HttpSendClear(HttpSendBuf* sb);

// Event side.
void HttpClientEvent(Socket* socket, int32_t code, NqMID* chain, X509* server);
void HttpBearerReady(int32_t key, uint32_t value);
// The consumer of the action let its reading go on: the connection reading it reads again, on
// the next turn of the loop (never inside the consumer's call).
void HttpReadingResumed(NqMID* action);
void HttpFailAll(HttpConn* c, int32_t code, int32_t reason);
// The request's error for a TLS failure reason of the sockets layer (SocketFailureReason): a
// certificate that does not verify keeps its own code however early the handshake failed.
int32_t HttpTlsError(int32_t reason);
// The same for a TLS start that failed (the handshake may have run to its end already).
int32_t HttpTlsStartError(Socket* socket);
// Attaches the chain and the cipher suite of the connection to the action's document when it
// has none.
void HttpAttachChain(NqMID* action, NqMID* chain, uint16_t cipher);
