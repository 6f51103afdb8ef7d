// The request manager's entry points for streamed requests: a request record in, an action
// out; the response comes back through the record's stream callbacks on the framework thread.
// While the request manager runs, a record goes as a request object's action of the manager
// (request_record_road.h: start, data and end with the status; an error status's start and body
// at most 4096 bytes; credentials answering the last challenge on a retry; no security info).
//
// In a program that runs no request manager, request_manager_standin.cpp answers them with one
// direct HTTP/1.1 exchange per action over the device's TCP sockets ("Connection: close"): a URL
// "http://HOST[:PORT][/PATH]" (HOST a name or an IPv4 address), or through the proxy with the
// whole URL as the target; "https://" URLs over TLS, the server verified against the root
// store and its name. Each piece of the exchange (connecting and sending, then every read)
// is one step posted to the framework's queue, so no request holds the loop for its whole
// response; without a running event module the steps run to the end at once.
#pragma once

#include <cstdint>

#include "browser/engine/framework/mime/mime_headers.h"

class NqRefCnt;
struct NqMID;
struct NqProxy;
struct NqRequestAction;

// The stream descriptor: what the action calls with the response (owner: the record's).
struct NqRequestStream {
    void (*start)(void* owner, int32_t status, MimeHeaderList* headers); // headers: caller's
    void (*data)(void* owner, NqMID* data);                              // data: caller's
    void (*end)(void* owner, int32_t status); // the action ended (a failure's status)
    int32_t blockSize;                        // the most bytes one data call gives
};

struct NqRequestRecord {
    const char* url;
    int32_t method; // 0 GET, 1 POST, 2 HEAD, 3 PUT
    const NqRequestStream* stream;
    MimeHeaderList* headers; // the action takes its own reference
    NqMID* body;             // referenced by the action; nil: readBody asks the owner
    int32_t (*readBody)(void* owner, int32_t offset, void* buffer, int32_t n);
    void (*interrupt)(void* owner); // nil: not asked for
    NqProxy* proxy;
    uint8_t options[3];
    void* owner;
    NqRefCnt* ownerRef; // held by the action while attached
};

// The action (one reference for the caller), nil without memory. A failure before any byte
// of a response (a URL this layer cannot reach, no address) still gives an action whose end
// callback reports it.
NqRequestAction* RequestStart(const NqRequestRecord* record);
// No callback follows; the owner is let go. cancel: the connection is dropped at once.
void RequestCancel(NqRequestAction* action, bool cancel);
// Drops the caller's reference.
void RequestRelease(NqRequestAction* action);
// Attaches the owner again and sends the same request anew; reuse marks the action for it.
void RequestRetry(NqRequestAction* action, void* owner, NqRefCnt* ownerRef);
// Basic credentials sent with the next retry.
bool RequestSetCredentials(NqRequestAction* action, const char* user, const char* password);
// The URL the response came from (the request's own until redirects are followed).
const char* RequestGetFinalUrl(const NqRequestAction* action);
// A secure connection's server certificate (a new one, the caller's; next() walks its chain
// while the action lives) and its security (the cipher suite's name, the caller's); nil for a
// connection that is not secure.
class NqCertificate;
class NqSecInfo;
NqCertificate* RequestGetServerCertificate(const NqRequestAction* action);
NqSecInfo* RequestGetSecurityInfo(const NqRequestAction* action);
