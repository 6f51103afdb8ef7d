// The store's own record: the entry table, the free list, the hash index, the version and the
// quotas, shared by the entry operations and the commit.
#pragma once

#include <cstdint>

#include "browser/engine/store/store.h"

constexpr uint32_t kStorePersisted = 0x80000000u; // the record holds the segment's bytes
constexpr uint32_t kStoreLengthMask = 0x0FFFFFFFu; // the segment's length in the record

struct StoreSegment {
    uint32_t word; // persisted bit and the length in the entry's record
    NqMID* mid;    // the bytes in memory, or none
};

struct StoreEntry {
    uint8_t type;    // 0 free, 1 in use
    uint8_t kind;    // bits 0-3 the subsystem
    uint16_t hash;   // of name and kind; for a free entry the next free one
    uint16_t permId; // the record that holds the entry, 0 none
    uint16_t zero;
    StoreSegment seg[kStoreSegments];
};

struct StoreState {
    StoreEntry* table;
    uint16_t tableLen;
    StoreIndex freeHead;
    StoreIndex* hash;
    uint16_t hashSize, hashCount, hashThreshold;
    uint16_t version;
    uint32_t quota[kStoreSubsystems][2];
    int32_t refused;
    bool open;
};
extern StoreState gStore;

bool StoreEntryValid(StoreIndex entry);
StoreIndex StoreEntryTake(); // cleared, in use; kStoreNone when the table is full
void StoreEntryGiveBack(StoreIndex entry);
void StoreIndexPlace(StoreIndex entry);
bool StoreIndexBuild();
StoreIndex StoreFirstAfter(int32_t subsystem, int32_t from);
int32_t StoreSegmentOffset(const StoreEntry* entry, int32_t segment);
// The segment's handle, read from the entry's record when it is not in memory (null: empty).
NqMID* StoreSegmentLoad(StoreIndex entry, int32_t segment);
