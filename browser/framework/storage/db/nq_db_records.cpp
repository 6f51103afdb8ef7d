// Record databases: LUIDs in batches, the index-dirty protocol and the record operations over
// the store and the master index.
#include <cstring>

#include "browser/framework/common/nq_array.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/storage/db/nq_db_index.h"
#include "browser/framework/storage/db/nq_db_transaction.h"
#include "browser/framework/storage/db/nq_dbstore.h"

uint32_t NqDB::newLUID() {
    if (fLUIDsLeft == 0) {
        fMaxPreAllocLUID += kNqDBLUIDBatch;
        fLUIDsLeft = kNqDBLUIDBatch;
        writeGlobal(true); // before the batch is used: a crash skips LUIDs, never reuses them
    }
    fLUIDsLeft--;
    return fMaxPreAllocLUID - uint32_t(fLUIDsLeft);
}

void NqDB::markDirty() {
    if (fIndexDirty) return;
    fIndexDirty = true;
    writeGlobal(true);
    NqDBIndex::MarkFilesIncomplete(fName);
    for (NqDBIndex* i = fIndexes; i; i = i->fNextIndex) i->touch();
}

void NqDB::updateIndexes(int32_t kind, NqDBRecord* record) {
    for (NqDBIndex* i = fIndexes; i; i = i->fNextIndex) i->update(kind, record);
}

void NqDB::releaseIndexes() {
    while (NqDBIndex* i = fIndexes) {
        fIndexes = i->fNextIndex;
        i->fNextIndex = nullptr;
        i->detach();
        i->Release();
    }
}

NqDBIndexCursor* NqDB::getIndex(int32_t field, int32_t compare, bool persistent) {
    if (!NQ_CHECK_MSG(fNumFields > 0, "DB has no fields") ||
        !NQ_CHECK_MSG(field >= 0 && field < fNumFields, "Invalid field passed to NqDB::getIndex") ||
        !NQ_CHECK_MSG(compare >= 0 && compare < fNumCompares && fCompares[compare].fn,
                      "Invalid compare function offset passed to NqDB::getIndex"))
        return nullptr;
    NqDBIndex* index = fIndexes;
    while (index && (index->field() != field || index->compare() != compare))
        index = index->fNextIndex;
    if (!index) {
        index = new NqDBIndex(this, field, compare);
        if (!index->build()) {
            index->detach();
            index->Release();
            return nullptr;
        }
        index->fNextIndex = fIndexes;
        fIndexes = index;
    }
    index->setPersistent(persistent);
    return new NqDBIndexCursor(this, index, 0);
}

bool NqDB::schemaAccepts(NqDBRecord* record) {
    if (!record) return false;
    if (fNumFields == 0) return true;
    int32_t n = record->getNumFields();
    if (n > fNumFields) return false;
    for (int32_t i = 0; i < n; i++) {
        int32_t type = record->getFieldType(i);
        if (type != kFieldBlank && type != fFields[i].type) return false;
    }
    return true;
}

NqDBRecord* NqDB::newRecord() const {
    uint8_t types[256];
    int32_t n = fNumFields < 256 ? fNumFields : 256;
    for (int32_t i = 0; i < n; i++) types[i] = uint8_t(fFields[i].type);
    return new NqDBRecord(n, types);
}

bool NqDB::addRecord(NqDBRecord* record, bool sync) {
    fChanges++;
    if (!fStore || !schemaAccepts(record)) return false;
    record->setLUID(newLUID());
    markDirty();
    NqMID* mid = record->getRecordMid();
    if (!mid) return false;
    NqDBPiece piece{mid, 0}; // the whole handle, locked while it is copied
    uint16_t number = fStore->appendRecord(&piece, 1, sync, 1u);
    if (!number || !fMaster.insert(record->getLUID(), number, mid)) return false;
    updateIndexes(NqDBIndex::kUpdateAdd, record);
    return true;
}

bool NqDB::updateRecord(NqDBRecord* record, bool sync) {
    int32_t pos = 0;
    fChanges++;
    if (!fStore || !record || !fMaster.find(record->getLUID(), &pos) || !schemaAccepts(record))
        return false;
    markDirty();
    NqMID* mid = record->getRecordMid();
    if (!mid) return false;
    updateIndexes(NqDBIndex::kUpdateChange, record); // the index still reads the old content
    NqDBPiece piece{mid, 0};
    uint16_t old = fMaster.at(pos).record;
    uint16_t number = old ? fStore->replaceRecord(old, &piece, 1, sync, 1u)
                          : fStore->appendRecord(&piece, 1, sync, 1u);
    if (!number) return false;
    fMaster.at(pos).record = number;
    fMaster.setBlock(pos, mid);
    return true;
}

bool NqDB::deleteRecord(NqDBRecord* record, bool sync) {
    int32_t pos = 0;
    fChanges++;
    if (!fStore || !record) return false;
    if (!fMaster.find(record->getLUID(), &pos)) {
        NqAssertFailed("DB record not found", __FILE__, __LINE__);
        return false;
    }
    markDirty();
    fStore->deleteRecord(fMaster.at(pos).record, sync);
    updateIndexes(NqDBIndex::kUpdateDelete, record);
    fMaster.remove(pos);
    return true;
}

bool NqDB::deleteAllRecords() {
    fChanges++;
    if (!fStore) return false;
    markDirty();
    fStore->deleteAllRecords();
    fMaster.releaseAll();
    updateIndexes(NqDBIndex::kUpdateDeleteAll, nullptr);
    return true;
}

NqDBRecord* NqDB::getRecordAt(int32_t position) {
    if (!fStore || position < 0 || position >= fMaster.count()) return nullptr;
    NqDBMasterEntry& e = fMaster.at(position);
    if (e.block && NqMidGetPtr(e.block)) {
        NqMidRef(e.block);
        return new NqDBRecord(e.block);
    }
    NqDBRecord* r = NqDBRecord::ReadFromStore(fStore, e.record);
    if (!r) return nullptr;
    if (r->getLUID() != e.luid) { // the index names another record: not this one
        r->Release();
        return nullptr;
    }
    fMaster.setBlock(position, r->getRecordMid());
    return r;
}

NqDBRecord* NqDB::getRecord(uint32_t luid) {
    int32_t pos = 0;
    return fMaster.find(luid, &pos) ? getRecordAt(pos) : nullptr;
}

NqDBTransaction* NqDB::beginTransaction() {
    return new NqDBTransaction(this);
}
