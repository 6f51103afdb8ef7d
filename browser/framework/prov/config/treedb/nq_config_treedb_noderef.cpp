// Resolving a key to its tree node, and the store's one-entry node cache.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/prov/config/treedb/nq_config_treedb_guard.h"
#include "browser/framework/prov/config/treedb/nq_config_treedb_store.h"
#include "browser/framework/storage/db/nq_tree_db.h"

namespace {

// Every node a resolution makes starts as an inner node; the last one's type is emptied after.
bool mark_inner(NqDBRecord* record, void*) {
    uint8_t inner = kNqConfigInternal;
    return record->setField(kNqConfigNodeType, kFieldBinary, &inner, 1);
}

// What a walk may leave over and still have named the whole key.
bool matched_whole(const char* rest) {
    return !*rest || !strcmp(rest, ".") || !strcmp(rest, "..") || !strcmp(rest, ":");
}

} // namespace

int32_t NqConfigTreeDBStore::TypeOf(NqDBRecord* record) {
    if (!record || record->getFieldSize(kNqConfigNodeType) != 1) return kNqConfigInternal;
    uint8_t type = kNqConfigInternal;
    int32_t length = 1;
    if (!record->getField(kNqConfigNodeType, &type, &length, nullptr) || length != 1)
        return kNqConfigInternal;
    return type;
}

NqConfigTreeDBStore::NodeRef::NodeRef(NqConfigTreeDBStore* store, Txn* txn, const char* key,
                                      uint32_t flags)
    : fPath(key) {
    fTrans = txn ? txn->tree : nullptr;
    NqTreeDB* tree = store->fTree;
    if (!tree || !key) return;
    if (!txn && store->fCacheRecord && !strcmp(store->fCacheKey.text(), key)) {
        fRecord = store->fCacheRecord;
        fRecord->AddRef();
        return;
    }
    const char* walk = key;
    if (!store->IsDefault()) {
        int32_t rootLength = store->PrefixLength() - 1; // the prefix without its separator
        int32_t length = int32_t(strlen(key));
        if (!store->fSyntax->IsUnder(store->Prefix(), rootLength, key, length, true)) {
            NqAssertFailed("path not under root", __FILE__, __LINE__);
            return;
        }
        if (length <= rootLength + 1) {
            if (!(flags & kRootIsOk)) NqAssertFailed("flags & kRootIsOk", __FILE__, __LINE__);
            if (!NqConfigTreeGuarded([&] { fRecord = fTrans ? fTrans->getRoot() : tree->getRoot(); }))
                fRecord = nullptr;
            return;
        }
        walk = key + rootLength + 1;
    }
    store->fWalks++;
    const char* rest = walk;
    NqDBRecord* deepest = nullptr;
    if (!NqConfigTreeGuarded([&] {
            deepest = fTrans ? fTrans->findDeepest(walk, &rest) : tree->findDeepest(walk, &rest);
        }))
        return; // the database failed: nothing found, nothing made
    if (!deepest) rest = walk;
    if (!matched_whole(rest)) {
        if (!(flags & kCreateMissing) ||
            (deepest && TypeOf(deepest) != kNqConfigInternal)) {
            if (deepest) deepest->Release();
            return;
        }
        if (!fTrans) {
            if (!NqConfigTreeGuarded([&] { fTrans = tree->beginTransaction(); })) fTrans = nullptr;
            if (!fTrans) {
                NqAssertFailed("fTrans", __FILE__, __LINE__);
                if (deepest) deepest->Release();
                return;
            }
            fOwnTrans = true;
        }
        if (!NqConfigTreeGuarded([&] {
                fRecord = fTrans->createPath(deepest, rest, mark_inner, nullptr, &fParent);
            }))
            fRecord = nullptr;
        if (deepest) deepest->Release();
        if (!fRecord) return;
        fRecord->setField(kNqConfigNodeType, kFieldBinary, nullptr, 0); // a fresh value node
        fCreated = fDirty = true;
        return;
    }
    if (!deepest) return;
    int32_t type = TypeOf(deepest);
    if (type == kNqConfigInternal && !(flags & kInnerIsOk)) {
        deepest->Release();
        return;
    }
    fRecord = deepest;
    if (!txn && type != kNqConfigInternal) store->SetCache(fRecord, key);
}

NqConfigTreeDBStore::NodeRef::~NodeRef() {
    if (fRecord) fRecord->Release();
    if (fParent) fParent->Release();
    if (fOwnTrans && fTrans) // begun here and not committed
        NqConfigTreeGuarded([&] { fTrans->abort(); });
}

void NqConfigTreeDBStore::SetCache(NqDBRecord* record, const char* key) {
    if (!NQ_CHECK_MSG(record != nullptr, "rec != nil") || !NQ_CHECK_MSG(key != nullptr, "path != nil"))
        return;
    record->AddRef();
    if (fCacheRecord) fCacheRecord->Release();
    fCacheRecord = record;
    fCacheKey.set(key);
}

void NqConfigTreeDBStore::DropCache(const char* key) {
    if (!fCacheRecord) return;
    if (key) {
        size_t n = strlen(key);
        const char* cached = fCacheKey.text();
        if (strncmp(cached, key, n) != 0) return;
        char c = cached[n];
        if (c != '\0' && c != '.' && c != ':' && key[n ? n - 1 : 0] != ':') return;
    }
    fCacheRecord->Release();
    fCacheRecord = nullptr;
    fCacheKey.set("");
}

bool NqConfigTreeDBStore::IsCached(const char* key) const {
    return fCacheRecord && key && !strcmp(fCacheKey.text(), key);
}
