// The store's start with the recovery of a cut commit, and the commit of a list of entries
// through the index record (see store.h for the order of the writes).
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/glue/tv_persist.h"
#include "browser/engine/store/store.h"
#include "browser/engine/store/store_internal.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

// Gives a suite heap block back (none: nothing).
inline void free_block(void* block) {
    if (block) NqFree(block);
}

constexpr int32_t kTable = 0;
constexpr int32_t kIndex = kTVPersistIndexRecord;
constexpr int32_t kIndexHeader = 12;
constexpr int32_t kSeverityNull = 3;

void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}
uint16_t get16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t get32(const uint8_t* p) {
    return uint32_t(get16(p)) | uint32_t(get16(p + 2)) << 16;
}

void index_header(uint8_t out[kIndexHeader], uint32_t state, int32_t n) {
    nq_memset(out, 0, kIndexHeader);
    put16(out, kStoreVersion);
    put16(out + 2, kStoreFormat);
    put32(out + 4, state);
    put16(out + 8, uint32_t(n));
}

bool read_record(int32_t record, int32_t offset, void* buffer, int32_t length) {
    if (TVPersistOpen(kTable, record, kTVPersistRead) != 0) return false;
    bool ok = TVPersistRead(kTable, record, offset, buffer, length) == 0;
    TVPersistClose(kTable, record);
    return ok;
}

// Overwrites bytes of an existing record in place and writes the record back.
bool update_record(int32_t record, int32_t offset, const void* bytes, int32_t length) {
    if (TVPersistOpen(kTable, record, kTVPersistUpdate) != 0) return false;
    bool ok = TVPersistUpdate(kTable, record, offset, bytes, length) == 0;
    if (TVPersistClose(kTable, record) != 0) ok = false;
    return ok && TVPersistFlushTable(kTable) == 0;
}

// The index record after a clean commit or a recovery: no commit open.
bool close_index() {
    uint8_t header[kIndexHeader];
    index_header(header, 0, 0);
    return update_record(kIndex, 0, header, kIndexHeader);
}

// Every record deleted and a new 12-byte index written.
void wipe() {
    int32_t r = TVPersistFirstId(kTable);
    while (r) {
        int32_t next = TVPersistNextId(kTable, r);
        TVPersistDelete(kTable, r);
        r = next;
    }
    TVPersistDelete(kTable, kIndex);
    uint8_t header[kIndexHeader];
    index_header(header, 0, 0);
    if (TVPersistOpen(kTable, kIndex, kTVPersistWrite) != 0) return;
    TVPersistWrite(kTable, kIndex, 0, header, kIndexHeader);
    TVPersistClose(kTable, kIndex);
}

// A cut commit: state 1 deletes the listed old records (it had completed), state 0 the new
// ones (it is undone); the index is closed once every delete went through.
void recover(uint32_t state, int32_t n) {
    int32_t size = TVPersistSize(kTable, kIndex);
    if (size < kIndexHeader + 4 * n) { // the lists are not there: nothing to undo
        close_index();
        return;
    }
    auto* lists = static_cast<uint8_t*>(NqMallocEx(4 * n, kSeverityNull));
    if (!lists || !read_record(kIndex, kIndexHeader, lists, 4 * n)) {
        free_block(lists);
        return;
    }
    bool done = true;
    for (int32_t i = 0; i < n; i++) {
        uint16_t r = get16(lists + 2 * (state == 1 ? i : n + i));
        if (r && r != kIndex && TVPersistExists(kTable, r) && TVPersistDelete(kTable, r) != 0)
            done = false;
    }
    free_block(lists);
    if (done) close_index();
}

// An entry for a record whose header and size agree; the record deleted otherwise.
void adopt(int32_t record) {
    uint8_t h[kStoreHeader];
    int32_t size = TVPersistSize(kTable, record);
    bool ok = size >= kStoreHeader && size <= kStoreRecordMax && read_record(record, 0, h, kStoreHeader);
    uint32_t lengths[kStoreSegments] = {};
    int64_t sum = kStoreHeader;
    for (int32_t s = 0; ok && s < kStoreSegments; s++) {
        lengths[s] = get32(h + 4 + 4 * s);
        ok = lengths[s] <= 0x0FFFFFFEu;
        sum += lengths[s];
    }
    if (!ok || sum != size) {
        gStore.refused++;
        TVPersistDelete(kTable, record);
        return;
    }
    StoreIndex e = StoreEntryTake();
    if (!NQ_CHECK_MSG(e != kStoreNone, "stid != ((StoreIndex)0xFFFF)")) return;
    StoreEntry* entry = &gStore.table[e];
    entry->kind = h[0];
    entry->hash = get16(h + 2);
    entry->permId = uint16_t(record);
    for (int32_t s = 0; s < kStoreSegments; s++)
        entry->seg[s].word = kStorePersisted | lengths[s];
}

struct Saved {
    uint16_t permId;
    uint32_t words[kStoreSegments];
};

bool valid_dirty(StoreIndex e) {
    return StoreEntryValid(e) && !StoreIsClean(e);
}

// Writes one entry into its new record; false when it cannot (too large, a failed open or
// write). The segment words are marked persisted with their new lengths.
bool write_entry(StoreIndex e, int32_t record) {
    int64_t total = kStoreHeader;
    for (int32_t s = 0; s < kStoreSegments; s++) {
        NqMID* mid = StoreSegmentLoad(e, s);
        StoreSegment& seg = gStore.table[e].seg[s];
        if (!mid && (seg.word & kStorePersisted) && (seg.word & kStoreLengthMask)) return false;
        total += mid ? NqMidGetSize(mid) : 0;
    }
    if (total > kStoreRecordMax) return false;
    auto* buffer = static_cast<uint8_t*>(NqTempAlloc(int32_t(total), kSeverityNull));
    if (!buffer) return false;
    StoreEntry* entry = &gStore.table[e];
    nq_memset(buffer, 0, kStoreHeader);
    buffer[0] = entry->kind;
    put16(buffer + 2, entry->hash);
    int32_t offset = kStoreHeader;
    for (int32_t s = 0; s < kStoreSegments; s++) {
        StoreSegment& seg = entry->seg[s];
        int32_t n = seg.mid ? NqMidGetSize(seg.mid) : 0;
        put32(buffer + 4 + 4 * s, uint32_t(n));
        if (n > 0) {
            nq_memcpy(buffer + offset, NqMidLock(seg.mid), size_t(n));
            NqMidUnlock(seg.mid);
        }
        offset += n;
    }
    NQ_ASSERT_MSG(offset == total, "dataOffset == totalSize");
    bool ok = TVPersistOpen(kTable, record, kTVPersistWrite) == 0;
    if (ok) {
        ok = TVPersistWrite(kTable, record, 0, buffer, int32_t(total)) == 0;
        if (TVPersistClose(kTable, record) != 0) ok = false;
    }
    NqTempFree(buffer);
    if (!ok) {
        NqAssertFailed("!\"DevPMWrite failed!\"", __FILE__, __LINE__);
        return false;
    }
    entry = &gStore.table[e];
    for (int32_t s = 0; s < kStoreSegments; s++) {
        StoreSegment& seg = entry->seg[s];
        seg.word = kStorePersisted | uint32_t(seg.mid ? NqMidGetSize(seg.mid) : 0);
    }
    return true;
}

} // namespace

void StoreInit() {
    StoreShutdown();
    gStore.open = true;
    gStore.version = kStoreVersion;
    uint8_t h[kIndexHeader];
    if (!read_record(kIndex, 0, h, kIndexHeader) || get16(h) != kStoreVersion ||
        get16(h + 2) != kStoreFormat) {
        wipe();
    } else if (int32_t n = get16(h + 8)) {
        recover(get32(h + 4), n);
    }
    int32_t r = TVPersistFirstId(kTable);
    while (r) {
        int32_t next = TVPersistNextId(kTable, r);
        adopt(r);
        r = next;
    }
    StoreIndexBuild();
}

void StoreOpen() {
    TVPersistLoad();
    StoreInit();
}

void StoreClose() {
    StoreShutdown();
    TVPersistFlushAll();
}

int32_t StoreCommit(StoreIndex entry) {
    return StoreCommitMany(&entry, 1);
}

int32_t StoreCommitMany(const StoreIndex* entries, int32_t count) {
    if (!gStore.open || !entries || count <= 0 || count > 0xFFFF) return 0;
    int32_t size = kIndexHeader + 4 * count;
    auto* index = static_cast<uint8_t*>(NqMallocEx(size, kSeverityNull));
    auto* saved = static_cast<Saved*>(NqMallocEx(count * int32_t(sizeof(Saved)), kSeverityNull));
    if (!index || !saved) {
        free_block(index);
        free_block(saved);
        return 0;
    }
    nq_memset(index, 0, size_t(size));
    index_header(index, 0, count);
    uint8_t* olds = index + kIndexHeader;
    uint8_t* news = olds + 2 * count;
    bool failed = false, any = false;
    for (int32_t i = 0; i < count && !failed; i++) {
        StoreIndex e = entries[i];
        if (!valid_dirty(e)) continue;
        bool listed = false; // an entry named twice is written once
        for (int32_t j = 0; j < i && !listed; j++)
            listed = entries[j] == e && get16(news + 2 * j);
        if (listed) continue;
        int32_t record = TVPersistCreate(kTable);
        if (!record) {
            failed = true;
            break;
        }
        put16(olds + 2 * i, gStore.table[e].permId);
        put16(news + 2 * i, uint32_t(record));
        any = true;
        saved[i].permId = gStore.table[e].permId;
        for (int32_t s = 0; s < kStoreSegments; s++)
            saved[i].words[s] = gStore.table[e].seg[s].word;
    }
    if (!any && !failed) {
        free_block(index);
        free_block(saved);
        return 1;
    }
    // The index names the old and the new records before any new record is written.
    if (!failed) {
        bool ok = TVPersistOpen(kTable, kIndex, kTVPersistWrite) == 0;
        if (ok) {
            ok = TVPersistWrite(kTable, kIndex, 0, index, size) == 0;
            if (TVPersistClose(kTable, kIndex) != 0) ok = false;
        }
        failed = !ok || TVPersistFlushTable(kTable) != 0;
    }
    for (int32_t i = 0; i < count && !failed; i++) {
        int32_t record = get16(news + 2 * i);
        if (!record) continue;
        failed = !write_entry(entries[i], record);
    }
    if (!failed) {
        uint8_t state[4];
        put32(state, 1);
        put32(index + 4, 1);
        failed = !update_record(kIndex, 4, state, 4);
    }
    if (failed) {
        // Every new record goes; the entries read from their old records as before.
        for (int32_t i = 0; i < count; i++) {
            int32_t record = get16(news + 2 * i);
            if (!record) continue;
            TVPersistDelete(kTable, record);
            StoreEntry* entry = &gStore.table[entries[i]];
            entry->permId = saved[i].permId;
            for (int32_t s = 0; s < kStoreSegments; s++)
                entry->seg[s].word = saved[i].words[s];
        }
        close_index();
        free_block(index);
        free_block(saved);
        return 0;
    }
    bool deleted = true;
    for (int32_t i = 0; i < count; i++) {
        int32_t record = get16(news + 2 * i);
        if (!record) continue;
        StoreIndex e = entries[i];
        if (!NQ_CHECK_MSG(StoreEntryValid(e), "!\"Calling segSetPermID on invalid entry!\"")) continue;
        gStore.table[e].permId = uint16_t(record);
        int32_t old = get16(olds + 2 * i);
        if (old && TVPersistDelete(kTable, old) != 0) deleted = false;
    }
    // With an old record left behind, the index stays open: the next start removes it.
    if (deleted) close_index();
    free_block(index);
    free_block(saved);
    return 1;
}

int32_t StoreCountSnapshots(StoreSnapshotInfo* out) {
    int32_t count = 0;
    char name[1025];
    for (int32_t r = TVPersistFirstId(kTable); r; r = TVPersistNextId(kTable, r)) {
        uint8_t h[kStoreHeader];
        if (!read_record(r, 0, h, kStoreHeader) || (h[0] != 2 && h[0] != 4)) continue;
        uint32_t length = get32(h + 4);
        if (length <= 4) continue;
        int32_t n = length < sizeof name - 1 ? int32_t(length) : int32_t(sizeof name - 1);
        if (!read_record(r, kStoreHeader, name, n)) continue;
        name[n] = 0;
        if (nq_strncmp(name, "snap:", 5)) continue;
        uint32_t total = kStoreHeader;
        for (int32_t s = 0; s < kStoreSegments; s++)
            total += get32(h + 4 + 4 * s);
        if (out) out[count] = StoreSnapshotInfo{total, uint32_t(r)};
        count++;
    }
    return count;
}
