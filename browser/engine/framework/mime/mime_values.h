// Values of structured headers: authentication challenges and answers (Basic, Digest with MD5
// or SHA-1), and the cache headers' lifetimes and validators.
#pragma once

#include <cstdint>

struct NqMID;

struct AuthParam {
    int32_t scheme; // 1 Basic, 2 Digest
    bool stale;
    int32_t qop;    // 0 none, 1 auth
    NqMID* realm;   // handles, null when absent
    NqMID* domain;
    NqMID* nonce;
    NqMID* opaque;  // with its quotes, as received
    int32_t algorithm; // 0 MD5, 1 SHA-1, 2 not supported
    uint32_t nonceCount; // incremented before each Digest answer
};

// Parses a WWW-Authenticate or Proxy-Authenticate value (released) into param: 1 when usable
// (Basic with a realm, Digest with realm and nonce), else 0 with the parameters released.
int32_t MimeAuthParse(NqMID* value, AuthParam* param);
void MimeAuthParamAddRef(AuthParam* param);
void MimeAuthParamRelease(AuthParam* param);
// For a value beginning with "basic": the first double-quoted string after the scheme, quotes
// and all, as a new handle (null when none); the value is released.
NqMID* MimeBasicRealm(NqMID* value);
// "Basic " and the Base64 of user ":" password; both released. Null when memory fails.
NqMID* MimeBasicCredentials(NqMID* user, NqMID* password);
bool MimeBasicMatches(const char* authorization, const char* user, const char* password);
// The Digest answer for method and URI; the handles and the parameters are released. The
// client nonce comes from the crypto kit's random bytes. Null when memory fails or a value
// holds a line break.
NqMID* MimeDigestCredentials(AuthParam* param, const char* method, NqMID* uri, NqMID* user,
                             NqMID* password);
// The same with a given client nonce (nothing released).
NqMID* MimeDigestAnswer(AuthParam* param, const char* method, const char* uri, const char* user,
                        const char* password, const char* cnonce);

// Cache-Control, Pragma, Expires, Age and Date into the flags and the lifetime in seconds
// (2592000 by default; noExpiry when there is neither max-age nor Expires).
void MimeCacheControl(NqMID* headers, int32_t* mustRevalidate, int32_t* noStore, int32_t* noCache,
                      int32_t* lifetime, int32_t* noExpiry);
// Last-Modified in seconds (0 when absent or unparsable) and the ETag (empty unless shorter than
// 32 characters).
void MimeValidators(NqMID* headers, uint32_t* lastModified, char etag[32]);
bool MimeListHasToken(const char* list, const char* token);
void MimeCacheDefaults(bool set, int32_t* a, int32_t* b, int32_t* c);
// An HTTP date in seconds since 1970: false when it does not parse.
bool MimeParseDate(const char* text, uint32_t* seconds);
