// The bookmark service requests other parts of the suite send, the "bookmark:" URLs that name
// items ("bookmark:#ID", with "?bmmode=MODE" when the mode is not 1), the bookmark hot keys'
// opening, and the soft-key visitor of the bookmark list.
#pragma once

#include <cstdint>

#include "browser/apps/bookmarks/NaBookmark.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/apps/common/NaScreenSoftKeysVisitor.h"

class NqEvent;

class NaBookmarkService {
  public:
    static constexpr char kScheme[] = "bookmark";
    static constexpr char kHotkeysParam[] = "hotkeys.NaBookmarkService";

    static NqString ItemUrl(uint32_t id);                  // "bookmark:#ID"
    static NqString AppendMode(const NqString& url, int32_t mode); // "?bmmode=MODE" unless 1
    static int32_t GetMode(NqEvent* request);              // "bmmode" of the URL query, else 1
    static bool IsHotkeysRequest(NqEvent* request);
    static void SetHotkeysRequest(NqEvent* request);
    // Asks the bookmark application ("bookmarks") to add a page: a new item (title through the
    // item's setTitle, URL, parent folderId) as the request's "item".
    static void AddBookmark(NqEvent* response, const char* title, const char* url,
                            uint32_t folderId);
    static void EditItem(NqEvent* response, NaBookmarkItem* item);
    // A clean folder opens through its "bookmark:" URL, a clean bookmark in the application;
    // a dirty or nil item answers the response at once with 0.
    static void OpenItem(NqEvent* response, NaBookmarkItem* item);
    // The "item" of a request (no extra reference), nil when absent.
    static NaBookmarkItem* GetItem(NqEvent* request);
    // The request's "vars" as a new WML-parameter handle (the caller's; nil when absent or
    // empty): a handle of variables given as such gets one more reference, a text ("name=value" pairs joined
    // by "&", from the parameters or the URL's query) goes through the variable parser.
    static NqMID* GetVars(NqEvent* request);
    // Sends the folder's "bookmark:" URL with the mode to "picker-bookmarks" (a request of
    // kind 2) with the response (taken; answered with 0 when nobody serves it).
    static void PickInFolder(NqEvent* response, int32_t mode, uint32_t folderId);
    // Asks the "bookmark" scheme for the hot-key list.
    static void OpenHotkeys(NqEvent* response);
    // True when the root's first child is a folder (folders list first).
    static bool HasFolders(NaBookmarkStore* store);
    // The URL a hot key opens: its item's "bookmark:" URL when the key is assigned and names a
    // bookmark that is there; false for a free key, a folder or an item that is gone.
    static bool HotkeyUrl(NaBookmarkStore* store, int32_t index, NqString* url);
    // Opens the hot key's bookmark (the URL dispatched): false when HotkeyUrl has none.
    static bool OpenHotkey(int32_t index);
    // The folder chooser's entries (one reference; nil when there is nothing to choose): each
    // posts a "bookmark-event" with code 8 to the target, the payload as its id and the folder
    // in "childid": "Bookmarks" for the root unless it is the current folder, then every
    // folder of the root but the current one, in folder order.
    static NqSoftKeys* FolderChoices(uint32_t target, NaBookmarkStore* store,
                                     uint32_t currentFolderId, uint32_t payload);
    // Shows them as a popup; false when there was nothing to show.
    static bool ShowFolderChooser(uint32_t target, NaBookmarkStore* store,
                                  uint32_t currentFolderId, uint32_t payload);
};

// A bookmark opened through the scheme: moved to the front of its folder first with
// "pick-to-front", then its URL requested with its post data ("postdata") and WML parameters
// ("vars"). False when nobody takes the URL.
bool NaBookmarkOpen(NaBookmarkStore* store, NaBookmarkItem* item);

// A bookmark with post data waits for the answer to "Page expired. Resend data?": Yes opens it,
// No leaves everything as it is. The object lives until the answer (one reference, given back
// then), with a store handle and a copy of the item of its own; a dialog dismissed by code
// answers No.
class NaBookmarkSchemeRequest : public NqEventSink {
  public:
    static constexpr uint32_t kResendCommand = 17536;
    // Asks: the dialog's id; 0 when it could not be shown (nothing opened).
    static uint32_t Ask(NaBookmarkItem* item);
    bool HandleEvent(NqEvent* event) override;

  private:
    NaBookmarkSchemeRequest(NaBookmarkStore* store, NaBookmarkItem* item);
    ~NaBookmarkSchemeRequest() override;
    NaBookmarkStore* fStore;
    NaBookmarkItem* fItem;
};

// The bookmark list's soft keys: Delete, Rename and Edit Url (17004, 17007, 17820) are active
// unless the list is empty or the row locked, Move (17008) only when there are folders to move
// to as well; an inactive entry stays visible only with the visible-when-disabled flag.
class NaBookmarkSoftKeysVisitor : public NaScreenSoftKeysVisitor {
  public:
    NaBookmarkSoftKeysVisitor(NqSoftKeys::Visitor* inner, bool visibleWhenDisabled, bool inactive,
                              bool hasFolders)
        : NaScreenSoftKeysVisitor(inner), fVisibleWhenDisabled(visibleWhenDisabled),
          fInactive(inactive), fHasFolders(hasFolders) {}
    bool visitCommand(uint32_t command, uint16_t extra16, uint32_t target, Entry& entry) override;

  private:
    bool fVisibleWhenDisabled;
    bool fInactive; // the list is empty or the row locked
    bool fHasFolders;
};
