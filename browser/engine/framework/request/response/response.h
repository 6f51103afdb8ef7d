// What happens to a response before its consumers see it: the status rewrites of the response
// start (Retry-After, 304, 498, the response URL and the trust mark), the one detour an action
// may take (a redirect, read to its end and dropped, then the action sent again with its own
// consumers) and the redirect's changes to the request.
#pragma once

#include <cstdint>

struct NqMID;

// Request-layer codes of this step.
constexpr int32_t kRespTooManyRedirects = 19, kRespMalformed = 20, kRespNotAcceptable = 21,
                  kRespRefused = 22, kRespUndecodable = 23;

// The same scheme, host (without ASCII case) and port (the scheme's own when none is named).
bool ResponseSameOrigin(const char* a, const char* b);

// The start's rewrites, in order: a 503 with Retry-After records the host and, with a body,
// becomes a 200 cached for the seconds recorded (Cache-Control replaced); a 304 the request did
// not ask for itself becomes 20; a 2xx's x-vd-proxy-request-uri or Content-Location moves the
// response URL within the origin fetched; the trust mark (docFlags bit 1) is set for the URL
// fetched; a 498 becomes 400. The status to go on with.
int32_t ResponseRewriteStart(NqMID* action, int32_t status, NqMID* headers);

// The redirect of a 301, 302, 303 or 307: the Location (resolved against the request URL)
// replaces the request and response URLs; every status but 307 turns a request other than a
// GET or HEAD into a GET without body, Content-Type or Content-Length; a move to another origin
// drops Authorization. Feedback entry 3 hears the new URL. 1 when the action now points there.
int32_t RequestApplyRedirect(NqMID* action, int32_t status, NqMID* location);

// The detour step of a response start: 1 when a detour took over (the response is read to its
// end and dropped, then the action runs again), 0 when the status goes to the consumers as
// *status (a navigation request out of redirects gets 19, one without a usable Location 20).
int32_t RequestDetour(NqMID* action, int32_t* status, NqMID* headers);

// The detour's consumers in place of the action's (saved in the work record): 1 when it
// started, 0 when one is active already. DetourEnd puts the saved ones back.
int32_t DetourBegin(NqMID* action, uint32_t block, uint32_t stream, uint32_t feedback);
// The same with the hook DetourEnd calls (after the consumers are back) and, with keepsBody, the
// response's body kept for the detour's block consumer instead of being dropped.
using DetourEndHook = void (*)(NqMID* action);
int32_t DetourBeginEx(NqMID* action, uint32_t block, uint32_t stream, uint32_t feedback,
                      DetourEndHook end, bool keepsBody);
void DetourEnd(NqMID* action);
bool DetourActive(NqMID* action);
bool DetourKeepsBody(NqMID* action);
// The conflict detour of a trusted 409: its body, a management document, goes to the remote
// management module, which holds the action until a "retry" sends it again (or its session
// ends it). 1 when it started.
int32_t RequestConflictDetour(NqMID* action);
// The restart detour: the response read to its end and dropped (progress still reported to
// the saved feedback), then DetourRestart.
int32_t DetourBeginRestart(NqMID* action);
// The end of a restart detour: the saved consumers back, the work record and document reset
// (the response URL and the detour budget kept), and the running action placed ready again.
void DetourRestart(NqMID* action);
// The same for any first try that goes again (endOnProxy: its proxy ends the request first).
void ResponseRestart(NqMID* action, bool endOnProxy);
// The document dropped (its response URL kept) and the work record reset (the detour budget,
// the caller's own conditional and a detour's saved consumers kept); nothing requeued.
void RequestResetDocument(NqMID* action);
// A parked action (as every detour leaves it) sent again: the document dropped, the detour's
// saved consumers back, the work record reset, the action requeued (to the front of its ready
// queue when it has a proxy or force is set, else to the new queue for a fresh start) and the
// manager kicked. The caller keeps its reference. RequestRetry is RequestRetryEx(action, false).
void RequestRetryEx(NqMID* action, bool force);

struct RequestParams;
struct RequestResult;
// Whether the response's content type (document->originalTypeMID, the Content-Type value, and
// document->type) may go to the request's consumers: cacheFlags bit 4 takes everything; accept
// kind 5 asks the request's Accept header (none: anything); kinds 0-4 ask the content type
// table (kind 0 any known type, 1 what the engine shows or converts, 2 plug-in content, 3
// images and plug-ins, 4 style sheets); types for trusted documents only need docFlags bit 1.
bool RequestAcceptable(const RequestParams* request, const RequestResult* document);
// The Accept header of an accept kind 0-4 (every type the kind takes, with its parameter) set
// in the list; nothing for kind 5.
void RequestBuildAccept(uint8_t acceptKind, NqMID* headers);
// The type number of a Content-Type value (its parameters left out); 0 for none or unknown.
int32_t ResponseTypeNumber(NqMID* contentType);
