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

class NqCategoryContent : public NqFolderContent {
  public:
    enum State : int32_t { kIdle = 0, kDeleteSelection = 1, kDeleteAll = 2, kMoveOp = 3,
                           kCopyOp = 4, kRename = 5 };
    // Folder events to the listeners.
    enum : uint16_t { kEntered = 1, kLeft = 2, kReloaded = 3 };
    // Commands (the labels' numbers).
    enum : int32_t { kCmdDelete = 17004, kCmdRename = 17007, kCmdDeleteAll = 17021,
                     kCmdByName = 17729, kCmdByDate = 17730, kCmdBySize = 17731,
                     kCmdByType = 17732 };

    NqCategoryContent(const char* path, NqFolderFilter* filter, int32_t pickMode,
                      const char* pickLabel);
    ~NqCategoryContent() override;

    NqDataSource* getEntries() override; // the sorted rows, no reference added
    bool HandleEvent(NqEvent* event) override;

    void EnterFolder(const char* path, int32_t folderEvent);
    // False at the category's own folder.
    bool GoUp();
    void Refresh(int32_t folderEvent);
    // Sort commands (17729-17732); the order in use again reverses it.
    void SortBy(int32_t command);
    // Rows of the sorted list.
    void Rename(int32_t row);
    void DeleteSelection(const int32_t* rows, int32_t count);
    void DeleteAll();

    const NqString& getTitle() const { return fTitle; }
    const NqString& getCurrentFolder();
    int32_t getState() const { return fPendingState; }
    NqCategoryDatasourceManager* getManager() const { return fManager; }

    NqCategoryContent(const NqCategoryContent&) = delete;
    NqCategoryContent& operator=(const NqCategoryContent&) = delete;

  private:
    NqCategoryEntry* rowEntry(int32_t row);
    void setState(int32_t state);
    void renameAnswered(NqEvent* event, int32_t row);
    void deleteAnswered(bool yes);
    void deleteAllAnswered(bool yes);
    int32_t deletePaths(NqTArray<NqString*>& paths);
    void notice(uint32_t text);
    void tell(uint16_t folderEvent);

    int32_t fPendingState = kIdle;
    NqString fCategoryPath;
    NqString fTitle;
    NqFolderFilter* fFilter;
    NqString fPickLabel;
    int32_t fPickMode;
    NqCategoryDatasourceManager* fManager = nullptr;
    NqTArray<NqString*> fStack;
    NqTArray<int32_t> fPendingRows;
    NqString fNoFolder;
};
