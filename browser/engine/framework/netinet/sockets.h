// The sockets layer: TCP connections over the device's bearers with a TLS client on top, the
// list of open sockets, the bearer completion table through which callers wait for a bearer,
// and the failure reasons of sockets that closed. Readiness comes back as device events 21
// (readable), 22 (writable), 23 (closed) and 75 (released) through SocketEvent; everything runs
// on the suite's event loop.
#pragma once

#include <cstdint>

struct NqMID;
struct Socket;
typedef struct ssl_st SSL;
typedef struct x509_st X509;

// Reported events: 21 readable, 22 writable, 23 closed; the chain is the certificate store's
// (valid while the socket lives), the certificate the TLS connection's server certificate.
using SocketEventProc = void (*)(Socket* socket, int32_t code, NqMID* chain, X509* server);
using BearerCompletionProc = void (*)(int32_t key, uint32_t value);

constexpr int32_t kSocketEventReadable = 21, kSocketEventWritable = 22, kSocketEventClosed = 23,
                  kSocketEventReleased = 75;

// Failure reasons.
enum SocketFailure : int32_t {
    kSocketFailNone = 0,
    kSocketFailBearerInactive = 1,
    kSocketFailTls = 3,
    kSocketFailTlsClosed = 4,
    kSocketFailUntrusted = 5,
    kSocketFailSignatureDecrypt = 6,
    kSocketFailMalformed = 7,
    kSocketFailSignature = 8,
    kSocketFailDates = 9,
    kSocketFailName = 10,
    kSocketFailCertificate = 11,
    kSocketFailBearerBase = 12, // + the bearer's own failure code
};
constexpr int32_t kMaxCompleteCallbacks = 5;

void NetinetStart();
void NetinetStop();
// Also reached through the network layer's start and stop (browser/framework/net/net_services.h).
void SocketsStart();
void SocketsStop();

// bearer: access point << 8 | bearer id. Null when the device refuses.
Socket* SocketOpenTcp(uint32_t address, uint16_t bearer, uint16_t port, SocketEventProc proc);
// 1 when the client handshake could start; host: the name the server's certificate must carry
// (null: no name check).
int32_t SocketStartTls(Socket* socket, const char* host);
// The bytes read or written (0 none now, negative on an error); offset + count within buf.
int32_t SocketRead(Socket* socket, NqMID* buf, int32_t offset, int32_t count);
int32_t SocketWrite(Socket* socket, NqMID* buf, int32_t offset, int32_t count);
void SocketClose(Socket* socket, bool abort);
int32_t SocketFailureReason(Socket* socket);
int32_t SocketEvent(int32_t code, uint32_t value);
// The network sinks' entry for the same events (browser/framework/net).
int32_t SocketsHandleNetEvent(int32_t code, uint32_t payload);
bool SocketIsTls(Socket* socket);
// The registry code of the cipher suite the socket's TLS connection runs (0: none yet, or no
// TLS), and the standard name of a suite the client offers (null for another code).
uint16_t SocketCipher(Socket* socket);
const char* TlsCipherName(uint16_t code);
uint16_t SocketBearer(Socket* socket);
int16_t SocketHandle(Socket* socket);
// The live sockets (dead ones waiting for their release not counted).
int32_t SocketCount();

int32_t BearerCompletionAdd(BearerCompletionProc proc, int32_t key);
void BearerCompletionRemove(BearerCompletionProc proc, int32_t key);
uint32_t BearerLocalAddress(int32_t key);

// The server chains of the sessions in the TLS session cache (a list of chains in a block of
// NqMID pointers ending in null; each chain the caller's), for the security menu.
NqMID* TlsCachedSessionCerts();
void CertInfoListsFree(NqMID* list);
// Sessions the last handshakes resumed (counted since start).
int32_t TlsResumedCount();

// The name rule of the verification: the host against the certificate's subjectAltName DNS
// names, then its common name; a wildcard only as the whole leftmost label. With
// "browser:certnames.lenient" the old rule: the last two labels of the common name. 
bool TlsCertificateNameMatches(X509* certificate, const char* host);
