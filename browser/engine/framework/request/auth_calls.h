// What the retry and credential dialogs use of HTTP authentication: the parsed challenge of a
// response, the answer that stores credentials for the host and realm that asked and puts them
// on the action's request, and the stored answer of a later request. auth_standin.cpp gives
// them in their least form (Basic only, entries in memory) until authentication lands.
#pragma once

#include <cstdint>

struct NqMID;

struct AuthChallenge {
    int32_t scheme; // 1 Basic, 2 Digest
    NqMID* realm;
    NqMID* domain;
    NqMID* nonce;
    NqMID* opaque;
    int32_t algorithm; // 0 MD5, 1 SHA-1, 2 other
    int32_t qop;
};

// The first challenge of a WWW-Authenticate or Proxy-Authenticate value: false when none.
bool AuthParseChallenge(const char* value, AuthChallenge* out);
void AuthChallengeFree(AuthChallenge* challenge);
// Sets the answer (Basic, or Digest for descriptors "D" and "E") on the action's request: 42
// Proxy-Authorization for a 407 or descriptors "C" and "E", else 9 Authorization; stores the
// credentials for the URL's network location and the challenge's realm unless the action's
// options say not. False when the action has no URL with a host or no answer can be made.
bool RequestAuthAnswer(NqMID* action, const char* descriptor, const char* user,
                       const char* pass, const AuthChallenge* challenge);
// 1 when the store answered the challenge of the response headers (Proxy-Authenticate when
// proxy is set) on the action's request, which carried no such answer yet.
int32_t RequestAuthFromStore(NqMID* action, NqMID* responseHeaders, int32_t proxy);
// The same for a request not started as an action (a host tool's): its URL, method and
// header list, the response headers of its status (401 or 407).
int32_t AuthAnswerFromStore(const char* url, uint8_t requestType, NqMID* requestHeaders,
                            NqMID* responseHeaders, int32_t status);
// Answers the response's challenge with user and password on the request header list, and
// stores them as RequestAuthAnswer does: 1 when answered.
int32_t AuthAnswerGiven(const char* url, uint8_t requestType, NqMID* requestHeaders,
                        NqMID* responseHeaders, int32_t status, const char* user,
                        const char* password);
// A proxy's configured user name and password (parameters 3 and 4) as Authorization on a
// request of its start page (parameter 0) that has none.
struct NqNetProxyInstance;
void RequestAddProxyCredentials(const char* url, NqMID* headers, NqNetProxyInstance* proxy);
// The stored Basic Authorization value for a URL's network location and realm (realm null: the
// first Basic entry of the location), as a new handle, or null.
NqMID* AuthStoredAnswer(const char* url, const char* realm);
void AuthEntriesClear(); // every entry and the last-entry mark
