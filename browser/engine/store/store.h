// The engine's persistent variable store: named entries of the engine's subsystems, each with a
// name and six data segments in memory handles, kept one record per entry in table 0 of the
// persistent records (browser/engine/glue/tv_persist.h) and read back lazily, segment by
// segment. Writing is a commit of a list of entries through an index record that names the old
// and the new records before any new record is written; a start after a cut commit removes the
// new records (the commit had not completed) or the old ones (it had).
#pragma once

#include <cstdint>

struct NqMID;

typedef uint16_t StoreIndex;
constexpr StoreIndex kStoreNone = 0xFFFF;

enum : int32_t {
    kStoreSegments = 7,      // segment 0 the name, 1-6 the data segments 0-5
    kStoreDataSegments = 6,
    kStoreMaxEntries = 994,
    kStoreGrowth = 30,
    kStoreRecordMax = 65536, // bytes of one entry record
    kStoreHeader = 32,
    kStoreVersion = 1,
    kStoreFormat = 1,
    kStoreSubsystems = 5,
};

// The engine's start and stop: the persistent records loaded and the store set up (an
// interrupted commit recovered); the store released and the records written back.
void StoreOpen();
void StoreClose();

void StoreInit();
void StoreShutdown();
uint16_t StoreHash(const char* name, uint8_t kind);

StoreIndex StoreFindByName(const char* name, uint8_t kind);
StoreIndex StoreFindByHandle(NqMID* name, uint8_t kind);
// kStoreNone when no entry could be made (the table is full).
StoreIndex StoreFindOrCreateByName(const char* name, uint8_t kind);
StoreIndex StoreFindOrCreateByHandle(NqMID* name, uint8_t kind); // a new entry holds the handle
void StoreDelete(StoreIndex entry);
StoreIndex StoreFirst(int32_t subsystem);
StoreIndex StoreNext(int32_t subsystem, StoreIndex previous);

// Copies at most size bytes, zero-fills the rest of the buffer, answers the full length.
int32_t StoreGetName(StoreIndex entry, void* buffer, int32_t size);
int32_t StoreGetData(StoreIndex entry, int32_t segment, void* buffer, int32_t size);
NqMID* StoreGetNameHandle(StoreIndex entry);                  // one more reference
NqMID* StoreGetDataHandle(StoreIndex entry, int32_t segment); // one more reference
NqMID* StoreGetDataPrivate(StoreIndex entry, int32_t segment);
int32_t StoreHasData(StoreIndex entry, int32_t segment);
void StoreSetData(StoreIndex entry, int32_t segment, const void* bytes, int32_t length);
void StoreSetDataHandle(StoreIndex entry, int32_t segment, NqMID* handle);

int32_t StoreCommit(StoreIndex entry);                             // 1 on success
int32_t StoreCommitMany(const StoreIndex* entries, int32_t count); // 1 on success
int32_t StoreIsClean(StoreIndex entry);
void StorePurgeEntry(StoreIndex entry);
void StorePurgeData(StoreIndex entry, int32_t segment);
void StorePurgeList(const StoreIndex* entries, int32_t count);

int32_t StoreGetSubsystem(StoreIndex entry);
int32_t StoreEntryState(StoreIndex entry);
int32_t StoreDataState(StoreIndex entry, int32_t segment);
int32_t StoreIsShared(StoreIndex entry);
int32_t StoreMemorySize(StoreIndex entry);
int32_t StorePersistedSize(StoreIndex entry);
void StoreQuota(int32_t subsystem, uint32_t* bytes, uint32_t* entries);
void StoreQuotaLeft(int32_t subsystem, uint32_t* bytes, uint32_t* entries);
struct StoreSnapshotInfo {
    uint32_t size;
    uint32_t record;
};
int32_t StoreCountSnapshots(StoreSnapshotInfo* out);

// The record numbers of the entries of the last start that were refused (their record did not
// hold what its header says) and so removed.
int32_t StoreRefusedRecords();
