// Opening, committing and rolling back configuration transactions.
//
// The commit lets every store check its changes before any store commits, commits the named
// stores in registry order and the default store last (first when a store staged its commit in
// it), and rolls back every store whose
// transaction is still open when one fails or throws: no store transaction outlives the commit.
#include "browser/framework/prov/config/txn/nq_config_txn.h"

#include "browser/framework/common/nq_array.h"
#include "browser/framework/prov/config/nq_config_key.h"
#include "browser/framework/prov/config/store/nq_config_store.h"
#include "ruda/arm/cpu.h"

namespace {

NqConfigStore* store_of(const NqConfigTxnPair& p) {
    return word_ptr<NqConfigStore>(p.store);
}

bool open_one(NqConfigStore* store, void* user) {
    auto* t = static_cast<NqConfigTransaction*>(user);
    uint32_t id = store->OpenTransaction();
    if (id == kNqConfigTxnIdNone) return false;
    NqConfigTxnPair pair = {ptr_word(store), id};
    NqAutoMidArrayEditor pairs(&t->fPairs, int32_t(sizeof pair));
    if (pairs.Write(-1, 1, &pair, 3)) return true;
    store->Rollback(id);
    return false;
}

// Rolls back every store whose transaction is still open, in registry order.
void roll_back_open(NqConfigTransaction* t) {
    if (!t->fPairs) return;
    NqAutoMidArrayEditor pairs(&t->fPairs, int32_t(sizeof(NqConfigTxnPair)));
    for (int32_t i = 0; i < pairs.count(); i++) {
        auto* p = static_cast<NqConfigTxnPair*>(pairs.at(i));
        if (p->id == kNqConfigTxnIdNone) continue;
        uint32_t id = p->id;
        p->id = kNqConfigTxnIdNone;
        store_of(*p)->Rollback(id);
    }
}

// The check pass, the staging into the default store's transaction, then the commits; a store
// whose commit answered ends its own transaction. Without staging the named stores commit
// first and the default store last; when a store staged the rest of its commit in the default
// store's transaction, the default store commits first: from then on the whole commit is there
// (what a cut leaves undone is finished at the next start).
bool check_and_commit(NqConfigTxnPair* pairs, int32_t count) {
    for (int32_t i = 0; i < count; i++)
        if (!store_of(pairs[i])->Check(pairs[i].id)) return false;
    int32_t home = -1;
    for (int32_t i = 0; i < count; i++)
        if (store_of(pairs[i])->IsDefault()) home = i;
    bool staged = false;
    for (int32_t i = 0; home >= 0 && i < count; i++) {
        if (i == home) continue;
        bool one = false;
        if (!store_of(pairs[i])->Stage(pairs[i].id, store_of(pairs[home]), pairs[home].id, &one))
            return false;
        staged = staged || one;
    }
    for (int32_t pass = 0; pass < 3; pass++) // [the default store,] named stores, the default store
        for (int32_t i = 0; i < count; i++) {
            NqConfigStore* s = store_of(pairs[i]);
            if (pairs[i].id == kNqConfigTxnIdNone) continue;
            bool now = pass == 1 ? !s->IsDefault() : (s->IsDefault() && (pass == 2 || staged));
            if (!now) continue;
            bool ok = s->Commit(pairs[i].id);
            pairs[i].id = kNqConfigTxnIdNone;
            if (!ok) return false;
        }
    return true;
}

} // namespace

NqConfigTransaction::~NqConfigTransaction() {
    if (fPairs) NqMidUnref(fPairs);
}

NqConfigTransaction* NqConfigTxnOpen() {
    auto* t = new NqConfigTransaction;
    if (NqConfigForEachStore(open_one, t)) return t;
    roll_back_open(t);
    delete t;
    return nullptr;
}

bool NqConfigTxnCommit(NqConfigTransaction* txn) {
    if (!txn) return false;
    NqConfigBeginBatch();
    volatile bool ok = true;
    if (txn->fPairs) {
        int32_t count = 0;
        auto* pairs = static_cast<NqConfigTxnPair*>(NqArrayMid_Lock(txn->fPairs, &count));
        NQ_TRY(frame) {
            ok = check_and_commit(pairs, count);
        }
        NQ_CATCH(frame) {
            ok = false; // the store that threw is rolled back with the rest
        }
        NQ_END_TRY
        NqMidUnlock(txn->fPairs);
        roll_back_open(txn);
    }
    NqConfigEndBatch();
    delete txn;
    return ok;
}

void NqConfigTxnRollback(NqConfigTransaction* txn) {
    if (!txn) return;
    roll_back_open(txn);
    delete txn;
}

bool NqConfigTxnFind(NqConfigTransaction* txn, const char* key, bool listing, NqConfigStore** store,
                     uint32_t* id) {
    if (!txn || !txn->fPairs || !NqConfigKeyValid(key, listing)) return false;
    NqConfigStore* s = NqConfigFindStore(key, listing);
    if (!s) return false;
    NqAutoMidArray pairs(txn->fPairs, int32_t(sizeof(NqConfigTxnPair)));
    for (int32_t i = 0; i < pairs.count(); i++) {
        const auto& p = pairs.get<NqConfigTxnPair>(i);
        if (store_of(p) != s || p.id == kNqConfigTxnIdNone) continue;
        *store = s;
        *id = p.id;
        return true;
    }
    return false;
}
