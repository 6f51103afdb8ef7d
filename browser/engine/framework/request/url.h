// URLs of the engine: NUL-terminated byte strings, usually in memory handles whose size is the
// length plus one. Splitting into components, resolution against a base (RFC 1808 with the
// engine's dot-segment removal), normalisation, escaping and unescaping. No result is longer
// than kUrlMax - 1 characters: everything a URL operation writes fits a buffer of kUrlMax bytes
// with its NUL.
#pragma once

#include <cstdint>

struct NqMID;

constexpr int32_t kUrlMax = 1024;

enum UrlPart : int32_t { kUrlScheme, kUrlNetloc, kUrlPath, kUrlParams, kUrlQuery, kUrlFragment };

// The components of a parsed URL: a start into the URL (null when absent) and a length, without
// the delimiters (':', "//", ';', '?', '#').
struct UrlComps {
    const char* start[6];
    uint16_t len[6];
    const char* url;
};

// False (and the record as far as it was filled) for null, for a component longer than
// kUrlMax or a port that is not a number of 0-65535.
bool UrlParse(UrlComps* comps, const char* url);
const char* UrlGetPart(const char* url, UrlPart part, int32_t* len);
const char* UrlGetScheme(const char* url, int32_t* len);
const char* UrlGetNetloc(const char* url, int32_t* len);
const char* UrlGetPath(const char* url, int32_t* len);
const char* UrlGetParams(const char* url, int32_t* len);
const char* UrlGetQuery(const char* url, int32_t* len);
const char* UrlGetFragment(const char* url, int32_t* len);
const char* UrlGetHost(const char* url, int32_t* len); // the netloc up to its first ':'
const char* UrlGetPort(const char* url, int32_t* len); // the digits after it, null when none

bool UrlIsRelative(const char* url);
bool UrlIsWellFormed(const char* url);
bool UrlIsFragmentOnly(const char* url);
bool UrlIsTel(const char* url);
bool UrlIsMailto(const char* url);
bool UrlSchemeIsHttp(const char* url);
// The same scheme, netloc and path, all non-empty, without ASCII case.
bool UrlSameResource(const char* a, const char* b);
bool UrlBlocksEqual(NqMID* a, NqMID* b); // two blocks of equal size and bytes

// Resolution into out (kUrlMax bytes): 1, or 0 when an input or the result is too long.
int32_t UrlResolve(char* out, const char* base, const char* relative);
// A new handle with the result; "bad://url\n" when resolution fails with a base; null without
// one.
NqMID* UrlResolveMID(NqMID* base, NqMID* relative);

// The reference that resolves against base to target, into out (kUrlMax bytes): a target of
// another scheme or netloc is copied; 1, or 0 when the result is too long. The handle form
// answers "bad://url\n" on failure with a base, null without one; UrlRelativeMID is the same
// with the target first.
int32_t UrlMakeRelative(char* out, const char* base, const char* target);
NqMID* UrlMakeRelativeMID(NqMID* base, NqMID* target);
NqMID* UrlRelativeMID(NqMID* url, NqMID* base);

void UrlNormalize(char* url); // in place
NqMID* UrlNormalizeMID(NqMID* url); // normalised and cut to its length + 1
// Resolves a relative URL against the base (none: kept) and normalises; takes over url.
NqMID* UrlAbsolutize(NqMID* base, NqMID* url);
// "proxys:" to "https:" and back in new blocks (the input's reference taken over); a URL of
// another scheme is reported and returned as it is.
NqMID* UrlProxysToHttps(NqMID* url);
NqMID* UrlHttpsToProxys(NqMID* url);
void UrlStripQuery(NqMID* url); // cut at the first '?'
// Inserts the root '/' of a URL without a path (the handle grows by one); false when nothing
// changed.
bool UrlAddRootPath(NqMID* url);
void UrlTrimBlock(NqMID* url); // the block cut to its text's length + 1

// Escaping of a NUL-terminated text into destination (size: the destination's bytes; null
// counts): the length needed including the NUL. A destination too small gets the whole escapes
// that fit and a NUL. The NoCheck form does not report a negative result.
int32_t UrlEscape(char* destination, const char* source, int32_t size);
int32_t UrlEscapeSpaces20(char* destination, const char* source, int32_t size);
int32_t UrlEscapeForm(char* destination, const char* source, int32_t size);
int32_t UrlEscapeFormNoCheck(char* destination, const char* source, int32_t size);
int32_t UrlEscapeDouble(char* destination, const char* source, int32_t size);
int32_t UrlEscapeKeepReserved(char* destination, const char* source, int32_t size);
// A text of 16-bit units up to a zero unit, every byte escaped ('+' for a space).
int32_t UrlEscapeWide(char* destination, const uint16_t* source, int32_t size);
int32_t UrlEscapeCore(char* destination, const char* source, int32_t size, const char* prefix,
                      int32_t prefixLength, bool reserved, bool spaceRuleA, bool spaceRuleB);

// Unescaping into destination (at most size - 1 bytes and a NUL; null only measures): the output
// length plus one. "%" and two hexadecimal digits give the byte, any other '%' stays; a "%00"
// ends the text there.
int32_t UrlUnescape(char* destination, const char* source, int32_t size);
int32_t UrlUnescapeNoCheck(char* destination, const char* source, int32_t size);
int32_t UrlUnescapeKeepPlus(char* destination, const char* source, int32_t size);
int32_t UrlUnescapeFormKeepPlus(char* destination, const char* source, int32_t size);
int32_t UrlUnescapeCore(char* destination, const char* source, int32_t size, bool plus,
                        bool leadingPlus);

// Query pairs: a name, '=' and a value (or a name alone) up to the next '&', as new blocks (no
// value block for a name alone); the position after the pair, or null when the walk ends (an
// empty name, a pair beginning with '=', the end or a '#'). UrlQueryGetValue walks the pairs
// after the URL's first '?' (from its start without one): the value of the first pair of the
// name.
const char* UrlQueryNextPair(const char* cursor, NqMID** name, NqMID** value);
bool UrlQueryGetValue(const char* url, const char* name, NqMID** value);
// A file name for a download (a new block): from a saved page's original URL, the text after
// "f=/" in the query up to '&', else the path's last segment, else the whole URL.
NqMID* UrlFileName(NqMID* url);
const char* UrlSkipSpace(const char* text); // past blanks, tabs, CR and LF

// The text of a handle (up to its NUL or its size) into buffer; false when it does not fit with
// a NUL. A null handle gives "".
bool UrlCopyFromMID(NqMID* mid, char* buffer, int32_t size);
