// The segmented HTTP cache: a table of entries keyed by URL in memory (open addressing from
// each key's home slot, back-shift on removal), each entry holding a fixed number of byte
// segments, kept in a block store ("/sys/" + name, 512-byte blocks). Segments load on demand,
// are written back when an entry is flushed and give memory back under pressure unless dirty
// or pinned.
//
// File: the global record {version 0x2002 (LE16), segment count, each fixed segment size, table
// size (LE16)}; one record per entry {the stored length of each segment and the key's length
// (32-bit words, the processor's order), the segments' bytes in order, the key and its NUL}.
// Everything read from the file is outside input: a record whose lengths run past it, whose
// key does not end in its NUL or whose fixed segments have another size is dropped (and
// deleted from the file); a file of other parameters is recreated empty.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_thread.h"
#include "browser/framework/memory/nq_heap_object.h"

class NqDBStore;
struct NqMID;
struct NqReclaimer;

// The cache layer's counters kept beside the cache: the last cache clock value and two words
// other layers keep there (one of 32 bits, one of 16).
struct NqCacheGlobals {
    uint32_t clock;
    uint32_t savedWord;
    uint16_t savedShort;
};

class NqCache : public NqHeapObject {
  public:
    struct Entry;
    static constexpr int32_t kInternalSegs = 2;
    static constexpr int32_t kMaxSegments = 32 - kInternalSegs;
    static constexpr uint16_t kVersion = 0x2002;
    static constexpr int32_t kBlockSize = 512;
    static constexpr int32_t kUnlimited = 0x3fffffff;
    static uint32_t Hash(const char* key);

    // Opens or recreates "/sys/" + name. Sizes: one a segment, 0 for a variable size.
    NqCache(const char* name, int32_t segments, const uint8_t* sizes, int32_t tableSize);
    virtual ~NqCache();
    NqCache(const NqCache&) = delete;
    NqCache& operator=(const NqCache&) = delete;
    // Frees one entry to make room (the victim is the entry in the new key's home slot); false
    // when nothing was freed. The base frees the victim.
    virtual bool MakeRoom(Entry* victim);

    Entry* find(const char* url);
    Entry* findByKeyMID(NqMID* key);
    Entry* newEntry(NqMID* key); // takes the reference; nil when the table stays full
    void deleteEntry(Entry* entry);
    Entry* first();
    Entry* next(Entry* entry);
    int32_t getKey(Entry* entry, char* buffer, int32_t size);
    NqMID* getKeyMID(Entry* entry);
    int32_t getSegmentState(Entry* entry, int32_t seg);
    NqMID* getSegment(Entry* entry, int32_t seg);
    int32_t readSegment(Entry* entry, int32_t seg, void* buffer, int32_t size);
    bool writeSegment(Entry* entry, int32_t seg, const void* bytes, int32_t length);
    bool setSegmentMID(Entry* entry, int32_t seg, NqMID* data);
    void releaseSegment(Entry* entry, int32_t seg);
    void releaseEntry(Entry* entry);
    void pinSegment(Entry* entry, int32_t seg, bool pin);
    bool isNewEntry(Entry* entry);
    bool flushEntry(Entry* entry);
    bool flushEntries(Entry* const* entries, int32_t count);
    int32_t getStoredSize(Entry* entry);
    int32_t getMemorySize(Entry* entry);
    void getFree(int32_t* space, int32_t* entries);

    int32_t slotOf(const Entry* entry) const;
    int32_t tableSize() const { return fTableSize; }
    int32_t count() const;
    int32_t droppedRecords() const { return fDropped; } // at the last open
    bool recreated() const { return fRecreated; }       // the file was made anew at open
    int32_t reclaim(int32_t bytes, int32_t severity);
    NqCacheGlobals* globals() { return &fGlobals; }

    // Entries are held while one of the cache's own calls runs or a Hold lives: a walk that
    // keeps entries across calls that may allocate holds them, and the cache layer's reclaimer
    // deletes nothing while they are held.
    bool entriesHeld() const { return fHolds > 0; }
    class Hold {
      public:
        explicit Hold(NqCache* cache) : fCache(cache) {
            if (fCache) fCache->fHolds++;
        }
        ~Hold() {
            if (fCache) fCache->fHolds--;
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

      private:
        NqCache* fCache;
    };

  private:
    struct Segment;
    bool openStore();
    bool checkGlobalRecord();
    bool loadRecords();
    void createStore();
    void freeEntry(Entry* e);
    void removeFromTable(Entry* e);
    int32_t probe(uint32_t hash, const char* key, int32_t* freeSlot) const;
    bool loadSegment(Entry* e, int32_t seg);
    void flushLocked(Entry* e);
    Segment* segment(Entry* e, int32_t seg, bool make);
    void dropData(Segment* s);

    uint8_t fSegSizes[kMaxSegments] = {};
    uint8_t nSegments;
    char fPath[64];
    NqDBStore* fStore = nullptr;
    int32_t fTableSize;
    Entry** fTable = nullptr;
    NqMutex fMutex;
    NqReclaimer* fReclaimer = nullptr;
    int32_t fDropped = 0;
    int32_t fHolds = 0;
    NqCacheGlobals fGlobals = {};
    bool fRecreated = false;
};

// The quota values "phone:cache.maxspace" and "phone:cache.maxentries" (0x3fffffff when absent).
void NqCacheGetLimits(int32_t* space, int32_t* entries);

// The browser's cache (name "cache", 6 segments {16, 0, 0, 72, 0, 0}, 128 entries), made by the
// service at level 2001; nil while the service does not run.
NqCache* NqCacheGlobal();
// The browser's cache's counters; nil while the service does not run.
NqCacheGlobals* NqCacheGetGlobals();
