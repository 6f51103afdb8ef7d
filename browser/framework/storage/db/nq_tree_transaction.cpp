// Tree transactions: insertions in name order, paths made one component at a time, deletions
// that report the descendants before the node, all through one database transaction and a
// node cache of the transaction's own; the commit unloads the changed nodes of the tree's cache.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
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

NqTreeTransaction::NqTreeTransaction(NqTreeDB* tree, NqDBTransaction* transaction)
    : fTree(tree), fTx(transaction) {
    NqTreeNode* root = tree->cache()->root;
    // A copy of the tree's root node: the same record, or only its LUID when not loaded.
    fCache = NqTreeDB::NewCache(tree, new TransactionSource(transaction),
                                root && root->loaded ? root->record : nullptr);
    if (fCache && fCache->root && root && !root->loaded) {
        fCache->root->id = root->id;
        fCache->root->loaded = false;
    }
}

NqTreeTransaction::~NqTreeTransaction() {
    NqTreeDB::DeleteCache(fCache);
    if (!fFinished) NqDBTransaction::destroy(fTx);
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

bool NqTreeTransaction::insertChild(NqDBRecord* parent, NqDBRecord* child) {
    const NqTreeNodeDesc& d = fTree->desc();
    NqString name, other;
    if (!child || !fTree->nameOf(child, &name)) return false;
    uint32_t parentId = parent ? parent->getLUID() : fCache->root->id;
    NqDBRecord* pred = getRecord(parentId);
    if (!pred) return false;
    int32_t field = d.childLink;
    uint32_t cur = NqTreeDB::Link(pred, d.childLink);
    int32_t limit = fTx->getRecordCount() + 1;
    // A new node below an indexed parent: its place searched, then the index kept in step.
    uint64_t before = fCache->source->version();
    NqTreeNode* node = NqTreeDB::CachedNode(fCache->root, parentId);
    NqTreeChildIndex* index = child->getLUID() == 0 ? NqTreeDB::ValidIndex(fCache, node) : nullptr;
    int32_t at = 0;
    if (index) {
        bool exact = false;
        at = index->search(name.text(), &exact);
        NqDBRecord* before_it = exact ? nullptr : at ? getRecord(index->luidAt(at - 1)) : pred;
        if (!before_it) { // the name is taken (or the record went)
            pred->Release();
            return false;
        }
        if (before_it != pred) {
            pred->Release();
            pred = before_it;
            field = d.siblingLink;
            cur = NqTreeDB::Link(pred, d.siblingLink);
        }
        limit = -1; // no walk
    }
    for (int32_t steps = 0; cur && steps <= limit; steps++) {
        NqDBRecord* r = getRecord(cur);
        if (!r) break;
        fTree->nameOf(r, &other);
        int32_t cmp = std::strcmp(other.text(), name.text());
        if (cmp == 0 && r->getLUID() != child->getLUID()) { // the name is taken
            r->Release();
            pred->Release();
            return false;
        }
        if (cmp > 0) {
            r->Release();
            break;
        }
        pred->Release();
        pred = r;
        field = d.siblingLink;
        cur = NqTreeDB::Link(r, d.siblingLink);
    }
    bool ok = NqTreeDB::SetLink(child, d.siblingLink, cur);
    if (ok && NqTreeDB::Link(child, d.parentLink) == 0)
        ok = NqTreeDB::SetLink(child, d.parentLink, parentId);
    if (ok) ok = child->getLUID() == 0 ? fTx->addRecord(child) : fTx->updateRecord(child);
    if (ok) ok = NqTreeDB::SetLink(pred, field, child->getLUID()) && fTx->updateRecord(pred);
    if (ok) invalidate(pred->getLUID());
    pred->Release();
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
    NqDBRecord* current = parent ? parent : getRecord(fCache->root->id);
    if (!current) return nullptr;
    if (parent) parent->AddRef();
    NqDBRecord* made = nullptr;
    for (const char* cursor = path; int32_t len = syntax->componentLength(cursor);
         cursor = syntax->next(cursor)) {
        if (made) {
            if (!insertChild(current, made)) {
                made->Release();
                current->Release();
                return nullptr;
            }
            current->Release();
            current = made;
        }
        made = fTree->database()->newRecord();
        NqString name(cursor, len);
        bool ok = made->setString(d.nameField, name.text()) &&
                  NqTreeDB::SetLink(made, d.childLink, 0) &&
                  NqTreeDB::SetLink(made, d.siblingLink, 0) &&
                  NqTreeDB::SetLink(made, d.parentLink, current->getLUID()) &&
                  (!proc || proc(made, user));
        if (!ok) {
            made->Release();
            current->Release();
            return nullptr;
        }
    }
    if (outParent)
        *outParent = current;
    else
        current->Release();
    return made;
}

void NqTreeTransaction::deleteBelow(NqDBRecord* node, NqString* path, NqTreePathProc proc,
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
            NqDBRecord* child = getRecord(ids[i]);
            if (!child) continue;
            NqString childPath(*path);
            NqString name;
            fTree->nameOf(child, &name);
            fTree->pathSyntax()->append(&childPath, name.text());
            deleteBelow(child, &childPath, proc, user);
            if (proc) proc(childPath.text(), user);
            invalidate(child->getLUID());
            fTx->deleteRecord(child);
            child->Release();
        }
    }
}

bool NqTreeTransaction::deleteNode(NqDBRecord* node, NqTreePathProc proc, void* user,
                                   const char* path) {
    if (!NQ_CHECK_MSG(proc == nullptr || path != nullptr, "cb == nil || path != nil")) return false;
    if (!node || node->getLUID() == 0 || node->getLUID() == fCache->root->id) return false;
    const NqTreeNodeDesc& d = fTree->desc();
    NqDBRecord* self = getRecord(node->getLUID()); // this transaction's version
    if (!self) return false;
    NqString own(path ? path : "");
    deleteBelow(self, &own, proc, user);
    NqDBRecord* pred = getRecord(NqTreeDB::Link(self, d.parentLink));
    int32_t field = d.childLink;
    uint32_t cur = NqTreeDB::Link(pred, d.childLink);
    int32_t limit = fTx->getRecordCount() + 1;
    for (int32_t steps = 0; pred && cur && cur != self->getLUID() && steps <= limit; steps++) {
        NqDBRecord* r = getRecord(cur);
        pred->Release();
        pred = r;
        field = d.siblingLink;
        cur = NqTreeDB::Link(r, d.siblingLink);
    }
    bool ok = NQ_CHECK_MSG(pred && cur == self->getLUID(), "prev.getLink() != 0");
    if (ok && proc) proc(own.text(), user);
    if (ok) ok = NqTreeDB::SetLink(pred, field, NqTreeDB::Link(self, d.siblingLink)) &&
                 fTx->updateRecord(pred);
    if (ok) {
        invalidate(pred->getLUID());
        invalidate(self->getLUID());
        ok = fTx->deleteRecord(self);
    }
    if (pred) pred->Release();
    self->Release();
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
    fFinished = true;
    NqTreeNodeCache* tree = fTree->cache();
    if (ids && n > 0) {
        for (NqTreeNode* c = tree->root->child; c; c = c->sibling)
            NqTreeDB::RebindNodeCache(tree, c, ids, n);
        NqTreeNode* root = tree->root;
        NqTreeNode* saved = root->child;
        root->child = nullptr; // the root alone, its children were done
        NqTreeDB::RebindNodeCache(tree, root, ids, n);
        root->child = saved;
    }
    if (ids) NqFree(ids);
    bool ok = fTx->commit(event, true);
    delete this;
    return ok;
}

void NqTreeTransaction::abort() {
    fFinished = true;
    NqDBTransaction::destroy(fTx);
    delete this;
}
