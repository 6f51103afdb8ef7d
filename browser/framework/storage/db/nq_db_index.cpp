// Database indexes: the LUID array in key order, its updates with the cursors that follow them,
// binary searches for queries, and the index file. A file is outside input: one that is
// incomplete, foreign, short, longer than its count, of another count than the database's
// records, or naming LUIDs the database lacks (or twice) is rebuilt from the records.
#include "browser/framework/storage/db/nq_db_index.h"

#include <cstdio>
#include <cstring>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/storage/db/nq_dbrecord.h"
#include "browser/framework/storage/db/nq_dbrecord_format.h"

namespace {

enum : int32_t { kHeader = 16 };

void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
uint32_t get16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

void header(uint8_t* h, int32_t field, int32_t state, int32_t count, int32_t compare) {
    std::memset(h, 0, kHeader);
    put16(h + 4, uint32_t(field));
    put16(h + 6, uint32_t(state));
    put16(h + 8, uint32_t(count));
    put16(h + 12, uint32_t(compare));
}

} // namespace

bool NqDBIndex::FilePath(const char* name, int32_t field, int32_t compare, char out[256]) {
    if (!name) return false;
    int n = snprintf(out, 256, "/sys/%s-%d-%d%s", name, int(field), int(compare), ".ind");
    return n > 0 && n < kNqFsMaxPath;
}

void NqDBIndex::MarkFilesIncomplete(const char* name) {
    NqFsListing* l = NqFsListFolder("/sys");
    if (!l) return;
    size_t n = std::strlen(name);
    char path[kNqFsMaxPath];
    bool directory = false;
    while (NqFsListNext(l, path, &directory)) {
        const char* own = path + 5;
        size_t len = std::strlen(own);
        if (directory || std::strncmp(own, name, n) != 0 || own[n] != '-' || len < 4 ||
            std::strcmp(own + len - 4, ".ind") != 0 || std::strcmp(own + n, "-master.ind") == 0)
            continue;
        int32_t fd = NqFsOpen(path, kNqFsReadWrite);
        if (fd < 0) continue;
        uint8_t h[kHeader];
        bool shortHeader = NqFsRead(fd, h, kHeader) != kHeader;
        bool failed = false;
        if (!shortHeader && get16(h + 6) != 1) {
            uint8_t state[2] = {1, 0};
            failed = NqFsSeek(fd, 6, kNqFsSeekSet) != 6 || NqFsWrite(fd, state, 2) != 2;
            if (failed) NqAssertFailed("Unexpected DB Index File Error", __FILE__, __LINE__);
        }
        NqFsClose(fd);
        if (shortHeader) NqAssertFailed("short index file header", __FILE__, __LINE__);
        if (shortHeader || failed) NqFsDelete(path);
    }
    NqFsListClose(l);
}

NqDBIndex::NqDBIndex(NqDB* db, int32_t field, int32_t compare)
    : fTable(db), fField(field), fCompare(compare) {}

NqDBIndex::~NqDBIndex() {
    if (fPersistent && fDirty) {
        if (NQ_CHECK_MSG(fTable != nullptr, "fTable")) save();
    }
    if (fLUIDs) NqFree(fLUIDs);
}

bool NqDBIndex::insertAt(int32_t place, uint32_t luid) {
    if (fCount == fRoom) {
        int32_t room = fRoom ? fRoom * 2 : 16;
        auto* grown = static_cast<uint32_t*>(NqMallocEx(4 * room, 0));
        if (!grown) return false;
        if (fCount) std::memcpy(grown, fLUIDs, 4 * size_t(fCount));
        if (fLUIDs) NqFree(fLUIDs);
        fLUIDs = grown;
        fRoom = room;
    }
    std::memmove(fLUIDs + place + 1, fLUIDs + place, 4 * size_t(fCount - place));
    fLUIDs[place] = luid;
    fCount++;
    for (NqDBIndexCursor* c = fCursors; c; c = c->fNextCursor)
        if (c->fPosition >= place) c->fPosition++;
    return true;
}

void NqDBIndex::removeAt(int32_t place) {
    std::memmove(fLUIDs + place, fLUIDs + place + 1, 4 * size_t(fCount - place - 1));
    fCount--;
    for (NqDBIndexCursor* c = fCursors; c; c = c->fNextCursor) {
        if (c->fPosition == place)
            c->fStale = true; // it now designates the record that followed
        else if (c->fPosition > place)
            c->fPosition--;
    }
}

bool NqDBIndex::keyOf(NqDBRecord* record, uint8_t** key, int32_t* length) {
    *key = nullptr;
    *length = 0;
    if (!record) return false;
    int32_t size = record->getFieldSize(fField);
    if (size <= 0) return false;
    *key = static_cast<uint8_t*>(NqMallocEx(size, 0));
    if (!*key) return false;
    int32_t type = 0;
    *length = size;
    if (!record->getField(fField, *key, length, &type) || *length <= 0) {
        NqFree(*key);
        *key = nullptr;
        return false;
    }
    return true;
}

// The key compared where the database holds the record's block (no record made, no key copied);
// false when the block is not held, and the record is read instead.
bool NqDBIndex::compareHeld(const NqDBQuery& q, uint32_t luid, int32_t* r) {
    int32_t pos = 0;
    if (!fTable || !fTable->master().find(luid, &pos)) return false;
    NqMID* block = fTable->master().at(pos).block;
    if (!block || !NqMidGetPtr(block)) return false;
    auto* b = static_cast<const uint8_t*>(NqMidLock(block));
    if (!b) return false;
    int32_t length = 0;
    const uint8_t* key = NqDBRecordFormat::FieldSpan(b, NqMidGetSize(block), fField, &length);
    if (!key || length <= 0) { // no key: after every key
        *r = 1;
    } else {
        NqDBCompareFn fn = fTable->getCompareFunction(fCompare);
        *r = fn ? fn(key, length, q.key, q.length) : 1;
    }
    NqMidUnlock(block);
    return true;
}

int32_t NqDBIndex::queryCompare(const NqDBQuery& q, int32_t position) {
    int32_t r = 1;
    if (!compareHeld(q, fLUIDs[position], &r)) {
        NqDBRecord* rec = fTable ? fTable->getRecord(fLUIDs[position]) : nullptr;
        uint8_t* key = nullptr;
        int32_t length = 0;
        if (keyOf(rec, &key, &length)) {
            NqDBCompareFn fn = fTable->getCompareFunction(fCompare);
            r = fn ? fn(key, length, q.key, q.length) : 1;
            NqFree(key);
        }
        if (rec) rec->Release();
    }
    switch (q.op) {
    case 0:
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    case 1:
        return r > 0 ? 0 : -1;
    case 2:
        return r < 0 ? 0 : 1;
    case 3:
        return r <= 0 ? 0 : 1;
    case 4:
        return r >= 0 ? 0 : -1;
    default:
        return 0;
    }
}

int32_t NqDBIndex::range(const NqDBQuery& q, int32_t lo, int32_t hi, int32_t* first) {
    // The results rise with the position: the matches are the positions that answer 0.
    int32_t a = lo, b = hi + 1; // the first position answering 0 or more
    while (a < b) {
        int32_t mid = (a + b) / 2;
        if (queryCompare(q, mid) < 0)
            a = mid + 1;
        else
            b = mid;
    }
    if (a > hi || queryCompare(q, a) != 0) return 0;
    int32_t c = a, d = hi + 1; // the first position answering 1
    while (c < d) {
        int32_t mid = (c + d) / 2;
        if (queryCompare(q, mid) <= 0)
            c = mid + 1;
        else
            d = mid;
    }
    if (first) *first = a;
    return c - a;
}

int32_t NqDBIndex::placeFor(NqDBRecord* record, int32_t n) {
    uint8_t* key = nullptr;
    int32_t length = 0;
    if (n <= 0 || !keyOf(record, &key, &length)) return n < 0 ? 0 : n;
    NqDBQuery q{key, 1, length};
    int32_t first = n;
    if (!range(q, 0, n - 1, &first)) first = n;
    if (fUnique && first > 0) {
        NqDBQuery eq{key, 0, length};
        NQ_ASSERT_MSG(queryCompare(eq, first - 1) != 0, "queryCmp(this, &query, pos-1) != 0");
    }
    NqFree(key);
    return first;
}

void NqDBIndex::update(int32_t kind, NqDBRecord* record) {
    if (!NQ_CHECK_MSG(record || kind == kUpdateDeleteAll,
                      "rec || NqDBIndex::kUpdateDeleteAll == type"))
        return;
    if (fPersistent) fDirty = true;
    int32_t at = -1;
    if (record && kind != kUpdateAdd)
        for (int32_t i = 0; i < fCount && at < 0; i++)
            if (fLUIDs[i] == record->getLUID()) at = i;
    switch (kind) {
    case kUpdateAdd:
        insertAt(placeFor(record, fCount), record->getLUID());
        return;
    case kUpdateChange: {
        if (at < 0) {
            NqAssertFailed("Could not find record in index!", __FILE__, __LINE__);
            return;
        }
        uint8_t* key = nullptr;
        int32_t length = 0;
        if (keyOf(record, &key, &length)) {
            NqDBQuery eq{key, 0, length};
            bool same = queryCompare(eq, at) == 0; // the old content, through the database
            NqFree(key);
            if (same) return;
        }
        uint32_t luid = fLUIDs[at];
        removeAt(at);
        insertAt(placeFor(record, fCount), luid);
        return;
    }
    case kUpdateDelete:
        if (at < 0) {
            NqAssertFailed("Could not find record in index!", __FILE__, __LINE__);
            return;
        }
        removeAt(at);
        return;
    case kUpdateDeleteAll:
        fCount = 0;
        for (NqDBIndexCursor* c = fCursors; c; c = c->fNextCursor) {
            c->fPosition = 0;
            c->fStale = true;
        }
        return;
    default:
        NqAssertFailed("Unexpected!", __FILE__, __LINE__);
    }
}

void NqDBIndex::removeLUID(uint32_t luid) {
    for (int32_t i = 0; i < fCount; i++)
        if (fLUIDs[i] == luid) {
            if (fPersistent) fDirty = true;
            removeAt(i);
            return;
        }
}

bool NqDBIndex::load() {
    char path[kNqFsMaxPath];
    if (!fTable || !FilePath(fTable->getName(), fField, fCompare, path)) return false;
    int32_t fd = NqFsOpen(path, 0);
    if (fd < 0) return false;
    fPersistent = true;
    uint8_t h[kHeader];
    bool ok = NqFsRead(fd, h, kHeader) == kHeader && get16(h + 4) == uint32_t(fField) &&
              get16(h + 12) == uint32_t(fCompare);
    bool incomplete = ok && get16(h + 6) == 1;
    int32_t count = ok ? int32_t(get16(h + 8)) : 0;
    // A count other than the database's is stale, as an incomplete file is.
    ok = ok && !incomplete && get16(h + 6) == 0 && count == fTable->getRecordCount();
    fCount = 0;
    for (int32_t i = 0; ok && i < count; i++) {
        uint8_t b[4];
        if (NqFsRead(fd, b, 4) != 4) {
            ok = false;
            break;
        }
        uint32_t luid = get16(b) | get16(b + 2) << 16;
        int32_t pos = 0;
        bool known = fTable->master().find(luid, &pos);
        for (int32_t k = 0; known && k < fCount; k++)
            known = fLUIDs[k] != luid;
        if (!known || !insertAt(fCount, luid)) ok = false;
    }
    uint8_t extra;
    if (ok && NqFsRead(fd, &extra, 1) != 0) ok = false;
    NqFsClose(fd);
    if (ok) return true;
    fCount = 0;
    if (incomplete)
        fDirty = true; // the file stays and is written again
    else
        NqFsDelete(path);
    return false;
}

bool NqDBIndex::build() {
    if (!fTable) return false;
    if (!fTable->isIndexDirty() && load()) return true;
    fCount = 0;
    int32_t n = fTable->getRecordCount();
    for (int32_t i = 0; i < n; i++) {
        NqDBRecord* r = fTable->getRecordAt(i);
        if (!r) return false;
        bool ok = insertAt(placeFor(r, fCount), r->getLUID());
        r->Release();
        if (!ok) return false;
    }
    if (fPersistent) fDirty = true;
    return true;
}

bool NqDBIndex::save() {
    char path[kNqFsMaxPath];
    if (!fPersistent || !fDirty || !fTable || !FilePath(fTable->getName(), fField, fCompare, path))
        return false;
    NqFsDelete(path);
    int32_t fd = NqFsOpen(path, 1282);
    if (fd < 0) return false;
    uint8_t h[kHeader];
    header(h, fField, 1, fCount, fCompare);
    bool ok = NqFsWrite(fd, h, kHeader) == kHeader;
    for (int32_t i = 0; ok && i < fCount; i++) {
        uint8_t b[4] = {uint8_t(fLUIDs[i]), uint8_t(fLUIDs[i] >> 8), uint8_t(fLUIDs[i] >> 16),
                        uint8_t(fLUIDs[i] >> 24)};
        ok = NqFsWrite(fd, b, 4) == 4;
    }
    if (!ok) NqAssertFailed("Could not write complete index", __FILE__, __LINE__);
    if (ok && NqFsSeek(fd, 0, kNqFsSeekSet) != 0) {
        NqAssertFailed("Could not seek to beginning of index file", __FILE__, __LINE__);
        ok = false;
    }
    if (ok) {
        header(h, fField, 0, fCount, fCompare);
        ok = NqFsWrite(fd, h, kHeader) == kHeader;
    }
    NqFsClose(fd);
    if (ok) fDirty = false;
    return ok;
}

void NqDBIndex::setPersistent(bool persistent) {
    if (persistent) {
        if (!fPersistent) fDirty = true;
        fPersistent = true;
        return;
    }
    char path[kNqFsMaxPath];
    if (fTable && FilePath(fTable->getName(), fField, fCompare, path)) NqFsDelete(path);
    fPersistent = false;
    fDirty = false;
}

// --- cursors -------------------------------------------------------------------------------

NqDBIndexCursor::NqDBIndexCursor(NqDB* db, NqDBIndex* index, int32_t position)
    : fPosition(position), fDB(db), fIndex(index) {
    fDB->AddRef();
    fIndex->AddRef();
    fNextCursor = fIndex->fCursors;
    fIndex->fCursors = this;
}

NqDBIndexCursor::~NqDBIndexCursor() {
    NqDBIndexCursor** prev = &fIndex->fCursors;
    while (*prev && *prev != this)
        prev = &(*prev)->fNextCursor;
    if (NQ_CHECK_MSG(*prev != nullptr, "*prev")) *prev = fNextCursor;
    fIndex->Release();
    fDB->Release();
}

bool NqDBIndexCursor::seek(int32_t whence, int32_t offset) {
    int32_t base = whence == 1 ? fPosition : whence == 2 ? fIndex->count() - 1 : 0;
    int32_t p = base + offset;
    if (p < 0 || p >= fIndex->count()) return false;
    fPosition = p;
    fStale = false;
    return true;
}

NqDBRecord* NqDBIndexCursor::getRecord() {
    if (fStale || fPosition >= fIndex->count()) return nullptr;
    return fDB->getRecord(fIndex->luidAt(fPosition));
}

NqDBRecord* NqDBIndexCursor::next() {
    if (fStale)
        fStale = false;
    else
        fPosition++;
    if (fPosition >= fIndex->count()) {
        fPosition = fIndex->count();
        return nullptr;
    }
    return fDB->getRecord(fIndex->luidAt(fPosition));
}

NqDBRecord* NqDBIndexCursor::prev() {
    if (fPosition <= 0) return nullptr;
    fPosition--;
    fStale = false;
    return fDB->getRecord(fIndex->luidAt(fPosition));
}

int32_t NqDBIndexCursor::getCount() {
    return fDB->getRecordCount();
}

int32_t NqDBIndexCursor::find(int32_t op, const void* key, int32_t length) {
    if (fIndex->count() == 0) return 0;
    NqDBQuery q{key, op, length};
    int32_t first = 0;
    int32_t n = fIndex->range(q, 0, fIndex->count() - 1, &first);
    if (n) {
        fPosition = first;
        fStale = false;
    }
    return n;
}

int32_t NqDBIndexCursor::positionOf(uint32_t luid) {
    for (int32_t i = 0; i < fIndex->count(); i++)
        if (fIndex->luidAt(i) == luid) return i;
    return -1;
}

NqDBIndexCursor* NqDBIndexCursor::clone() {
    auto* c = new NqDBIndexCursor(fDB, fIndex, fPosition);
    c->fStale = fStale;
    return c;
}
