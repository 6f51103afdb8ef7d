// Navigation contexts: everything the engine knows about one browsing window: its history (a
// committed "stable" and a working "process" stack of WML contexts, each with a stack of
// activations, one per history entry), its variables, its pending navigation and, on the
// current context only, up to eleven child contexts in numbered slots. Every record lives in a
// memory handle; handles and functions are 32-bit words. Any allocation may run the memory
// reclaimers, which may trim a stack under way: code keeps no pointer into a stack across an
// allocation and fetches it again through its handle.
#pragma once

#include <cstdint>

#include "browser/engine/browser/neighbours/nav_services.h"
#include "browser/engine/browser/neighbours/request_calls.h"

struct NqMID;

constexpr int32_t kMaxChildrenIMID = 11; // child slots; 11 also means "no slot"
constexpr int32_t kNavMaxStack = 20;     // context entries per stack, activations per entry
constexpr uint32_t kNavActivationIdStep = 0xCAFEBABE;

// An attached state {user value, release function, kind}.
struct NavState {
    uint32_t user;
    uint32_t release; // kind 0: void (*)(uint32_t); else void (*)(uint32_t, uint32_t newValue)
    uint32_t kind;
};

// Activation flags.
enum : uint16_t {
    kActDisplayMode = 3,      // bits 0-1
    kActMarkDollar = 1 << 2,  // with bit 4: "$" targets
    kActMarkPercent = 1 << 3, // "%" targets
    kActMarkDollar2 = 1 << 4,
    kActTitleValid = 1 << 7,
    kActVisited = 1 << 8,
};

struct NavActivation {
    uint32_t id;
    uint32_t visit;
    NavRootDoc rootDoc;
    uint32_t title;
    uint32_t request[kRequestParamsHeadWords]; // the first eight fields of a RequestParams
    uint32_t dataA, dataB;
    uint32_t cardObject;
    NavState state;
    uint16_t flags;
    uint16_t unused;
};
static_assert(sizeof(NavActivation) == 128);

// Context entry flags.
enum : uint8_t { kEntryNew = 1, kEntryPopByIndex = 2, kEntryHidden = 4 };

struct NavContextEntry {
    uint32_t activations; // handle of NavActivation records, 0 when none
    uint32_t variables;
    uint32_t appEntry;
    int16_t bottomTrims, topTrims;
    uint32_t wordA, wordB;
    uint8_t flags;
    uint8_t unused[3];
};
static_assert(sizeof(NavContextEntry) == 28);

// The navigation layer's block in a context (it owns more of it; these are what the engine's
// entry points read).
struct NavNavigationState {
    int32_t pageCounter, pageCounterSeen;
    int32_t pendingTask;
    uint32_t urlA, urlB;
    uint8_t goFlags;  // bits 0-1 cleared on cancel, bit 2 same page, bit 3 go pending
    uint8_t goFlags2; // bit 0 reload request
    uint8_t navFlags; // bit 0 user navigation
    uint8_t unused;
    uint32_t pendingRequest; // the request in flight, to which a context may be bound
    uint32_t layer[8];
};
enum : uint8_t { kGoPending = 1 << 3, kGoReload = 1, kNavUserNavigation = 1 };

// Context flags.
enum : uint8_t {
    kCtxTrimming = 1,
    kCtxSecondFlag = 2,
    kCtxForcedMode3 = 4,
    kCtxApplying = 8,
    kCtxLoadShown = 16,
    kCtxFirstVisit = 128,
};
enum : uint8_t { kCtx2RestartMark = 8 };

using NavReleaseCallback = void (*)(uint32_t user);
using NavRemovedCallback = void (*)(uint32_t user);
using NavStatusCallback = int32_t (*)(uint32_t user, NqMID* url); // 0 stay, 1 close, 2 leave
using NavFinishedCallback = void (*)(uint32_t user, int32_t code);

struct NavContext {
    uint32_t children[kMaxChildrenIMID];
    int32_t slotInParent;
    uint32_t userData;
    uint32_t releaseCallback, removedCallback, statusCallback, finishedCallback;
    uint32_t variables;
    uint16_t interactionFlags;
    uint16_t unused;
    uint32_t navWords[5];
    uint32_t pluginInstance;
    uint32_t childWordA, childWordB;
    uint32_t stableContextsMID, processContextsMID;
    int16_t currentStableContextIndex, currentStableHistoryIndex;
    int16_t currentProcessContextIndex, currentProcessHistoryIndex;
    uint16_t stableTrimsBottom, stableTrimsTop;
    uint16_t processTrimsBottom, processTrimsTop;
    NavState state;
    uint8_t flags;
    uint8_t flags2;
    uint8_t stepBytes[3];
    uint8_t unused2[3];
    NavNavigationState nav;
    uint32_t actionSet;
    uint32_t scriptState[4];
    NavContentSlave slave;
};

// --- creation, references, teardown ----------------------------------------------------------
NqMID* NavContextCreate(int32_t trimming, int32_t second, uint32_t userData,
                        NavReleaseCallback release, NavRemovedCallback removed,
                        NavStatusCallback status, NqMID* url);
NqMID* NavContextCreateCurrent(); // the engine's top context, stored in BrowserGlobals
bool NavContextIsLive(NqMID* ctx); // created and not yet released to its end
// The live contexts, in no order (a release reorders them).
int32_t NavContextLiveCount();
NqMID* NavContextLiveAt(int32_t index);
void NavContextRetain(NqMID* ctx);
void NavContextRelease(NqMID* ctx);
NqMID* NavContextGetUrl(NqMID* ctx); // the response URL, else the requested one
NqMID* NavContextGetRequestedUrl(NqMID* ctx);
int32_t NavContextIsBusy(NqMID* ctx);
int32_t NavContextIsSettled(NqMID* ctx);
int32_t NavContextHasNoStable(NqMID* ctx);
NqMID* NavContextCurrent();
void NavContextAbortGo(NqMID* ctx);
int32_t NavContextIsLoading(NqMID* ctx); // go flags bit 3
// The context's record, locked: the address until the matching unlock.
NavContext* NavContextLock(NqMID* ctx);
void NavContextUnlock(NqMID* ctx);

// --- children of the current context ---------------------------------------------------------
NqMID* NavContextGetChild(int32_t slot);
NqMID* NavContextSetChild(int32_t slot, NqMID* ctx, int32_t releaseOld);
void NavContextRemoveAllChildren();
NqMID* NavContextOpenChild(int32_t slot, NqMID* url, uint32_t wordA, uint32_t wordB);
using NavChildVisitor = NqMID* (*)(NqMID* ctx, int32_t order, void* fn, uint32_t* slot);
NqMID* NavContextVisitChildren(NqMID* ctx, int32_t order, void* fn, NavChildVisitor visitor);
NqMID* NavContextFindShown(NqMID* ctx, int32_t order, NqMID* (*fn)(NqMID* ctx));
void NavContextDetachFromRequest(NqMID* request, NqMID* ctx, int32_t release);
// The child order list: eleven links {upper, lower} and a sentinel (index 11).
void NavChildOrderReset();
int32_t NavChildExists();
void NavChildOrderAttach(int32_t slot);
void NavChildOrderDetach(int32_t slot);
int32_t NavChildOrderNewest(); // 11 when none
int32_t NavChildOrderOldest();
int32_t NavChildOrderNext(int32_t slot, int32_t newestFirst); // the next in that order, or 11

// --- the two stacks --------------------------------------------------------------------------
void NavContextResetProcess(NqMID* ctx);
void NavContextCommit(NqMID* ctx);
void NavContextRollback(NqMID* ctx);
void NavContextPushContext(NqMID* ctx, NqMID* activations, NqMID* variables, uint32_t wordA,
                           uint32_t wordB, int32_t hidden, int32_t popByIndex);
// rootDoc and params are copied (their handles now also the activation's: the caller's
// references pass to it); title, data and card object are stored as given.
void NavContextPushActivation(NqMID* ctx, const NavRootDoc* rootDoc, const RequestParams* params,
                              NqMID* title, NqMID* dataA, NqMID* dataB, NqMID* cardObject,
                              uint16_t flags);
void NavContextTruncate(NqMID* ctx);
void NavContextPopContext(NqMID* ctx);
void NavContextMoveContext(NqMID* ctx, int32_t delta);
void NavContextSetTop(NqMID* ctx);
void NavContextSetState(NqMID* ctx, const NavState* state);
void NavContextSetWords(NqMID* ctx, uint32_t wordA, uint32_t wordB);
void NavContextSetAppEntry(NqMID* ctx, NqMID* text);
int32_t NavContextCount(NqMID* ctx);
int32_t NavContextActivationCount(NqMID* ctx, int32_t index);
bool NavContextCopyEntry(NavContextEntry* out, NqMID* ctx, int32_t index);
bool NavContextCopyActivation(NavActivation* out, NqMID* ctx, int32_t index, int32_t history);
// Copies of activations (false when there is none).
bool NavCurrentActivation(NqMID* ctx, NavActivation* out);
bool NavCurrentStableActivation(NqMID* ctx, NavActivation* out);
bool NavNextActivation(NqMID* ctx, NavActivation* out);
bool NavAdvanceActivation(NqMID* ctx, NavActivation* out);
// The stable current activation's root document (no references of its own); false when none.
bool NavStableRootDoc(NqMID* ctx, NavRootDoc* out);
// Updates of the current process activation (nothing when there is none).
// SetRootDoc takes its own references on the record; a document entity other than the one held
// clears the visited bit. A multipart body in params passes to the activation, reference and
// all (params->multipart becomes 0); without a current activation params keep it.
void NavActivationSetRootDoc(NqMID* ctx, const NavRootDoc* rootDoc, RequestParams* params);
// The current root document (no references of its own; false when none); the activation's
// multipart body, when it has one, is copied into params with a reference of its own.
bool NavActivationGetRootDoc(NqMID* ctx, RequestParams* params, NavRootDoc* out);
void NavActivationNewKids(NqMID* ctx); // a new empty action set for the embedded loads
// The request words (URL to cache flags) with references of their own; the old ones released.
void NavActivationSetParams(NqMID* ctx, const RequestParams* params);
void NavActivationSetTitle(NqMID* ctx, NqMID* title, int32_t valid);
void NavActivationSetDataA(NqMID* ctx, NqMID* handle);
void NavActivationSetCardObject(NqMID* ctx, NqMID* object);
void NavActivationOrFlags(NqMID* ctx, uint16_t bits);
void NavActivationRenewId(NqMID* ctx);
void NavActivationTouch(NqMID* ctx);
// The card object of the stable and process current activations that carry the id: the stable
// one's (else the process one's) object, or a new one from the WML interface manager, given to
// both when both carry the id. None when neither does. The activations hold the references.
NqMID* NavEntryCardObject(NqMID* ctx, uint32_t activationId);
NqMID* NavStableCardObject(NqMID* ctx);
int32_t NavContextDisplayMode(NqMID* ctx);

// --- history queries -------------------------------------------------------------------------
int32_t NavHistoryEntry(NqMID* ctx, int32_t contextDelta, int32_t historyDelta, NavActivation* out);
NqMID* NavHistoryEntryUrl(NqMID* ctx, int32_t contextDelta, int32_t historyDelta);
// The entry's request parameters and root document, each with references of its own (either
// out may be null); 0 when there is no such entry.
int32_t NavHistoryEntryParams(NqMID* ctx, int32_t contextDelta, int32_t historyDelta,
                              RequestParams* params, NavRootDoc* rootDoc);
// For a task record whose go flags bits 0-2 are clear: 1 when the entry its deltas name must be
// requested again (not held, or held stale and not the page shown), with a referenced copy of
// its parameters and its data B as the record's data A when that is empty; 0 otherwise (a stale
// entry that is the page shown gives the record the slave's current request record when it has
// no document). NavHistoryNeedsRepost: the same test, 1 only for a POST, nothing changed.
int32_t NavHistoryPrevRequest(NqMID* ctx, NavTaskRecord* task, RequestParams* out);
int32_t NavHistoryNeedsRepost(NqMID* ctx, NavTaskRecord* task);
int32_t NavHistoryFindMarked(NqMID* ctx, const char* mark, int32_t skip, int32_t* contextDelta,
                             int32_t* historyDelta, RequestParams* params);
int32_t NavHistoryCurrentEntryLength();
int32_t NavHistoryCurrentIndex();

// --- maintenance -----------------------------------------------------------------------------
void NavContextDropLayouts(NqMID* ctx);
void NavCacheRevalidated(NqMID* body);
int32_t NavContextReclaimStep(NqMID* ctx);
int32_t NavContextTrim(NqMID* ctx);
void NavContextClearOneStep();
void NavContextRecordHistory(NqMID* ctx);
NqMID* NavContextTopVariables(NqMID* ctx);
void NavResetCounters(); // the activation id and visit counters (start-up)

// --- stacks as handles (the context's stack code) --------------------------------------------
int32_t NavStackLength(NqMID* stack); // entries
int32_t NavActivationsLength(NqMID* activations);
// A copy of a whole stack, taking its own references; trimming of the source while the copy
// allocates is followed, so that the copy equals the source as it ends.
NqMID* NavStackCopy(NqMID* ctx, bool fromStable);
void NavStackRelease(NqMID* stack);
void NavEntryRelease(NavContextEntry* entry);
void NavActivationRelease(NavActivation* activation);
void NavActivationRetain(NavActivation* activation); // every reference but data B's
void NavStateRelease(NavState* state, uint32_t newValue);
