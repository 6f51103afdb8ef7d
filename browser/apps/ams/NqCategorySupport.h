// Small types of the file manager: a counted pair of strings, the guard that ends a progress
// transaction, the thumbnail content of a file, the row item of a category entry with its
// column provider, and the sink that keeps the names and paths of a category list.
#pragma once

#include <cstdint>

#include "browser/framework/content/nq_caching_data_source.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/content/nq_plugin.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/text/nq_string.h"

class NqImage;

class NqStringPairRef : public NqRefCnt {
  public:
    NqStringPairRef(const char* first, const char* second);
    ~NqStringPairRef() override;
    NqString fFirst;
    NqString fSecond;
};

// Ends the transaction it holds when it goes, unless it holds none.
class NqProgressTransactionGuard : public NqStackCleanup {
  public:
    enum : int32_t { kNoTransaction = -1 };
    NqProgressTransactionGuard() = default;
    ~NqProgressTransactionGuard() override;
    void set(int32_t transaction) { fTransaction = transaction; }
    int32_t get() const { return fTransaction; }

  private:
    int32_t fTransaction = kNoTransaction;
};

// The thumbnail image of a file as a content.
class NaFileThumbnailContent : public NqContent {
  public:
    // Adds a reference to the image (may be nil).
    explicit NaFileThumbnailContent(NqImage* image);
    ~NaFileThumbnailContent() override;
    uint32_t getCapabilities() override;
    NqImage* getImage() override; // one reference for the caller, or nil

  private:
    NqImage* fImage;
};

// The row of a category entry: column 0 the name, 1 the path; image 0 the entry's icon
// (20031 a file, 20032 a folder, as the file data cache knows the path; none otherwise).
class NqCategoryEntryItem : public NqPlugin {
  public:
    enum : int32_t { kImage_Icon = 0 };
    enum : uint32_t { kFileIcon = 20031, kFolderIcon = 20032 };
    NqCategoryEntryItem(const char* name, const char* path);
    ~NqCategoryEntryItem() override;
    bool getString(NqString* out, int32_t column) override;
    NqImage* getImage(int32_t number) override;
    int32_t getInteger(int32_t) override { return 0; }

    NqString fName;
    NqString fPath;

  private:
    NqImage* fIcon = nullptr;
};

// The columns of a category list: 0 text (3), 1 (1), 2 (2); rows are added up front.
class NqCategoryColumnProvider : public NqCachingDataSource::Provider {
  public:
    int32_t getFieldCount(int32_t column) override;
    NqPlugin* createEntry(int32_t) override { return nullptr; }
};

// A block of strings whose count is stored in the word before the first one.
class NqCountedStrings {
  public:
    NqCountedStrings() = default;
    ~NqCountedStrings() { clear(); }
    // False (and empty) when the block cannot be had.
    bool allocate(int32_t count);
    // Destroys the strings from the last to the first and frees the block.
    void clear();
    int32_t count() const;
    NqString* at(int32_t index);
    NqCountedStrings(const NqCountedStrings&) = delete;
    NqCountedStrings& operator=(const NqCountedStrings&) = delete;

  private:
    NqString* fStrings = nullptr;
};

// The sink of a category list: the names and paths of its rows.
class NqCategoryListSink : public NqEventSink {
  public:
    NqCountedStrings fNames;
    NqCountedStrings fPaths;
};
