// Indexes of a record database: the LUIDs of its records in the order of one field under one
// compare function (equal keys in the order they came, empty keys last), kept up to date on
// every change, optionally saved in "/sys" as name-FIELD-COMPARE.ind (little-endian: 0 u32,
// field u16, state u16 (1 incomplete), count u16, 0 u16, compare u16, 0 u16, count LUIDs u32),
// and read through reference-counted cursors that follow insertions and deletions.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"

class NqDB;
class NqDBRecord;
class NqDBIndexCursor;

// Operators of a query: 0 equal, 1 greater, 2 less, 3 less or equal, 4 greater or equal.
struct NqDBQuery {
    const void* key;
    int32_t op;
    int32_t length;
};

class NqDBIndex : public NqRefCnt {
  public:
    enum : int32_t { kUpdateAdd = 1, kUpdateChange = 2, kUpdateDelete = 3, kUpdateDeleteAll = 4 };
    NqDBIndex(NqDB* db, int32_t field, int32_t compare);
    ~NqDBIndex() override;

    // From the file unless the database is index-dirty, else (or when the file cannot be used)
    // from the records; false when a record cannot be read.
    bool build();
    void update(int32_t kind, NqDBRecord* record);
    bool save(); // only when persistent and changed
    void setPersistent(bool persistent);
    void detach() { fTable = nullptr; } // the database closed
    void touch() {                      // its file was marked incomplete: write it at close
        if (fPersistent) fDirty = true;
    }
    void removeLUID(uint32_t luid); // a deletion of a LUID the index may not hold

    int32_t field() const { return fField; }
    int32_t compare() const { return fCompare; }
    int32_t count() const { return fCount; }
    uint32_t luidAt(int32_t i) const { return fLUIDs[i]; }
    NqDB* table() const { return fTable; }
    bool isPersistent() const { return fPersistent; }
    bool isDirty() const { return fDirty; }

    // -1: the range lies at higher positions, 0 inside it, 1 at lower positions.
    int32_t queryCompare(const NqDBQuery& q, int32_t position);
    // The first match and the number of matches in [lo, hi].
    int32_t range(const NqDBQuery& q, int32_t lo, int32_t hi, int32_t* first);

    // The index file's path; false when it does not fit.
    static bool FilePath(const char* name, int32_t field, int32_t compare, char out[256]);
    // Every index file of the database in state 1 (a short one deleted).
    static void MarkFilesIncomplete(const char* name);

    NqDBIndex* fNextIndex = nullptr; // the database's list
    NqDBIndexCursor* fCursors = nullptr;

  private:
    bool load();
    bool insertAt(int32_t place, uint32_t luid);
    void removeAt(int32_t place);
    int32_t placeFor(NqDBRecord* record, int32_t n); // among the first n entries
    bool keyOf(NqDBRecord* record, uint8_t** key, int32_t* length);
    bool compareHeld(const NqDBQuery& q, uint32_t luid, int32_t* r);

    NqDB* fTable;
    uint32_t* fLUIDs = nullptr;
    int32_t fCount = 0;
    int32_t fRoom = 0;
    int32_t fField;
    int32_t fCompare;
    bool fPersistent = false;
    bool fUnique = false;
    bool fDirty = false;
};

class NqDBIndexCursor : public NqRefCnt {
  public:
    NqDBIndexCursor(NqDB* db, NqDBIndex* index, int32_t position);
    ~NqDBIndexCursor() override;

    bool seek(int32_t whence, int32_t offset); // 0 start, 1 current, 2 last record
    NqDBRecord* getRecord();                   // nil when stale or past the end
    NqDBRecord* next();
    NqDBRecord* prev();
    int32_t getCount();
    int32_t find(int32_t op, const void* key, int32_t length);
    int32_t positionOf(uint32_t luid);
    NqDBIndexCursor* clone();
    int32_t position() const { return fPosition; }
    bool isStale() const { return fStale; }
    NqDBIndex* index() const { return fIndex; }

    NqDBIndexCursor* fNextCursor = nullptr;
    int32_t fPosition;
    bool fStale = false;

  private:
    NqDB* fDB;
    NqDBIndex* fIndex;
};
