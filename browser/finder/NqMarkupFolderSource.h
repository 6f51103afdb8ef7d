// A folder listed by a mark-up document: its title, skin name, soft-key sets (the "default" one
// and others by "type") and its items in document order, each an entry with a label, a URL, an
// icon, its soft keys and a disabled flag.
#pragma once

#include <cstdint>

#include "browser/framework/common/nq_array.h"
#include "browser/framework/text/nq_string.h"

class NqFolderEntry;
class NqRODom;
class NqSoftKeys;

class NqMarkupFolderSource {
  public:
    // Reads the document's root element; a nil or empty document gives a folder without items.
    explicit NqMarkupFolderSource(const NqRODom* dom);
    ~NqMarkupFolderSource();
    NqMarkupFolderSource(const NqMarkupFolderSource&) = delete;
    NqMarkupFolderSource& operator=(const NqMarkupFolderSource&) = delete;

    const NqString& getTitle() const { return fTitle; }
    const NqString& getSkin() const { return fSkin; }
    int32_t countItems() const { return fItems.count(); }
    // Each nil past the end; no reference for the caller.
    NqFolderEntry* itemAt(int32_t index) const;
    NqSoftKeys* softKeysAt(int32_t index) const;
    bool isDisabled(int32_t index) const;
    NqSoftKeys* getDefaultSoftKeys() const { return fDefault; }
    // The set stored under the type (nil for none).
    NqSoftKeys* findSoftKeys(const char* type) const;

  private:
    struct Item {
        NqFolderEntry* entry;
        NqSoftKeys* keys; // a set of the folder's (not counted)
        bool disabled;
    };
    struct Set {
        char* type;
        NqSoftKeys* keys; // one reference
    };

    NqString fTitle;
    NqString fSkin;
    NqSoftKeys* fDefault = nullptr;
    NqTArray<Set> fSets;
    NqTArray<Item> fItems;
};
