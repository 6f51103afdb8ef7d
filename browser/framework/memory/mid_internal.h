// The handle module's inside: blocks, regions, record tables and the module state, all guarded
// by the one handle lock (held by every function here unless it says otherwise).
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_mid.h"
#include "ruda/port/types.h"

namespace nqmid {

constexpr uint32_t MID_BLOCK_OVERHEAD = 8;
constexpr uint32_t TAG_MASK = 0x3F000000u;
constexpr uint32_t TAG = 0x24000000u;
constexpr uint32_t PIN_MASK = 0x00F00000u;
constexpr uint32_t REF_ONE = 0x100;
constexpr uint32_t NEW_INFO = 0x24000100u;
constexpr uint32_t kInitialRegionSize = 0x20000;
constexpr int kRecordsPerTable = 250;

struct MID_BLOCK {
    uint32_t size; // whole block, header included; 0 for the top marker
    uint32_t mid;  // the owner, 0 when free
    uint8_t* data() { return reinterpret_cast<uint8_t*>(this) + MID_BLOCK_OVERHEAD; }
    MID_BLOCK* after() {
        return reinterpret_cast<MID_BLOCK*>(reinterpret_cast<uint8_t*>(this) + size);
    }
    NqMID* owner() const { return word_ptr<NqMID>(mid); }
    static MID_BLOCK* at(uint32_t w) { return word_ptr<MID_BLOCK>(w); }
    static MID_BLOCK* of(NqMID* m) { return word_ptr<MID_BLOCK>(m->data - MID_BLOCK_OVERHEAD); }
};

inline uint32_t need_of(int32_t n) {
    return (uint32_t(n) + 15) & ~7u;
}
inline uint32_t info_of(const NqMID* m) {
    return uint32_t(m->info);
}
inline bool valid(const NqMID* m) {
    return m && (info_of(m) & TAG_MASK) == TAG;
}
inline uint32_t locks_of(const NqMID* m) {
    return info_of(m) & 0xFF;
}
inline uint32_t refs_of(const NqMID* m) {
    return (info_of(m) >> 8) & 0xFFF;
}
inline uint32_t pins_of(const NqMID* m) {
    return info_of(m) & PIN_MASK;
}
inline uint32_t purge_of(const NqMID* m) {
    return info_of(m) >> 30;
}
inline bool movable(const NqMID* m) {
    return locks_of(m) == 0 && pins_of(m) == 0;
}

} // namespace nqmid

struct NqMidRegion {
    NqMidRegion* next;
    NqMidRegion* prev;
    uint32_t base, size; // the memory as obtained
    uint8_t borrowed;    // 1: a suite heap block
    uint8_t compact;     // set when it stopped being current after an allocation elsewhere
    uint32_t beg, hole, top, end;
    // The least size that the last walk of the holes found no room for, 0 when unknown: a
    // search for that size or more fails at once until a block of the region becomes free.
    uint32_t holeMiss;
    // The least size that found no room right after a compaction (0 when unknown) and the
    // bytes of the region freed since.
    uint32_t compactMiss, freedSince;

    void Init(void* memory, uint32_t bytes, bool fromHeap);
    nqmid::MID_BLOCK* AllocTop(NqMID* mid, int32_t n);
    nqmid::MID_BLOCK* AllocHole(NqMID* mid, int32_t n);
    void FreeBlock(nqmid::MID_BLOCK* b);
    void MergeNext(nqmid::MID_BLOCK* b);
    bool MoveBlock(nqmid::MID_BLOCK* b, int kind);
    void Migrate(NqMidRegion* to);
    bool HasLockedBlock();
    uint32_t UsedBytes();
    uint32_t Purge(uint32_t wanted, uint32_t level);
    bool MakeRoom(uint32_t need);
    bool Compact();
    bool Check();
    bool Holds(const void* p) const { return uintptr_t(p) >= beg && uintptr_t(p) < top; }
    bool Empty() const { return top == beg; }
    uint32_t TopSpace() const { return end - top; }
    void HoleFreed(uint32_t bytes) {
        holeMiss = 0;
        freedSince = freedSince + bytes < freedSince ? ~0u : freedSince + bytes;
    }
    void Release(); // gives the memory back (the record stays)
};

namespace nqmid {

struct NqMidRecordTable {
    NqMID records[kRecordsPerTable];
    uint32_t cursor; // index where the next search starts
    uint32_t next;   // NqMidRecordTable (a word)
};
static_assert(sizeof(NqMidRecordTable) == 3008);

extern NqMidRegion* gCurrent;
extern NqMidRegion* gInitialMidRegion;
extern NqMidRecordTable* gCurrentTable;
extern uint8_t gMidAllocFailed;

void Lock();
void Unlock();

NqMidRegion* region_of(const void* p); // the region holding a block, or null
void make_current(NqMidRegion* r);
void insert_after(NqMidRegion* where, NqMidRegion* r);
NqMidRegion* NqMidNewRegionRecord();
NqMidRegion* NqMidNewDeviceRegion(uint32_t size); // linked after the current one, made current
bool NqMidRegionReleaseIfEmpty(NqMidRegion* r, uint32_t* total);
MID_BLOCK* NqMidAllocateBlock(NqMID* mid, int32_t size, int32_t severity);
NqMID* NqMidAllocRecord(int32_t severity); // may drop and retake the lock
void free_record(NqMID* mid);
template <typename F> void NqMidLegacyForEach(F f) {
    NqMidRecordTable* t = gCurrentTable;
    if (!t) return;
    do {
        for (NqMID& m : t->records)
            f(&m);
        t = word_ptr<NqMidRecordTable>(t->next);
    } while (t != gCurrentTable);
}
uint32_t own_pin_bit(); // the calling thread's legacy bit, 0 without a record
void legacy_start();
void legacy_stop();
void free_block_of(NqMID* mid); // owner cleared, block freed (in its own region)

} // namespace nqmid

// A new block for the owner of a block (used by the browser engine's memory glue).
bool NqMidRehomeBlock(nqmid::MID_BLOCK* block);
