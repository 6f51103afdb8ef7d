// The data source of a folder list (bookmarks, history, saved pages, the finder's folders):
// owned row items made on demand by a factory, the folder's title, skin (the folder view's
// description URL) and soft keys, and change events for every edit. Out-of-range queries
// answer nil, false or 0. NqFolderDataSourceAdapter shows one to the folder view as the
// content of a "kelvane/folder" object.
#pragma once

#include <cstdint>

#include "browser/framework/common/nq_array.h"
#include "browser/framework/content/nq_data_source.h"
#include "browser/framework/content/nq_folder.h"

class NqEvent;
class NqMenuView;
class NqSoftKeys;
class NqTabManager;

class NqFolderDataSource : public NqDataSource {
  public:
    NqFolderDataSource() = default;
    ~NqFolderDataSource() override;

    int32_t getRowCount() override { return fRows.count(); }
    // 0: the sum of kinds 1-3 (asked through this operation); 1: 4, 2: 5, 3: 9; others 0.
    int32_t getFieldCount(int32_t kind) override;
    NqImage* getImage(int32_t number, int32_t row) override;
    bool getString(NqString* out, int32_t number, int32_t row) override;
    int32_t getInteger(int32_t number, int32_t row) override;

    virtual const NqString& getSkin() { return fSkin; }
    virtual const NqString& getTitle() { return fTitle; }
    virtual bool getMenuOption1() { return false; }
    virtual bool getMenuOption2() { return false; }
    // A new reference, or nil: a row's own soft keys, the folder's for a row outside the list.
    virtual NqSoftKeys* getSoftKeys(int32_t row);
    // Takes the row out, deletes its item and tells the listeners (2, row).
    virtual void removeRow(int32_t row);
    // Makes the item of an empty slot; the base makes none.
    virtual NqFolderEntry* createRow(int32_t row);
    // Drops every row and tells the listeners (0, -1).
    virtual void clear();

    // What the folder service's view asks of the folder it shows (the bases suit a static
    // list of rows that the view opens by their URLs).
    // The rows the menu lists (column 4 the entry URL); the folder's own rows here.
    virtual NqDataSource* getItemSource() { return this; }
    // A soft-key query the folder takes (the view then adds no selection to the event).
    virtual bool takeSoftKeyQuery(NqEvent* event, int32_t argument);
    // A row's soft keys in a context (0 normal, 1 nothing selected, 2 marking, 3 marking with
    // nothing marked): a new reference, or nil.
    virtual NqSoftKeys* getContextSoftKeys(int32_t row, int32_t context);
    // The row's URL (string 4 of the item source); false when it has none.
    virtual bool getRowURL(int32_t row, NqString* out);
    // The row holds other rows (a picker opens it rather than picking it).
    virtual bool isContainer(int32_t row, bool picker);
    // A pickable row that can also be opened.
    virtual bool canAlsoOpen(int32_t row);
    virtual bool canMark() { return false; }
    // A folder event the folder accepts (code 0: the view shows the folder anew).
    virtual bool takeFolderEvent(NqEvent* event);
    // Opens the row itself (true; the view remembers the row) or leaves it to the view.
    virtual bool openRow(int32_t row, int32_t flag);
    // Goes up a level itself (true) or leaves going back to the view's host.
    virtual bool goBack() { return false; }
    // The tabs: their data source (or nil), the one shown first, and the one chosen.
    virtual NqDataSource* getTabSource() { return nullptr; }
    virtual int32_t getInitialTab() { return 0; }
    virtual void tabSelected(int32_t index, NqTabManager* manager);
    // The menu that lists the rows (nil when the view goes).
    virtual void setMenu(NqMenuView* menu);

    // The row's item, made through createRow when its slot is empty; nil outside the list.
    NqFolderEntry* getRow(int32_t row);
    // Takes the item (and one reference to its soft keys, which may be nil); tells the
    // listeners (1, the new last row).
    void appendRow(NqFolderEntry* item, NqSoftKeys* keys = nullptr);
    // Drops every row and leaves count empty slots; no event.
    void resetRows(int32_t count);
    void setTitle(const char* title) { fTitle.set(title); }
    void setSkin(const char* skin) { fSkin.set(skin); }
    // The folder's soft keys (one reference taken; nil: none).
    void setFolderSoftKeys(NqSoftKeys* keys);

  protected:
    NqString fTitle;
    NqString fSkin;
    NqSoftKeys* fFolderSoftKeys = nullptr;

  private:
    struct Slot {
        NqFolderEntry* item; // owned, nil until made
        NqSoftKeys* keys;    // one reference, or nil
    };
    void dropRows();
    NqTArray<Slot> fRows;
};

// A folder data source as the content of a folder object: the folder view asks it for the
// view description (the skin), the title, the menu options, a row's soft keys and the rows.
class NqFolderDataSourceAdapter : public NqFolderContent {
  public:
    // Takes over the caller's reference.
    explicit NqFolderDataSourceAdapter(NqFolderDataSource* source) : fSource(source) {}
    ~NqFolderDataSourceAdapter() override;
    const char* getDocumentURL(NqRODom* dom, int32_t argument) override;
    NqDataSource* getEntries() override { return fSource; }
    const NqString& getTitle();
    bool getMenuOption1();
    bool getMenuOption2();
    NqSoftKeys* getSoftKeys(int32_t row);
    NqFolderDataSource* getFolder() const { return fSource; }

  private:
    NqFolderDataSource* fSource;
};
