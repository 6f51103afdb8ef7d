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

class NqSoftKeys;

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
