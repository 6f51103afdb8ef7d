// Record databases: the registry of open databases, opening and creating the files, the global
// data with the compare table, the schema record and closing.
#include "browser/framework/storage/db/nq_db.h"

#include <cstring>

#include "browser/framework/common/nq_array.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/storage/db/nq_db_index.h"
#include "browser/framework/storage/db/nq_dbstore.h"
#include "browser/framework/text/nq_string.h"

namespace {

NqDB* gOpen; // the registry: every open database, in use or idle
uint32_t gOpenHeap; // the heap the registry's databases live on

// The registry's databases live on the suite heap: when the memory manager has started again
// since they were opened, they went with the old heap.
NqDB* open_list() {
    uint32_t now = NqMemoryManager_Generation();
    if (now != gOpenHeap) {
        gOpenHeap = now;
        gOpen = nullptr;
    }
    return gOpen;
}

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

char* copy_text(const char* text) {
    size_t n = std::strlen(text);
    auto* out = static_cast<char*>(NqMallocEx(int32_t(n + 1), 0));
    if (out) std::memcpy(out, text, n + 1);
    return out;
}

} // namespace

bool NqDB::FilePath(const char* name, const char* suffix, char out[256]) {
    if (!name || !*name) return false;
    size_t n = std::strlen(name), s = std::strlen(suffix);
    if (n > size_t(kNqDBMaxName) || 5 + n + s >= size_t(kNqFsMaxPath)) return false;
    std::memcpy(out, "/sys/", 5);
    std::memcpy(out + 5, name, n);
    std::memcpy(out + 5 + n, suffix, s + 1);
    return true;
}

NqDB* NqDB::FindOpen(const char* name) {
    for (NqDB* db = open_list(); db; db = db->fNext)
        if (name && std::strcmp(db->fName, name) == 0) return db;
    return nullptr;
}

bool NqDB::sameSchema(int32_t numFields, const NqDBField* fields) const {
    if (numFields != fNumFields) return false;
    for (int32_t i = 0; i < numFields; i++)
        if (fields[i].type != fFields[i].type) return false;
    return true;
}

bool NqDB::sameCompares(int32_t numCompares, const NqDBCompare* compares) const {
    if (numCompares != fNumCompares) return false;
    for (int32_t i = 0; i < numCompares; i++)
        if (compares[i].id != fCompares[i].id) return false;
    return true;
}

NqDB* NqDB::Open(const char* name, int32_t numFields, const NqDBField* fields,
                 int32_t numCompares, const NqDBCompare* compares, uint32_t flags) {
    if (!name || std::strlen(name) > size_t(kNqDBMaxName)) return nullptr;
    if (!NQ_CHECK_MSG(numCompares == 0 || compares != nullptr, "numCmpFn == 0 || fnTable != 0"))
        return nullptr;
    if (NqDB* db = FindOpen(name)) {
        if ((flags & kNqDBOpenCreate) &&
            !(db->sameSchema(numFields, fields) && db->sameCompares(numCompares, compares)))
            return nullptr;
        if (db->fIdle) {
            NQ_ASSERT_MSG(db->RefCount() == 1, "db->refcnt() == 1");
            db->fIdle = false;
        } else {
            NQ_ASSERT_MSG(db->RefCount() >= 1, "db->refcnt() >= 1");
            db->AddRef();
        }
        return db;
    }
    char path[kNqFsMaxPath];
    if (!FilePath(name, ".db", path) || !FilePath(name, "-master.ind", path)) return nullptr;
    NqDB* db = new NqDB();
    db->fName = copy_text(name);
    bool ok = db->fName != nullptr;
    if (ok) {
        // A leftover compaction copy: the data file is trusted while it exists.
        char copy[kNqFsMaxPath];
        if (FilePath(name, ".db_", copy) && NqFsStat(copy, nullptr) == kNqFsErrOk) {
            FilePath(name, ".db", path);
            if (NqFsStat(path, nullptr) == kNqFsErrOk)
                NqFsDelete(copy);
            else
                NqFsRename(copy, path);
        }
        uint32_t shortages = NqMemFailures();
        ok = db->openFiles(numCompares, compares);
        if (ok && numFields && fields && !db->sameSchema(numFields, fields)) {
            db->closeFiles();
            delete db;
            return nullptr;
        }
        // Files that would not open for want of memory are not damaged: they stay as they are
        // and the open fails, where a new database would replace them.
        if (!ok && (flags & kNqDBOpenCreate) && NqMemFailures() == shortages) ok = db->create(numFields, fields, numCompares, compares);
    }
    if (!ok) {
        delete db;
        return nullptr;
    }
    db->fNext = open_list();
    gOpen = db;
    return db;
}

void NqDB::Destroy() {
    NQ_ASSERT(fRefCnt == 1);
    fIdle = true; // stays registered with its one reference
}

bool NqDB::takeCompares(int32_t numCompares, const NqDBCompare* compares) {
    if (fCompares) NqFree(fCompares);
    fCompares = nullptr;
    fNumCompares = 0;
    if (numCompares <= 0) return true;
    fCompares = static_cast<NqDBCompare*>(NqMallocEx(int32_t(sizeof(NqDBCompare)) * numCompares, 0));
    if (!fCompares) return false;
    std::memcpy(fCompares, compares, sizeof(NqDBCompare) * size_t(numCompares));
    fNumCompares = numCompares;
    return true;
}

bool NqDB::takeSchema(int32_t numFields, const NqDBField* fields) {
    for (int32_t i = 0; i < fNumFields; i++) NqFree(const_cast<char*>(fFields[i].name));
    if (fFields) NqFree(fFields);
    fFields = nullptr;
    fNumFields = 0;
    if (numFields <= 0) return true;
    fFields = static_cast<NqDBField*>(NqMallocEx(int32_t(sizeof(NqDBField)) * numFields, 0));
    if (!fFields) return false;
    for (int32_t i = 0; i < numFields; i++) {
        fFields[i].type = fields[i].type;
        fFields[i].name = copy_text(fields[i].name ? fields[i].name : "");
        fNumFields = i + 1;
        if (!fFields[i].name) return false;
    }
    return true;
}

bool NqDB::writeGlobal(bool sync) {
    uint8_t g[kNqDBGlobalFixed + 4 * 64] = {};
    if (fNumCompares > 64 || !fStore) return false;
    int32_t size = kNqDBGlobalFixed + 4 * fNumCompares;
    if (!NQ_CHECK_MSG(fStore->maxGlobalDataSize() >= size,
                      "store->maxGlobalDataSize() >= (NQ_DB_GLOBAL_DATA_FIXED_SIZE + "
                      "this->getVariableSize())"))
        return false;
    g[0] = kNqDBVersion;
    g[2] = fIndexDirty ? 1 : 0;
    put32(g + 4, fMaxPreAllocLUID);
    put16(g + 8, uint32_t(fNumCompares));
    for (int32_t i = 0; i < fNumCompares; i++) put32(g + 12 + 4 * i, fCompares[i].id);
    return fStore->writeGlobalData(g, 0, size, sync);
}

bool NqDB::readGlobal() {
    uint8_t g[kNqDBGlobalFixed];
    if (fStore->readGlobalData(g, 0, kNqDBGlobalFixed) != kNqDBGlobalFixed) return false;
    if (g[0] != kNqDBVersion) return false;
    fIndexDirty = g[2] != 0;
    fMaxPreAllocLUID = get32(g + 4);
    int32_t n = int32_t(get16(g + 8));
    if (kNqDBGlobalFixed + 4 * n > fStore->maxGlobalDataSize()) return false;
    fCompares = n ? static_cast<NqDBCompare*>(NqMallocEx(int32_t(sizeof(NqDBCompare)) * n, 0))
                  : nullptr;
    if (n && !fCompares) return false;
    for (int32_t i = 0; i < n; i++) {
        uint8_t id[4];
        if (fStore->readGlobalData(id, 12 + 4 * i, 4) != 4) return false;
        fCompares[i] = NqDBCompare{get32(id), nullptr};
        for (const NqDBCompare& c : kNqDBStandardCompares)
            if (c.id == fCompares[i].id) fCompares[i].fn = c.fn;
        fNumCompares = i + 1;
    }
    return true;
}

bool NqDB::writeSchema() {
    int32_t n = 2 * fNumFields;
    uint8_t* types = n ? static_cast<uint8_t*>(NqMallocEx(n, 0)) : nullptr;
    if (n && !types) return false;
    for (int32_t i = 0; i < fNumFields; i++) {
        types[2 * i] = kFieldBinary;
        types[2 * i + 1] = kFieldString;
    }
    auto* schema = new NqDBRecord(n, types);
    NqAutoRefCnt release(schema); // also when the store throws
    if (types) NqFree(types);
    for (int32_t i = 0; i < fNumFields; i++) {
        uint8_t t[2] = {uint8_t(fFields[i].type), 0};
        schema->setField(2 * i, kFieldBinary, t, 2);
        schema->setString(2 * i + 1, fFields[i].name);
    }
    NqMID* mid = schema->getRecordMid();
    if (!mid) return false;
    NqAutoMidLock lock(mid);
    fStore->replaceGlobalRecord(lock.ptr(), NqMidGetSize(mid));
    return true;
}

bool NqDB::readSchema() {
    if (!fStore->globalRecord()) return takeSchema(0, nullptr);
    NqDBRecord* schema = NqDBRecord::ReadFromStore(fStore, fStore->globalRecord());
    if (!schema) return false;
    NqAutoRefCnt release(schema);
    int32_t n = schema->getNumFields();
    bool ok = n % 2 == 0;
    // The fields and their names, given back also when an exception passes.
    struct Parts : NqStackCleanup {
        NqDBField* fields = nullptr;
        NqString* names = nullptr;
        ~Parts() override {
            delete[] names;
            if (fields) NqFree(fields);
        }
    } parts;
    if (ok && n) {
        parts.names = new NqString[size_t(n / 2)];
        parts.fields = static_cast<NqDBField*>(NqMallocEx(int32_t(sizeof(NqDBField)) * (n / 2), 0));
        ok = parts.fields != nullptr;
    }
    NqDBField* fields = parts.fields;
    NqString* names = parts.names;
    for (int32_t i = 0; ok && i < n / 2; i++) {
        uint8_t t[2] = {0, 0};
        int32_t length = 2, type = 0;
        ok = schema->getField(2 * i, t, &length, &type) && type == kFieldBinary && length == 2 &&
             t[0] >= kFieldBinary && t[0] <= kFieldBlank &&
             schema->getFieldType(2 * i + 1) == kFieldString && schema->getString(2 * i + 1, &names[i]);
        if (!ok) NqAssertFailed("bad schema field", __FILE__, __LINE__);
        if (ok) fields[i] = NqDBField{names[i].text(), t[0]};
    }
    if (ok) ok = takeSchema(n / 2, fields);
    return ok;
}

void NqDB::loadMaster() {
    fChanges++;
    char path[kNqFsMaxPath];
    FilePath(fName, "-master.ind", path);
    if (fIndexDirty || !fMaster.read(path, fStore->blockCount(), -1)) {
        fMaster.rebuild(fStore);
        fIndexDirty = true; // a correct file is written at close
    }
    // LUIDs are handed out past every batch begun, so past every record. A damaged counter
    // below a record would give a new record that record's LUID (and a commit would replace
    // it): the next batch begins past the highest LUID instead.
    int32_t n = fMaster.count();
    if (n && fMaster.at(n - 1).luid > fMaxPreAllocLUID) {
        fMaxPreAllocLUID = fMaster.at(n - 1).luid;
        fLUIDsLeft = 0;
    }
}

bool NqDB::openFiles(int32_t numCompares, const NqDBCompare* compares) {
    char path[kNqFsMaxPath];
    FilePath(fName, ".db", path);
    bool ok = NqTryRun([&] { fStore = NqDBStore::Open(path); });
    if (!ok || !fStore) {
        fStore = nullptr;
        return false;
    }
    bool read = false;
    ok = NqTryRun([&] { read = readGlobal() && readSchema(); }) && read;
    if (ok && !sameCompares(numCompares, compares)) {
        ok = takeCompares(numCompares, compares) && NqTryRun([&] { writeGlobal(true); });
    } else if (ok) {
        takeCompares(numCompares, compares); // the caller's functions for the stored ids
    }
    if (ok) ok = NqTryRun([&] { loadMaster(); });
    if (!ok) {
        NqDBStore* s = fStore;
        fStore = nullptr;
        NqTryRun([&] { NqDBStore::Close(s); });
        takeSchema(0, nullptr);
        takeCompares(0, nullptr);
        fMaster.releaseAll();
    }
    return ok;
}

bool NqDB::create(int32_t numFields, const NqDBField* fields, int32_t numCompares,
                  const NqDBCompare* compares) {
    fChanges++;
    if (!NQ_CHECK_MSG(fName && (numFields == 0 || fields), "name && numFields && fields"))
        return false;
    char path[kNqFsMaxPath];
    FilePath(fName, "-master.ind", path);
    NqFsDelete(path);
    FilePath(fName, ".db", path);
    NqFsDelete(path);
    bool ok = NqTryRun([&] { fStore = NqDBStore::Create(path, kNqDBBlockSize); });
    if (!ok || !fStore) {
        NqAssertFailed("Could not create database!", __FILE__, __LINE__);
        fStore = nullptr;
        return false;
    }
    fIndexDirty = false;
    fMaxPreAllocLUID = 0;
    fLUIDsLeft = 0;
    bool written = false;
    ok = takeSchema(numFields, fields) && takeCompares(numCompares, compares) &&
         NqTryRun([&] { written = writeGlobal(true) && writeSchema(); }) && written;
    if (ok) {
        fMaster.releaseAll();
        fIndexDirty = true; // the master index file is written at close
    }
    if (!ok) {
        NqAssertFailed("DB Error: could not create master index", __FILE__, __LINE__);
        closeFiles();
    }
    return ok;
}

void NqDB::closeFiles() {
    fChanges++;
    if (!fStore) return;
    NqDBStore* s = fStore;
    NqTryRun([&] {
        s->flushFreeMap(true);
        if (fLUIDsLeft) { // the unused rest of the batch goes back
            fMaxPreAllocLUID -= uint32_t(fLUIDsLeft);
            fLUIDsLeft = 0;
            writeGlobal(false);
        }
        s->commit();
        // Indexes rebuilt from the records are written even when no record changed.
        bool written = true;
        for (NqDBIndex* i = fIndexes; i; i = i->fNextIndex)
            if (i->isPersistent() && i->isDirty() && !i->save()) written = false;
        if (fIndexDirty) {
            char path[kNqFsMaxPath];
            FilePath(fName, "-master.ind", path);
            if (fMaster.write(path, fAvoidTemporaryMemory) && written) {
                fIndexDirty = false;
                writeGlobal(true);
            }
        }
    });
    releaseIndexes();
    fStore = nullptr;
    NqTryRun([&] { NqDBStore::Close(s); });
}

NqDB::~NqDB() {
    open_list();
    for (NqDB** p = &gOpen; *p; p = &(*p)->fNext)
        if (*p == this) {
            *p = fNext;
            break;
        }
    closeFiles();
    fMaster.releaseAll();
    takeSchema(0, nullptr);
    takeCompares(0, nullptr);
    if (fName) NqFree(fName);
}

void NqDB::CloseIdle(bool avoidTemporaryMemory) {
    for (NqDB* db = open_list(); db;) {
        NqDB* next = db->fNext;
        if (db->fIdle) {
            db->fAvoidTemporaryMemory = avoidTemporaryMemory;
            delete db;
        }
        db = next;
    }
}

const char* NqDB::getFieldName(int32_t i) const {
    return i >= 0 && i < fNumFields ? fFields[i].name : nullptr;
}

int32_t NqDB::getFieldType(int32_t i) const {
    return i >= 0 && i < fNumFields ? fFields[i].type : kFieldBlank;
}

NqDBCompareFn NqDB::getCompareFunction(int32_t i) const {
    if (!NQ_CHECK_MSG(fCompares != nullptr, "fCmpFnTable") ||
        !NQ_CHECK_MSG(i >= 0 && i < fNumCompares, "i < fNumCmpFn"))
        return nullptr;
    return fCompares[i].fn;
}

int32_t NqDB::getFreeSpace() const {
    return fStore ? fStore->freeSpace() : 0;
}
