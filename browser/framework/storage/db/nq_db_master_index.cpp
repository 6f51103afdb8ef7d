// The master index: the sorted LUID array with record numbers and cached blocks, its file and
// its rebuild from the store. A file is outside input: one that is incomplete, foreign, short,
// out of order or naming records the store cannot hold is never used.
#include "browser/framework/storage/db/nq_db_master_index.h"

#include <cstring>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/storage/db/nq_dbrecord_format.h"
#include "browser/framework/storage/db/nq_dbstore.h"

namespace {

const char kMagic[8] = {'N', 'q', 'D', 'B', '.', 'M', 'I', 0};

void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}
uint32_t get16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t get32(const uint8_t* p) {
    return get16(p) | get16(p + 2) << 16;
}

void header(uint8_t* h, int32_t state, int32_t count) {
    std::memset(h, 0, kNqDBMasterHeader);
    std::memcpy(h, kMagic, sizeof kMagic);
    put16(h + 12, uint32_t(state));
    put16(h + 14, uint32_t(count));
}

void entry(uint8_t* p, const NqDBMasterEntry& e) {
    put32(p, e.luid);
    put16(p + 4, e.record);
    put16(p + 6, 0);
}

bool write_all(int32_t fd, const void* data, int32_t n) {
    return NqFsWrite(fd, data, n) == n;
}

} // namespace

NqDBMasterIndex::~NqDBMasterIndex() {
    releaseAll();
    if (fEntries) NqFree(fEntries);
}

bool NqDBMasterIndex::find(uint32_t luid, int32_t* pos) const {
    int32_t lo = 0, hi = fCount - 1;
    // The LUIDs rise strictly, so the entry of a LUID sits at most (luid - first) after the
    // first and at least (last - luid) before the last: while few records were deleted, the
    // two bounds meet at once and the search below makes one compare.
    if (fCount > 0 && luid >= fEntries[0].luid && luid <= fEntries[hi].luid) {
        uint32_t fromFirst = luid - fEntries[0].luid, toLast = fEntries[hi].luid - luid;
        if (fromFirst < uint32_t(hi)) hi = int32_t(fromFirst);
        if (toLast < uint32_t(fCount - 1)) lo = fCount - 1 - int32_t(toLast);
    }
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        if (fEntries[mid].luid == luid) {
            if (pos) *pos = mid;
            return true;
        }
        if (fEntries[mid].luid < luid)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    if (pos) *pos = lo;
    return false;
}

bool NqDBMasterIndex::grow() {
    int32_t capacity = fCapacity ? fCapacity * 2 : 16;
    auto* grown = static_cast<NqDBMasterEntry*>(
        NqMallocEx(int32_t(sizeof(NqDBMasterEntry)) * capacity, 0));
    if (!grown) return false;
    if (fCount) std::memcpy(grown, fEntries, sizeof(NqDBMasterEntry) * size_t(fCount));
    if (fEntries) NqFree(fEntries);
    fEntries = grown;
    fCapacity = capacity;
    return true;
}

bool NqDBMasterIndex::insert(uint32_t luid, uint16_t record, NqMID* block) {
    if (!NQ_CHECK_MSG(luid != 0, "luid")) return false;
    int32_t pos = fCount; // the place, scanning from the end (new LUIDs are the highest)
    while (pos > 0 && fEntries[pos - 1].luid > luid) pos--;
    if (!NQ_CHECK_MSG(pos == 0 || fEntries[pos - 1].luid != luid, "luid != last")) return false;
    if (fCount == fCapacity && !grow()) return false;
    std::memmove(fEntries + pos + 1, fEntries + pos, sizeof(NqDBMasterEntry) * size_t(fCount - pos));
    fEntries[pos] = NqDBMasterEntry{luid, record, nullptr};
    fCount++;
    setBlock(pos, block);
    return true;
}

void NqDBMasterIndex::remove(int32_t pos) {
    if (pos < 0 || pos >= fCount) return;
    setBlock(pos, nullptr);
    std::memmove(fEntries + pos, fEntries + pos + 1, sizeof(NqDBMasterEntry) * size_t(fCount - pos - 1));
    fCount--;
}

void NqDBMasterIndex::setBlock(int32_t pos, NqMID* block) {
    NqDBMasterEntry& e = fEntries[pos];
    if (e.block == block) return;
    if (block) NqMidRef(block);
    if (e.block) NqMidUnref(e.block);
    e.block = block;
}

void NqDBMasterIndex::releaseAll() {
    for (int32_t i = 0; i < fCount; i++) setBlock(i, nullptr);
    fCount = 0;
}

bool NqDBMasterIndex::check(int32_t blocks) const {
    for (int32_t i = 0; i < fCount; i++) {
        if (fEntries[i].record == 0 || fEntries[i].record >= blocks || fEntries[i].luid == 0)
            return false;
        if (i && fEntries[i - 1].luid >= fEntries[i].luid) return false;
    }
    return true;
}

bool NqDBMasterIndex::write(const char* path, bool noTemporaryMemory) const {
    NqFsDelete(path);
    int32_t fd = NqFsOpen(path, 1282);
    if (fd < 0) {
        NqAssertFailed("DB: could not create master index file", __FILE__, __LINE__);
        return false;
    }
    uint8_t h[kNqDBMasterHeader];
    header(h, fCount ? 1 : 0, fCount);
    bool ok = write_all(fd, h, kNqDBMasterHeader);
    uint8_t* all = ok && fCount && !noTemporaryMemory
                       ? static_cast<uint8_t*>(NqMallocEx(8 * fCount, 0))
                       : nullptr;
    if (all) {
        for (int32_t i = 0; i < fCount; i++) entry(all + 8 * i, fEntries[i]);
        ok = write_all(fd, all, 8 * fCount);
        NqFree(all);
    } else {
        uint8_t chunk[8 * kNqDBMasterChunk];
        for (int32_t i = 0; ok && i < fCount; i += kNqDBMasterChunk) {
            int32_t n = fCount - i < kNqDBMasterChunk ? fCount - i : kNqDBMasterChunk;
            for (int32_t k = 0; k < n; k++) entry(chunk + 8 * k, fEntries[i + k]);
            ok = write_all(fd, chunk, 8 * n);
        }
    }
    if (ok && fCount) {
        header(h, 0, fCount);
        ok = NqFsSeek(fd, 0, kNqFsSeekSet) == 0 && write_all(fd, h, kNqDBMasterHeader);
    }
    NqFsClose(fd);
    if (!ok) {
        NqAssertFailed("DB: could not write master index file", __FILE__, __LINE__);
        NqFsDelete(path);
    }
    return ok;
}

bool NqDBMasterIndex::read(const char* path, int32_t blocks, int32_t records) {
    releaseAll();
    int32_t fd = NqFsOpen(path, 0);
    if (fd < 0) return false;
    uint8_t h[kNqDBMasterHeader];
    bool ok = NqFsRead(fd, h, kNqDBMasterHeader) == kNqDBMasterHeader;
    if (!ok) NqAssertFailed("DB: could not read master index file", __FILE__, __LINE__);
    int32_t count = ok ? int32_t(get16(h + 14)) : 0;
    ok = ok && std::strcmp(reinterpret_cast<const char*>(h), kMagic) == 0 && get16(h + 12) == 0 &&
         (records < 0 || count == records);
    uint8_t chunk[8 * kNqDBMasterChunk];
    for (int32_t i = 0; ok && i < count; i += kNqDBMasterChunk) {
        int32_t n = count - i < kNqDBMasterChunk ? count - i : kNqDBMasterChunk;
        if (NqFsRead(fd, chunk, 8 * n) != 8 * n) {
            NqAssertFailed("DB: could not read master index file", __FILE__, __LINE__);
            ok = false;
            break;
        }
        for (int32_t k = 0; ok && k < n; k++) {
            uint32_t luid = get32(chunk + 8 * k);
            uint32_t record = get16(chunk + 8 * k + 4);
            // In order and inside the store; anything else is a damaged file.
            if (luid == 0 || record == 0 || int32_t(record) >= blocks ||
                (fCount && fEntries[fCount - 1].luid >= luid)) {
                ok = false;
                break;
            }
            if (fCount == fCapacity && !grow()) {
                ok = false;
                break;
            }
            fEntries[fCount++] = NqDBMasterEntry{luid, uint16_t(record), nullptr};
        }
    }
    if (ok && NqFsRead(fd, chunk, 1) != 0) ok = false; // more than the count says
    NqFsClose(fd);
    if (!ok) releaseAll();
    return ok;
}

void NqDBMasterIndex::rebuild(NqDBStore* store) {
    releaseAll();
    int32_t walked = 0;
    for (uint16_t r = store->firstRecord(); r; r = store->nextRecord(r)) {
        if (++walked > store->blockCount()) break; // the store throws first; a bound anyway
        uint8_t luid[4];
        if (store->readRecord(r, luid, 4, 0) < 4) {
            NqAssertFailed("Could not read record from store when creating master index!",
                           __FILE__, __LINE__);
            continue;
        }
        insert(get32(luid), r, nullptr);
    }
    NQ_ASSERT_MSG(check(store->blockCount()),
                  "begin == end-1 || begin->getLUID() < (begin+1)->getLUID()");
}
