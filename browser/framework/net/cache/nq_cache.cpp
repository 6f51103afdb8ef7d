// The segmented HTTP cache: table, entries, segments, the file and the reclaimer.
#include "browser/framework/net/cache/nq_cache.h"

#include <cstdio>
#include <cstring>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/storage/db/nq_dbstore.h"

struct NqCache::Segment : NqHeapObject {
    NqMID* data = nullptr;
    int32_t offset = 0, length = 0; // in the entry's record; 0 and 0 when not stored
    bool dirty = false, pinned = false;
};

struct NqCache::Entry : NqHeapObject {
    uint32_t hash = 0;
    NqMID* key = nullptr;
    uint16_t slot = 0;
    uint8_t numSeg = 0;
    Segment* segs[kMaxSegments] = {};
    uint16_t record = 0;
};

namespace {

constexpr int32_t kErrFlush = 5000;

// The cache's lock, holding its entries while a call runs (see NqCache::Hold).
struct Locked {
    Locked(NqMutex& m, int32_t& holds) : fMutex(m), fHolds(holds) {
        fMutex.lock();
        fHolds++;
    }
    ~Locked() {
        fHolds--;
        fMutex.unlock();
    }
    NqMutex& fMutex;
    int32_t& fHolds;
};

uint32_t hash_bytes(const uint8_t* p, int32_t n) {
    uint32_t h = 0;
    for (int32_t i = 0; i < n && p[i]; i++) {
        h = (h << 6) | p[i];
        h = h ^ (h >> 22);
    }
    return h;
}

bool same_key(NqMID* key, const char* text) {
    const char* k = static_cast<const char*>(NqMidGetPtr(key));
    return k && strncmp(k, text, size_t(NqMidGetSize(key))) == 0 &&
           strlen(text) < size_t(NqMidGetSize(key));
}

int32_t reclaimer(int32_t bytes, int32_t level, void* user) {
    return static_cast<NqCache*>(user)->reclaim(bytes, level);
}

void put_le16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

} // namespace

uint32_t NqCache::Hash(const char* key) {
    return key ? hash_bytes(reinterpret_cast<const uint8_t*>(key), INT32_MAX) : 0;
}

void NqCacheGetLimits(int32_t* space, int32_t* entries) {
    int32_t v = 0;
    if (space) *space = NqConfigGetInt("phone:cache.maxspace", &v) ? v : NqCache::kUnlimited;
    if (entries)
        *entries = NqConfigGetInt("phone:cache.maxentries", &v) ? v : NqCache::kUnlimited;
}

NqCache::NqCache(const char* name, int32_t segments, const uint8_t* sizes, int32_t tableSize)
    : nSegments(uint8_t(segments)), fTableSize(tableSize) {
    fReclaimer = NqMemAddReclaimer(reclaimer, this);
    NQ_ASSERT_MSG(segments <= 32 - kInternalSegs, "nSegments <= 32 - Entry::kInternalSegs");
    NQ_ASSERT_MSG(tableSize != 0, "maxEntries != 0");
    NQ_ASSERT_MSG(tableSize > 0 && (tableSize & (tableSize - 1)) == 0,
                  "cache size must be a power of two");
    if (segments < 0 || segments > kMaxSegments) nSegments = 0;
    if (tableSize <= 0 || (tableSize & (tableSize - 1)) != 0) fTableSize = 1;
    for (int32_t i = 0; i < nSegments; i++)
        fSegSizes[i] = sizes ? sizes[i] : 0;
    fTable = static_cast<Entry**>(NqMallocEx(fTableSize * int32_t(sizeof(Entry*)), 4));
    memset(fTable, 0, size_t(fTableSize) * sizeof(Entry*));
    snprintf(fPath, sizeof fPath, "/sys/%s", name ? name : "cache");
    Locked l(fMutex, fHolds);
    bool opened = openStore();
    if (!(opened && checkGlobalRecord() && loadRecords())) {
        if (fStore) NqDBStore::Close(fStore);
        fStore = nullptr;
        NqFsDelete(fPath);
        createStore();
        fRecreated = true;
    }
}

NqCache::~NqCache() {
    if (fReclaimer) NqMemRemoveReclaimer(fReclaimer);
    Locked l(fMutex, fHolds);
    for (int32_t i = 0; i < fTableSize; i++)
        if (Entry* e = fTable[i]) {
            fTable[i] = nullptr;
            freeEntry(e);
        }
    NqFree(fTable);
    if (fStore) NqDBStore::Close(fStore);
}

bool NqCache::openStore() {
    NqDBStore* volatile store = nullptr;
    bool ok = NqTryRun([&] { store = NqDBStore::Open(fPath); });
    if (!ok) {
        NqFsDelete(fPath);
        return false;
    }
    fStore = store;
    return store != nullptr;
}

bool NqCache::checkGlobalRecord() {
    uint8_t got[3 + kMaxSegments + 2 + 1];
    int32_t want = 3 + nSegments + 2;
    volatile int32_t n = 0;
    if (!NqTryRun([&] { n = fStore->readGlobalRecord(got, int32_t(sizeof got), 0); })) return false;
    if (n <= 4 || n != want) return false;
    if (got[0] != uint8_t(kVersion) || got[1] != uint8_t(kVersion >> 8) || got[2] != nSegments)
        return false;
    if (memcmp(got + 3, fSegSizes, nSegments) != 0) return false;
    return got[3 + nSegments] == uint8_t(fTableSize) &&
           got[4 + nSegments] == uint8_t(fTableSize >> 8);
}

void NqCache::createStore() {
    NQ_TRY(frame) {
        fStore = NqDBStore::Create(fPath, kBlockSize);
        if (fStore) {
            uint8_t record[3 + kMaxSegments + 2];
            put_le16(record, kVersion);
            record[2] = nSegments;
            memcpy(record + 3, fSegSizes, nSegments);
            put_le16(record + 3 + nSegments, uint16_t(fTableSize));
            fStore->replaceGlobalRecord(record, 3 + nSegments + 2);
        }
    }
    NQ_CATCH(frame) {
        if (fStore) NqDBStore::Close(fStore);
        fStore = nullptr;
    }
    NQ_END_TRY
}

// Every record as an entry; a record that does not hold together is deleted from the file.
bool NqCache::loadRecords() {
    uint16_t bad[64];
    volatile int32_t nBad = 0;
    fDropped = 0;
    bool ok = NqTryRun([&] {
        int32_t seen = 0;
        uint16_t last = 0;
        for (uint16_t rec = fStore->firstRecord(); rec; rec = fStore->nextRecord(rec)) {
            if (++seen > fStore->blockCount()) NqThrow(kNqExceptionType, kNqDBErrBrokenChain);
            last = rec;
            int32_t size = 0;
            uint8_t* bytes = fStore->readRecordAlloc(rec, &size);
            int32_t header = 4 * (nSegments + 1);
            bool good = bytes && size >= header;
            uint32_t lengths[kMaxSegments + 1] = {};
            int64_t total = header;
            for (int32_t i = 0; good && i <= nSegments; i++) {
                memcpy(&lengths[i], bytes + 4 * i, 4);
                total += lengths[i];
                if (lengths[i] > uint32_t(size) || total > size) good = false;
                if (good && i < nSegments && fSegSizes[i] && lengths[i] &&
                    lengths[i] != fSegSizes[i])
                    good = false;
            }
            uint32_t keyLength = good ? lengths[nSegments] : 0;
            const uint8_t* key = bytes ? bytes + size - keyLength : nullptr;
            if (good && (total != size || keyLength == 0 || key[keyLength - 1] != 0 ||
                         strlen(reinterpret_cast<const char*>(key)) != keyLength - 1))
                good = false;
            if (good) {
                int32_t freeSlot = -1;
                if (probe(hash_bytes(key, int32_t(keyLength)), reinterpret_cast<const char*>(key),
                          &freeSlot) >= 0)
                    good = false; // a key twice in the file: the later record goes
                else if (freeSlot < 0)
                    NqThrow(kNqExceptionType, kNqDBErrBrokenChain); // more records than slots
            }
            if (!good) {
                if (bytes) NqFree(bytes);
                fDropped++;
                if (nBad < int32_t(sizeof bad / sizeof bad[0]))
                    bad[nBad++] = rec;
                else
                    NqThrow(kNqExceptionType, kNqDBErrBrokenChain);
                continue;
            }
            auto* e = new Entry;
            e->key = NqMidAlloc(int32_t(keyLength), 4);
            memcpy(NqMidLock(e->key), key, keyLength);
            NqMidUnlock(e->key);
            e->hash = hash_bytes(key, int32_t(keyLength));
            e->record = rec;
            e->numSeg = nSegments;
            int32_t offset = header;
            for (int32_t i = 0; i < nSegments; i++) {
                if (lengths[i]) {
                    e->segs[i] = new Segment;
                    e->segs[i]->offset = offset;
                    e->segs[i]->length = int32_t(lengths[i]);
                }
                offset += int32_t(lengths[i]);
            }
            NqFree(bytes);
            int32_t freeSlot = -1;
            probe(e->hash, static_cast<const char*>(NqMidGetPtr(e->key)), &freeSlot);
            e->slot = uint16_t(freeSlot);
            fTable[freeSlot] = e;
        }
        // A list whose end is not where the file says would lose every record appended.
        if (last != fStore->lastRecord()) NqThrow(kNqExceptionType, kNqDBErrBrokenChain);
        for (int32_t i = 0; i < nBad; i++)
            fStore->deleteRecord(bad[i], true);
    });
    if (!ok) {
        for (int32_t i = 0; i < fTableSize; i++)
            if (Entry* e = fTable[i]) {
                fTable[i] = nullptr;
                freeEntry(e);
            }
    }
    return ok;
}

int32_t NqCache::probe(uint32_t hash, const char* key, int32_t* freeSlot) const {
    int32_t mask = fTableSize - 1, home = int32_t(hash) & mask;
    if (freeSlot) *freeSlot = -1;
    for (int32_t i = 0; i < fTableSize; i++) {
        int32_t j = (home + i) & mask;
        Entry* e = fTable[j];
        if (!e) {
            if (freeSlot) *freeSlot = j;
            return -1;
        }
        if (e->hash == hash && same_key(e->key, key)) return j;
    }
    return -1;
}

NqCache::Entry* NqCache::find(const char* url) {
    if (!url) return nullptr;
    Locked l(fMutex, fHolds);
    int32_t at = probe(Hash(url), url, nullptr);
    return at >= 0 ? fTable[at] : nullptr;
}

NqCache::Entry* NqCache::findByKeyMID(NqMID* key) {
    if (!key) return nullptr;
    Locked l(fMutex, fHolds);
    const char* text = static_cast<const char*>(NqMidLock(key));
    Entry* found = nullptr;
    if (text && memchr(text, 0, size_t(NqMidGetSize(key)))) found = find(text);
    NqMidUnlock(key);
    return found;
}

NqCache::Entry* NqCache::newEntry(NqMID* key) {
    if (!key) return nullptr;
    Locked l(fMutex, fHolds);
    const char* text = static_cast<const char*>(NqMidGetPtr(key));
    int32_t size = NqMidGetSize(key);
    if (!text || size <= 0 || !memchr(text, 0, size_t(size))) {
        NqMidUnref(key);
        return nullptr;
    }
    uint32_t hash = Hash(text);
    int32_t home = int32_t(hash) & (fTableSize - 1);
    // One call of MakeRoom at most: a table still full after it refuses the entry.
    for (int32_t attempt = 0; attempt < 2; attempt++) {
        int32_t freeSlot = -1;
        int32_t same = probe(hash, text, &freeSlot);
        int32_t slot = same >= 0 ? same : freeSlot;
        if (slot >= 0) {
            if (same >= 0) {
                Entry* old = fTable[same];
                if (old->record && fStore) fStore->deleteRecord(old->record, true);
                old->record = 0;
                fTable[same] = nullptr;
                freeEntry(old);
            }
            auto* e = new Entry;
            e->hash = hash;
            e->key = key;
            e->slot = uint16_t(slot);
            e->numSeg = nSegments;
            fTable[slot] = e;
            if (nSegments > 0) pinSegment(e, 0, true);
            if (nSegments > 3) pinSegment(e, 3, true);
            return e;
        }
        if (attempt == 1 || !fTable[home] || !MakeRoom(fTable[home])) break;
        text = static_cast<const char*>(NqMidGetPtr(key));
    }
    NqMidUnref(key);
    return nullptr;
}

bool NqCache::MakeRoom(Entry* victim) {
    deleteEntry(victim);
    return true;
}

void NqCache::removeFromTable(Entry* e) {
    int32_t mask = fTableSize - 1;
    int32_t hole = e->slot;
    if (fTable[hole] != e) return;
    fTable[hole] = nullptr;
    for (int32_t j = (hole + 1) & mask; fTable[j]; j = (j + 1) & mask) {
        int32_t home = int32_t(fTable[j]->hash) & mask;
        bool within = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
        if (!within) {
            fTable[hole] = fTable[j];
            fTable[hole]->slot = uint16_t(hole);
            fTable[j] = nullptr;
            hole = j;
        }
    }
}

void NqCache::deleteEntry(Entry* entry) {
    if (!entry) return;
    Locked l(fMutex, fHolds);
    removeFromTable(entry);
    uint16_t record = entry->record;
    entry->record = 0;
    if (record && fStore) {
        freeEntry(entry);
        fStore->deleteRecord(record, true);
        return;
    }
    freeEntry(entry);
}

void NqCache::dropData(Segment* s) {
    NqMID* d = s->data;
    s->data = nullptr;
    if (d) NqMidUnref(d);
}

void NqCache::freeEntry(Entry* e) {
    for (Segment*& s : e->segs)
        if (s) {
            dropData(s);
            delete s;
            s = nullptr;
        }
    if (e->key) NqMidUnref(e->key);
    delete e;
}

NqCache::Entry* NqCache::first() {
    Locked l(fMutex, fHolds);
    for (int32_t i = 0; i < fTableSize; i++)
        if (fTable[i]) return fTable[i];
    return nullptr;
}

NqCache::Entry* NqCache::next(Entry* entry) {
    if (!entry) return nullptr;
    Locked l(fMutex, fHolds);
    for (int32_t i = entry->slot + 1; i < fTableSize; i++)
        if (fTable[i]) return fTable[i];
    return nullptr;
}

int32_t NqCache::count() const {
    int32_t n = 0;
    for (int32_t i = 0; i < fTableSize; i++)
        n += fTable[i] != nullptr;
    return n;
}

int32_t NqCache::slotOf(const Entry* entry) const {
    return entry ? entry->slot : -1;
}

int32_t NqCache::getKey(Entry* entry, char* buffer, int32_t size) {
    if (!entry || !buffer || size <= 0) return 0;
    Locked l(fMutex, fHolds);
    int32_t n = NqMidGetSize(entry->key);
    if (n > size) n = size;
    return NqMidRead(entry->key, 0, n, buffer);
}

NqMID* NqCache::getKeyMID(Entry* entry) {
    if (!entry) return nullptr;
    Locked l(fMutex, fHolds);
    NqMidRef(entry->key);
    return entry->key;
}

NqCache::Segment* NqCache::segment(Entry* e, int32_t seg, bool make) {
    if (!NQ_CHECK_MSG(seg >= 0 && seg < nSegments, "seg < impl->nSegments") || !e) return nullptr;
    if (!e->segs[seg] && make) e->segs[seg] = new Segment;
    return e->segs[seg];
}

int32_t NqCache::getSegmentState(Entry* entry, int32_t seg) {
    Locked l(fMutex, fHolds);
    Segment* s = segment(entry, seg, false);
    if (!entry || seg < 0 || seg >= nSegments) return 0;
    int32_t state = (!s || s->data || s->length == 0) ? 1 : 0;
    if (entry->record) state |= 2;
    return state;
}

bool NqCache::loadSegment(Entry* e, int32_t seg) {
    Segment* s = segment(e, seg, false);
    if (!s) return false;
    if (s->data || s->length == 0) return true;
    NqMID* data = NqMidAlloc(s->length, 4);
    void* p = NqMidLock(data);
    int32_t got = fStore ? fStore->readRecord(e->record, p, s->length, s->offset) : 0;
    NqMidUnlock(data);
    if (got != s->length) {
        NqMidUnref(data);
        NqThrow(kNqExceptionType, kNqDBErrRead);
    }
    s->data = data;
    return true;
}

NqMID* NqCache::getSegment(Entry* entry, int32_t seg) {
    Locked l(fMutex, fHolds);
    NqMID* volatile out = nullptr;
    NqTryRun([&] {
        Segment* s = segment(entry, seg, false);
        if (s && loadSegment(entry, seg) && s->data) {
            NqMidRef(s->data);
            out = s->data;
        }
    });
    return out;
}

int32_t NqCache::readSegment(Entry* entry, int32_t seg, void* buffer, int32_t size) {
    Locked l(fMutex, fHolds);
    volatile int32_t whole = 0;
    NqTryRun([&] {
        Segment* s = segment(entry, seg, false);
        if (!s || !loadSegment(entry, seg) || !s->data) return;
        whole = NqMidGetSize(s->data);
        if (buffer && size > 0) NqMidRead(s->data, 0, size < whole ? size : whole, buffer);
    });
    return whole;
}

bool NqCache::setSegmentMID(Entry* entry, int32_t seg, NqMID* data) {
    Locked l(fMutex, fHolds);
    Segment* s = segment(entry, seg, true);
    if (!s) {
        if (data) NqMidUnref(data);
        return false;
    }
    dropData(s);
    s->data = data;
    s->dirty = true;
    return true;
}

bool NqCache::writeSegment(Entry* entry, int32_t seg, const void* bytes, int32_t length) {
    if (length < 0 || (length && !bytes)) return false;
    Locked l(fMutex, fHolds);
    if (!entry || seg < 0 || seg >= nSegments) {
        segment(entry, seg, false); // reports
        return false;
    }
    NqMID* volatile copy = nullptr;
    if (!NqTryRun([&] { copy = NqMidAlloc(length, 4); })) return false;
    if (length) {
        memcpy(NqMidLock(copy), bytes, size_t(length));
        NqMidUnlock(copy);
    }
    return setSegmentMID(entry, seg, copy);
}

void NqCache::releaseSegment(Entry* entry, int32_t seg) {
    Locked l(fMutex, fHolds);
    Segment* s = segment(entry, seg, false);
    if (s && !s->dirty && s->length) dropData(s);
}

void NqCache::releaseEntry(Entry* entry) {
    if (!entry) return;
    Locked l(fMutex, fHolds);
    for (int32_t i = 0; i < nSegments; i++)
        releaseSegment(entry, i);
}

void NqCache::pinSegment(Entry* entry, int32_t seg, bool pin) {
    Locked l(fMutex, fHolds);
    Segment* s = segment(entry, seg, pin);
    if (s) s->pinned = pin;
}

bool NqCache::isNewEntry(Entry* entry) {
    if (!entry) return false;
    Locked l(fMutex, fHolds);
    if (!entry->record) return false;
    for (int32_t i = 0; i < nSegments; i++)
        if (entry->segs[i] && entry->segs[i]->dirty) return false;
    return true;
}

void NqCache::flushLocked(Entry* e) {
    if (!fStore) NqThrow(kNqExceptionType, kNqDBErrWrite);
    bool allDirty = true, allInMemory = true, sizeChanged = false, any = false;
    for (int32_t i = 0; i < nSegments; i++) {
        Segment* s = e->segs[i];
        if (!s) continue;
        any = true;
        if (!s->dirty) allDirty = false;
        bool inMemory = s->data || s->length == 0;
        if (!inMemory) allInMemory = false;
        if (s->data && NqMidGetSize(s->data) != s->length) sizeChanged = true;
        if (s->data && fSegSizes[i] && NqMidGetSize(s->data) != fSegSizes[i]) {
            // A fixed segment of another size would make a record the next open drops.
            NqAssertFailed("fCacheImpl->fSegSizes[i] == 0 || iov->fSource[src].fLen == "
                           "fCacheImpl->fSegSizes[i]",
                           __FILE__, __LINE__);
            NqThrow(kNqExceptionType, kErrFlush);
        }
    }
    if (!any) allDirty = false;
    if (e->record && !allDirty && !sizeChanged && any) {
        for (int32_t i = 0; i < nSegments; i++) {
            Segment* s = e->segs[i];
            if (!s || !s->dirty) continue;
            NQ_ASSERT_MSG(s->length == NqMidGetSize(s->data), "fSize == NqMidGetSize(data)");
            NqMidRef(s->data);
            void* p = NqMidLock(s->data);
            e->record = fStore->modifyRecord(e->record, p, s->offset, s->length, true);
            NqMidUnlock(s->data);
            NqMidUnref(s->data);
            s->dirty = false;
        }
        return;
    }
    if (e->record && !allDirty && sizeChanged && !allInMemory) {
        NqAssertFailed("!sizechanged", __FILE__, __LINE__);
        NqThrow(kNqExceptionType, kErrFlush);
    }
    // The whole record.
    uint32_t header[kMaxSegments + 1];
    NqDBPiece pieces[kMaxSegments + 2];
    NqMID* held[kMaxSegments];
    int32_t count = 0;
    pieces[count++] = {header, 4 * (nSegments + 1)};
    for (int32_t i = 0; i < nSegments; i++) {
        Segment* s = e->segs[i];
        NqMID* d = s ? s->data : nullptr;
        // Segments not in memory come in from the old record first.
        if (s && !d && s->length) {
            loadSegment(e, i);
            d = s->data;
        }
        held[i] = d;
        header[i] = d ? uint32_t(NqMidGetSize(d)) : 0;
        if (d) {
            NqMidRef(d);
            pieces[count++] = {NqMidLock(d), int32_t(header[i])};
        }
    }
    header[nSegments] = uint32_t(NqMidGetSize(e->key));
    pieces[count++] = {NqMidLock(e->key), int32_t(header[nSegments])};
    volatile uint16_t record = 0;
    bool ok = NqTryRun([&] {
        record = e->record ? fStore->replaceRecord(e->record, pieces, count, true)
                           : fStore->appendRecord(pieces, count, true);
    });
    NqMidUnlock(e->key);
    for (int32_t i = 0; i < nSegments; i++)
        if (held[i]) {
            NqMidUnlock(held[i]);
            NqMidUnref(held[i]);
        }
    if (!ok || !record) NqThrow(kNqExceptionType, kNqDBErrWrite);
    e->record = record;
    int32_t offset = 4 * (nSegments + 1);
    for (int32_t i = 0; i < nSegments; i++) {
        Segment* s = e->segs[i];
        if (!s) {
            offset += int32_t(header[i]);
            continue;
        }
        s->offset = header[i] ? offset : 0;
        s->length = int32_t(header[i]);
        s->dirty = false;
        offset += int32_t(header[i]);
    }
}

bool NqCache::flushEntry(Entry* entry) {
    if (!entry) return false;
    Locked l(fMutex, fHolds);
    return NqTryRun([&] { flushLocked(entry); });
}

bool NqCache::flushEntries(Entry* const* entries, int32_t count) {
    if (!entries) return false;
    Locked l(fMutex, fHolds);
    bool all = true;
    for (int32_t i = 0; i < count; i++)
        if (entries[i] && !NqTryRun([&] { flushLocked(entries[i]); })) all = false;
    return all;
}

int32_t NqCache::getStoredSize(Entry* entry) {
    if (!entry) return 0;
    Locked l(fMutex, fHolds);
    int32_t n = NqMidGetSize(entry->key);
    for (int32_t i = 0; i < nSegments; i++)
        n += 4 + (entry->segs[i] ? entry->segs[i]->length : 0);
    return n;
}

int32_t NqCache::getMemorySize(Entry* entry) {
    if (!entry) return 0;
    Locked l(fMutex, fHolds);
    int32_t n = NqMidGetSize(entry->key);
    for (int32_t i = 0; i < nSegments; i++)
        if (entry->segs[i] && entry->segs[i]->data) n += NqMidGetSize(entry->segs[i]->data);
    return n;
}

void NqCache::getFree(int32_t* space, int32_t* entries) {
    int32_t maxSpace, maxEntries;
    NqCacheGetLimits(&maxSpace, &maxEntries);
    Locked l(fMutex, fHolds);
    int32_t used = 0, clean = 0;
    for (int32_t i = 0; i < fTableSize; i++)
        if (fTable[i] && isNewEntry(fTable[i])) {
            used += getStoredSize(fTable[i]);
            clean++;
        }
    if (space) *space = maxSpace - used;
    if (entries) *entries = maxEntries - clean;
}

int32_t NqCache::reclaim(int32_t bytes, int32_t severity) {
    if (severity != 1) return 0;
    Locked l(fMutex, fHolds);
    int32_t freed = 0;
    for (int32_t i = 0; i < fTableSize && freed <= bytes; i++) {
        Entry* e = fTable[i];
        if (!e) continue;
        for (int32_t j = 0; j < nSegments && freed <= bytes; j++) {
            Segment* s = e->segs[j];
            if (!s || !s->data || s->dirty || s->pinned || s->length == 0) continue;
            freed += NqMidGetSize(s->data);
            dropData(s);
        }
    }
    return freed;
}
