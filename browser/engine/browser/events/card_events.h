// The event table of a card: its event attributes, its do and onevent elements and the deck
// template's, the soft-key candidates in display order, and the deck access check.
#pragma once

#include <cstdint>

#include "browser/engine/framework/wbxml/wbxml.h"

// Event types (names matched without case; a name not in the table counts as 1, "accept").
enum NavEventType : int32_t {
    kNavEvAccept = 1,
    kNavEvHelp = 23,
    kNavEvSend = 24,
    kNavEvDelete = 25,
    kNavEvPrev = 26,
    kNavEvNext = 27,
    kNavEvEnterBackward = 28,
    kNavEvEnterForward = 29,
    kNavEvTimer = 30,
    kNavEvExit = 31,
    kNavEvThrow = 32,
    kNavEvPick = 33,
    kNavEvShow = 34,
    kNavEvHide = 35,
    kNavEvHome = 36,
    kNavEvEnd = 37,
};
constexpr int32_t kNavEventSlots = 38;    // indexed by type, 0 unused
constexpr int32_t kNavSoftKeyRoom = 22;   // values 1 to 22
constexpr int32_t kNavEventValues = 60;   // 1-22 soft keys, type + 22 for typed events
constexpr int32_t kNavCandidateRoom = 44; // candidates of a card or of the template
constexpr int32_t kNavShadowCompared = 61;

int32_t NavEventTypeOf(const char* name);
const char* NavEventTypeName(int32_t type); // "" for 2 to 22 and out of range

struct NavCardEvents {
    WBXMLDesc slots[kNavEventSlots];   // element or attribute descriptor per type
    WBXMLDesc values[kNavEventValues]; // [1..22] soft keys (0: empty position), [23..59] typed
    int32_t softKeys;                  // positions used in values 1 to 22
    int32_t dropped;                   // candidates past a list's room (reported)
};

// Fills events from the card (an html card's body stands for it) and the deck's template (0:
// none): answers the card's timer element, else the deck head's last refresh meta, else 0.
WBXMLDesc NavBuildCardEvents(WBXMLDoc* doc, WBXMLDesc card, WBXMLDesc deckTemplate,
                             NavCardEvents* events);

// Inserts a candidate into a soft-key list of kNavSoftKeyRoom positions (*count used): a full
// list drops an optional candidate, else gives up its last optional one (none: the candidate is
// dropped). The candidate goes behind the last used position (acceptOnly: behind the last accept
// candidate). False when it was dropped.
bool NavSoftKeyInsert(WBXMLDoc* doc, WBXMLDesc* list, int32_t* count, bool acceptOnly,
                      WBXMLDesc binding);

// The deck access check of a referrer against the deck's access domain and path: the domain a
// suffix of the referrer's host on a label boundary (without case), the path a prefix of the
// referrer's path ending at a '/' or at the end of either.
bool NavAccessDomainMatches(const char* domain, int32_t domainLength, const char* host,
                            int32_t hostLength);
bool NavAccessPathMatches(const char* path, int32_t pathLength, const char* referrerPath,
                          int32_t referrerLength);
// The deck's access element (domain default: the host of deckUrl; path default "/") against a
// referrer URL: true without an access element and for an internal referrer.
bool NavAccessAllowedUrl(WBXMLDoc* deck, const char* deckUrl, const char* referrerUrl);
// The check of a deck fetched for a context: allowed while the context shows no document, else
// as NavAccessAllowedUrl with the referrer (the page the go leaves).
bool NavAccessAllowed(struct NqMID* ctx, const char* referrerUrl, WBXMLDoc* deck,
                      const char* deckUrl);

// The event type of a binding word of the navigation layer's table (0: none); a listener told
// of every card event that runs (the card's id and the event's name; "accept" for a soft key).
struct NqMID;
int32_t NavBindingEventType(int32_t number);
using NavCardEventListener = void (*)(const char* card, const char* event);
// The card's bindings and event actions (event_actions.cpp): whether a binding table holds
// binding number; the binding number of the shown card (1 to 38, the event type it answers: 1-22
// the soft keys, 28 onenterbackward, 29 onenterforward, 30 ontimer, 34 onshow, 35 onhide) run, 1
// when it ran; the action of an event type of the shown card, with the fall-backs of help, prev
// and next, 1 when something ran.
int32_t NavBindingPresent(NqMID* table, int32_t number);
int32_t NavRunBinding(NqMID* ctx, int32_t number);
int32_t NavDoEventAction(NqMID* ctx, int32_t type);
// A task event's outcome (action 31 onexit, 32 onthrow) on element: its onevent child of that
// type runs its task, else its attribute of that name is a URL to go to. 1 when something ran.
int32_t NavRunTaskEvent(NqMID* ctx, uint32_t action, WBXMLDoc* doc, WBXMLDesc element);
// The catch child of eventTag that takes a thrown name: the one of that name, else the one
// without a name (0: none); whether element has a reset child; the names that receive a child's
// values ("receives", else "receive", split at ';' and blanks, else the receive children's names),
// NUL-separated in a new handle (null: none).
WBXMLDesc NavFindCatch(WBXMLDoc* doc, WBXMLDesc eventTag, const char* name);
int32_t NavHasResetChild(WBXMLDoc* doc, WBXMLDesc element);
NqMID* NavReceiveNames(WBXMLDoc* doc, WBXMLDesc element, int32_t kind);
// A child context remembers the task element of its parent's deck that opened it (the spawn
// element, with the length of that deck), where its outcome is handed back (rethrow.cpp).
// NavRethrow (engine_core.h) hands an exception that ctx did not catch to the context that
// encloses it: ctx, a child of the current context, ends, and the current context's spawn
// element takes the exception and its values (its catch and onthrow, or on to nothing when it
// has no catch either); an exception of the current context itself goes nowhere.
void NavContextSetSpawnTag(NqMID* child, WBXMLDesc spawn, uint32_t deckLength);
// The background fetch of the deck's rel="next" links (prefetch.cpp): each head element with
// rel "next" has its href resolved against the page and fetched with its Referer; the reply is
// dropped.
void NavPrefetchNext(NqMID* ctx, WBXMLDoc* doc);
// Runs an action descriptor of the deck: an attribute's value is a URL to go to, a task element
// runs, another element runs its first task child (event_actions.cpp). 1 when something ran.
int32_t NavRunAction(NqMID* ctx, WBXMLDoc* doc, WBXMLDesc action);
// For tests of the engine's other parts, which run no deck: a function that serves
// NavDoEventAction and the bindings that count as present and run (bit n: binding n) in place
// of the card's (null and 0: the card's own).
using NavEventActionOverride = int32_t (*)(NqMID* ctx, int32_t type);
void NavSetEventActionOverride(NavEventActionOverride action, uint64_t bindings);
void NavSetCardEventListener(NavCardEventListener listener);
void NavCardEventRan(NqMID* ctx, int32_t type);

// Whether the card cardName of a deck may be bookmarked (the meta "vnd.vd.markable" not
// "false"; default yes) and, when it may and bookmarkUrl is given, the URL a bookmark takes: the
// meta "vnd.vd.bookmark" resolved against base (a new handle; null: the page's own URL).
int32_t NavMarkableDoc(WBXMLDoc* doc, const char* cardName, NqMID* base, NqMID** bookmarkUrl);

// Fills the 39-word binding table of the navigation layer for the card (and the deck's
// template) from its event table and answers the card's timer element, else the head's last
// refresh meta element, else 0 (nav_bindings.cpp).
WBXMLDesc NavBuildBindings(NqMID* ctx, WBXMLDoc* doc, WBXMLDesc card, WBXMLDesc deckTemplate,
                           uint32_t* table);
// Whether the context's current card may be bookmarked, and the bookmark's URL (null: the
// page's own), as NavMarkableDoc (page_info.cpp).
int32_t NavBookmarkProperty(NqMID* ctx, NqMID** name);

// The card timer (card_timer.cpp): started for a context (null: the current one) with a delay
// in milliseconds, replacing a running one; stopped with its remaining milliseconds (-1: none
// ran). NavCardTimerFired is engine timer function 2.
void NavCardTimerStart(NqMID* ctx, int32_t ms);
int32_t NavCardTimerStop();
// Stops the running card timer for a while (its card is covered): its time left (at least 1 ms,
// so a timer due now still fires on the resume) and its context (a word holding one more
// reference, the caller's), or 0 and no context when none runs. The resume starts it again
// for that context with the time kept (nothing when the context was released meanwhile) and
// gives the reference back; a drop only gives it back.
int32_t NavCardTimerSuspend(uint32_t* context);
void NavCardTimerResume(uint32_t context, int32_t ms);
void NavCardTimerDrop(uint32_t context);
void NavCardTimerFired(uint32_t argument, uint32_t extra);
