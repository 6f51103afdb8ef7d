// The tree store's cursor: the children of an inner node, read one by one from the database
// (or the transaction's view), an index child named ".N". Outside a transaction each value
// child read puts its full key and record into the store's cache, ahead of the read that
// usually follows.
#include <cstring>

#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/prov/config/nq_config_lock.h"
#include "browser/framework/prov/config/nq_config_sink.h"
#include "browser/framework/prov/config/treedb/nq_config_treedb_guard.h"
#include "browser/framework/prov/config/treedb/nq_config_treedb_store.h"
#include "browser/framework/storage/db/nq_tree_db.h"
#include "ruda/arm/cpu.h"

namespace {

class TreeCursor : public NqConfigCursor {
  public:
    TreeCursor(NqConfigTreeDBStore* store, NqTreeTransaction* txn, NqDBRecord* node,
               const char* key)
        : fStore(store), fTxn(txn), fKey(key) {
        fFirst = fNext = NqTreeDB::Link(node, kNqConfigNodeChild);
        fKeyLength = fKey.length();
    }
    int32_t Count() override {
        int32_t n = 0;
        int32_t limit = fStore->Tree()->database()->getRecordCount();
        for (uint32_t id = fFirst; id && n <= limit; n++) {
            NqDBRecord* r = record(id);
            if (!r) break;
            id = NqTreeDB::Link(r, kNqConfigNodeNext);
            r->Release();
        }
        return n;
    }
    int32_t Next(NqConfigValueSink* sink) override {
        // A damaged chain may loop: no more steps than the database has records.
        bool more = fNext && fSteps++ <= fStore->Tree()->database()->getRecordCount();
        NqDBRecord* child = more ? record(fNext) : nullptr;
        if (!child) {
            fNext = 0;
            return 0;
        }
        fNext = NqTreeDB::Link(child, kNqConfigNodeNext);
        NqString name;
        NqConfigTreeGuarded([&] { fStore->Tree()->nameOf(child, &name); });
        bool index = NqConfigIsIndexName(name.text(), name.length());
        int32_t need = name.length() + (index ? 1 : 0) + 1;
        int32_t room = 0;
        auto* p = static_cast<char*>(sink->Reserve(need, &room));
        bool cut = !p || room < need;
        if (p && room > 0) {
            int32_t at = 0;
            if (index && at < room) p[at++] = '.';
            int32_t n = name.length() < room - at ? name.length() : room - at;
            memcpy(p + at, name.text(), size_t(n));
            at += n;
            p[at < room ? at : room - 1] = '\0'; // the last byte granted ends the text
        }
        sink->Done();
        if (!cut && !fTxn && NqConfigTreeDBStore::TypeOf(child) != kNqConfigInternal) {
            NqConfigLockGuard guard(fStore->Lock());
            fKey.truncate(fKeyLength);
            fStore->Syntax()->AppendComponent(&fKey, name.text());
            fStore->SetCache(child, fKey.text());
            fKey.truncate(fKeyLength);
        }
        child->Release();
        return need - 1;
    }

  private:
    NqDBRecord* record(uint32_t id) {
        NqDBRecord* r = nullptr;
        if (!NqConfigTreeGuarded([&] {
                r = fTxn ? fTxn->getRecord(id) : fStore->Tree()->database()->getRecord(id);
            }))
            r = nullptr; // a damaged chain ends the listing
        return r;
    }
    NqConfigTreeDBStore* fStore;
    NqTreeTransaction* fTxn;
    NqString fKey;
    int32_t fKeyLength;
    uint32_t fFirst = 0;
    uint32_t fNext = 0;
    int32_t fSteps = 0;
};

} // namespace

NqConfigCursor* NqConfigTreeDBStore::OpenCursor(uint32_t id, const char* key) {
    Txn* txn = id ? word_ptr<Txn>(id) : nullptr;
    NqConfigLockGuard guard(&fLock);
    NodeRef ref(this, txn, key, kInnerIsOk | kRootIsOk);
    if (!ref.fRecord || TypeOf(ref.fRecord) != kNqConfigInternal) return nullptr;
    return new TreeCursor(this, txn ? txn->tree : nullptr, ref.fRecord, key);
}
