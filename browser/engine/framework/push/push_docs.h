// Readers of the pushed documents: service indications, service loadings, cache operations
// (the standard and the vendor vocabulary) and session-initiation contact points. Each reads a
// token stream (a text document is compiled first by the caller) into a record of bounded
// texts; every length is checked against the bytes given, and a value that does not fit its
// field refuses the document instead of being cut.
#pragma once

#include <cstdint>

#include "browser/engine/framework/wapstack/wdp_address.h"

constexpr int32_t kPushTextMax = 4096; // an indication's message, with its NUL
constexpr int32_t kPushUrlMax = 1024;  // an href or a cache-operation URI, with its NUL
constexpr int32_t kPushIdMax = 256;    // si-id
constexpr int32_t kPushDateMax = 24;   // "YYYY-MM-DDThh:mm:ssZ" and its NUL

// A service indication as read: action letter N (signal-none), L, M, H or X (delete); the
// message (text content joined in order), the href as written (empty: none), si-id and the
// two dates in the form "%Y-%m-%dT%H:%M:%SZ" (empty: none or dropped).
struct PushSiDoc {
    char action;
    bool hasHref;
    char text[kPushTextMax];
    char href[kPushUrlMax];
    char id[kPushIdMax];
    char created[kPushDateMax];
    char expires[kPushDateMax];
};

// Why a document was refused (0: read).
enum PushDocError : int32_t {
    kPushDocOk = 0,
    kPushDocBadWbxml,   // the token stream does not open
    kPushDocBadRoot,    // another root element, or a missing child that must be there
    kPushDocBadAction,  // an action outside the list
    kPushDocNoText,     // an indication without message
    kPushDocNoHref,     // a service loading without href
    kPushDocTooLong,    // a value longer than its field
    kPushDocSignalNone, // an indication with "signal-none" (dropped by rule)
};

// A service indication in WBXML (the SI code pages; literal names of a compiled text form are
// read the same way).
int32_t PushSiRead(const uint8_t* wbxml, int32_t length, PushSiDoc* out);
// A date value as the document carries it (text with its NUL, or packed BCD of up to 7 bytes;
// count is the value's bytes): the normalised text into out (kPushDateMax), or empty when the
// value is dropped (9 to 20 bytes, a nibble that is no decimal digit).
void PushSiDate(const uint8_t* value, int32_t count, bool opaque, char* out);

// A service loading: the action letter 'H' (execute-high), 'L' (execute-low, also when the
// action is absent) or 'C' (cache), and the href as written.
struct PushSlDoc {
    char action;
    char href[kPushUrlMax];
};
int32_t PushSlRead(const uint8_t* wbxml, int32_t length, PushSlDoc* out);

// A cache operation: each child that invalidates, in order (service 0 object, 1 service; uri
// empty when the child carries none).
constexpr int32_t kPushCacheOpMax = 32;
struct PushCacheOp {
    bool service;
    char uri[kPushUrlMax];
};
struct PushCacheOpDoc {
    int32_t count;
    PushCacheOp ops[kPushCacheOpMax];
};
// vendor: the vendor's upper-case vocabulary instead of the standard one.
int32_t PushCacheOpRead(const uint8_t* wbxml, int32_t length, bool vendor, PushCacheOpDoc* out);

// A session-initiation document: version, the contact points (addresses of WSP proxies) and,
// from version 1 on, the HTTP contact points with their flag bytes.
constexpr int32_t kSiaMaxContacts = 16;
constexpr int32_t kSiaMaxAddress = 25;
constexpr uint16_t kSiaHttpDefaultPort = 4035;
struct SiaDoc {
    uint8_t version;
    int32_t contactCount;
    WdpAddress contacts[kSiaMaxContacts];
    int32_t httpCount;
    WdpAddress http[kSiaMaxContacts];
    uint8_t httpFlags[kSiaMaxContacts];
};
// false for a length that runs past the content; a malformed contact point ends its list.
bool SiaRead(const uint8_t* data, int32_t length, SiaDoc* out);
// One contact point at data (a first byte with the bearer and port flags and the address
// length, then the bearer, the port and the address): its bytes, or 0 when malformed.
int32_t SiaReadContact(const uint8_t* data, int32_t length, uint16_t defaultPort, WdpAddress* out);
