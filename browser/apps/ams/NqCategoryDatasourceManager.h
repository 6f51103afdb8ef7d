// The rows of one folder of a category: the folder is listed with the category layer, each
// entry made a row (through the finder's filter when there is one), a few static rows added,
// and the rows fed in batches on self-posted continue events, so that a large folder shows its
// first rows at once and keeps filling in while other events run. The view sees the rows
// through a toggle sorter (the user's order).
#pragma once

#include <cstdint>

#include "browser/apps/common/NqDataSourceSorter.h"
#include "browser/framework/common/nq_array.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/text/nq_string.h"

class NqCachingDataSource;
class NqCategory;
class NqCategoryEntry;
class NqCategoryPreviewProxy;
class NqFolderFilter;
class NqImage;
class NqMenuView;

class NqCategoryDatasourceManager : public NqEventSink {
  public:
    enum PickMode : int32_t { kBrowse = 0, kPickFile = 1, kPickFolder = 2 };
    // The continue event the manager posts to itself between batches.
    static constexpr uint16_t kContinueEvent = 6;

    // The filter and the folder image get a reference each (both may be nil).
    NqCategoryDatasourceManager(const char* path, const NqFsStatus& status,
                                NqFolderFilter* filter, NqImage* folderImage, int32_t pickMode,
                                const char* pickLabel);
    ~NqCategoryDatasourceManager() override;

    void Reset(const char* path, const NqFsStatus& status);
    // True when the listing is complete after the first batch.
    bool Reload();
    // New references (nil before the first reload).
    NqCachingDataSource* getEntries();
    NqToggleSorter* getSorter();
    // The preview proxy between the entries and the sorter (no reference; replaced on reload).
    NqCategoryPreviewProxy* getPreviewProxy() const { return fProxy; }
    bool IsSingleFolder() const { return fFoldersShown == 1 && !fFileSeen; }
    bool IsListing() const { return fIterator != nullptr; }
    // Sets the order, keeping the selected row selected.
    void SetSorter(NqToggleSorter::Compare compare);
    NqToggleSorter::Compare getCompare() const { return fCompare; }
    void DisableRefresh();
    void EnableRefresh();
    void SetInFront(bool inFront);
    // The child key of "app:files.categories.." whose ".path" is the path.
    static bool FindCategoryKey(const char* path, NqString* key);
    // The view showing the rows (nil: the manager keeps the selection itself).
    void attachListView(NqMenuView* view);
    int32_t getSelection();
    void setSelection(int32_t row);
    const NqString& getPath() const { return fPath; }

    bool HandleEvent(NqEvent* event) override;

    NqCategoryDatasourceManager(const NqCategoryDatasourceManager&) = delete;
    NqCategoryDatasourceManager& operator=(const NqCategoryDatasourceManager&) = delete;

  private:
    bool LoadBatch(int32_t count);
    void AddFileRow(const NqString& path, const NqString& name);
    bool AddFolderRow(const NqString& path, const NqString& name);
    void AddStaticRows();
    void FlushPending();
    void finishListing();
    void postContinue();
    void continueListing();
    void dropRows(NqTArray<NqCategoryEntry*>* rows);
    void closeIterator();

    NqCachingDataSource* fEntries = nullptr;
    NqToggleSorter* fSorter = nullptr;
    NqCategoryPreviewProxy* fProxy = nullptr;
    NqTArray<NqCategoryEntry*> fDeferred;
    NqTArray<NqCategoryEntry*> fPending;
    NqFolderFilter* fFilter = nullptr;
    NqImage* fFolderImage = nullptr;
    NqMenuView* fListView = nullptr;
    NqString fPath;
    NqFsStatus fStatus{};
    NqString fNoPermission;
    NqString fPickLabel;
    int32_t fPickMode = kBrowse;
    NqToggleSorter::Compare fCompare;
    bool fRefreshDisabled = false;
    bool fReloadPending = false;
    bool fFileSeen = false;
    bool fInFront = true;
    bool fContinuePosted = false;
    int32_t fSubsequentLoad = -1;
    int32_t fSubsequentUpdate = -1;
    int32_t fFoldersShown = 0;
    int32_t fSelection = -1; // without a list view
    NqCategory* fIterator = nullptr;
};
