// The content of one category as the finder's folder view shows it: a stack of folders inside
// the category (entered and left), the rows of the current folder (a category data-source
// manager), the sort orders, and the file operations with their questions and notices:
// rename, delete one or several, delete all. The answers of the dialogs come back as
// "category-event" events; the view hears "folder-event" events (1 entered, 2 left, 3 reloaded).
#pragma once

#include <cstdint>

#include "browser/framework/common/nq_array.h"
#include "browser/framework/content/nq_folder.h"
#include "browser/framework/text/nq_string.h"

class NqCategoryDatasourceManager;
class NqCategoryPeers;
class NqSoftKeys;
class NqCategoryEntry;
class NqFolderFilter;
class NqImage;

// The custom event "category-event": the kind in the 16-bit payload, a row (or -1) in the
// 32-bit payload.
class NqCategoryEvent : public NqEvent {
  public:
    enum Kind : uint16_t {
        kNothing = 0,
        kDeleteAllAnswer = 1,
        kRenameFileAnswer = 2,
        kRenameFolderAnswer = 3,
        kNewFolderAnswer = 4,
        kDeleteFolderAnswer = 5,
        kMoveResult = 6,
        kCopyResult = 7,
        kDestinationPicked = 8,
        kDeleteAnswer = 9, // the delete confirmation
    };
    NqCategoryEvent(uint16_t kind, uint32_t target, int32_t row);
    static uint16_t Type();
    static NqCategoryEvent* FromEvent(NqEvent* event);
    uint16_t getKind() const { return getFast16(); }
    int32_t getRow() const { return int32_t(getFast32()); }
};

// The category's alternative views, as names and URLs; a command of the "Change view" submenu
// (the view's index) comes back to the plug-in as command 17752 with the view's "url".
class NqSkinList : public NqEventSink {
  public:
    NqSkinList(uint32_t plugin, int32_t pickMode);
    ~NqSkinList() override;
    void clear();
    void append(const NqString& name, const NqString& url);
    int32_t count() const { return fNames.count(); }
    const NqString& name(int32_t i) { return *fNames[i]; }
    const NqString& url(int32_t i) { return *fUrls[i]; }
    bool HandleEvent(NqEvent* event) override;

    NqSkinList(const NqSkinList&) = delete;
    NqSkinList& operator=(const NqSkinList&) = delete;

  private:
    NqTArray<NqString*> fNames;
    NqTArray<NqString*> fUrls;
    uint32_t fPlugin;
    int32_t fPickMode;
};

class NqCategoryContent : public NqFolderContent {
  public:
    enum State : int32_t { kIdle = 0, kDeleteSelection = 1, kDeleteAll = 2, kMoveOp = 3,
                           kCopyOp = 4, kRename = 5 };
    // Folder events to the listeners.
    enum : uint16_t { kEntered = 1, kLeft = 2, kReloaded = 3, kSelectFolder = 4, kSwitchTo = 5,
                      kTabsChanged = 6, kMarkItems = 7, kStopMarking = 8, kViewChanged = 9 };
    // The integer parameter of a move or copy result: the number of files.
    static constexpr char kCountParam[] = "sc.NqCategoryContent";
    // The integer parameter of a move or copy result: the file operation's code (0 success,
    // 3 read-only, 5 cancelled, others failure).
    static constexpr char kResultParam[] = "result";
    // Commands (the labels' numbers).
    enum : int32_t {
        kCmdDelete = 17004,
        kCmdRename = 17007,
        kCmdDeleteAll = 17021,
        kCmdByName = 17729,
        kCmdByDate = 17730,
        kCmdBySize = 17731,
        kCmdByType = 17732,
        kCmdSelect = 17002,
        kCmdMove = 17008,
        kCmdCopy = 17029,
        kCmdPaste = 17030,
        kCmdMark = 17031,
        kCmdStopMarking = 17032,
        kCmdNewFolder = 17733,
        kCmdChangeView = 17752,
        kCmdCut = 17028,
        kCmdRenameFolder = 17734,
        kCmdDeleteFolder = 17735
    };

    // The kinds of soft-key query: the row's own set, no row, several rows marked, none.
    enum : int32_t { kRowKeys = 0, kNoRowKeys = 1, kMultiKeys = 2, kNoKeys = 3 };

    // The pick label names the row that picks the folder shown; the select label, the Select
    // key of a folder pick (the pick label when nil): a pick verb's second and first texts.
    NqCategoryContent(const char* path, NqFolderFilter* filter, int32_t pickMode,
                      const char* pickLabel, const char* selectLabel = nullptr);
    ~NqCategoryContent() override;

    // A new set (one reference) for a row of the sorted rows, or nil.
    NqSoftKeys* GetSoftKeys(int32_t row, int32_t kind);
    NqSkinList* getSkins() const { return fSkins; }
    bool canCreateFolder() const { return fCanCreateFolder; }

    NqDataSource* getEntries() override; // the sorted rows, no reference added
    bool HandleEvent(NqEvent* event) override;

    void EnterFolder(const char* path, int32_t folderEvent);
    // False at the category's own folder.
    bool GoUp();
    void Refresh(int32_t folderEvent);
    // Sort commands (17729-17732); the order in use again reverses it.
    void SortBy(int32_t command);
    // Rows of the sorted list. Rename asks for a file's name without its extension or a
    // folder's display name; DeleteFolder asks "Delete Folder?" first.
    void Rename(int32_t row);
    void DeleteFolder(int32_t row);
    void DeleteSelection(const int32_t* rows, int32_t count);
    void DeleteAll();
    // Move (or copy) the file rows: they go to the clipboard and a folder picker asks for the
    // destination, answered by a "category-event" of kind 8 with the picked folder.
    void PickDestination(const int32_t* rows, int32_t count, bool move);
    // Moves or copies the clipboard's files into the folder: a file goes in under its own name,
    // never over an existing file; the result comes back as a kind 6 (move) or 7 (copy) event.
    void Paste(const char* folder);
    void NewFolder();
    // The view URL in use ("Change view"); folder event 9.
    void ChangeView(const char* url);
    const NqString& getViewURL() const { return fViewURL; }

    const NqString& getTitle() const { return fTitle; }
    const NqString& getCurrentFolder();
    // A category of sub-categories (its status has the sub-categories bit) shows its entries
    // as tabs of peers: the peers (string 0 the name, 1 the path) or nil without them, and the
    // tab shown (-1 none). RefreshPeers reads them again and enters the first (or the category
    // itself when there is none); SelectPeer shows another tab's folder.
    NqDataSource* getPeers() const;
    int32_t getCurrentPeer() const { return fCurrentPeer; }
    void RefreshPeers();
    void SelectPeer(int32_t index);
    int32_t getState() const { return fPendingState; }
    NqCategoryDatasourceManager* getManager() const { return fManager; }

    NqCategoryContent(const NqCategoryContent&) = delete;
    NqCategoryContent& operator=(const NqCategoryContent&) = delete;

  private:
    NqCategoryEntry* rowEntry(int32_t row);
    void setState(int32_t state);
    void renameAnswered(NqEvent* event, int32_t row);
    // A row renamed on the files: its entry takes the new path, name and URL (scheme and path),
    // the listing shows it, the notice `text` follows.
    void renamed(int32_t row, NqCategoryEntry* e, const NqString& newPath, const char* name,
                 const char* scheme, uint32_t text);
    void folderRenameAnswered(NqEvent* event, int32_t row);
    void deleteFolderAnswered(NqEvent* event, int32_t row);
    // The commands of the rows the view marked ("selectioncount", "selectionindices"); false
    // for another command or when the view gave no selection.
    bool selectionCommand(NqEvent* event, int32_t command);
    void deleteAnswered(bool yes);
    void deleteAllAnswered(bool yes);
    int32_t deletePaths(NqTArray<NqString*>& paths);
    void notice(uint32_t text);
    void tell(uint16_t folderEvent);
    void destinationPicked(NqEvent* event);
    void newFolderAnswered(NqEvent* event);
    void showResultNotice(int32_t code, int32_t count);
    void clearClipboard();
    void LoadSoftKeys();
    // The views configured under the category's key (".skin..N.url", ".name"); the first is
    // the view in use when none is yet, else the key's ".skin".
    void LoadSkins(const char* path);
    void updateCanCreateFolder(const char* folder);

    int32_t fPendingState = kIdle;
    NqString fCategoryPath;
    NqString fTitle;
    NqFolderFilter* fFilter;
    NqString fPickLabel;
    NqString fSelectLabel;
    int32_t fPickMode;
    NqCategoryDatasourceManager* fManager = nullptr;
    NqTArray<NqString*> fStack;
    NqTArray<int32_t> fPendingRows;
    NqString fNoFolder;
    NqString fViewURL;
    // The move or copy selection between the picker and the paste.
    NqTArray<NqString*> fClip;
    bool fClipCopy = false;
    NqSoftKeys* fKeysFolder = nullptr; // "file:cat"
    NqSoftKeys* fKeysFile = nullptr;   // "file:item"
    NqSoftKeys* fKeysNone = nullptr;   // "none-selected"
    NqSoftKeys* fKeysMulti = nullptr;  // "file:multi-select"
    NqSkinList* fSkins = nullptr;
    bool fCanCreateFolder = false;
    NqCategoryPeers* fPeers = nullptr; // one reference
    NqImage* fFolderImage = nullptr;   // the folder rows' picture, one reference
    int32_t fCurrentPeer = -1;
    bool fHasPeers = false;
    bool fRefreshPending = false; // a storage change came during a file operation
    bool fListening = false;      // a listener of the file data cache
};
