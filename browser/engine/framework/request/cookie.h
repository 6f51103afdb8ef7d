// Cookies: the Set-Cookie values of responses kept in the configuration store, one binary record
// and one last-use time per cookie, grouped by domain ("cookie:<domain key>..<sequence>.cookie"
// and ".last_used"), and the Cookie header of requests built from them. Limits: 10 cookies and
// 2048 bytes (by CookieCost) per domain, 4096 bytes in all; the least recently used cookie (or
// any expired or of an older session first) makes room. Cookies without an expiry live for one
// session: from one start of the request manager to the next ("cookie:sessionID").
//
// Stored record (big-endian): flags (bits 0-2 kind, bit 3 secure, bit 4 the domain began with
// '.'), version, the sizes of name, value and path with their NULs (16 bits each), expiry and
// session (32 bits each, unsigned), the three texts with their NULs, three zero bytes. Records
// are outside input: one shorter than 19 bytes, whose sizes pass its end or whose texts do not
// end in their NULs is dropped (and deleted), never read past its end.
#pragma once

#include <cstdint>

struct NqMID;

struct Cookie {
    NqMID* name;
    NqMID* value;
    NqMID* domain;
    NqMID* path;
    uint32_t lastUse; // seconds since 1970
    uint32_t expiry;  // seconds since 1970, 0 for a session cookie
    uint32_t session; // the session that set a session cookie, else 0
    uint32_t kind;    // 1 without a Version attribute, 2 with one
    uint8_t version;
    uint8_t secure;
    uint16_t unused;
    NqMID* sequence; // the decimal index it is stored under; none before it is stored
};

enum CookieMode : int32_t {
    kCookieModeInvalid = 0,
    kCookieModeOff = 1,
    kCookieModeOn = 2,
    kCookieModeSession = 3,
};

// Mode and sessions.
void CookieModeInit(); // reads "browser:cookie.mode" ("on" when missing), starts a new session
int32_t CookieModeFromText(NqMID* text);
int32_t CookieSetMode(NqMID* text); // 1 for "on", "off" or "session", else 0
int32_t CookieGetMode();
uint32_t CookieSession();
void CookiesDeleteAll();
void CookieNotifyNavigation();
void CookieNotifyLoad();

// The responses' cookies and the requests' Cookie header.
void CookieParseSetCookie(NqMID* url, NqMID* headers);
void CookieAddHeader(NqMID* url, NqMID* headers);

// One Set-Cookie value read into cookies (without a URL's checks): the function gets each
// well-formed cookie (its blocks are the caller's to free with CookieFree after the call).
// Returns the number of cookies read.
using CookieSink = void (*)(Cookie* cookie, void* data);
int32_t CookieParseValue(const char* text, int32_t length, uint32_t now, CookieSink sink, void* data);

bool CookieValidate(NqMID* url, Cookie* cookie);
void CookieStore(Cookie* cookie);
void CookieDelete(Cookie* cookie);
void CookieTouch(Cookie* cookie);
int32_t CookieCost(const Cookie* cookie);
void CookieFree(Cookie* cookie); // drops the blocks' references and clears the record

// Walks the cookies of a domain (nil: of every domain). The function answers 0 keep, 1 delete
// this cookie, 2 stop, 3 delete and stop; deletions follow the walk. Returns the number left.
using CookieVisitor = int32_t (*)(Cookie* cookie, void* data);
int32_t CookieForEach(const char* domain, CookieVisitor visit, void* data);
int32_t CookieEvict(const char* domain); // 1 when one was deleted

// The domain key of a domain: its leading '.' dropped, letters and digits kept, '.' as '_',
// any other byte as '-' and two upper-case hex digits. The key's length, or -1 for a domain of
// more than 255 characters or a key that does not fit (size) or is longer than 276 bytes.
int32_t CookieDomainKey(const char* domain, char* key, int32_t size);

// The record's bytes: the size written (the size needed when out is nil), -1 for texts of
// 65536 bytes or more. Reading: false for a record that is not whole; the domain comes from the
// key (nil leaves it empty).
int32_t CookieEncodeRecord(const Cookie* cookie, uint8_t* out, int32_t size);
bool CookieDecodeRecord(const uint8_t* bytes, int32_t length, const char* domainKey, Cookie* cookie);

// The clock of cookies (seconds since 1970): the time of day unless a test sets one (nil).
void CookieSetClock(uint32_t (*now)());
uint32_t CookieNow();
