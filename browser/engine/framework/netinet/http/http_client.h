// The HTTP client: requests of the request manager as HTTP/1.1 over the sockets layer, plainly
// to an origin, through an HTTP proxy server (absolute form), over TLS to the origin or to the
// proxy, or through a CONNECT tunnel with TLS to the origin. Two connections and three request
// records in static storage; requests to one proxy with confirmed keep-alive share a connection
// in pipeline order. Outcomes go to the request manager's response operations.
#pragma once

#include <cstdint>

struct NqMID;
using MimeHeaderList = NqMID;
struct NqNetProxyHTTPInstance;

// A body callback: (action, destination, offset, maximum) -> bytes given, 0 at the end,
// negative on failure; called with all zero it gives the total size or -1 (unknown: chunked).
using HttpBodySource = int32_t (*)(NqMID* action, void* destination, int32_t offset,
                                   int32_t maximum);

void HttpStart();
void HttpStop();
bool HttpRequestCanStart(uint16_t bearer, bool direct, NqNetProxyHTTPInstance* proxy,
                         int32_t type, const char* url);
// type: 0 GET, 1 POST, 2 HEAD, 3 PUT, 4 DELETE. The header list and body are referenced.
void HttpRequestStart(NqMID* action, uint16_t bearer, bool direct, NqNetProxyHTTPInstance* proxy,
                      int32_t type, NqMID* url, MimeHeaderList* headers, bool plain, NqMID* body,
                      HttpBodySource source);
void HttpRequestCancel(NqMID* action);
void HttpCloseProxyConnections(NqNetProxyHTTPInstance* proxy);
int32_t HttpCloseIdleForAddress(uint32_t address, uint16_t port);
int32_t HttpCloseIdleForProxy(NqNetProxyHTTPInstance* proxy);
bool HttpTunnelExists(const char* host);
void HttpAddressReady(NqNetProxyHTTPInstance* proxy);
// What a connection of the proxy gives its state: 5 one has finished connecting for requests,
// 4 otherwise.
int32_t HttpProxyConnectionState(NqNetProxyHTTPInstance* proxy);
const char* HttpStatusText(int32_t status);
// The live request records and connections (for tests and the tool).
int32_t HttpActiveRequests();
int32_t HttpOpenConnections();

// The HTTP timeout in milliseconds ("browser:http.timeout" seconds; 30 s when absent, 0 none).
int32_t HttpTimeoutSetting();

// Error codes reported to the request manager.
enum HttpError : int32_t {
    kHttpErrBearer = 5,
    kHttpErrBroken = 7,
    kHttpErrNotFound = 8,
    kHttpErrMemory = 12,
    kHttpErrNoConnection = 13,
    kHttpErrBadUrl = 14,
    kHttpErrBodyRead = 15,
    kHttpErrRefused = 18,
    kHttpErrMalformed = 20,
    kHttpErrTooLarge = 22,
    kHttpErrCancelled = 25,
    kHttpErrTimeout = 26,
    kHttpErrTls = 28,
};
