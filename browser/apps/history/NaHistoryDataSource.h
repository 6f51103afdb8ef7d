// The history as a folder: the "history:" scheme's content and its data source, one row per
// child of the shown record (buckets as folder rows, visited pages as page rows), with Delete,
// Details, Send and Delete All. Deleting runs as a small state machine: confirmation, progress
// dialog, database commit, notice.
#pragma once

#include <cstdint>

#include "browser/apps/common/NqFolderDataSource.h"
#include "browser/apps/history/NaHistory.h"
#include "browser/framework/content/nq_content.h"

class NqImage;
class NqSoftKeys;

enum NaHistoryCommand : uint32_t {
    kHistoryCmdDelete = 17004,
    kHistoryCmdDetails = 17005,
    kHistoryCmdSend = 17006,
    kHistoryCmdDeleteAll = 17021,
};

class NaHistoryDataSource : public NqFolderDataSource {
  public:
    enum State : int32_t {
        kIdle_State = 0,
        kDeleteConfirm_State = 1,
        kDeleteDialogComingUp_State = 2,
        kDeleteCommit_State = 3,
        kDeleteAllConfirm_State = 4,
        kDeleteAllDialogComingUp_State = 5,
        kDeleteAllCommit_State = 6,
    };
    explicit NaHistoryDataSource(uint32_t folderID);
    ~NaHistoryDataSource() override;
    // False when the history cannot be opened.
    bool init();
    void refresh();
    void refreshAndNotify();

    NqFolderEntry* createRow(int32_t row) override;
    NqImage* getImage(int32_t number, int32_t row) override;
    // A site's row gets the folder rows' keys, a page's row the entry rows' keys (one
    // reference); a row outside the list the folder's own.
    NqSoftKeys* getSoftKeys(int32_t row) override;
    bool HandleEvent(NqEvent* event) override;

    State state() const { return fState; }
    int32_t pendingRow() const { return fPendingRow; }
    uint32_t progressDialog() const { return fProgressDialog; }
    uint32_t lastNotice() const { return fNotice; }
    // The row's record id (kIDNone outside the list).
    uint32_t rowID(int32_t row);
    bool rowIsFolder(int32_t row);

  private:
    void setState(State state, int32_t pendingRow);
    void showProgress(uint16_t code);
    void closeProgress();
    void deleteOne();
    void deleteAll();
    void written(NaHistoryEvent* event);
    void details(int32_t row);
    void send(int32_t row);
    void readSoftKeys();

    State fState = kIdle_State;
    int32_t fPendingRow = -1;
    uint32_t fProgressDialog = 0;
    uint32_t fNotice = 0;
    uint32_t fFolderID;
    NaHistoryHolder fHolder;
    NaHistoryRecord* fpParentRecord = nullptr;
    NqImage* fFolderIcon = nullptr;
    NqImage* fEntryIcon = nullptr;
    NqSoftKeys* fFolderKeys = nullptr;
    NqSoftKeys* fEntryKeys = nullptr;
    bool fListening = false;
};

// "history:invoke?id=N" for a record (a bucket: it has children).
void NaHistoryFolderUrl(NaHistoryRecord* record, NqString* out);
// The folder id a "history:" URL names: the "id" of the path "invoke", read as an unsigned
// decimal number; kIDNone (the root) otherwise.
uint32_t NaHistoryFolderIdOf(const char* path, const char* query);
// A folder content for the record (kIDNone: the root): its data source (getDataSource, no
// reference for the caller) is made and initialised on first use; nil when the history cannot
// be opened.
NqContent* NaHistoryContentNew(uint32_t folderID);
// The "history" scheme: a folder content for the URL's record sent to the folder service.
void NaHistoryScheme_Register();
bool NaHistorySchemeProc(uint16_t message, const char* path, NqEvent* response, int32_t* result,
                         NqEvent* request);
