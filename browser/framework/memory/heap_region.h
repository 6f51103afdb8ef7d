// The suite heap's inside: blocks, regions and the heap with its cache. Addresses inside blocks
// are 32-bit words (the heap lies below 4 GB).
//
// A block starts with its info word: size in bytes (header included) in bits 31-2, bit 0 set
// while allocated. The caller's data follows the 4-byte header. Blocks start 4 bytes past an
// 8-byte boundary and their sizes are multiples of 8, so that every caller's data is 8-aligned
// (it holds host pointers). A listed free block also holds its list's sentinel, next and prev.
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_heap.h"

namespace nqheap {

constexpr uint32_t FLAGS_MASK = 3;
constexpr uint32_t SIZE_MASK = ~FLAGS_MASK;
constexpr uint32_t ALLOCATED = 1;
constexpr uint32_t OVERHEAD = 4;
constexpr uint32_t MIN_BLOCK_SIZE = 16;
constexpr int32_t MIN_ALLOC_SIZE = 12;
constexpr uint32_t GRAIN = 8;
constexpr int BINS = 24;
constexpr uint32_t FLAG_CAMPAGNA_FIRST = 1;
constexpr uint32_t FLAG_STATIC = 2;
constexpr uint32_t STATIC_AREA = 6144;
constexpr uint32_t CACHE_ENTRIES = 64;

struct Block {
    uint32_t info;
    uint32_t sentinel; // the list's sentinel (listed free blocks only)
    uint32_t next, prev;
    uint32_t size() const { return info & SIZE_MASK; }
    bool allocated() const { return info & ALLOCATED; }
    Block* after() { return reinterpret_cast<Block*>(reinterpret_cast<uint8_t*>(this) + size()); }
    void* data() { return reinterpret_cast<uint8_t*>(this) + OVERHEAD; }
    static Block* of(void* data) {
        return reinterpret_cast<Block*>(static_cast<uint8_t*>(data) - OVERHEAD);
    }
};

// The block size of a request of n bytes (n at least MIN_ALLOC_SIZE).
inline uint32_t block_size(uint32_t n) {
    return (n + OVERHEAD + GRAIN - 1) & ~(GRAIN - 1);
}

struct Region {
    uint32_t base, size; // the memory as obtained
    uint32_t beginning;
    uint32_t campagna; // the top free block, never listed; reaches up to end
    uint32_t end;
    Block lists[BINS]; // sentinels: info 0, sentinel = self
    Region* next;
    Region* prev;

    void Init(void* memory, uint32_t bytes);
    static int BinIndex(uint32_t s);
    void* Alloc(int32_t size, uint32_t flags);
    Block* AllocFromLists(uint32_t n);
    Block* AllocFromCampagna(uint32_t n);
    void Split(Block* b, uint32_t n);
    void FreeBlock(Block* b);
    void Free(void* data);
    void Coalesce();
    void* Realloc(void* data, int32_t size);
    bool Contains(const void* p) const;
    bool Check() const;
    bool Empty() const { return campagna == beginning; }
    Block* Campagna() const { return reinterpret_cast<Block*>(uintptr_t(campagna)); }
    void Link(Block* b);
    static void Unlink(Block* b);
};

class NqHeap {
  public:
    static void Init();
    static void Term();
    static void* Alloc(int32_t size, uint32_t flags);
    static void Free(void* data);
    // Frees data when it lies on the heap (one lock and one region search for both); false,
    // with nothing done, when it does not.
    static bool FreeIfOwned(void* data);
    static void* Realloc(void* data, int32_t size);
    static void FlushCache();
    static void Coalesce();
    static uint32_t ReleaseEmptyRegions();
    static Region* AddDeviceRegion(uint32_t size);
    static void ReleaseRegion(Region* r);
    static bool Contains(const void* p);
    static bool Check();
    static void GetStats(NqHeapStats* stats);
    static Region* RegionOf(const void* p);
    // A bookkeeping record from the static region (or, when it is full, a device region).
    static void* AllocRecord(int32_t size);
    static void Configure(uint32_t totalKiB, uint32_t firstKiB);
    static void Lock();
    static void Unlock();
    static uint32_t Calls();
    static uint32_t CacheHits();
};

} // namespace nqheap
