// The history tree over the record database "browserHistory": opening (a changed schema starts
// anew, unreadable files are kept), the pending transaction, the root and the listeners.
#include <cstring>

#include "browser/apps/history/NaHistory.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/storage/db/nq_db_transaction.h"
#include "browser/framework/storage/db/nq_dbrecord.h"
#include "ruda/klvn/devlayer/devlayer.h"

const char NaHistoryDatabase::kName[] = "browserHistory";

namespace {

const NqDBField kFields[NaHistoryRecord::kFieldCount] = {
    {"name", kFieldString}, {"path", kFieldString}, {"children", kFieldBinary}, {"parent", kFieldBinary}};

bool full_name(const char* suffix, char out[kNqDBMaxName + 1]) {
    size_t n = std::strlen(NaHistoryDatabase::kName), m = suffix ? std::strlen(suffix) : 0;
    if (n + m > size_t(kNqDBMaxName)) return false;
    std::memcpy(out, NaHistoryDatabase::kName, n);
    if (m) std::memcpy(out + n, suffix, m);
    out[n + m] = 0;
    return true;
}

bool same_schema(NqDB* db) {
    if (db->getNumFields() != NaHistoryRecord::kFieldCount) return false;
    for (int32_t i = 0; i < NaHistoryRecord::kFieldCount; i++) {
        const char* name = db->getFieldName(i);
        if (!name || std::strcmp(name, kFields[i].name) || db->getFieldType(i) != kFields[i].type)
            return false;
    }
    return true;
}

bool files_exist(const char* name) {
    char path[kNqFsMaxPath];
    return NqDB::FilePath(name, ".db", path) && NqFsStat(path, nullptr) == kNqFsErrOk;
}

} // namespace

NaHistoryDatabase* NaHistoryDatabase::Open(const char* suffix) {
    char name[kNqDBMaxName + 1];
    if (!full_name(suffix, name)) return nullptr;
    NqDB* db = nullptr;
    if (!files_exist(name) && !NqDB::FindOpen(name)) {
        db = NqDB::Open(name, NaHistoryRecord::kFieldCount, kFields, 4, kNqDBStandardCompares,
                        kNqDBOpenCreate);
    } else {
        // Opened as stored, whatever its schema: only a database that reads back with another
        // schema is replaced; files that cannot be read stay for a later try or a repair.
        db = NqDB::Open(name, 0, nullptr, 4, kNqDBStandardCompares, 0);
        if (!db) {
            NqAssertFailed("history cannot be opened; its files are kept", __FILE__, __LINE__);
            return nullptr;
        }
        if (!same_schema(db)) {
            NqAssertFailed("history has another schema; it starts empty", __FILE__, __LINE__);
            db->Release();
            NqDB::CloseIdle(false);
            Delete(suffix);
            db = NqDB::Open(name, NaHistoryRecord::kFieldCount, kFields, 4, kNqDBStandardCompares,
                            kNqDBOpenCreate);
        }
    }
    if (!db) return nullptr;
    NaHistoryDatabase* self = new NaHistoryDatabase();
    self->fDB = db;
    return self;
}

bool NaHistoryDatabase::Delete(const char* suffix) {
    char name[kNqDBMaxName + 1], path[kNqFsMaxPath];
    if (!full_name(suffix, name)) return false;
    bool ok = NqDB::Delete(name);
    if (NqDB::FilePath(name, "-master.ind", path)) NqFsDelete(path);
    return ok;
}

NaHistoryDatabase::~NaHistoryDatabase() {
    discard();
    if (fListeners) fListeners->Release();
    if (fDB) fDB->Release();
}

NqDBTransaction* NaHistoryDatabase::transaction() {
    if (!fTransaction && fDB) fTransaction = fDB->beginTransaction();
    return fTransaction;
}

void NaHistoryDatabase::discard() {
    if (fTransaction) NqDBTransaction::destroy(fTransaction);
    fTransaction = nullptr;
    fRootID = kIDNone;
}

void NaHistoryDatabase::noteBrokenLink(const char* what) {
    fBrokenLinks++;
    NqAssertFailed(what, __FILE__, __LINE__);
}

NaHistoryRecord* NaHistoryDatabase::getRecord(uint32_t id) {
    if (id == kIDNone || !fDB) return nullptr;
    NqDBRecord* r = fTransaction ? fTransaction->getRecord(id) : fDB->getRecord(id);
    if (!r) return nullptr;
    NqAutoRefCnt release(r);
    return new NaHistoryRecord(r);
}

NaHistoryRecord* NaHistoryDatabase::getRoot() {
    if (fRootID != kIDNone) {
        if (NaHistoryRecord* root = getRecord(fRootID)) return root;
        fRootID = kIDNone;
    }
    // The first record without a parent: records a lowered limit or a cut write left behind
    // carry their parent and are never taken for the root.
    int32_t count = getRecordCount();
    for (int32_t p = 0; p < count; p++) {
        NqDBRecord* r = fTransaction ? fTransaction->getRecordAt(p) : fDB->getRecordAt(p);
        if (!r) continue;
        NqAutoRefCnt release(r);
        NqAutoRefCnt record(new NaHistoryRecord(r));
        auto* candidate = static_cast<NaHistoryRecord*>(record.Get());
        if (candidate->getParentID() == kIDNone) {
            fRootID = candidate->getID();
            return static_cast<NaHistoryRecord*>(record.Detach());
        }
    }
    NaHistoryRecord* root = new NaHistoryRecord();
    if (!NQ_CHECK_MSG(addRecord(root), "success")) {
        root->Release();
        return nullptr;
    }
    fRootID = root->getID();
    return root;
}

bool NaHistoryDatabase::addRecord(NaHistoryRecord* record) {
    NqDBTransaction* t = transaction();
    if (!t || !record || !t->addRecord(record->record())) return false;
    record->clearDirty();
    return true;
}

bool NaHistoryDatabase::updateRecord(NaHistoryRecord* record) {
    NqDBTransaction* t = transaction();
    if (!t || !record || !t->updateRecord(record->record())) return false;
    record->clearDirty();
    return true;
}

bool NaHistoryDatabase::deleteRecord(NaHistoryRecord* record) {
    NqDBTransaction* t = transaction();
    if (!t || !record) return false;
    if (record->getID() == fRootID) fRootID = kIDNone;
    return t->deleteRecord(record->record());
}

int32_t NaHistoryDatabase::getRecordCount() {
    if (fTransaction) return fTransaction->getRecordCount();
    return fDB ? fDB->getRecordCount() : 0;
}

bool NaHistoryDatabase::commit(NqEvent* event) {
    if (event) NqDB::SetNotifyType(event, dirty() ? kNqDBNotifyFailed : kNqDBNotifyCommitted);
    if (!dirty()) {
        if (event) NqEvent::Post(event);
        return true;
    }
    NqDBTransaction* t = fTransaction;
    fTransaction = nullptr;
    bool ok = t->commit(event, true);
    // What the failed write left is read anew: the root may be gone.
    if (!ok) fRootID = kIDNone;
    return ok;
}

void NaHistoryDatabase::addListener(uint32_t sinkId) {
    if (!fListeners) fListeners = new NqEventSink();
    NqEventSink::AddListenerID(fListeners, sinkId);
}

void NaHistoryDatabase::removeListener(uint32_t sinkId) {
    if (fListeners) NqEventSink::RemoveListenerID(fListeners, sinkId);
}

void NaHistoryDatabase::notifyListeners() {
    if (!fListeners) return;
    NaHistoryEvent event(0, NaHistoryEvent::kChanged, kIDNone);
    NqEventSink::PostToListeners(fListeners, &event);
}
