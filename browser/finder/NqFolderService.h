// The folder service for contents of the type "kelvane/folder": a folder data source (the one
// the content gives, or one over the items of its mark-up document) shown as a plug-in view:
// a tab manager whose content menu lists the rows, with Open or Select, Back and the marking
// keys. Opening a row asks the folder or else the host for its URL and remembers the row, so
// that the selection comes back; in picker mode the view answers with the picked URL or the
// marked rows' URLs; folder events (codes 0-10) move the folder between levels and modes.
#pragma once

#include <cstdint>

#include "browser/apps/common/NqFolderDataSource.h"
#include "browser/framework/common/nq_array.h"
#include "browser/framework/content/nq_plugin_event.h"

class NqCanvas;
class NqFixedViewLink;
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
    enum Command : int32_t {
        kOpen_Cmd = 17001,
        kSelect_Cmd = 17002,
        kBack_Cmd = 17015,
        kMark_Cmd = 17031,
        kStopMarking_Cmd = 17032,
    };
    // What selecting the current row does.
    enum Action : uint8_t { kNo_Action = 0, kOpen_Action = 1, kPick_Action = 2 };
    // The folder of the content (nil and reported for a content that is neither a folder
    // object nor a mark-up document).
    NqFolderServiceView(NqContent* content, uint32_t flags);
    ~NqFolderServiceView() override;
    bool HandleEvent(NqEvent* event) override;
    void setParams(NqMetaData* params) override;
    void sizeChanged() override;
    void onDraw(NqCanvas* canvas) override;
    // The focus goes on to the content menu.
    void focusChanged(bool gained, NqView* other, int32_t reason) override;
    // The soft-key delegate query: always taken. Unless the folder takes it or the event is
    // addressed to this view, the event gains "rowindex", "selectioncount" and
    // "selectionindices" (the marked rows, else the current row outside mark mode).
    bool handleSoftKey(NqEvent* event, int32_t argument) override;

    NqFolderDataSource* getFolder() const { return fFolder; }
    NqMenuView* getMenu() const { return fMenu; }
    NqTabManager* getTabManager() const { return fTabManager; }
    // The view is made from a layout document (else from the look in code).
    bool fromLayout() const { return fFromLayout; }
    NqSoftKeys* getShownSoftKeys() const { return fShown; }
    // The preview image and texts of the selected row.
    NqFixedViewLink* getLink() const { return fLink; }
    int32_t countSavedSelections() const { return fSelectionStack.count(); }
    bool inMarkMode() const { return fMarkMode; }
    bool allowsMultiSelect() const { return fAllowMultiSelect; }
    uint8_t getAction() const { return fAction; }
    // The rows selected for a pick or a query: the marked rows in order; outside mark mode
    // with none marked, the current row alone.
    void getSelectedRows(NqTArray<int32_t>* rows);
    // Opens the current row: the folder opens it (the row is remembered) or its URL goes to
    // the host.
    void openCurrent(int32_t flag);
    // Sends the host the current row's URL, or in mark mode the marked rows' URLs.
    void pick();
    void goBack();
    void setMarkMode(bool on);
    // Selects the first row whose URL is the text.
    bool selectURL(const char* url);
    void updateSoftKeys();
    // The host shows the folder again: the row opened last is selected.
    void restoreSelection();

  private:
    // The layout document's tab manager and content menu (false: none usable).
    bool inflateLayout();
    // The views, from the layout document (or the look in code), bound to the folder's rows.
    void buildViews();
    void dropViews();
    void actOnCurrent();
    void bindDataSource();
    void folderEvent(NqEvent* event, uint16_t code);
    void levelChanged(uint16_t code);
    NqDataSource* items() const;
    // Listens to the rows the view shows (their changes refresh the preview).
    void watchItems();

    NqFolderDataSource* fFolder = nullptr;
    NqView* fRoot = nullptr; // the view's one child: the layout's root or the tab manager
    NqTabManager* fTabManager = nullptr;
    NqMenuView* fMenu = nullptr;
    NqSoftKeys* fSoftKeys = nullptr; // the layout's (Back, Mark Items, Stop Marking)
    NqFixedViewLink* fLink = nullptr; // the preview of the selected row
    NqDataSource* fWatched = nullptr; // the rows listened to (one reference)
    NqSoftKeys* fShown = nullptr;    // the set the layer shows
    NqTArray<int32_t> fSelectionStack;
    bool fFromLayout = false;
    bool fMarkMode = false;
    bool fAllowMultiSelect = false;
    uint8_t fAction = kNo_Action;
};

// Registers the service for "kelvane/folder" (also done at the content level's start).
void NqFolderService_Register();
