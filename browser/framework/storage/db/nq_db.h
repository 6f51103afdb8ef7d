// NqDB: a named, persistent table of records with a fixed field schema, locally unique record
// ids (LUIDs) and transactions, over a block store in "/sys" (name + ".db"), with its master
// index (name + "-master.ind"). Open databases are shared by name; a database whose last user
// lets go stays open, idle, until it is reopened, deleted, reclaimed or the suite stops.
//
// Global data of the store (little-endian): {version 7, 0, index-dirty, 0, highest LUID handed
// out or reserved u32, compare functions n u16, 0 u16, n compare ids u32}. The schema is the
// store's global record: field 2i a 2-byte binary field with the type of field i, field 2i + 1
// a string field with its name.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/storage/db/nq_db_master_index.h"
#include "browser/framework/storage/db/nq_dbrecord.h"

class NqDBIndex;
class NqDBIndexCursor;
class NqDBStore;
class NqDBTransaction;
class NqEvent;

typedef int32_t (*NqDBCompareFn)(const void* a, int32_t lengthA, const void* b, int32_t lengthB);
struct NqDBCompare {
    uint32_t id; // stable between runs, different for different functions
    NqDBCompareFn fn;
};
// 0 counted text, 1 counted text ignoring ASCII case, 2 zero-terminated text, 3 the same
// ignoring ASCII case.
extern const NqDBCompare kNqDBStandardCompares[4];

struct NqDBField {
    const char* name;
    int32_t type; // kFieldBinary, kFieldString, kFieldBlank
};

enum : int32_t {
    kNqDBOpenCreate = 4, // check a shared instance's schema; create what cannot be opened
    kNqDBMaxName = 241,
    kNqDBVersion = 7,
    kNqDBGlobalFixed = 12,
    kNqDBLUIDBatch = 10,
    kNqDBBlockSize = 128,
};
enum : int32_t { kNqDBNotifyCommitted = 0, kNqDBNotifyFailed = 1 };

class NqDB : public NqRefCnt {
  public:
    static NqDB* Open(const char* name, int32_t numFields, const NqDBField* fields,
                      int32_t numCompares, const NqDBCompare* compares, uint32_t flags);
    static bool Delete(const char* name);
    static int32_t SizeOnDisk(const char* name);
    static bool Compact(const char* name);
    static void SetNotifyType(NqEvent* event, int32_t type);
    static bool FindNotifyType(NqEvent* event, int32_t* type);
    // Closes every idle database (memory pressure, shutdown).
    static void CloseIdle(bool avoidTemporaryMemory);
    static NqDB* FindOpen(const char* name);
    // The file "/sys/" + name + suffix; false when it does not fit.
    static bool FilePath(const char* name, const char* suffix, char out[256]);

    void Destroy() override; // the last release: the database stays open, idle

    virtual int32_t getNumFields() const { return fNumFields; }
    virtual const char* getFieldName(int32_t i) const;
    virtual int32_t getFieldType(int32_t i) const;
    virtual NqDBCompareFn getCompareFunction(int32_t i) const;
    virtual bool addRecord(NqDBRecord* record, bool sync);
    virtual bool updateRecord(NqDBRecord* record, bool sync);
    virtual bool deleteRecord(NqDBRecord* record, bool sync);
    virtual bool deleteAllRecords();
    virtual NqDBRecord* getRecord(uint32_t luid);
    virtual int32_t getRecordCount() const { return fMaster.count(); }
    virtual NqDBRecord* getRecordAt(int32_t position);

    const char* getName() const { return fName; }
    int32_t getFreeSpace() const;
    NqDBTransaction* beginTransaction();
    // A new cursor at position 0 of the index of a field under a compare function (made and
    // built on first use); nil for a bad field or compare number or a failed build.
    NqDBIndexCursor* getIndex(int32_t field, int32_t compare, bool persistent);
    NqDBIndex* firstIndex() const { return fIndexes; }
    bool isIndexDirty() const { return fIndexDirty; }
    bool isIdle() const { return fIdle; }
    uint32_t maxPreAllocLUID() const { return fMaxPreAllocLUID; }
    // A new record of this database's field count and types.
    NqDBRecord* newRecord() const;

    // Counts every change of the records (and every attempt at one): what was read at one count
    // is still there while the count stays.
    uint32_t changes() const { return fChanges; }
    void noteChange() { fChanges++; }

    // For transactions.
    uint32_t newLUID();
    void markDirty();
    bool schemaAccepts(NqDBRecord* record);
    NqDBStore* store() const { return fStore; }
    NqDBMasterIndex& master() { return fMaster; }

  private:
    NqDB() = default;
    ~NqDB() override;
    bool openFiles(int32_t numCompares, const NqDBCompare* compares);
    bool create(int32_t numFields, const NqDBField* fields, int32_t numCompares,
                const NqDBCompare* compares);
    bool readGlobal();
    bool writeGlobal(bool sync);
    bool readSchema();
    bool writeSchema();
    void loadMaster();
    bool sameSchema(int32_t numFields, const NqDBField* fields) const;
    bool sameCompares(int32_t numCompares, const NqDBCompare* compares) const;
    bool takeCompares(int32_t numCompares, const NqDBCompare* compares);
    bool takeSchema(int32_t numFields, const NqDBField* fields);
    void closeFiles();
    void updateIndexes(int32_t kind, NqDBRecord* record);
    void releaseIndexes();
    NqMID* cachedBlock(int32_t position);

    char* fName = nullptr;
    NqDBStore* fStore = nullptr;
    NqDBField* fFields = nullptr; // names owned
    int32_t fNumFields = 0;
    NqDBCompare* fCompares = nullptr;
    int32_t fNumCompares = 0;
    NqDBMasterIndex fMaster;
    uint32_t fMaxPreAllocLUID = 0;
    int32_t fLUIDsLeft = 0;
    uint32_t fChanges = 0;
    bool fIndexDirty = false;
    bool fIdle = false;
    bool fAvoidTemporaryMemory = false;
    NqDB* fNext = nullptr; // the registry of open databases
    NqDBIndex* fIndexes = nullptr; // the open indexes, one reference each
};

// Removes every database file of "/sys" ending in ".db" or ".ind" unless "/sys/dbdataversion"
// holds the build's data version 14; writes 14. Run at the database store level (1012).
enum : int32_t { kNqDBDataVersion = 14 };
void NqDB_CheckDataVersion();
void NqDB_Start(); // resolves leftover compaction copies and registers the reclaimer
void NqDB_Stop();  // closes every database
