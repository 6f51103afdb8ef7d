// The engine's navigation road: a task code (BrowserDoAction) becomes a go of the context, the
// go's request goes through the network action glue (TVNetStart) to the request manager, and its
// reply comes back from the event loop as the context's new deck, a built-in page for an error,
// or nothing (204, 205). One go is in flight per context: a newer go cancels the older one.
#pragma once

#include <cstdint>

struct NqMID;
struct NavRootDoc;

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
    kDoExit = 17,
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
// whether the user already let it cross between a secure and a plain page, and whether its deck
// opens a child context (a spawn: the page that spawned it comes back with the child's exit).
struct NavGoRequest {
    NqMID* url;
    NqMID* body;
    const char* type;
    NqMID* headers;
    int32_t reload;
    int32_t asked;
    int32_t spawn;
    uint32_t spawnTag, spawnDeckLength; // the spawn element of the page, when one asked
};

// What the reply of a go needs to know of it: whether its deck opens a child context, and the
// spawn element (its descriptor and its deck's length) that the child's exit comes back to.
struct NavGoNote {
    bool spawn;
    uint32_t tag, deckLength;
};

// A task of the engine: 1 when it started a go or changed the page, 0 when it did nothing.
int32_t BrowserDoAction(NqMID* ctx, int32_t code, NqMID* url, NqMID* vars, int32_t flag);
// The last step of a task's go (nav_tasks.cpp): a post whose reply the cache holds only in its
// must-revalidate state asks the repost prompt first (unless "ui:RepostPrompt" is "OFF"), else
// the go starts (NavGoFetch). 1 when it started or waits for the answer.
int32_t NavTaskSubmit(NqMID* ctx, const NavGoRequest* go);
// Starts the go of ctx (nav_fetch.cpp): an engine page is answered at once from the built-in
// decks; a go between a secure and a plain page waits for the security prompt's answer (which
// goes on through NavGoContinue); any other target is fetched, the pending go of ctx cancelled
// first. 1 when it started or waits.
int32_t NavGoFetch(NqMID* ctx, const NavGoRequest* go);
// A go's body as the request's: a POST of the body (one more reference) with its Content-Type
// (form encoding by default); nothing without a body.
struct RequestParams;
void NavRequestTakeBody(RequestParams* request, const NavGoRequest* go);
// The pending go of ctx cancelled (its consumers hear no more of it) and forgotten.
void NavGoCancel(NqMID* ctx);
// The request manager's cancel of action: when it is the current context's page load, the
// pending go is abandoned first (the failure the manager then delivers is dropped).
void NavGoClearPendingFor(NqMID* action);
// The retry slot (nav_retry.cpp): the last failed go kept whole for "device:retry". Its URL
// ("" when the slot is empty, with "#card" when the go named one).
const char* NavRetryUrl();
// Whether the slot's resend is in flight.
bool NavRetryRunning();
void NavRetryClear();
// Arms the slot with a failed go of ctx (its URL, the card, the body of a post and its type;
// one reference of the body kept). When the slot's own resend failed, the slot keeps what it
// has and true is answered.
bool NavRetrySave(NqMID* ctx, const char* url, const char* fragment, NqMID* body, const char* type);
// The same from the failed action's request.
bool NavRetryArm(NqMID* ctx, NqMID* action, const char* fragment);
// Sends the armed request of ctx again past the cache, with its body and type: 1 when it went
// out, 0 when the slot holds nothing of ctx.
int32_t NavRetryStart(NqMID* ctx);
// The deck bytes (a compiled deck, the caller's handle) made the context's page with the URL
// it came from and the card the fragment names (nav_reply.cpp); with spawn the deck opens a
// child context above the page that asked for it. With the action that fetched it, a page that
// answered a post keeps the post (method, body, headers) in its history entry, so a step back
// to it knows the data would be sent again. With the root document shown and its multipart
// (another card of the same deck), the page shares that document's embedded loads and parts.
void NavShowDeck(NqMID* ctx, NqMID* deck, const char* url, const char* fragment,
                 const NavGoNote* spawn = nullptr, NqMID* action = nullptr,
                 const NavRootDoc* shown = nullptr, uint32_t multipart = 0);
// A plain go (no body, no reload, no spawn) to a card of the deck the context shows (url, the
// target without its fragment, is the page's own URL and the fragment names the card) is taken
// from the deck in hand, as a card of the same deck is in WML, never fetched again: true when
// the card was shown so (nav_fetch.cpp); false leaves the go to the caller's fetch.
bool NavShowCardInHand(NqMID* ctx, const char* url, const char* fragment);
// A failed go of ctx that keeps the page (an unsupported type): the context's own finished
// callback hears the code; without one the engine's error dialog shows the code's message.
void NavGoFail(NqMID* ctx, int32_t code);
// The child context on top of ctx's stack ends: the page that spawned it is shown again and the
// values (NUL-separated texts, none) go to its receive list. 0 when ctx holds no child.
int32_t NavExitChild(NqMID* ctx, NqMID* values);
// The note a go's action carries to its reply (its requester block): whether the deck spawns a
// child context, and the card the target named (copied into fragment, at most room bytes).
NqMID* NavGoNoteNew(const NavGoNote& note, const char* fragment);
NavGoNote NavGoNoteRead(NqMID* note, char* fragment, int32_t room);
// A spawn of the page's element tag (0: none) to url: the deck opens a child context of ctx.
int32_t NavSpawn(NqMID* ctx, NqMID* url, uint32_t tag, uint32_t deckLength);
// The same-page record of ctx (nav_same_page.cpp; NavSetSameRecord stores a referenced copy):
// copied into out without references (false when none), and given back.
bool NavSameRecord(NqMID* ctx, NavRootDoc* out);
void NavDropSameRecord(NqMID* ctx);
// The built-in error page for a message code.
void NavShowError(NqMID* ctx, int32_t code);
// A built-in engine page by URL; false when the URL names none.
bool NavShowBuiltIn(NqMID* ctx, const char* url);
// Plug-in documents (nav_plugin.cpp): whether replies of the content type go to a plug-in (a
// streamed or object type with a service registered for it); the reply of action handed to the
// plug-in host as ctx's current plug-in document (the one before closed; 0 when it could not
// play); ctx's current record (0: none); its close; the slot of a context that goes, and every
// slot at shutdown.
bool NavPluginType(int32_t type);
int32_t NavPluginPlay(NqMID* ctx, NqMID* action);
uint32_t NavPluginCurrent(NqMID* ctx);
void NavPluginClose(NqMID* ctx);
void NavPluginForget(NqMID* ctx);
void NavPluginForgetAll();
// The block consumer of the engine's go (nav_reply.cpp).
struct RequestBlockTable;
extern const RequestBlockTable kNavGoBlock;

// Host tools that answer the engine's tasks on a road of their own (null: the engine's road).
using NavTaskHost = void (*)(NqMID* ctx, int32_t task, NqMID* url);
using NavPostHost = void (*)(NqMID* ctx, int32_t task, NqMID* url, NqMID* body, const char* type);
using NavGoOnHost = void (*)(NqMID* ctx, NqMID* action);
// A host tool that watches the engine's own road: told of each reply of a go as it is handled.
using NavReplyWatch = void (*)(NqMID* action, int32_t status);
// ... and of each error the engine shows for a go (its error page or its error dialog).
using NavErrorWatch = void (*)(NqMID* ctx, int32_t code);
struct NavTaskHosts {
    NavTaskHost task;
    NavPostHost post;
    NavGoOnHost goOn;
    NavReplyWatch reply;
    NavErrorWatch error;
};
NavTaskHosts* NavTaskHostsOf();
