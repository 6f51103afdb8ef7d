// The master index of a record database: every LUID with the store record that holds it and the
// database's cached copy of its block, a sorted array in memory and the file name + "-master.ind"
// on disk (little-endian: "NqDB.MI\0", 0, state u16 (1 while written), count u16, then count
// entries {LUID u32, record u16, 2 bytes unused}).
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_mid.h"

class NqDBStore;

struct NqDBMasterEntry {
    uint32_t luid;
    uint16_t record;
    NqMID* block; // the cached record block (one reference), or nil
};

enum : int32_t { kNqDBMasterHeader = 16, kNqDBMasterChunk = 25 };

class NqDBMasterIndex {
  public:
    NqDBMasterIndex() = default;
    ~NqDBMasterIndex();
    NqDBMasterIndex(const NqDBMasterIndex&) = delete;
    NqDBMasterIndex& operator=(const NqDBMasterIndex&) = delete;

    int32_t count() const { return fCount; }
    NqDBMasterEntry& at(int32_t i) { return fEntries[i]; }
    const NqDBMasterEntry& at(int32_t i) const { return fEntries[i]; }
    // Binary search: true when found; *pos the entry or the place it would go.
    bool find(uint32_t luid, int32_t* pos) const;
    // Inserts in LUID order; false for LUID 0, a LUID present already, or no memory.
    bool insert(uint32_t luid, uint16_t record, NqMID* block);
    void remove(int32_t pos);
    // The entry's cached block becomes `block` (a reference is taken; the old one released).
    void setBlock(int32_t pos, NqMID* block);
    void releaseAll();
    // Strictly ascending LUIDs, no record 0 or at or past `blocks`.
    bool check(int32_t blocks) const;

    // The file: written whole (state 1 first, then 0); read only when complete, in order and
    // naming records inside a store of `blocks` blocks (holding `records` records unless that
    // is negative), with nothing after the entries.
    bool write(const char* path, bool noTemporaryMemory) const;
    bool read(const char* path, int32_t blocks, int32_t records);
    // From the store's record list: the LUID in the first 4 bytes of each record.
    void rebuild(NqDBStore* store);

  private:
    bool grow();
    NqDBMasterEntry* fEntries = nullptr;
    int32_t fCount = 0;
    int32_t fCapacity = 0;
};
