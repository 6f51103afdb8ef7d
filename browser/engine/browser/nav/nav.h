// The engine's navigation road: a task code (BrowserDoAction) becomes a go of the context, the
// go's request goes through the network action glue (TVNetStart) to the request manager, and its
// reply comes back from the event loop as the context's new deck, a built-in page for an error,
// or nothing (204, 205). One go is in flight per context: a newer go cancels the older one.
#pragma once

#include <cstdint>

struct NqMID;

// The codes of BrowserDoAction that the road takes.
enum NavDoCode : int32_t {
    kDoPrev = 1,
    kDoForward = 3,
    kDoReload = 5,
    kDoGo = 6,
    kDoTimerGo = 7,
    kDoSpawn = 8,
    kDoReplace = 11,
    kDoHome = 13,
    kDoEngineSpawn = 18,
    kDoHomeGo = 20,
    kDoReloadCurrent = 24,
    kDoReloadFresh = 25,
    kDoRetry = 27,
    kDoBackward = 28,
    kDoParent = 29,
    kDoHelpGo = 31,
    kDoPlainGo = 33,
};

// What a go fetches: the target (resolved against the page), an optional body of Content-Type
// type (a POST), extra request headers (one reference taken), whether the cache is passed by,
// and whether the user already let it cross between a secure and a plain page.
struct NavGoRequest {
    NqMID* url;
    NqMID* body;
    const char* type;
    NqMID* headers;
    int32_t reload;
    int32_t asked;
};

// A task of the engine: 1 when it started a go or changed the page, 0 when it did nothing.
int32_t BrowserDoAction(NqMID* ctx, int32_t code, NqMID* url, NqMID* vars, int32_t flag);
// Starts the go of ctx (nav_fetch.cpp): an engine page is answered at once from the built-in
// decks; a go between a secure and a plain page waits for the security prompt's answer (which
// goes on through NavGoContinue); any other target is fetched, the pending go of ctx cancelled
// first. 1 when it started or waits.
int32_t NavGoFetch(NqMID* ctx, const NavGoRequest* go);
// The pending go of ctx cancelled (its consumers hear no more of it) and forgotten.
void NavGoCancel(NqMID* ctx);
// The last failed fetch of the main context, for "device:retry": its URL ("" when none).
const char* NavRetryUrl();
void NavRetryClear();
// The deck bytes (a compiled deck, the caller's handle) made the context's page with the URL
// it came from and the card the fragment names (nav_reply.cpp).
void NavShowDeck(NqMID* ctx, NqMID* deck, const char* url, const char* fragment);
// The built-in error page for a message code.
void NavShowError(NqMID* ctx, int32_t code);
// A built-in engine page by URL; false when the URL names none.
bool NavShowBuiltIn(NqMID* ctx, const char* url);
// The block consumer of the engine's go (nav_reply.cpp).
struct RequestBlockTable;
extern const RequestBlockTable kNavGoBlock;

// Host tools that answer the engine's tasks on a road of their own (null: the engine's road).
using NavTaskHost = void (*)(NqMID* ctx, int32_t task, NqMID* url);
using NavPostHost = void (*)(NqMID* ctx, int32_t task, NqMID* url, NqMID* body, const char* type);
using NavGoOnHost = void (*)(NqMID* ctx, NqMID* action);
struct NavTaskHosts {
    NavTaskHost task;
    NavPostHost post;
    NavGoOnHost goOn;
};
NavTaskHosts* NavTaskHostsOf();
