// The engine glue's small services: pushed service messages as suite alerts, the browser menu's
// requests to the engine, text and charset routines, settings, dates and random bytes.
#pragma once

#include <cstdint>

#include "browser/framework/common/nq_timeutil.h"

struct NqMID;
class NqString;
class NqTextTranscoder;

// --- alerts (type "BROWSER", source "tovaro") ---------------------------------------------
// A pushed message: the action character gives the priority ('H'/'h' high, 'M'/'m' medium,
// anything else low); 'X' deletes the alert of the message id. A message with an id that an
// alert holds already replaces it only with a later created date (byte-wise); the same or an
// earlier date drops the message, and none keeps the old one beside the new. 0 when posted or
// deleted, -1 when dropped or refused.
int32_t TVAlertPushMessage(char action, const char* text, const char* url, const char* id,
                           const char* created, const char* expires);
// A service-loading message: the URL's cached content is kept ahead of others and an alert
// offers it ("internal:serviceload" + URL) or its deletion ("SLDelete:" + URL).
int32_t TVAlertServiceLoad(char action, const char* url, const char* text);
// The "SLDelete" service's request: the URL's cache entry is given up again.
void TVServiceLoadDelete(const char* url);
// The browser alert type (one combined alert listing the browser's messages), posted once at
// start-up by the browser application: 0, or -1 when it could not be posted.
int32_t TVAlertRegisterType();
// Decimal numbers separated by any non-digit, up to the end or 'Z': year, month, day, hour,
// minute, second (tm_year since 1900, tm_mon from 0; missing ones are the first month, the
// first day and 0). False, *out untouched, for no number, more than six or a field out of
// range.
bool TVParseAlertDate(const char* text, nq_tm* out);

// --- the browser menu's requests -----------------------------------------------------------
NqMID* TVGetActiveContext(); // the engine's active navigation context, else its current one
void TVGoToUrl(NqMID* url, int32_t reset); // takes the caller's reference on the URL
void TVFindText(const char* text);
void TVGoHome();
void TVPostForwardKey();
void TVPostMenuEvent();
void TVNotImplemented();
int32_t TVUrlIsInternal(const char* url); // the engine's own URLs, which never reach the network
int32_t TVCanGoForward();                 // whether the engine acts on the forward key (238)
int32_t TVCanUseKey225();
void TVReload();          // engine action 25 (reload) on the main navigation context
int32_t TVIsPageLoaded(); // the main context's page has finished loading
// The step a key scrolls the page by where it finds nothing to focus: pixels, 0 one line, -1
// half the view, -2 the view less one line.
void TVSetScrollStep(int32_t pixels);
// The focused link's URL on the context's page (a new handle), or null.
NqMID* TVGetFocusedLinkUrl(NqMID* context);
// The context's page for the browser menu and alerts: its URL with '#' and the shown card's
// name (a new handle, null without a page) and its card's title (a new handle, empty when the
// card has none).
NqMID* TVGetPageUrl(NqMID* context);
NqMID* TVGetPageTitle(NqMID* context);
// What a new bookmark of the context's page takes: whether the page may be bookmarked at all
// (its card's "vnd.vd.markable" meta not false, and not one of the engine's own pages), the
// body of the request that fetched it (post data, a new reference, or null) and its variables
// (a new reference, or null).
int32_t TVPageIsBookmarkable(NqMID* context);
NqMID* TVGetBookmarkRequestData(NqMID* context);
NqMID* TVGetBookmarkVars(NqMID* context);
// What the details of the context's page show: its content type name, its URL (a saved page's
// unmunged), its document (one more reference) and size, the size with the pictures and style
// sheets that arrived for it, and its card's title; every text a handle with its NUL. Null
// without a page; freed with TVFreePageInfo.
struct TVPageInfo {
    NqMID* contentType;
    NqMID* url;
    NqMID* body;
    int32_t bodySize;
    int32_t totalSize;
    NqMID* title;
    uint32_t extra;
};
TVPageInfo* TVGetPageInfo(NqMID* context);
void TVFreePageInfo(TVPageInfo* info);
// The shown page's items a user may save (its pictures that arrived whole), in page order: the
// n-th one's URL, MIME type and data (a new reference); false past the last.
bool TVGetPageItem(int32_t n, NqString* url, NqString* mimeType, NqMID** data);

// --- text ----------------------------------------------------------------------------------
// Copies UTF-8 as the native form (which is UTF-8): the bytes copied, at most room - 1, with a
// NUL; *length the full length.
int32_t TVUtf8ToNative(const char* utf8, int32_t utf8Length, char* native, int32_t room,
                       int32_t* length);
// The byte offset of the first line-break opportunity of a span: just after the character
// before which the break lies (for a mandatory break, after the line-end character); 0 in
// character-wrap mode or for 0 bytes, -1 when the span holds none.
int32_t TVTextFindBreak(const char* text, int32_t bytes, int32_t wordWrap);
int32_t TVReadTextWrapSetting(); // 1 word wrap unless "browser:text.wrap" is "character"

NqTextTranscoder* TVTranscoderCreate(int32_t mib, int32_t toUtf8);
// Without output only the size needed; the second NUL-terminates and counts the NUL. -1 for a
// transcoder made for another MIBenum or direction, or bytes it cannot convert.
int32_t TVTranscodeToUtf8(NqTextTranscoder* t, int32_t mib, const void* source, int32_t size,
                          char* output);
int32_t TVTranscodeFromUtf8(NqTextTranscoder* t, int32_t mib, const char* source, int32_t size,
                            void* output);
void TVTranscoderFree(NqTextTranscoder* t);

// --- settings: the key is the prefix's bytes (none: nothing) and the formatted text --------------
// A value whose only NUL is its last byte is stored as a string, any other as data; no value
// deletes the key.
int32_t TVConfigSetValue(const char* prefix, NqMID* value, const char* format, ...);
// Integers as decimal text, strings with their NUL, data; null when absent or no store owns it.
NqMID* TVConfigGetValue(const char* prefix, const char* format, ...);
int32_t TVConfigDeleteValue(const char* prefix, const char* format, ...); // and all below
void TVConfigDelete(const char* prefix, const char* key);
int32_t TVConfigCommit(const char* prefix, const char* key); // 0: the store keeps what it takes
NqMID* TVConfigMakeKey(const char* prefix, const char* format, ...); // the bytes, no NUL
// Change notification is not offered to the engine: the key is made, nothing else (0, null).
int32_t TVConfigSetNotify(const char* prefix, const char* format, ...);
NqMID* TVConfigGetNotify(const char* prefix, const char* format, ...);

// Seconds since 1970 in the format of "phone:date.format" (default "%m/%d/%y"), as a new handle
// with its NUL; the buffer is twice the format plus one, at least 6.
NqMID* TVFormatDate(uint32_t seconds);
void TVRandomFill(uint8_t* buffer, int32_t count);

// --- certificates --------------------------------------------------------------------------
// A certificate list block: kind 1 the bytes of one WTLS certificate (or none: the trusted WTLS
// certificates, of which this system keeps none), kind 2 a list of decoded certificates.
struct TVCertListEntry {
    uint8_t version;
    NqMID* serial; // upper-case hex text
    NqMID* signatureAlg;
    NqMID* issuer;
    NqMID* notBefore; // dates in the phone's format
    NqMID* notAfter;
    NqMID* subject;
    NqMID* publicKey; // the subject public key info, upper-case hex text
    TVCertListEntry* next;
};
struct TVCertBlock {
    int32_t kind; // 1 WTLS, 2 a decoded list
    int32_t count;
    NqMID* wtls;            // kind 1: one certificate's bytes, or none
    TVCertListEntry* first; // kind 2
};
// One certificate as the certificate viewer shows it: every text a handle (none for a WTLS
// certificate's serial), the WTLS marker 1 for a decoded WTLS certificate.
struct TVCertEntry {
    NqMID* serial;
    NqMID* signatureAlg;
    NqMID* issuer;
    NqMID* notBefore;
    NqMID* notAfter;
    NqMID* subject;
    NqMID* publicKey;
    uint32_t wtls;
    uint8_t version;
};
TVCertBlock* TVGetTlsRootCerts();     // kind 2 over the TLS root store's certificates
TVCertBlock* TVGetWtlsTrustedCerts(); // kind 1, no bytes, the trusted WTLS certificates' count
TVCertBlock* TVCertBlockForWtls(const void* bytes, int32_t length); // kind 1 over a copy
// Kind 2 over every certificate of the distinct chains (certificate store records) a handle of
// 32-bit words names, each chain server first, dates in the phone's format; null for none.
TVCertBlock* TVCertBlockForChains(NqMID* list);
// The certificates of the page shown: null without a browser application, a proxy or a secure
// connection; a secure WAP gateway's stored certificate (kind 1) or the page's TLS chains (kind
// 2). Free with TVFreeSecurityInfo.
TVCertBlock* TVGetSecurityInfo();
// The query TVGetSecurityInfo asks while the engine runs (the engine binding's start installs
// TVShownPageSecurity, its stop takes it away): programs without the engine answer none.
void TVSetSecurityQuery(TVCertBlock* (*query)());
TVCertBlock* TVShownPageSecurity();
int32_t TVGetCertCount(const TVCertBlock* block);
TVCertEntry* TVGetCertificateEntry(const TVCertBlock* block, int32_t n); // null past the count
void TVFreeCertificateEntry(TVCertEntry* entry);
void TVFreeCertList(TVCertBlock* block);     // with its kind-2 list
void TVFreeSecurityInfo(TVCertBlock* block); // with its kind-1 bytes

// --- resources and locale --------------------------------------------------------------------
// A text of the engine's language resources (the texts of the resource image this build
// carries, with their NUL; icons and other kinds are not language resources): its bytes and
// size, null and 0 when there is none.
const uint8_t* TVResourceData(int32_t id, int32_t* size);
// The suite's current locale as a language tag ("en-GB"), "" when the device has none.
const char* TVGetLocaleName();
