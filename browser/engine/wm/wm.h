// The WML interface manager: the UI context with its stack of windows (the cards of the shown
// navigation contexts, bottom first, and the popups laid over them), the nesting discipline of
// entries into the manager, and card display (the history records of show control turned into
// laid-out windows). Everything runs on the engine's thread inside one engine step.
#pragma once

#include <cstdint>

#include "browser/engine/framework/wbxml/wbxml.h"

struct DrawList;
struct NqMID;

constexpr int32_t kUIMaxWindows = 4;

// Window types.
enum : uint32_t {
    kUIWindowCard = 1, kUIWindowSelect = 3, kUIWindowSoftKeyMenu = 4, kUIWindowSymbols = 6,
};

// Position codes of a window's list on the screen (0: not shown).
enum : int16_t { kUIPosBelowTitle = 5, kUIPosCentred = 6, kUIPosFullScreen = 7 };

struct UIWindow {
    uint32_t id;          // never 0
    uint32_t type;        // 1 card, 2-9 overlays
    uint32_t deckMID;     // the compiled deck, one reference; locked while entered
    uint32_t docVarsMID;  // the document's variable list, one reference
    WBXMLDoc doc;         // over deckMID; its data pointers valid only while entered
    uint32_t cardWord;    // the card element shown
    uint32_t softKeyMap;  // one reference
    int16_t scrollState;
    int16_t navZ;         // index of its history record from the first shown, -1 for popups
    uint32_t drawList;    // DrawList* word (the list lives in a fixed handle of its own)
    uint32_t needImages;  // images arrived while below the top: laid out at the next show
    uint32_t needStyle;   // the style changed while below the top
    uint32_t context;     // the navigation context, one reference
    int16_t positionCode;
    int16_t unused;
    uint32_t imageCount;  // given to the last show that laid the window out
    uint32_t statePending;    // a card state is kept for a layout that did not complete
    uint32_t pendingStateMID; // that card state
    uint32_t layoutWindow;    // the LayoutWindow record handed to the layout
    uint32_t laidOut;         // layouts done in this window
    uint32_t textEntry;       // the card's inline text entry (a text field handle), or 0
};

struct UIContext {
    uint32_t handleMID; // a 4-byte handle handed out by UIGetContextHandle
    int32_t waiting;
    int32_t layoutBusy;
    int32_t relayoutRequested;
    int32_t redrawPending;
    int32_t uiTimer, keyThrottle, waitTimer, tickerTimer, blinkTimer;
    int16_t waitReason; // -1 none
    int16_t numWindows; // 0 to 4
    UIWindow windows[kUIMaxWindows];
    int16_t shownCount; // history records shown by the last UIShow
    int16_t symbolPage;
    uint32_t nextWindowId; // 1 after start, never reused
    uint32_t clearingContext;
    int32_t symbolTableOpen;
    int16_t symbolMode;
    int16_t entryCycleTime; // milliseconds
    int32_t selectOpen;
    uint32_t sysDrawList; // DrawList* word, or 0
    int32_t sysRelayout;
    int32_t nestingLevel;
    uint32_t selfMID; // the handle this record lives in
    int32_t cardLaidOut;  // cleared when a card's layout begins, set when it ends
};

// One record of show control's history list per shown context (36 bytes).
struct UIHistoryRecord {
    uint32_t context;     // NavContext handle
    uint32_t kind;        // 1 dialog, 2 menu, 3 full screen
    uint32_t deck;        // compiled deck handle
    uint32_t cardWord;    // card element descriptor
    uint32_t softKeyMap;  // handle, or 0
    uint32_t docVars;     // handle, or 0
    uint32_t cardState;   // handle, or 0
    uint32_t reloadCounter;
    uint32_t flags;       // bit 2: unchanged since the last show
};
static_assert(sizeof(UIHistoryRecord) == 36);
enum : uint32_t { kUIRecordNoStackFlags = 1, kUIRecordHighActivation = 2, kUIRecordUnchanged = 4 };

// The record of the running engine (null without one).
UIContext* UIGetContext();

// Start and stop: the record in a fixed handle (its handle is returned), the settings read
// from the configuration, and the shutdown that closes every window.
NqMID* UIContextCreate();
void UIInit();
void UIShutdown();

// Entries into the manager: the first level locks every window's deck and binds its document,
// leaving the first level unlocks them; inner levels do neither.
void UIContextEnter();
void UIContextLeave();
void UIEnterPublic();
void UILeavePublic();

// Windows (the manager must be entered). UIWindowOpen answers the new id, or 0 when the four
// slots are in use (nothing opened); an unknown id is reported and closes nothing.
uint32_t UIWindowOpen();
void UIWindowClose(uint32_t id);
int32_t UIWindowFindIndex(uint32_t id); // -1 for none
int32_t UIWindowIsOverlay(int32_t index);
void UIOverlayClose(int32_t index);
void UIOverlayCloseTop(int32_t resume);
int32_t UIOverlayCloseAll(); // 1 when one was closed
DrawList* UIWindowTopDrawList();
WBXMLDoc* UIWindowTopDocument();
int32_t UIWindowTopIsNotSymbolTable();

// Public queries and settings (entered and left inside).
int32_t UICloseOverlays();
WBXMLDoc* UIGetCurrentDocument();
uint32_t UIGetTopContext();
uint32_t UIGetTopContextIfAny();
WBXMLDoc* UIGetContextDocument(uint32_t context);
uint32_t UIGetClearingContext();
int32_t UILayoutIsBusy();
void UILayoutBegin();
void UILayoutEnd();
int32_t UILayoutAgainRequested();
void UILayoutRequestAgain();
int16_t UIGetSymbolMode();
void UISetEntryCycleTime(int16_t milliseconds);
int16_t UIGetEntryCycleTime();
void UISetScrollPixels(int32_t pixels);
void UISetScrollPixelsUnlocked(int32_t pixels);
int32_t UIGetScrollPixels();
NqMID* UIGetContextHandle(); // one more reference

// Card display (uicard.cpp). UIShow shows the history list (a handle of `count` records, bottom
// first) as the window stack.
void UIShow(NqMID* list, int32_t count, uint32_t imageCount);
DrawList* UICardGetDrawList();
int32_t UIContextImagesArrived(uint32_t context);
void UIContextChanged(uint32_t context, int32_t images, int32_t style, int32_t images2);
int32_t UIContextIsTop(uint32_t context);
// The context's style changed: the top window reloads it now, a lower one at the next show.
void UIContextStyleChanged(uint32_t context);
// Lays the top window out again in place when it shows the context (its kept card state, its
// variables and its computed style, which the layout builds again when the sheets changed).
void UICardRelayout(uint32_t context);
void UICardPaint(DrawList* list, int32_t first, int32_t second, const void* clip,
                 int32_t invalidateOnly);
void UIRepaintAll();
void UICardDropPendingImages(DrawList* list, uint32_t context);
// Whether the context's page is complete on the list: no progressive layout pass still running
// and none of its pictures or style sheets in flight (1 without a context).
int32_t UIContextLoadComplete(const DrawList* list, uint32_t context);
// A card shown again as it was: once its page is complete the load ends (the context's load
// mark cleared, the browser raised, the page-load group closed unless other parts still load)
// and the pending repaint is done.
void UIContextLoadProgress(const DrawList* list, uint32_t context);
// The top window gets what arrived while it was covered: its new style, else its pictures (the
// last one lays it out again in place). Done after each engine event and when a popup closes.
void UICardRefreshTop();
void UICardForget();
// The top window's list suspended (its animations and card timer stopped) and resumed.
void UICardSuspend();
void UICardResume();
// The element of the bottom window's focused drawable (which 0; for a key group the first
// drawable it covers), or of the drawable a second focus index names (which not 0: that index
// stays -1 in this engine, so none); 0 for none.
uint32_t UICardFocusedElementAt(int32_t which);
// The top list's focused picture or object: a picture with data gives its data's size and its
// pixel size, an object without picture data the length its plug-in record announced (its
// pixel sizes 0); anything else zeros. Any output may be null.
void UICardFocusedImageInfo(int32_t* sizeOut, int16_t* heightOut, int16_t* widthOut);

// What card display reports to a listener (browse deck, tests): a window opened (id, kind,
// context) or closed (id), a card laid out (window index), a window painted (index).
struct UIShowListener {
    void (*windowOpened)(uint32_t id, int32_t kind, uint32_t context);
    void (*windowClosed)(uint32_t id);
    void (*cardLaidOut)(int32_t index);
    void (*windowPainted)(int32_t index);
};
void UISetShowListener(const UIShowListener* listener);
