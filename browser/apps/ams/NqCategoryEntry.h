// The row of a file or a sub-folder in a category folder list, and the orders of such rows:
// every order groups folders before files ("app:files.ui.files-first" true: files first),
// then compares by name, date, size or MIME type.
#pragma once

#include <cstdint>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/content/nq_folder.h"

class NqDataSource;

class NqCategoryEntry : public NqFolderEntry {
  public:
    // The row kinds (the base's kind byte, integer 8).
    enum Kind : uint8_t { kStaticRow = 0, kFileRow = 1, kFolderRow = 2 };
    // The base's flags used here besides disabled, folder, selectable and preview wanted.
    enum : uint8_t { kHasStatus = 0x01, kDisabled = 0x04, kFolder = 0x08, kSelectable = 0x10,
                     kPreviewWanted = 0x20 };
    // Own flags: the row picks the category's folder.
    enum : uint8_t { kPickTarget = 0x08 };
    enum : int32_t { kPickTargetValue = 12, kMimeString = 6, kPathString = 5 };
    // Integers read from the row's status: rename, delete and read allowed (-1 for a file or
    // folder whose status cannot be read, 0 for a static row), size, modification time, and
    // folder operations (a folder's 0x2000, a file's 0x1).
    enum : int32_t {
        kRenameValue = 3,
        kDeleteValue = 4,
        kReadValue = 5,
        kSizeValue = 9,
        kDateValue = 10,
        kOperationsValue = 11
    };

    NqCategoryEntry() = default;
    bool getString(NqString* out, int32_t number) override;
    int32_t getInteger(int32_t number) override;
    // Image 0: the row's own, else for a file row the icon of its MIME type.
    NqImage* getImage(int32_t number) override;

    // The row's MIME type (asked of the file data cache when the row has none), its status
    // when it has one.
    bool mimeType(NqString* out);
    bool status(NqFsStatus* out);
    // The category status of a folder row, the file status of a file row.
    bool entryStatus(NqFsStatus* out);

    NqString fPath;
    NqString fMime;
    uint8_t fOwnFlags = 0;
};

// The orders, for NqToggleSorter (source rows of entries).
bool NqCategoryCompareDefault(NqDataSource* source, int32_t a, int32_t b);
bool NqCategoryCompareName(NqDataSource* source, int32_t a, int32_t b);
bool NqCategoryCompareDate(NqDataSource* source, int32_t a, int32_t b);
bool NqCategoryCompareSize(NqDataSource* source, int32_t a, int32_t b);
bool NqCategoryCompareType(NqDataSource* source, int32_t a, int32_t b);
