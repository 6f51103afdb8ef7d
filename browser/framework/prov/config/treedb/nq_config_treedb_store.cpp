// The tree-database store's operations.
#include "browser/framework/prov/config/treedb/nq_config_treedb_store.h"

#include <cstring>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config_lock.h"
#include "browser/framework/prov/config/nq_config_sink.h"
#include "browser/framework/prov/config/store/nq_config_change_event.h"
#include "browser/framework/prov/config/treedb/nq_config_treedb_guard.h"
#include "browser/framework/storage/db/nq_tree_db.h"
#include "ruda/arm/cpu.h"

namespace {

const NqDBField kNodeFields[kNqConfigNodeFields] = {
    {"name", kFieldString},           {"type", kFieldBinary},
    {"value", kFieldBinary},          {"content-type", kFieldBinary},
    {"content-length", kFieldBinary}, {"reserved", kFieldBinary},
    {"parent", kFieldBinary},         {"child", kFieldBinary},
    {"next", kFieldBinary}};

NqConfigTreeDBStore::Txn* txn_of(uint32_t txn) {
    return word_ptr<NqConfigTreeDBStore::Txn>(txn);
}

int32_t header_field(const char* header) {
    if (!header) return -1;
    if (!strcmp(header, "content-type")) return kNqConfigNodeContentType;
    if (!strcmp(header, "content-length")) return kNqConfigNodeContentLength;
    return -1;
}

void delete_files(const char* name) {
    NqDB::Delete(name);
    char path[kNqFsMaxPath];
    if (NqDB::FilePath(name, "-master.ind", path)) NqFsDelete(path);
}

struct DeleteReport {
    NqConfigTreeDBStore* store;
    NqConfigTreeDBStore::Txn* txn;
    void (*report)(NqConfigTreeDBStore*, NqConfigTreeDBStore::Txn*, const char*);
};

} // namespace

const NqTreeNodeDesc kNqConfigNodeDesc = {kNodeFields, kNqConfigNodeFields, kNqConfigNodeName,
                                          kNqConfigNodeChild, kNqConfigNodeNext,
                                          kNqConfigNodeParent};

NqConfigTreeDBStore::NqConfigTreeDBStore(const char* name) : NqConfigStore(name) {}

NqConfigTreeDBStore::~NqConfigTreeDBStore() {
    DropCache(nullptr);
    if (fTree) NqConfigTreeGuarded([&] { NqTreeDB::Close(fTree); });
}

NqString NqConfigTreeDBStore::DatabaseName(const char* prefix, const char* suffix) {
    NqString name("NqConfigT");
    if (prefix) {
        for (const char* p = prefix; *p;) {
            size_t n = strcspn(p, ".:");
            if (n) {
                name.appendBytes(p, int32_t(n));
                name.appendAsciiChar('_');
            }
            p += n;
            if (*p) p++;
        }
    }
    if (suffix) name.append(suffix);
    return name;
}

bool NqConfigTreeDBStore::Open(const char* suffix) {
    NqConfigLockGuard guard(&fLock);
    NqString name = DatabaseName(IsDefault() ? nullptr : Prefix(), suffix);
    fSyntax = IsDefault() ? &kNqConfigKeyPathSyntax : &kNqConfigDotPathSyntax;
    bool created = false;
    auto open = [&] {
        NqTreeDB* tree = nullptr;
        if (!NqConfigTreeGuarded([&] {
                tree = NqTreeDB::Open(name.text(), &kNqConfigNodeDesc, fSyntax->walk,
                                      kNqDBOpenCreate, &created);
            }))
            tree = nullptr;
        return tree;
    };
    fTree = open();
    if (!fTree) { // damaged past repair: begin afresh
        NqConfigTreeGuarded([&] { delete_files(name.text()); });
        fTree = open();
    }
    if (!fTree) fSyntax = nullptr;
    return fTree != nullptr;
}

void NqConfigTreeDBStore::Report(Txn* txn, const char* key, int32_t changeType) {
    if (!txn) {
        NqConfigNotify(key, changeType);
        return;
    }
    if (!txn->changes) txn->changes = new NqConfigChangeEvent;
    NqConfigChangeEvent::MergeChange(txn->changes, key, changeType);
}

// --- transactions ------------------------------------------------------------------------------

uint32_t NqConfigTreeDBStore::OpenTransaction() {
    NqConfigLockGuard guard(&fLock);
    if (!fTree) return kNqConfigTxnIdNone;
    NqTreeTransaction* t = nullptr;
    if (!NqConfigTreeGuarded([&] { t = fTree->beginTransaction(); }) || !t)
        return kNqConfigTxnIdNone;
    auto* txn = static_cast<Txn*>(NqMalloc(int32_t(sizeof(Txn))));
    if (!txn) {
        NqConfigTreeGuarded([&] { t->abort(); });
        return kNqConfigTxnIdNone;
    }
    *txn = Txn{t, nullptr};
    return ptr_word(txn);
}

bool NqConfigTreeDBStore::Commit(uint32_t id) {
    if (!NQ_CHECK_MSG(id != kNqConfigTxnIdNone, "txn != kNqConfigTxnIdNone")) return false;
    NqConfigLockGuard guard(&fLock);
    Txn* txn = txn_of(id);
    bool ok = false;
    if (!NqConfigTreeGuarded([&] { ok = txn->tree->commit(nullptr); })) ok = false;
    DropCache(nullptr);
    NqEvent* changes = txn->changes;
    NqFree(txn);
    if (changes && ok) // the changes of the transaction, now that they are there
        NqConfigChangeEvent::EnumChanges(
            changes,
            [](const char* key, int32_t type, void*, int32_t) {
                NqConfigNotify(key, type);
                return true;
            },
            nullptr);
    delete changes;
    return ok;
}

void NqConfigTreeDBStore::Rollback(uint32_t id) {
    if (!NQ_CHECK_MSG(id != kNqConfigTxnIdNone, "txn != kNqConfigTxnIdNone")) return;
    NqConfigLockGuard guard(&fLock);
    Txn* txn = txn_of(id);
    NqConfigTreeGuarded([&] { txn->tree->abort(); });
    delete txn->changes; // nothing happened, nothing is told
    NqFree(txn);
}

// --- writing -----------------------------------------------------------------------------------

bool NqConfigTreeDBStore::Finish(Txn* txn, NodeRef* ref) {
    if (!ref->fDirty) return true;
    bool ok = false;
    if (!NqConfigTreeGuarded([&] {
            if (ref->fCreated)
                ok = ref->fTrans->insertChild(ref->fParent, ref->fRecord);
            else if (ref->fTrans)
                ok = ref->fTrans->updateNode(ref->fRecord);
            else
                ok = fTree->updateNode(ref->fRecord);
        }))
        ok = false;
    if (ref->fOwnTrans) {
        NqTreeTransaction* t = ref->fTrans;
        ref->fTrans = nullptr;
        ref->fOwnTrans = false;
        if (!ok) // the commit ends the transaction whatever it answers, the abort otherwise
            NqConfigTreeGuarded([&] { t->abort(); });
        else if (!NqConfigTreeGuarded([&] { ok = t->commit(nullptr); }))
            ok = false;
    }
    if (!ok) {
        DropCache(nullptr); // the cached record may hold what did not reach the database
        return false;
    }
    Report(txn, ref->fPath.text(),
           ref->fCreated ? kNqConfigChangeTypeAdded : kNqConfigChangeTypeChanged);
    return true;
}

bool NqConfigTreeDBStore::Write(Txn* txn, const char* key, int32_t type, const void* data,
                                int32_t length) {
    if (length < 0 || length > kNqConfigValueMax || (length && !data)) return false;
    NqConfigLockGuard guard(&fLock);
    // A node without a type (made for a header) may take a value; an inner node may not.
    NodeRef ref(this, txn, key, kCreateMissing | kInnerIsOk);
    NqDBRecord* r = ref.fRecord;
    if (!r) return false;
    if (!ref.fCreated) {
        bool typed = r->getFieldSize(kNqConfigNodeType) == 1;
        if ((typed && TypeOf(r) == kNqConfigInternal) || NqTreeDB::Link(r, kNqConfigNodeChild))
            return false;
        if (typed && TypeOf(r) == type &&
            r->fieldEquals(kNqConfigNodeValue, data, length, kFieldBinary))
            return true; // the same value: nothing to write, nothing to tell
    }
    uint8_t t = uint8_t(type);
    if (!r->setField(kNqConfigNodeType, kFieldBinary, &t, 1) ||
        !r->setField(kNqConfigNodeValue, kFieldBinary, data, length)) {
        DropCache(key);
        return false;
    }
    ref.fDirty = true;
    return Finish(txn, &ref);
}

bool NqConfigTreeDBStore::SetInt(uint32_t txn, const char* key, int32_t value) {
    uint8_t b[4];
    memcpy(b, &value, 4);
    return Write(txn_of(txn), key, kNqConfigInt, b, 4);
}

bool NqConfigTreeDBStore::SetString(uint32_t txn, const char* key, const char* text) {
    if (!text) return false;
    size_t n = strlen(text);
    if (n > size_t(kNqConfigValueMax) - 1) return false;
    return Write(txn_of(txn), key, kNqConfigString, text, int32_t(n) + 1);
}

bool NqConfigTreeDBStore::SetBinary(uint32_t txn, const char* key, const void* data,
                                    int32_t length) {
    return Write(txn_of(txn), key, kNqConfigData, data, length);
}

bool NqConfigTreeDBStore::SetHeader(uint32_t id, const char* key, const char* header,
                                    const char* text) {
    int32_t field = header_field(header);
    if (field < 0) return false; // a header this store does not keep
    size_t n = text ? strlen(text) + 1 : 0;
    if (n > size_t(kNqConfigValueMax)) return false;
    Txn* txn = txn_of(id);
    NqConfigLockGuard guard(&fLock);
    NodeRef ref(this, txn, key, kCreateMissing | kInnerIsOk);
    if (!ref.fRecord) return false;
    if (!ref.fCreated && ref.fRecord->fieldEquals(field, text, int32_t(n), kFieldBinary))
        return true;
    if (!ref.fRecord->setField(field, kFieldBinary, text, int32_t(n))) return false;
    ref.fDirty = true;
    return Finish(txn, &ref);
}

// --- reading -----------------------------------------------------------------------------------

int32_t NqConfigTreeDBStore::GetType(uint32_t id, const char* key) {
    NqConfigLockGuard guard(&fLock);
    NodeRef ref(this, txn_of(id), key, kInnerIsOk);
    return ref.fRecord ? TypeOf(ref.fRecord) : kNqConfigUndefined;
}

bool NqConfigTreeDBStore::GetInt(uint32_t id, const char* key, int32_t* value) {
    NqConfigLockGuard guard(&fLock);
    NodeRef ref(this, txn_of(id), key, 0);
    if (!ref.fRecord || TypeOf(ref.fRecord) != kNqConfigInt) return false;
    uint8_t b[4];
    int32_t length = 4;
    if (!ref.fRecord->getField(kNqConfigNodeValue, b, &length, nullptr) || length != 4)
        return false;
    memcpy(value, b, 4);
    return true;
}

// The field's bytes into the sink (wantType -1: any value node).
bool NqConfigTreeDBStore::ReadField(Txn* txn, const char* key, int32_t field, int32_t wantType,
                                    NqConfigValueSink* sink) {
    NqConfigLockGuard guard(&fLock);
    NodeRef ref(this, txn, key, wantType < 0 ? uint32_t(kInnerIsOk) : 0u);
    if (!ref.fRecord) return false;
    int32_t type = TypeOf(ref.fRecord);
    if (wantType == kNqConfigData && type != kNqConfigData && type != kNqConfigString)
        return false; // data reads also take a string's bytes
    if (wantType == kNqConfigString && type != kNqConfigString) return false;
    int32_t size = ref.fRecord->getFieldSize(field);
    if (size <= 0) return wantType >= 0 && size == 0 && type == kNqConfigData;
    NqMID* bytes = ref.fRecord->getFieldAsMid(field);
    if (!bytes) return false;
    sink->Write(NqMidLock(bytes), size, 0);
    NqMidUnlock(bytes);
    NqMidUnref(bytes);
    sink->Done();
    return true;
}

bool NqConfigTreeDBStore::GetString(uint32_t id, const char* key, NqConfigValueSink* sink) {
    return ReadField(txn_of(id), key, kNqConfigNodeValue, kNqConfigString, sink);
}

bool NqConfigTreeDBStore::GetBinary(uint32_t id, const char* key, NqConfigValueSink* sink) {
    return ReadField(txn_of(id), key, kNqConfigNodeValue, kNqConfigData, sink);
}

bool NqConfigTreeDBStore::GetHeader(uint32_t id, const char* key, const char* header,
                                    NqConfigValueSink* sink) {
    int32_t field = header_field(header);
    if (field < 0) return false;
    return ReadField(txn_of(id), key, field, -1, sink);
}

// --- deleting ----------------------------------------------------------------------------------

bool NqConfigTreeDBStore::Delete(uint32_t id, const char* key) {
    Txn* txn = txn_of(id);
    NqConfigLockGuard guard(&fLock);
    NodeRef ref(this, txn, key, kInnerIsOk);
    if (!ref.fRecord) return true; // nothing there: nothing to do or tell
    DeleteReport report = {this, txn, [](NqConfigTreeDBStore* s, Txn* t, const char* gone) {
                               s->DropCache(gone);
                               s->Report(t, gone, kNqConfigChangeTypeDeleted);
                           }};
    auto proc = [](const char* path, void* user) {
        auto* r = static_cast<DeleteReport*>(user);
        r->report(r->store, r->txn, path);
    };
    DropCache(key);
    NqConfigBeginBatch();
    bool ok = false;
    if (!NqConfigTreeGuarded([&] {
            ok = ref.fTrans ? ref.fTrans->deleteNode(ref.fRecord, proc, &report, key)
                            : fTree->deleteNode(ref.fRecord, proc, &report, key);
        }))
        ok = false;
    NqConfigEndBatch();
    return ok; // false only when the database refused the deletion
}

bool NqConfigTreeDBStore::Reset() {
    NqConfigLockGuard guard(&fLock);
    DropCache(nullptr);
    bool ok = false;
    return fTree && NqConfigTreeGuarded([&] { ok = fTree->clear(); }) && ok;
}

bool NqConfigTreeDBStore::Changed(uint32_t id) {
    NqConfigLockGuard guard(&fLock);
    return id && word_ptr<Txn>(id)->changes != nullptr;
}
