// The task layer and its readers: what a go asks for (its target, query, Referer, credentials,
// variables and post data), the engine's internal URLs and "tel:" targets, the deck's meta and
// space attributes, the store actions of a page, and the one go in flight per context with the
// routing of its reply. Results in handles are new handles that the caller owns.
#pragma once

#include <cstdint>

#include "browser/engine/framework/wbxml/wbxml.h"

struct NqMID;
struct NqNetProxyInstance;

// Message codes of the task layer.
constexpr int32_t kNavAccessDenied = 5123;
constexpr int32_t kNavUnsupportedType = 5127;
constexpr int32_t kNavMalformedUrl = 7715;
constexpr int32_t kNavBodyTooLarge = 7724;
constexpr int32_t kNavTargetMax = 1024; // characters of a target after unescaping

// --- targets (task_url.cpp) -------------------------------------------------------------------
// url with query appended into out (size bytes): after '?' when url has none, after '&' when its
// query holds a '=', directly when it has a '?' without '='. False when it does not fit.
bool NavJoinQuery(char* out, int32_t size, const char* url, const char* query);
// The target unescaped into out (kNavTargetMax + 1 bytes): 0, or kNavMalformedUrl for a target
// longer than kNavTargetMax characters once unescaped or one holding an escaped NUL (either
// would be cut into another URL).
int32_t NavUnescapeTarget(const char* target, char* out);
// The directory key of a URL: scheme, "://" (":" without "//"), host, and the path up to its last
// '/' when the last segment holds '.' or '?', else the whole path. False when it does not fit.
bool BrowserDirectoryKey(const char* url, char* out, int32_t size);
// Whether credentials of the page at current may go along to target: both http(s) (a "proxys:"
// page counts as its "https:" form), different URLs, the same directory key.
bool BrowserShareCredentials(const char* current, const char* target);
// The Referer a page at current gives to target into out: false for none (a secure page to an
// "http:" target, a page that is not "http:" or secure, "browser:http.referer" off). A
// "proxys:" page is given in its "https:" form.
bool BrowserRefererFor(const char* current, const char* target, char* out, int32_t size);

// --- internal URLs (internal_urls.cpp, tel_url.cpp) -------------------------------------------
enum NavInternalFlags : uint8_t { kNavInternalReplaces = 1 };
struct NavInternalEntry {
    const char* prefix;
    uint8_t length; // compared with case over exactly this many bytes
    uint8_t flags;
};
constexpr int32_t kNavInternalCount = 22;
extern const NavInternalEntry kNavInternalTable[kNavInternalCount];
// The first entry of the table that takes url (the last one takes any).
int32_t NavInternalFind(const char* url);
int32_t BrowserUrlIsInternal(const char* url);
bool BrowserUrlIsInternalScheme(const char* url);
bool BrowserUrlIsWtai(const char* url);
bool BrowserUrlIsDevice(const char* url);
bool BrowserUrlIsError(const char* url);
bool BrowserUrlIsFile(const char* url);
bool BrowserUrlIsSnap(const char* url);
bool BrowserUrlIsProxy(const char* url);
bool BrowserUrlIsDownload(const char* url);
bool BrowserUrlIsMms(const char* url);
bool BrowserUrlIsContentId(const char* url);
// A URL the engine never answers itself (network, store and saved-page schemes).
bool NavUrlIsFetched(const char* url);
// The error page's URL for a message code.
const char* NavErrorUrl(int32_t code);
// The client version, with " WEAK" when the secure layer is weak (a static text).
const char* BrowserClientVersion(int32_t weak);
// Whether a pushed alert's resolved href may be shown for the pushing site: absolute, and its
// host ends, on a label boundary and without case, with the base URL's host.
bool BrowserAlertHrefAllowed(const char* href, const char* base);

// A pushed alert document (alert_message.cpp): its urgency ('L', 'M', 'H', 'N'; 'M' for any
// other value; 'X' for an empty label), count (at most 8 digits, else empty), label and href
// resolved against the pushing site's URL. False for a document that is not an alert, has no
// label or href, or whose href leaves the pusher's host (the alert is dropped).
constexpr int32_t kUrlHrefMax = 1024;
struct NavAlert {
    char urgency;
    char count[9];
    char label[256];
    char url[kUrlHrefMax];
};
bool BrowserParseAlertMessage(const uint8_t* data, int32_t size, const char* baseUrl, NavAlert* alert);
// The alert pushed to the alert glue: its answer, or -1 when the document gives none.
int32_t BrowserPushAlertMessage(const uint8_t* data, int32_t size, const char* baseUrl);

// A "tel:" target: the number (NUL-terminated, empty when none) and its parameters.
struct NavTelCall {
    char number[64];
    char postDial[64];
    char subaddress[32];
    char context[64];
};
// False for a text that is not "tel:", leaves nothing to call or holds a value too long.
bool NavParseTel(const char* url, NavTelCall* call);

// The proxy for a fetch of the URL (one reference, the caller's; null: none): application "w2"
// with browser:provider-id (none when unset), among the proxies provisioning binds to the URL.
NqNetProxyInstance* BrowserSelectProxy(NqMID* ctx, NqMID* url);

// The built-in decks (decks/, compiled at build time, library nq_engine_decks): the compiled
// bytes of a resource number and their size, null when there is none; the resource of an
// engine page's URL (its fragment aside), 0 when it has none.
// The language table comes first (resource_sets.cpp), then the decks.
const uint8_t* BrowserFindResource(int32_t id, int32_t* size);
int32_t BrowserInternalDeckId(const char* url);

// --- resource tables (resource_sets.cpp) -----------------------------------------------------
// Whether the locale name of a table is the language: equal without case up to the language's
// end, a blank or ';', where the name ends or goes on with '-'.
int32_t BrowserResourceLocaleMatches(const char* name, const char* language);
// The first of count names that matches the language, else 0 (the first table).
int32_t BrowserChooseResourceTable(const char* language, const char* const* names, int32_t count);
// A resource of the table of the suite's language (chosen at the first look-up after a reset),
// null and 0 when it has none; the chosen table's locale name ("" before the choice); the
// choice forgotten (the language changed).
const uint8_t* BrowserFindLanguageResource(int32_t id, int32_t* size);
const char* BrowserResourceTableName();
void BrowserResetResources();

// --- deck fields (deck_fields.cpp) ------------------------------------------------------------
// A variable name: a letter or '_' first, then letters, digits and '_'.
bool BrowserVarNameValid(const char* name, int32_t length);
// A name or value a page may store or send: no byte below 32 but tab, CR and LF.
bool BrowserFieldTextValid(const char* text, int32_t length);
// The variables of a task: its "vars" attribute, else its setvar children with valid names. A
// name or value with control bytes makes *refused 1 and leaves that pair out. Null when none.
NqMID* BrowserGetSetVars(WBXMLDoc* doc, WBXMLDesc element, int32_t* refused);
// A head meta of that name (not p:forua="false"): content "X!Y" counts for matchValue X,
// "!Y" only with allowBare, content without '!' always (a later one replaces it). Null: none.
NqMID* BrowserGetMeta(WBXMLDoc* doc, const char* name, const char* matchValue, int32_t allowBare);
int32_t BrowserGetMetaBool(WBXMLDoc* doc, const char* name, const char* matchValue,
                           int32_t allowBare, int32_t fallback);

// --- replaced elements' sources and texts (deck_sources.cpp) ----------------------------------
// The absolute URL of an element's picture: an object's "codebase" (below 1023 characters)
// first becomes the base; a "localsrc" naming a built-in icon gives none (the icon is drawn),
// another "localsrc" leaves only "src"; otherwise "src", else "data". An empty value gives none;
// a relative one is resolved against the base (null or "": kept as it stands).
NqMID* BrowserGetSourceUrl(WBXMLDoc* doc, const char* base, WBXMLDesc element);
NqMID* BrowserGetSrcUrl(WBXMLDoc* doc, const char* base, WBXMLDesc element); // "src" only
// The alternative text: a non-empty "alt", else the element's first text that is not blank
// (trimmed); null when neither. An object's fallback label is that text alone.
NqMID* BrowserGetAltText(WBXMLDoc* doc, WBXMLDesc element);
NqMID* BrowserGetObjectLabel(WBXMLDoc* doc, WBXMLDesc element);
// hspace and vspace as pixels (percentages of the width and height, at most 100%; values above
// the width or negative are not kept): 0 when not given.
void BrowserGetSpaceAttrs(WBXMLDoc* doc, WBXMLDesc element, int32_t width, int32_t height,
                          int32_t* hspace, int32_t* vspace);
// The same over attribute texts (null: not given).
void BrowserSpaceValues(const char* hspaceText, const char* vspaceText, int32_t width,
                        int32_t height, int32_t* hspace, int32_t* vspace);

// --- titles (deck_titles.cpp) ------------------------------------------------------------------
// The title of an element: its "title", else the title of the document's head, else the first
// text of the element outside its paragraphs (entering other children but select, input and
// br); written into buffer (size bytes, NUL-terminated) when given. The answer is the title's
// length with its NUL, 0 when there is none.
int32_t BrowserGetTitle(WBXMLDoc* doc, WBXMLDesc element, char* buffer, int32_t size);
// The title in a new handle, line breaks made blanks and cut to maxChars characters; none when
// the title's length with its NUL is below 2 or above 256.
NqMID* BrowserTitleHandle(WBXMLDoc* doc, WBXMLDesc element, int32_t maxChars);
// Line feeds and carriage returns become blanks; the byte length of the first maxChars
// characters (UTF-8; a cut sequence ends the text).
int32_t BrowserCleanText(char* text, int32_t maxChars);

// --- post data (post_data.cpp) ----------------------------------------------------------------
constexpr int32_t kPostFieldMax = 128;
extern const char kPostBoundary[];
enum PostProxyKind : int32_t { kPostProxyWsp = 1, kPostProxyHttp = 2 };
struct PostData {
    NqMID* body;      // the encoded fields
    char type[64];    // its Content-Type (without the boundary parameter)
    int32_t multipart;
};
// The body of a go or form: its "postdata" attribute, else its postfield children then the
// pairs of formVars (a variable list, may be null), URL-encoded or multipart. 0, or
// kNavBodyTooLarge when a field cannot be encoded (control bytes, more than kPostFieldMax fields
// in multipart, a multipart name that would break its header, a value holding the boundary).
int32_t BrowserBuildPostData(WBXMLDoc* doc, WBXMLDesc element, NqMID* formVars, int32_t multipart,
                             int32_t proxyKind, PostData* out);

// --- task elements (task_run.cpp) ------------------------------------------------------------
// Task element kinds: 6 go, 1 prev, 5 refresh, 4 noop, 8 spawn, 9 exit, 10 throw, 0 anything else.
enum NavTaskKindCode : int32_t {
    kTaskPrev = 1,
    kTaskNoop = 4,
    kTaskRefresh = 5,
    kTaskGo = 6,
    kTaskSpawn = 8,
    kTaskExit = 9,
    kTaskThrow = 10,
};
int32_t NavTaskKind(WBXMLDoc* doc, WBXMLDesc element);
// Runs a task element of the context's deck: a go (its setvar children set, with method "post"
// its body built from its postfields), prev, refresh; noop and other elements run nothing. 1
// when a task ran.
int32_t NavTaskRun(NqMID* ctx, WBXMLDoc* doc, WBXMLDesc task);
// A step of delta entries in the context's history (history_step.cpp): the entry there shown
// again and its card's onenterbackward (a step back) or onenterforward run; a step past either
// end stops there, one that stays on the current entry does nothing.
void NavHistoryMove(NqMID* ctx, int32_t zero, int32_t delta);
// The same step by delta, the repost prompt asked first when the entry needs it (ask).
void NavHistoryStep(NqMID* ctx, int32_t delta, bool ask);
// A go to href, resolved against the page's base URL, else the context's URL; with body (of
// Content-Type type) a post. 1 when it started.
int32_t NavTaskGoHref(NqMID* ctx, NqMID* href, NqMID* body, const char* type);

// --- store actions (store_actions.cpp) --------------------------------------------------------
// Whether a page at url may run store actions: the engine's built-in decks and local files.
bool BrowserStoreActionsAllowed(const char* url);
// Whether a store action may write key: only the "tmp:" and "ui:" namespaces.
bool BrowserStoreKeyAllowed(const char* key);
// The store actions and effects of element for a page at url: 1 when one ran, 0 when none did; -1
// when the page may not run them or a key was refused (nothing of it written).
int32_t BrowserRunStoreActions(const char* url, WBXMLDoc* doc, WBXMLDesc element);
// The store actions and effects (the inline text of "effect"/"wax:effect" evaluated; only the
// engine's own pages call engine actions from it) of element for the page of ctx: as
// BrowserRunStoreActions.
int32_t NavRunWax(NqMID* ctx, WBXMLDoc* doc, WBXMLDesc element);

// --- the go in flight (nav_go.cpp) ------------------------------------------------------------
// Reply handling by status and content-type index.
enum NavReplyRoute : int32_t {
    kNavReplyKeepPage,   // 204, 205: the page stays, the task's effects apply
    kNavReplyDocument,   // 10: the deck
    kNavReplyScript,     // 11: a script run
    kNavReplyMmc,        // 3
    kNavReplyCacheOp,    // 5
    kNavReplyFinish,     // 6
    kNavReplyPartial,    // status 22: the partial document with a notice
    kNavReplyUnsupported // 5127
};
NavReplyRoute NavRouteReply(int32_t status, int32_t contentIndex);
constexpr uint32_t kNavGoStampStep = 0xDEADBEEFu;
// Starts the go of action on ctx (one reference of action kept): the older pending action, if
// any, is returned (its reference the caller's, to abort); the stamp advances.
NqMID* NavGoBegin(NqMID* ctx, NqMID* action);
// The pending action of ctx (no reference of its own), null when no go is in flight.
NqMID* NavGoPending(NqMID* ctx);
// Whether action is the pending action of ctx.
bool NavGoIsPending(NqMID* ctx, NqMID* action);
// The reply of action ends the go of ctx: true when it is the pending one (the go is cleared and
// its reference released); false for a late or foreign reply, which is to be dropped.
bool NavGoFinish(NqMID* ctx, NqMID* action);
void NavGoClear(NqMID* ctx); // forgets the pending go (its reference released)
uint32_t NavGoStamp(NqMID* ctx);
void NavGoMarkStamp(NqMID* ctx);
bool NavGoStampUnchanged(NqMID* ctx);
// Test hook: the stamp of ctx set.
void nav_go_set_stamp(NqMID* ctx, uint32_t stamp);
// A go whose target begins "device:retry" (any case beyond the prefix) is a retry.
bool NavGoIsRetry(const char* url);
// POST redirected to GET: the body and its Content-Type and Content-Length dropped from headers.
void NavDropPostBody(NqMID* headers, NqMID** body);
