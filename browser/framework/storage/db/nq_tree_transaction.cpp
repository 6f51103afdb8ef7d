// Tree transactions: insertions in name order, paths made one component at a time, deletions
// that report the descendants before the node, all through one database transaction and a
// node cache of the transaction's own; the commit unloads the changed nodes of the tree's cache.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/storage/db/nq_db_transaction.h"
#include "browser/framework/storage/db/nq_tree_child_index.h"
#include "browser/framework/storage/db/nq_tree_db.h"
#include "browser/framework/text/nq_string.h"

namespace {

class TransactionSource : public NqTreeRecordSource {
  public:
    explicit TransactionSource(NqDBTransaction* t) : fTx(t) {}
    NqDBRecord* recordAt(int32_t position) override { return fTx->getRecordAt(position); }
    NqDBRecord* recordById(uint32_t luid) override { return fTx->getRecord(luid); }
    int32_t recordCount() override { return fTx->getRecordCount(); }
    uint64_t version() override {
        return uint64_t(1) << 63 | uint64_t(fTx->database()->changes()) << 32 | fTx->changes();
    }
    NqDBTransaction* fTx;
};

} // namespace

NqTreeTransaction* NqTreeDB::beginTransaction() {
    auto* t = new NqTreeTransaction(this);
    NqTreeTransactionGuard guard(t); // a failure while it is made closes it again
    t->fTx = fDB->beginTransaction();
    if (t->fTx) {
        // A copy of the tree's root node: the same record, or only its LUID when not loaded.
        NqTreeNode* root = fCache.root;
        t->fCache = NewCache(this, new TransactionSource(t->fTx),
                             root && root->loaded ? root->record : nullptr);
        if (t->fCache && root && !root->loaded) t->fCache->root->id = root->id;
    }
    if (!t->fCache) {
        t->close();
        return nullptr;
    }
    return t;
}

NqTreeTransaction::~NqTreeTransaction() {
    NqTreeDB::DeleteCache(fCache);
    if (!fFinished && fTx) NqDBTransaction::destroy(fTx);
}

void NqTreeTransaction::close() {
    delete this;
}

void NqTreeTransactionGuard::Cleanup() {
    fTransaction->close();
    NqStackCleanup::Cleanup();
}

NqDBRecord* NqTreeTransaction::getRecord(uint32_t luid) {
    return luid ? fTx->getRecord(luid) : nullptr;
}

NqDBRecord* NqTreeTransaction::find(const char* path) {
    return fTree->lookupPath(fCache, path, nullptr, true);
}

NqDBRecord* NqTreeTransaction::findDeepest(const char* path, const char** rest) {
    return fTree->lookupPath(fCache, path, rest, false);
}

NqDBRecord* NqTreeTransaction::getRoot() {
    return fCache && fCache->root ? getRecord(fCache->root->id) : nullptr;
}

void NqTreeTransaction::invalidate(uint32_t luid) {
    if (fCache) NqTreeDB::RebindNodeCache(fCache, fCache->root, &luid, 1);
}

bool NqTreeTransaction::updateNode(NqDBRecord* record) {
    if (!record) return false;
    invalidate(record->getLUID());
    return fTx->updateRecord(record);
}

namespace {
NqDBRecord* held(const NqAutoRefCnt& guard) {
    return static_cast<NqDBRecord*>(guard.Get());
}

// Every loaded node of the subtree drops its record, to be loaded again when next used.
void unload_all(NqTreeNode* node) {
    for (; node; node = node->sibling) {
        unload_all(node->child);
        if (node->loaded && node->record) node->record->Release();
        node->record = nullptr;
        node->loaded = false;
    }
}
} // namespace

bool NqTreeTransaction::insertChild(NqDBRecord* parent, NqDBRecord* child) {
    const NqTreeNodeDesc& d = fTree->desc();
    NqString name, other;
    NqStringGuard keep(&name, &other);
    if (!child || !fTree->nameOf(child, &name)) return false;
    uint32_t parentId = parent ? parent->getLUID() : fCache->root->id;
    NqAutoRefCnt pred(getRecord(parentId)); // the record whose link will name the child
    if (!pred.Get()) return false;
    int32_t field = d.childLink;
    uint32_t cur = NqTreeDB::Link(held(pred), d.childLink);
    int32_t limit = fTx->getRecordCount() + 1;
    // A new node below an indexed parent: its place searched, then the index kept in step.
    uint64_t before = fCache->source->version();
    NqTreeNode* node = NqTreeDB::CachedNode(fCache->root, parentId);
    NqTreeChildIndex* index = child->getLUID() == 0 ? NqTreeDB::ValidIndex(fCache, node) : nullptr;
    int32_t at = 0;
    if (index) {
        bool exact = false;
        at = index->search(name.text(), &exact);
        if (exact) return false; // the name is taken
        if (at) {
            pred.Set(getRecord(index->luidAt(at - 1)), false);
            if (!pred.Get()) return false; // the record went
            field = d.siblingLink;
            cur = NqTreeDB::Link(held(pred), d.siblingLink);
        }
        limit = -1; // no walk
    }
    for (int32_t steps = 0; cur && steps <= limit; steps++) {
        NqAutoRefCnt r(getRecord(cur));
        if (!r.Get()) break;
        fTree->nameOf(held(r), &other);
        int32_t cmp = std::strcmp(other.text(), name.text());
        if (cmp == 0 && held(r)->getLUID() != child->getLUID()) return false; // the name is taken
        if (cmp > 0) break;
        pred.Set(r.Detach(), false);
        field = d.siblingLink;
        cur = NqTreeDB::Link(held(pred), d.siblingLink);
    }
    bool ok = NqTreeDB::SetLink(child, d.siblingLink, cur);
    if (ok && NqTreeDB::Link(child, d.parentLink) == 0)
        ok = NqTreeDB::SetLink(child, d.parentLink, parentId);
    if (ok) ok = child->getLUID() == 0 ? fTx->addRecord(child) : fTx->updateRecord(child);
    if (ok) ok = NqTreeDB::SetLink(held(pred), field, child->getLUID()) && fTx->updateRecord(held(pred));
    if (ok) invalidate(held(pred)->getLUID());
    // The addition and the predecessor's change, and nothing else: the index follows them.
    if (index && node->index == index) {
        if (ok && fCache->source->version() == before + 2 &&
            index->insertAt(at, name.text(), child->getLUID())) {
            index->version = before + 2;
        } else {
            NqTreeChildIndex::Free(index);
            node->index = nullptr;
        }
    }
    return ok;
}

NqDBRecord* NqTreeTransaction::createPath(NqDBRecord* parent, const char* path,
                                          NqTreeRecordProc proc, void* user,
                                          NqDBRecord** outParent) {
    if (outParent) *outParent = nullptr;
    const NqTreePath* syntax = fTree->pathSyntax();
    const NqTreeNodeDesc& d = fTree->desc();
    if (!path || syntax->componentLength(path) == 0) return nullptr;
    if (parent) parent->AddRef();
    NqAutoRefCnt current(parent ? parent : getRecord(fCache->root->id));
    if (!current.Get()) return nullptr;
    NqAutoRefCnt made;
    for (const char* cursor = path; int32_t len = syntax->componentLength(cursor);
         cursor = syntax->next(cursor)) {
        if (made.Get()) {
            if (!insertChild(held(current), held(made))) return nullptr;
            current.Set(made.Detach(), false);
        }
        made.Set(fTree->database()->newRecord(), false);
        if (!made.Get()) return nullptr;
        NqString name(cursor, len);
        NqStringGuard keep(&name);
        NqDBRecord* m = held(made);
        bool ok = m->setString(d.nameField, name.text()) &&
                  NqTreeDB::SetLink(m, d.childLink, 0) && NqTreeDB::SetLink(m, d.siblingLink, 0) &&
                  NqTreeDB::SetLink(m, d.parentLink, held(current)->getLUID()) &&
                  (!proc || proc(m, user));
        if (!ok) return nullptr;
    }
    if (outParent) *outParent = static_cast<NqDBRecord*>(current.Detach());
    return static_cast<NqDBRecord*>(made.Detach());
}

bool NqTreeTransaction::deleteBelow(NqDBRecord* node, NqString* path, NqTreePathProc proc,
                                    void* user) {
    const NqTreeNodeDesc& d = fTree->desc();
    // The children first noted, 64 at a time, then each removed with everything below it; the
    // next batch goes on from where the chain was left (the removed records keep their links).
    uint32_t ids[64];
    int32_t limit = fTx->getRecordCount() + 1;
    int32_t steps = 0;
    for (uint32_t cur = NqTreeDB::Link(node, d.childLink); cur && steps < limit;) {
        int32_t n = 0;
        for (; cur && n < 64 && steps < limit; steps++) {
            NqDBRecord* r = getRecord(cur);
            if (!r) {
                cur = 0;
                break;
            }
            cur = NqTreeDB::Link(r, d.siblingLink);
            ids[n++] = r->getLUID();
            r->Release();
        }
        for (int32_t i = 0; i < n; i++) {
            NqAutoRefCnt child(getRecord(ids[i]));
            if (!child.Get()) return false; // there a moment ago: not loaded
            NqString childPath(*path);
            NqString name;
            NqStringGuard keep(&childPath, &name);
            fTree->nameOf(held(child), &name);
            fTree->pathSyntax()->append(&childPath, name.text());
            if (!deleteBelow(held(child), &childPath, proc, user)) return false;
            if (proc) proc(childPath.text(), user);
            invalidate(held(child)->getLUID());
            // A deletion that fails (no memory) fails the whole: else the node would go and
            // leave this record behind, reached by nothing.
            if (!fTx->deleteRecord(held(child))) return false;
        }
    }
    return true;
}

bool NqTreeTransaction::deleteNode(NqDBRecord* node, NqTreePathProc proc, void* user,
                                   const char* path) {
    if (!NQ_CHECK_MSG(proc == nullptr || path != nullptr, "cb == nil || path != nil")) return false;
    if (!node || node->getLUID() == 0 || node->getLUID() == fCache->root->id) return false;
    const NqTreeNodeDesc& d = fTree->desc();
    NqAutoRefCnt own_record(getRecord(node->getLUID())); // this transaction's version
    NqDBRecord* self = held(own_record);
    if (!self) return false;
    NqString own(path ? path : "");
    NqStringGuard keep(&own);
    if (!deleteBelow(self, &own, proc, user)) return false;
    NqAutoRefCnt pred(getRecord(NqTreeDB::Link(self, d.parentLink)));
    int32_t field = d.childLink;
    uint32_t cur = NqTreeDB::Link(held(pred), d.childLink);
    int32_t limit = fTx->getRecordCount() + 1;
    for (int32_t steps = 0; pred.Get() && cur && cur != self->getLUID() && steps <= limit; steps++) {
        pred.Set(getRecord(cur), false);
        field = d.siblingLink;
        cur = NqTreeDB::Link(held(pred), d.siblingLink);
    }
    bool ok = NQ_CHECK_MSG(pred.Get() && cur == self->getLUID(), "prev.getLink() != 0");
    if (ok && proc) proc(own.text(), user);
    if (ok) ok = NqTreeDB::SetLink(held(pred), field, NqTreeDB::Link(self, d.siblingLink)) &&
                 fTx->updateRecord(held(pred));
    if (ok) {
        invalidate(held(pred)->getLUID());
        invalidate(self->getLUID());
        ok = fTx->deleteRecord(self);
    }
    return ok;
}

bool NqTreeTransaction::commit(NqEvent* event) {
    int32_t room = 64;
    uint32_t* ids = nullptr;
    int32_t n = -1;
    while (n < 0 && room <= 65536) {
        if (ids) NqFree(ids);
        ids = static_cast<uint32_t*>(NqMallocEx(4 * room, 0));
        if (!ids) break;
        n = fTx->getTouchedLUIDs(ids, room);
        room *= 2;
    }
    NqTreeNodeCache* tree = fTree->cache();
    if (ids && n > 0) {
        for (NqTreeNode* c = tree->root->child; c; c = c->sibling)
            NqTreeDB::RebindNodeCache(tree, c, ids, n);
        NqTreeNode* root = tree->root;
        NqTreeNode* saved = root->child;
        root->child = nullptr; // the root alone, its children were done
        NqTreeDB::RebindNodeCache(tree, root, ids, n);
        root->child = saved;
    } else if (n < 0) {
        unload_all(tree->root); // the changed records unknown: every node loads again
    }
    if (ids) NqFree(ids);
    fFinished = true;
    bool ok = fTx->commit(event, true);
    delete this;
    return ok;
}

void NqTreeTransaction::abort() {
    close();
}
