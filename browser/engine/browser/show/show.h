// Show control: the state of the shown page (its image and style-sheet requests, the limits
// and the image budget, the security indicator, the card timer's transient variable) and the
// splash screens shown at start. Everything runs inside one engine step.
#pragma once

#include <cstdint>

#include "browser/engine/framework/wbxml/wbxml.h"

struct NqMID;

// Per-context counters of the shown page's images and sheets.
struct ShowCounters {
    uint32_t context;
    uint16_t imageCount;        // images requested or taken from the cache
    uint16_t imageRequestCount; // image requests in flight
    uint16_t cssRequestCount;   // style-sheet requests in flight
    uint16_t unused;
};
constexpr int32_t kShowMaxCounters = 8;

// A style sheet of the shown page: its request key, the action while it runs, its text once
// it arrived.
struct ShowSheet {
    uint32_t key;
    uint32_t action; // handle, one reference, while in flight
    uint32_t text;   // handle, one reference, when it arrived
    int32_t done;
    uint32_t url; // handle: the sheet's full URL, one reference
};
constexpr int32_t kShowMaxSheets = 16;

// An image of the shown page: its request key and context, the action while it runs, its data
// (one reference) and content type once it arrived.
struct ShowImage {
    uint32_t key;
    uint32_t context;
    uint32_t action; // handle, one reference, while in flight
    uint32_t data;   // handle, one reference, or 0
    int32_t status;  // the request's status once done
    uint8_t contentType;
    uint8_t done;
    uint16_t unused;
    uint32_t url; // handle: the picture's full URL, one reference, or 0
};
constexpr int32_t kShowMaxImages = 48;
// The shown page's pictures that arrived whole (status 2xx with data), in the order the page
// asked for them: the n-th one's URL, content type number and data, without new references;
// false past the last.
bool ShowPageItem(int32_t n, NqMID** url, int32_t* type, NqMID** data);
// The same for the page's style sheets (and their imports) that arrived: the n-th one's URL and
// text, without new references; false past the last.
bool ShowPageSheet(int32_t n, NqMID** url, NqMID** text);

struct ShowState {
    int32_t enabled;
    int32_t shown;
    int32_t showAllowed;
    int32_t limitReached; // a page asked for more images or requests than allowed
    uint32_t shownContext;
    uint32_t base; // handle: the page base images and sheets resolve against, or 0
    uint16_t maxImages, maxRequests;
    uint32_t imageBytes; // admitted since the last reset
    uint32_t splashTimer;
    int16_t splashScreen; // 0, 1 or 2
    int16_t splashDone;
    uint32_t deferred65, deferred96; // event codes posted when the splash ends
    int16_t security;                // 0 none, 1 partly secure, 2 secure
    int16_t secureMode;              // of the shown page: 0 plain, 1 secure, 2 mixed
    int32_t chainValidated;          // the network reported the page's chain validated
    int32_t internalPage;
    uint32_t transientVars; // handle: name=value list, or 0
    uint32_t history;       // handle: the history records handed to card display
    int32_t historyCount;
    uint32_t shownDocument, shownCard; // identity of the shown card
    ShowCounters counters[kShowMaxCounters];
    ShowSheet sheets[kShowMaxSheets];
    int32_t numSheets;
    ShowImage images[kShowMaxImages];
    int32_t numImages;
    int32_t sheetsChanged; // a sheet or an import of the shown page arrived since its style was built
    uint32_t selfMID;
};

ShowState* ShowGetState(); // the engine's record, else the host record while open, else null
void ShowInit();           // at the engine's start
void ShowShutdown();

// Limits from the size of the engine memory region: 20 requests (and one more per 10000 bytes
// above 350000), 100 images more than requests.
void ShowLimitsFor(uint32_t regionSize, uint16_t* requests, uint16_t* images);
void ShowInitLimits();
// 1 when bytes fit in half the engine region with what was admitted before; else the total
// starts again from 0 and the bytes are refused.
int32_t ShowImageBudgetAdmit(uint32_t bytes);

ShowCounters* ShowCountersOf(uint32_t context); // made on first use; null when full
void ShowSetPageBase(const char* base);
NqMID* ShowResolveUrl(const char* relativeUrl); // a new handle, or null

// The URL of an image: an icon URL prefixed once with "vdlink:///icon/", a source URL resolved
// against the page base; unescaped and cut at 1024 characters. Null and status 4 without either.
NqMID* ShowImageUrl(const char* sourceUrl, const char* iconUrl, int32_t* status);
// Counts an image of a context against the page's limit: 1 admitted; 0 with status 5 (no
// context) or 6 (the limit reached, when fetching).
int32_t ShowAdmitImage(uint32_t context, int32_t fetch, int32_t* status);
// Takes one of the page's concurrent requests for an image: 1 taken; 0 with status 7 (the
// image is not counted any more).
int32_t ShowTakeImageRequest(uint32_t context, int32_t* status);
void ShowImageReplyDone(uint32_t context);
// An image request ended: a 2xx body is kept for the page, the context's request count drops
// and the layout is told an image arrived (event 53).
void ShowImageReply(NqMID* action, int32_t status, NqMID* headers);
void ShowImageError(NqMID* action, int32_t code, NqMID* headers);
// Cancels the shown page's image requests still in flight.
void ShowAbortImageRequests();

// A style sheet of the shown page: its text handle (one more reference) with status 2, or 0
// with 3 (requested earlier, not here yet), 4 (no URL), 8 (not fetched) or 0 (request started).
uint32_t ShowLoadStyleSheet(const char* relativeUrl, int32_t fetch, int32_t* status);
// The sheet's request ended: the text goes to the style-sheet loader (a status outside 2xx
// drops it).
void ShowStyleSheetReply(NqMID* action, int32_t status, NqMID* headers);
void ShowStyleSheetError(NqMID* action, int32_t code, NqMID* headers);
void ShowReleasePage(); // drops the page's requests, sheets and variables
// What the style module reads of the shown page: whether its sheets changed since its style was
// built (0 without a record: nothing arrived), the mark set or cleared, its sheet requests in
// flight, its base URL ("" none) and the shown context (0 none).
int32_t ShowStyleSheetsChanged();
void ShowSetStyleSheetsChanged(int32_t changed);
int32_t ShowStyleSheetRequests();
const char* ShowPageBaseUrl();
uint32_t ShowShownContext();

// The synchronous road of a host tool that lays pages out itself (browse page): sheets come
// from a source (absolute URL, status out; a new text handle or 0), each URL asked once and kept
// for the page like a request's reply. Without a running engine ShowHostOpen also opens a show
// record of its own, which ShowHostClose releases with the page.
using ShowSheetSource = uint32_t (*)(const char* url, int32_t* status);
void ShowHostOpen(ShowSheetSource source);
void ShowHostClose();
ShowSheetSource ShowGetSheetSource();
// The same source for a tool whose engine runs (its own show record): only the sheets' road.
void ShowHostSetSheetSource(ShowSheetSource source);
// The host road's images: a source (absolute URL, status out, content type out) giving a new
// data handle or 0, asked by the image load instead of a request; data kept for the page.
using ShowImageSource = uint32_t (*)(const char* url, int32_t* status, char* type, int32_t room);
void ShowHostSetImageSource(ShowImageSource source);
ShowImageSource ShowGetImageSource();

// The security indicator: the shown page's mode and whether the network validated its
// certificate chain; the state follows from them (2 only for a validated chain).
void ShowSetPageSecurity(int32_t mode, int32_t chainValidated, const char* url);
void ShowUpdateSecurityIcon(int32_t force);
void ShowSetSecurityIcon(int16_t state);

// Shows a context's current card through card display (0: clears the shown page); 1 when
// done. ShowTopContext shows the engine's current context.
int32_t ShowContext(uint32_t context);
uint32_t ShowTopContext();

// Suspend and resume: while suspended nothing is shown and the indicator is cleared; showNothing
// also clears the shown page. Resume shows the indicator again and asks for the navigation idle
// event. ShowDisable/ShowEnable close and open the show-allowed word (enable clears the page).
void ShowSuspend(int32_t showNothing);
void ShowResume();
void ShowDisable();
void ShowEnable();

// Refreshes the shown page's transient variables from its context (not while it loads): the
// card timer's time left under the timer's variable name.
void ShowUpdateVars();
// The card timer's remaining time as the card's timer variable (tenths of a second).
void ShowSetTimerVariable(const char* name, uint32_t remainingMs);
NqMID* ShowTransientVars();

// The splash: two screens of "browser:splashtime" ms each (500 when unset, 0 none).
int32_t SplashStart(int32_t versionScreen); // 0 when it runs already
int32_t SplashIsRunning();
// A host without a screen for the splash: the splash counts as done, so the display resumes at
// once when it first may.
void SplashSkip();
void SplashShowScreen(int32_t n);
void SplashStartTimer();
void SplashTimerFired(uint32_t argument, uint32_t extra);
void SplashKeepEvent(uint16_t type, uint32_t code); // types 65 and 96

// What show control reports to a listener (browse deck, tests).
struct ShowListener {
    void (*splash)(int32_t screen);
    void (*security)(int32_t state);
};
void ShowSetListener(const ShowListener* listener);

// The descriptor that holds an element's action: an option's onpick (attribute or task), a
// link's task or href, a form or object itself, a frame's src, a blockquote's cite, a link
// element's first child; none (not a node) for anything else.
WBXMLDesc ShowElementAction(WBXMLDoc* doc, WBXMLDesc element);
