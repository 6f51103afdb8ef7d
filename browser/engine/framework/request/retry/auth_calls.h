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
// Stores (user, pass) for the action URL's host and the challenge's realm, and sets the
// request header (9 Authorization, 42 Proxy-Authorization for descriptors "C" and "E") on the
// action. False when the action has no URL with a host.
bool RequestAuthAnswer(NqMID* action, const char* descriptor, const char* user,
                       const char* pass, const AuthChallenge* challenge);
// The stored Authorization value for a URL's host and realm (realm null: the host's first
// entry), as a new handle, or null.
NqMID* AuthStoredAnswer(const char* url, const char* realm);
void AuthEntriesClear();
