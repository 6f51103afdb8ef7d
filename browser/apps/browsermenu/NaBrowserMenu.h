// The browser menu: the options menu of the browser application. Its soft keys come from the
// skin resource 25007, whose entries are command events for the named handler
// "NaBrowserMenuHandler"; the menu is that handler. Before each showing the entries that need
// a page, a link, saved pages or a forward step are switched on or off; the commands work on
// the engine's active page (through NaBrowserMenuPage) and open the other applications through
// their services.
#pragma once

#include <cstdint>

#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/text/nq_string.h"

class NqEventHandlerToken;
class NqSoftKeys;
struct NqMID;

// What the menu asks of the engine's active page and what it tells the engine. The glue's
// answers unless a caller installs a table of its own (NaBrowserMenu::SetPage).
struct NaBrowserMenuPage {
    enum Action : int32_t {
        kReload = 0,
        kForward,
        kCopyText,
        kTop,
        kBottom,
        kExitMode,
        kRestart,
    };
    // The page's URL; false when there is no active page.
    bool (*getUrl)(NqString* out);
    void (*getTitle)(NqString* out);
    NqMID* (*getPostData)();        // a new reference, or nil
    NqMID* (*getVars)();            // a new reference, or nil
    bool (*isBookmarkable)();       // the page may be bookmarked
    bool (*getLink)(NqString* out); // the selected link's URL; false when none
    bool (*isComplete)();           // the page finished loading
    bool (*isInternal)(const char* url);
    bool (*canForward)(); // the engine acts on the forward key (238)
    bool (*canHome)();    // the engine acts on command key 225
    bool (*savedPagesExist)();
    // The page as the saved pages take it (a new reference, carried as "newsnapcontext"), or
    // nil when it cannot be saved.
    NqRefCnt* (*capture)();
    // The page's details for the details view: its URL, content type and name; false when
    // there is nothing to show.
    bool (*getDetails)(NqString* url, NqString* type, NqString* name);
    // Opens the save-items view of the page's embedded items; false when there are none.
    bool (*showItems)();
    void (*find)(const char* text);
    void (*act)(int32_t action);
};

class NaBrowserMenu : public NqEventSink {
  public:
    static constexpr char kHandlerName[] = "NaBrowserMenuHandler";
    static constexpr char kDialogTag[] = "dr.NaBrowserMenu";
    static constexpr uint32_t kSkinId = 25007;
    static constexpr int32_t kMaxUrlSizeDefault = 1024;

    enum Command : uint32_t {
        kHome = 17800,
        kBookmarks = 17801,
        kAddBookmark = 17802,
        kSendPage = 17803,
        kSaveItems = 17804,
        kOpenPage = 17805,
        kDetails = 17806,
        kRefresh = 17807,
        kHistory = 17808,
        kSettings = 17809,
        kSavedPages = 17810,
        kSavePage = 17811,
        kRestart = 17813,
        kSetHomepage = 17814,
        kForward = 17822,
        kSendLink = 17823,
        kCopyText = 17824,
        kMarkLink = 17825,
        kSearch = 17826,
        kExit = 17829,
        kClearCookies = 17831,
        kClearCache = 17832,
        kClearHistory = 17833,
        kTop = 17836,
        kBottom = 17837,
        kKeyExchange = 17839,
        kAbout = 31000,
        kExitMode = 17023,
    };
    // Reply codes: the command of the response events of the menu's requests.
    enum Reply : uint32_t {
        kHistoryReply = 0,
        kBookmarkReply = 1,
        kSavedPagesReply = 2,
        kEditUrlReply = 3,
        kSearchReply = 4,
    };
    // The notices and questions (application texts).
    enum Text : uint32_t {
        kNotMarked = 17819,
        kNotSaved = 17812,
        kNoLink = 17828,
        kItemsLoading = 17908,
        kPageLoading = 18423,
        kTitleText = 17850,
        kLinkText = 17851,
    };

    NaBrowserMenu();
    ~NaBrowserMenu() override;

    // The menu's soft keys with their entries' states brought up to date; nil when the skin
    // could not be read.
    NqSoftKeys* getSoftKeys();
    // Brings the states of the menu's entries in set (a copy of the menu's soft keys, as the
    // browser application's own soft keys carry it) up to date.
    static void UpdateStates(NqSoftKeys* set);
    // Runs a command as its menu entry would; whether the handler took it.
    bool RunCommand(uint32_t command);
    bool HandleEvent(NqEvent* event) override;

    // The page the menu works on: nil restores the glue's.
    static void SetPage(const NaBrowserMenuPage* page);
    static const NaBrowserMenuPage* GetPage();
    static const NaBrowserMenuPage* GluePage();
    // The longest URL that can be bookmarked ("max-url-size" of the handset description).
    static void SetMaxUrlSize(int32_t bytes);

  private:
    bool handleCommand(NqEvent* event, uint32_t command);
    bool handleReply(NqEvent* event, uint32_t code);
    bool handleDialog(NqEvent* event);
    void addBookmark();
    void sendText(const NqString& text, const char* msgTypes);
    void sendPage(const char* msgTypes);
    void sendLink(const char* msgTypes);
    void saveItems(bool asked);
    void savePage(bool asked);
    void showDetails();
    void askSearch();
    void notice(uint32_t text);
    void ask(uint32_t text, int32_t tag);
    void broadcastReset(uint16_t code);
    NqEvent* reply(uint32_t code);

    NqEventHandlerToken* fToken = nullptr;
    NqSoftKeys* fSoftKeys = nullptr;
    bool fPick = false;
};

// The name Save/View Items gives an item of the page: its URL's file name without the extension.
void NaPageItemName(const char* url, NqString* out);
