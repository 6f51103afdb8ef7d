// A data source whose rows are expensive to make: a provider makes one row object on demand and
// the source keeps the row objects it made, dropping those far from the row asked for once more
// than kKeepFirst are held.
#pragma once

#include <cstdint>

#include "browser/framework/content/nq_data_source.h"
#include "browser/framework/content/nq_plugin.h"
#include "browser/framework/core/nq_refcnt.h"

class NqCachingDataSource : public NqDataSource {
  public:
    // The first kKeepFirst row objects in row order stay, and those within kKeepNear rows of
    // the row asked for; the others go when a row object is to be made.
    static constexpr int32_t kKeepFirst = 15;
    static constexpr int32_t kKeepNear = 8;

    class Provider : public NqRefCnt {
      public:
        virtual int32_t getFieldCount(int32_t kind) = 0;
        // A new row object for the row, the caller's from then on.
        virtual NqPlugin* createEntry(int32_t row) = 0;
    };

    // Takes over the creator's reference on the provider.
    explicit NqCachingDataSource(Provider* provider);
    ~NqCachingDataSource() override;

    bool HandleEvent(NqEvent* e) override;
    int32_t getRowCount() override { return fCount; }
    int32_t getFieldCount(int32_t kind) override;
    NqImage* getImage(int32_t number, int32_t row) override;
    bool getString(NqString* out, int32_t number, int32_t row) override;
    int32_t getInteger(int32_t number, int32_t row) override;
    void inflate(const NqRODom*, const NqRODomNode*) override {}

    // Deletes every row object; count rows, none made. No event.
    void reset(int32_t count);
    // With rows: reset(0) and the change (0, -1).
    void reload();
    void insertRow(int32_t index, NqPlugin* entry); // (1, index)
    void appendRow(NqPlugin* entry);                // (1, the new last index)
    // The entries after the last row (the source's from then on), told in one event (4, the
    // first new index, count); all deleted when they cannot be kept.
    void appendRows(NqPlugin* const* entries, int32_t count);
    void removeRow(int32_t index);                  // deletes its row object; (2, index)
    void setRow(int32_t index, NqPlugin* entry);    // the previous one is not deleted; (3, index)

    // The row object of the row, made on demand (nil for a row out of range, reported).
    NqPlugin* entryAt(int32_t row);
    // Whether the row has a row object now (for owners and tests).
    bool isMade(int32_t row) const { return row >= 0 && row < fCount && fEntries[row]; }

    NqCachingDataSource(const NqCachingDataSource&) = delete;
    NqCachingDataSource& operator=(const NqCachingDataSource&) = delete;

  private:
    bool reserve(int32_t count);
    void purge(int32_t row);

    Provider* fProvider;
    NqPlugin** fEntries = nullptr;
    int32_t fCount = 0;
    int32_t fCapacity = 0;
};
