// The folder service for contents of the type "kelvane/folder": a folder data source (the one
// the content gives, or one over the items of its mark-up document) shown as a plug-in view:
// a tab manager whose content menu lists the rows, with Open and Back. Opening a row asks the
// host for its URL and remembers the row, so that the selection comes back when the host
// shows the folder again.
#pragma once

#include <cstdint>

#include "browser/apps/common/NqFolderDataSource.h"
#include "browser/framework/common/nq_array.h"
#include "browser/framework/content/nq_plugin_event.h"

class NqContent;
class NqMarkupFolderSource;
class NqMenuView;
class NqRODom;
class NqSoftKeys;
class NqTabManager;

// The rows of a mark-up folder: copies of its items, made when first shown.
class NqMarkupFolderDataSource : public NqFolderDataSource {
  public:
    explicit NqMarkupFolderDataSource(const NqRODom* dom);
    ~NqMarkupFolderDataSource() override;
    NqFolderEntry* createRow(int32_t row) override;
    NqSoftKeys* getSoftKeys(int32_t row) override;

  private:
    NqMarkupFolderSource* fSource;
};

class NqFolderServiceView : public NqPluginView {
  public:
    enum Command : int32_t { kOpen_Cmd = 17001, kSelect_Cmd = 17002, kBack_Cmd = 17015 };
    // The folder of the content (nil and reported for a content that is neither a folder
    // object nor a mark-up document).
    NqFolderServiceView(NqContent* content, uint32_t flags);
    ~NqFolderServiceView() override;
    bool HandleEvent(NqEvent* event) override;
    void setParams(NqMetaData* params) override;
    void sizeChanged() override;
    // The focus goes on to the content menu.
    void focusChanged(bool gained, NqView* other, int32_t reason) override;

    NqFolderDataSource* getFolder() const { return fFolder; }
    NqMenuView* getMenu() const { return fMenu; }
    int32_t countSavedSelections() const { return fSelectionStack.count(); }
    // Opens the current row: its URL goes to the host, the row onto the selection stack.
    void openCurrent();
    // The host shows the folder again: the row opened last is selected.
    void restoreSelection();
    void updateSoftKeys();

  private:
    NqFolderDataSource* fFolder = nullptr;
    NqTabManager* fTabManager = nullptr;
    NqMenuView* fMenu = nullptr;
    NqSoftKeys* fSoftKeys = nullptr;
    NqTArray<int32_t> fSelectionStack;
};

// Registers the service for "kelvane/folder" (also done at the content level's start).
void NqFolderService_Register();
