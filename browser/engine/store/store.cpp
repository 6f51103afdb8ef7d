// The persistent variable store: the entry table, the hash index and lazy segments (see
// store.h). The commit and the start's recovery are in store_commit.cpp.
#include "browser/engine/store/store.h"

#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/glue/tv_persist.h"
#include "browser/engine/store/store_internal.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"

StoreState gStore;
static uint32_t gStoreHeap; // the memory manager's start that the store's blocks belong to

namespace {

// Gives a suite heap block back (none: nothing).
inline void free_block(void* block) {
    if (block) NqFree(block);
}

constexpr int32_t kSeverityNull = 3;

int32_t home(uint16_t hash) {
    return gStore.hashSize ? hash % gStore.hashSize : 0;
}

// The slot where a search for the name stops: the match, or the first empty slot (-1 when the
// index has no room at all).
int32_t search(const char* name, int32_t nameLength, uint8_t kind, uint16_t hash) {
    if (!gStore.hashSize) return -1;
    int32_t slot = home(hash);
    for (int32_t probes = 0; probes < gStore.hashSize; probes++) {
        StoreIndex at = gStore.hash[slot];
        if (at == kStoreNone) return slot;
        StoreEntry* e = &gStore.table[at];
        if (e->hash == hash && (e->kind & 15) == (kind & 15)) {
            NqMID* seg = StoreSegmentLoad(at, 0);
            e = &gStore.table[at];
            int32_t n = seg ? NqMidGetSize(seg) : 0;
            if (seg && n == nameLength + 1) {
                const char* p = static_cast<const char*>(NqMidLock(seg));
                bool same = !nq_memcmp(p, name, size_t(nameLength)) && p[nameLength] == 0;
                NqMidUnlock(seg);
                if (same) return slot;
            }
        }
        slot = (slot + 1) % gStore.hashSize;
    }
    return -1;
}

bool place(StoreIndex entry) {
    if (!gStore.hashSize) return false;
    int32_t slot = home(gStore.table[entry].hash);
    for (int32_t probes = 0; probes < gStore.hashSize; probes++) {
        StoreIndex at = gStore.hash[slot];
        if (at == entry) return true;
        if (at == kStoreNone) {
            gStore.hash[slot] = entry;
            gStore.hashCount++;
            return true;
        }
        slot = (slot + 1) % gStore.hashSize;
    }
    return false;
}

// A new index of size slots with every entry in use placed again; false when it cannot be had.
bool rebuild(int32_t size) {
    auto* slots = static_cast<StoreIndex*>(NqMallocEx(size * int32_t(sizeof(StoreIndex)), kSeverityNull));
    if (!slots) return false;
    for (int32_t i = 0; i < size; i++)
        slots[i] = kStoreNone;
    free_block(gStore.hash);
    gStore.hash = slots;
    gStore.hashSize = uint16_t(size);
    gStore.hashCount = 0;
    gStore.hashThreshold = uint16_t(size * 66 / 100);
    for (int32_t i = 0; i < gStore.tableLen; i++)
        if (gStore.table[i].type) place(StoreIndex(i));
    return true;
}

void release_segment(StoreSegment* s) {
    if (s->mid) NqMidUnref(s->mid);
    s->mid = nullptr;
}

uint16_t hash_bytes(const char* s, int32_t n, uint8_t kind) {
    uint16_t h = uint16_t(kind - 275);
    for (int32_t i = n - 1; i >= 0; i--) {
        uint16_t c = uint8_t(s[i]);
        uint16_t r = h % 11;
        h = uint16_t(h + c + uint16_t(c << r));
    }
    return h;
}

StoreIndex find(const char* name, int32_t n, uint8_t kind) {
    if (!gStore.open || !name) return kStoreNone;
    int32_t slot = search(name, n, kind, hash_bytes(name, n, kind));
    return slot >= 0 ? gStore.hash[slot] : kStoreNone;
}

// A new entry for the name (the handle, when given, becomes its segment 0).
StoreIndex create(const char* name, int32_t n, uint8_t kind, NqMID* handle) {
    uint16_t hash = hash_bytes(name, n, kind);
    StoreIndex e = StoreEntryTake();
    if (e == kStoreNone) return kStoreNone;
    NqMID* seg = handle;
    if (!seg) {
        seg = NqMidAlloc(n + 1, kSeverityNull);
        if (!seg) {
            StoreEntryGiveBack(e);
            return kStoreNone;
        }
        auto* p = static_cast<char*>(NqMidLock(seg));
        nq_memcpy(p, name, size_t(n));
        p[n] = 0;
        NqMidUnlock(seg);
    }
    StoreEntry* entry = &gStore.table[e];
    entry->kind = kind;
    entry->hash = hash;
    entry->seg[0].mid = seg;
    StoreIndexPlace(e);
    return e;
}

// The handle's text (up to its first NUL) and its length; null when it holds no text.
const char* handle_text(NqMID* mid, int32_t* n) {
    int32_t size = mid ? NqMidGetSize(mid) : 0;
    if (size <= 0) return nullptr;
    const char* p = static_cast<const char*>(NqMidLock(mid));
    const void* nul = nq_memchr(p, 0, size_t(size));
    if (!nul) {
        NqMidUnlock(mid);
        return nullptr;
    }
    *n = int32_t(static_cast<const char*>(nul) - p);
    return p;
}

StoreSegment* data_segment(StoreIndex entry, int32_t segment) {
    if (!StoreEntryValid(entry)) return nullptr;
    if (segment < 0 || segment >= kStoreDataSegments) {
        NqAssertFailed("si->segIndex < (1 + 6)", __FILE__, __LINE__);
        return nullptr;
    }
    return &gStore.table[entry].seg[segment + 1];
}

int32_t copy_out(NqMID* seg, void* buffer, int32_t size) {
    int32_t n = seg ? NqMidGetSize(seg) : 0;
    if (buffer && size > 0) {
        int32_t c = n < size ? n : size;
        if (c > 0) {
            nq_memcpy(buffer, NqMidLock(seg), size_t(c));
            NqMidUnlock(seg);
        }
        nq_memset(static_cast<uint8_t*>(buffer) + c, 0, size_t(size - c));
    }
    return n;
}

NqMID* with_reference(NqMID* mid) {
    if (mid) NqMidRef(mid);
    return mid;
}

} // namespace

bool StoreEntryValid(StoreIndex entry) {
    return gStore.open && entry != kStoreNone && entry < gStore.tableLen && gStore.table[entry].type;
}

StoreIndex StoreEntryTake() {
    if (gStore.freeHead == kStoreNone) {
        int32_t len = gStore.tableLen;
        if (len >= kStoreMaxEntries) {
            NqAssertFailed("!((*browser_globals_ptr).store.store.storeTableLen) && \"Out of Store "
                           "Table Entries\"",
                           __FILE__, __LINE__);
            return kStoreNone;
        }
        int32_t grown = len + kStoreGrowth > kStoreMaxEntries ? kStoreMaxEntries : len + kStoreGrowth;
        int32_t bytes = grown * int32_t(sizeof(StoreEntry));
        auto* t = static_cast<StoreEntry*>(gStore.table ? NqReallocEx(gStore.table, bytes, kSeverityNull)
                                                        : NqMallocEx(bytes, kSeverityNull));
        if (!t) return kStoreNone;
        gStore.table = t;
        for (int32_t i = len; i < grown; i++) {
            t[i] = StoreEntry{};
            t[i].hash = uint16_t(i + 1 < grown ? i + 1 : kStoreNone);
        }
        gStore.freeHead = StoreIndex(len);
        gStore.tableLen = uint16_t(grown);
    }
    StoreIndex e = gStore.freeHead;
    gStore.freeHead = gStore.table[e].hash;
    gStore.table[e] = StoreEntry{};
    gStore.table[e].type = 1;
    return e;
}

void StoreEntryGiveBack(StoreIndex e) {
    StoreEntry* entry = &gStore.table[e];
    for (StoreSegment& s : entry->seg)
        release_segment(&s);
    *entry = StoreEntry{};
    entry->hash = gStore.freeHead;
    gStore.freeHead = e;
}

void StoreIndexPlace(StoreIndex e) {
    if (!place(e)) {
        rebuild(gStore.hashSize + 19);
        return;
    }
    if (gStore.hashCount > gStore.hashThreshold) rebuild(gStore.hashSize + 19);
}

bool StoreIndexBuild() {
    free_block(gStore.hash);
    gStore.hash = nullptr;
    gStore.hashSize = 0;
    if (!rebuild(gStore.tableLen + 1)) return false;
    while (gStore.hashCount > gStore.hashThreshold)
        if (!rebuild(gStore.hashSize + 19)) return false;
    return true;
}

int32_t StoreSegmentOffset(const StoreEntry* e, int32_t segment) {
    int32_t offset = kStoreHeader;
    for (int32_t i = 0; i < segment; i++)
        offset += int32_t(e->seg[i].word & kStoreLengthMask);
    return offset;
}

NqMID* StoreSegmentLoad(StoreIndex entry, int32_t segment) {
    StoreEntry* e = &gStore.table[entry];
    StoreSegment* s = &e->seg[segment];
    int32_t length = int32_t(s->word & kStoreLengthMask);
    if (s->mid || !(s->word & kStorePersisted) || !length || !e->permId) return s->mid;
    int32_t offset = StoreSegmentOffset(e, segment);
    uint16_t record = e->permId;
    NqMID* mid = NqMidAlloc(length, kSeverityNull);
    if (!mid) return nullptr;
    bool ok = TVPersistOpen(0, record, kTVPersistRead) == 0;
    if (ok) {
        ok = TVPersistRead(0, record, offset, NqMidLock(mid), length) == 0;
        NqMidUnlock(mid);
        TVPersistClose(0, record);
    }
    if (!ok) {
        NqMidUnref(mid);
        return nullptr; // reads as empty
    }
    gStore.table[entry].seg[segment].mid = mid;
    return mid;
}

uint16_t StoreHash(const char* name, uint8_t kind) {
    return hash_bytes(name ? name : "", name ? int32_t(nq_strlen(name)) : 0, kind);
}

void StoreShutdown() {
    if (gStoreHeap != NqMemoryManager_Generation()) { // gone with the old heap
        gStoreHeap = NqMemoryManager_Generation();
        gStore = StoreState{};
    }
    for (int32_t i = 0; i < gStore.tableLen; i++)
        if (gStore.table[i].type)
            for (StoreSegment& s : gStore.table[i].seg)
                release_segment(&s);
    free_block(gStore.table);
    free_block(gStore.hash);
    gStore = StoreState{};
    gStore.freeHead = kStoreNone;
}

StoreIndex StoreFindByName(const char* name, uint8_t kind) {
    return name ? find(name, int32_t(nq_strlen(name)), kind) : kStoreNone;
}

StoreIndex StoreFindByHandle(NqMID* name, uint8_t kind) {
    int32_t n = 0;
    const char* p = handle_text(name, &n);
    if (!p) return kStoreNone;
    StoreIndex e = find(p, n, kind);
    NqMidUnlock(name);
    return e;
}

StoreIndex StoreFindOrCreateByName(const char* name, uint8_t kind) {
    if (!gStore.open || !name) return kStoreNone;
    int32_t n = int32_t(nq_strlen(name));
    StoreIndex e = find(name, n, kind);
    return e != kStoreNone ? e : create(name, n, kind, nullptr);
}

StoreIndex StoreFindOrCreateByHandle(NqMID* name, uint8_t kind) {
    if (!gStore.open) return kStoreNone;
    int32_t n = 0;
    const char* p = handle_text(name, &n);
    if (!p) return kStoreNone;
    StoreIndex e = find(p, n, kind);
    if (e == kStoreNone) {
        // The entry keeps the handle as its name: one reference of its own.
        NqMidRef(name);
        e = create(p, n, kind, name);
        if (e == kStoreNone) NqMidUnref(name);
    }
    NqMidUnlock(name);
    return e;
}

void StoreDelete(StoreIndex entry) {
    if (!StoreEntryValid(entry)) return;
    int32_t i = -1;
    for (int32_t s = 0; s < gStore.hashSize && i < 0; s++) {
        int32_t slot = (home(gStore.table[entry].hash) + s) % gStore.hashSize;
        if (gStore.hash[slot] == entry) i = slot;
        if (gStore.hash[slot] == kStoreNone) break;
    }
    if (i < 0) {
        NqAssertFailed("hashTable[i] != ((StoreIndex)0xFFFF)", __FILE__, __LINE__);
    } else {
        // Deletion of linear probing: later slots of the run move into the hole unless their
        // home lies cyclically after the hole and at or before them.
        int32_t hole = i;
        gStore.hash[hole] = kStoreNone;
        int32_t j = hole;
        for (;;) {
            j = (j + 1) % gStore.hashSize;
            StoreIndex at = gStore.hash[j];
            if (at == kStoreNone) break;
            int32_t h = home(gStore.table[at].hash);
            bool stays = hole <= j ? (h > hole && h <= j) : (h > hole || h <= j);
            if (stays) continue;
            gStore.hash[hole] = at;
            gStore.hash[j] = kStoreNone;
            hole = j;
        }
        gStore.hashCount--;
    }
    if (gStore.table[entry].permId) TVPersistDelete(0, gStore.table[entry].permId);
    StoreEntryGiveBack(entry);
}

StoreIndex StoreNext(int32_t subsystem, StoreIndex previous) {
    if (!gStore.open || previous == kStoreNone) return kStoreNone;
    return StoreFirstAfter(subsystem, int32_t(previous) + 1);
}

StoreIndex StoreFirstAfter(int32_t subsystem, int32_t from) {
    for (int32_t i = from; i < gStore.tableLen; i++) {
        const StoreEntry& e = gStore.table[i];
        if (e.type && (subsystem == 0 || (e.kind & 15) == subsystem)) return StoreIndex(i);
    }
    return kStoreNone;
}

StoreIndex StoreFirst(int32_t subsystem) {
    return gStore.open ? StoreFirstAfter(subsystem, 0) : kStoreNone;
}

int32_t StoreGetName(StoreIndex entry, void* buffer, int32_t size) {
    if (!StoreEntryValid(entry)) {
        if (buffer && size > 0) nq_memset(buffer, 0, size_t(size));
        return 0;
    }
    return copy_out(StoreSegmentLoad(entry, 0), buffer, size);
}

int32_t StoreGetData(StoreIndex entry, int32_t segment, void* buffer, int32_t size) {
    if (!data_segment(entry, segment)) {
        if (buffer && size > 0) nq_memset(buffer, 0, size_t(size));
        return 0;
    }
    return copy_out(StoreSegmentLoad(entry, segment + 1), buffer, size);
}

NqMID* StoreGetNameHandle(StoreIndex entry) {
    return StoreEntryValid(entry) ? with_reference(StoreSegmentLoad(entry, 0)) : nullptr;
}

NqMID* StoreGetDataHandle(StoreIndex entry, int32_t segment) {
    return data_segment(entry, segment) ? with_reference(StoreSegmentLoad(entry, segment + 1))
                                        : nullptr;
}

NqMID* StoreGetDataPrivate(StoreIndex entry, int32_t segment) {
    NqMID* mid = StoreGetDataHandle(entry, segment);
    if (!mid || NqMidGetRefs(mid) <= 2) return mid;
    int32_t n = NqMidGetSize(mid);
    NqMID* copy = NqMidAlloc(n, kSeverityNull);
    if (copy && n > 0) {
        nq_memcpy(NqMidLock(copy), NqMidLock(mid), size_t(n));
        NqMidUnlock(copy);
        NqMidUnlock(mid);
    }
    NqMidUnref(mid);
    return copy;
}

int32_t StoreHasData(StoreIndex entry, int32_t segment) {
    if (!data_segment(entry, segment)) return 0;
    NqMID* mid = StoreSegmentLoad(entry, segment + 1);
    return mid && NqMidGetSize(mid) > 0 ? 1 : 0;
}

void StoreSetData(StoreIndex entry, int32_t segment, const void* bytes, int32_t length) {
    if (!data_segment(entry, segment)) return;
    if (!NQ_CHECK_MSG(bytes || length == 0, "buf || len == 0") || length < 0) return;
    StoreSegment* s = &gStore.table[entry].seg[segment + 1];
    s->word &= ~kStorePersisted;
    if (length == 0) {
        release_segment(s);
        return;
    }
    NqMID* mid = s->mid;
    // The handle is reused only while the entry is its one holder and it is large enough.
    if (!mid || NqMidGetRefs(mid) != 1 || NqMidGetSize(mid) < length ||
        !NqMidResizeEx(mid, length, kSeverityNull)) {
        mid = NqMidAlloc(length, kSeverityNull);
        if (!mid) return;
        s = &gStore.table[entry].seg[segment + 1];
        release_segment(s);
        s->mid = mid;
    }
    void* p = NqMidLock(mid);
    if (bytes)
        nq_memmove(p, bytes, size_t(length));
    else
        nq_memset(p, 0, size_t(length));
    NqMidUnlock(mid);
}

void StoreSetDataHandle(StoreIndex entry, int32_t segment, NqMID* handle) {
    if (!data_segment(entry, segment)) return;
    StoreSegment* s = &gStore.table[entry].seg[segment + 1];
    s->word &= ~kStorePersisted;
    if (handle == s->mid) {
        if (handle && !NqMidGetSize(handle)) release_segment(s);
        return;
    }
    release_segment(s);
    if (handle && NqMidGetSize(handle) == 0) {
        NqMidUnref(handle);
        return;
    }
    s->mid = handle;
}

int32_t StoreIsClean(StoreIndex entry) {
    if (!StoreEntryValid(entry)) return 0;
    for (const StoreSegment& s : gStore.table[entry].seg)
        if (!(s.word & kStorePersisted)) return 0;
    return 1;
}

void StorePurgeEntry(StoreIndex entry) {
    if (!StoreIsClean(entry)) return;
    for (StoreSegment& s : gStore.table[entry].seg)
        release_segment(&s);
}

void StorePurgeData(StoreIndex entry, int32_t segment) {
    if (!data_segment(entry, segment) || !StoreIsClean(entry)) return;
    release_segment(&gStore.table[entry].seg[segment + 1]);
}

void StorePurgeList(const StoreIndex* entries, int32_t count) {
    for (int32_t i = count - 1; entries && i >= 0; i--)
        StorePurgeEntry(entries[i]);
}

int32_t StoreGetSubsystem(StoreIndex entry) {
    return StoreEntryValid(entry) ? gStore.table[entry].kind & 15 : 0;
}

int32_t StoreEntryState(StoreIndex entry) {
    if (!StoreEntryValid(entry)) return 0;
    bool inMemory = false;
    for (int32_t s = 1; s < kStoreSegments; s++)
        inMemory = inMemory || gStore.table[entry].seg[s].mid;
    return (StoreIsClean(entry) ? 2 : 0) | (inMemory ? 1 : 0);
}

int32_t StoreDataState(StoreIndex entry, int32_t segment) {
    StoreSegment* s = data_segment(entry, segment);
    if (!s) return 0;
    return (s->word & kStorePersisted ? 2 : 0) | (s->mid ? 1 : 0);
}

int32_t StoreIsShared(StoreIndex entry) {
    if (!StoreEntryValid(entry)) return 0;
    for (const StoreSegment& s : gStore.table[entry].seg)
        if (s.mid && NqMidGetRefs(s.mid) > 1) return 1;
    return 0;
}

int32_t StoreMemorySize(StoreIndex entry) {
    if (!StoreEntryValid(entry)) return 0;
    int32_t sum = 0;
    for (const StoreSegment& s : gStore.table[entry].seg)
        if (s.mid) sum += NqMidGetSize(s.mid);
    return sum;
}

int32_t StorePersistedSize(StoreIndex entry) {
    if (!StoreEntryValid(entry) || !gStore.table[entry].permId) return 0;
    int32_t sum = kStoreHeader;
    for (const StoreSegment& s : gStore.table[entry].seg)
        sum += int32_t(s.word & kStoreLengthMask);
    return sum;
}

void StoreQuota(int32_t subsystem, uint32_t* bytes, uint32_t* entries) {
    if (subsystem < 0 || subsystem >= kStoreSubsystems) {
        NqAssertFailed("sys && !\"Invalid Subsystem\\n\"", __FILE__, __LINE__);
        return;
    }
    if (!bytes && !entries) {
        NqAssertFailed("!\"Fix this please!\\n\"", __FILE__, __LINE__);
        return;
    }
    if (bytes) *bytes = gStore.quota[subsystem][0];
    if (entries) *entries = gStore.quota[subsystem][1];
}

void StoreQuotaLeft(int32_t subsystem, uint32_t* bytes, uint32_t* entries) {
    uint32_t b = 0, n = 0;
    StoreQuota(subsystem, bytes ? &b : nullptr, entries ? &n : nullptr);
    if (subsystem < 0 || subsystem >= kStoreSubsystems || (!bytes && !entries)) return;
    for (StoreIndex e = StoreFirst(subsystem); e != kStoreNone; e = StoreNext(subsystem, e)) {
        uint32_t size = uint32_t(StorePersistedSize(e));
        if (!size) continue;
        b -= size;
        n--;
    }
    if (bytes) *bytes = b;
    if (entries) *entries = n;
}

int32_t StoreRefusedRecords() {
    return gStore.refused;
}
