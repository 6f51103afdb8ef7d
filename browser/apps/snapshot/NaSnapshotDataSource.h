// The saved pages as a folder: the "snapshot:" scheme (a page opened from "snapshot:#ID", the
// folder from any other path, delete mode from "?mode=delete") and its data source, one row per
// saved page, with Delete, Rename, Move, Protect, Unprotect, Delete all, Show date and Hide
// date. A page whose stored copy the cache lost is listed as broken: it can be deleted, never
// opened as a live fetch.
#pragma once

#include <cstdint>

#include "browser/apps/common/NqFolderDataSource.h"
#include "browser/apps/snapshot/NaSnapshot.h"

class NqSoftKeys;

enum NaSnapshotCommand : uint32_t {
    kSnapCmdDelete = 17004,
    kSnapCmdDetails = 17005,
    kSnapCmdRename = 17007,
    kSnapCmdMove = 17008,
    kSnapCmdUpdate = 18401,
    kSnapCmdProtect = 18424,
    kSnapCmdUnprotect = 18425,
    kSnapCmdDeleteAll = 18430,
    kSnapCmdShowDate = 18433,
    kSnapCmdHideDate = 18434,
};

class NaSnapshotDataSource : public NqFolderDataSource {
  public:
    enum Pending : int32_t { kIdle = 0, kDeleteConfirm = 1, kDeleteAllConfirm = 2, kRename = 3 };
    explicit NaSnapshotDataSource(bool deleteMode);
    ~NaSnapshotDataSource() override;
    // Lists the pages; false when the saved pages cannot be read.
    bool init();
    bool HandleEvent(NqEvent* event) override;
    // A page's row: the page keys with their states set for the page (one reference); a row
    // outside the list the folder's own.
    NqSoftKeys* getSoftKeys(int32_t row) override;
    // The row menus' mark-up.
    static constexpr uint32_t kRowMenus = 25018;

    Pending pending() const { return fPendingState; }
    int32_t pendingRow() const { return fPendingRow; }
    uint32_t lastDialog() const { return fDialog; }
    uint32_t rowID(int32_t row);
    bool rowIsBroken(int32_t row);
    int32_t rowOf(uint32_t id);

  private:
    void appendPage(const NaSnapshotItem& page);
    void rowChanged(int32_t row, const NaSnapshotItem& page);
    void notice(const char* text);
    void askName(const char* prompt, const char* text);
    void enter(Pending state, int32_t row);
    void deleteRow(int32_t row);
    void deleteAll();
    void rename(int32_t row, const char* name);
    void setFlag(int32_t row, uint32_t command);
    void readSoftKeys();
    void details(int32_t row);

    bool fDeleteMode;
    Pending fPendingState = kIdle;
    int32_t fPendingRow = -1;
    uint32_t fDialog = 0;
    NaSnapshotDateSettings fDates;
    NaSnapshotItem fWork;
    class NaSnapshotSnapper* fSnapper = nullptr; // the running update
    NqSoftKeys* fFolderKeys = nullptr;
    NqSoftKeys* fPageKeys = nullptr;
};

// The scheme's request handler and its registration (level of the toolkit's first).
bool NaSnapshotSchemeProc(uint16_t message, const char* path, NqEvent* response, int32_t* result,
                          NqEvent* request);
void NaSnapshotScheme_Register();
// The folder content of the saved pages (delete mode or not); its data source is made on
// first use.
class NqContent;
NqContent* NaSnapshotContentNew(bool deleteMode);
