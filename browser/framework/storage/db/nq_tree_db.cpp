// The tree database: opening with its root record, the node cache (lookups by path, loads
// through a record source, eviction, unloading of changed records), links and walks.
#include "browser/framework/storage/db/nq_tree_db.h"

#include <cstring>

#include "browser/framework/common/nq_timeutil.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/storage/db/nq_db_transaction.h"
#include "browser/framework/storage/db/nq_tree_child_index.h"
#include "browser/framework/text/nq_string.h"

uint32_t (*NqTreeDB::gClock)() = nq_timeutil_GetMilliseconds;

namespace {

// A walk of more siblings than this indexes the node's children.
constexpr int32_t kIndexAfterSteps = 16;

int32_t slash_length(const char* cursor) {
    if (!cursor) return 0;
    const char* end = std::strchr(cursor, '/');
    return int32_t(end ? end - cursor : std::strlen(cursor));
}
const char* slash_next(const char* cursor) {
    const char* end = std::strchr(cursor, '/');
    return end ? end + 1 : cursor + std::strlen(cursor);
}
void slash_append(NqString* path, const char* component) {
    if (path->length()) path->appendAsciiChar('/');
    path->append(component);
}

class DatabaseSource : public NqTreeRecordSource {
  public:
    explicit DatabaseSource(NqDB* db) : fDB(db) {}
    NqDBRecord* recordAt(int32_t position) override { return fDB->getRecordAt(position); }
    NqDBRecord* recordById(uint32_t luid) override { return fDB->getRecord(luid); }
    int32_t recordCount() override { return fDB->getRecordCount(); }
    uint64_t version() override { return uint64_t(1) << 63 | fDB->changes(); }
    NqDB* fDB;
};

NqTreeNode* new_node(const char* name, int32_t length, NqDBRecord* record, NqTreeNode* parent) {
    auto* n = static_cast<NqTreeNode*>(NqMallocEx(int32_t(sizeof(NqTreeNode)) + length, 0));
    if (!n) return nullptr;
    *n = NqTreeNode{record != nullptr, record, record ? record->getLUID() : 0, parent, nullptr, nullptr, 0, 0, nullptr, {0}};
    std::memcpy(n->name, name, size_t(length));
    n->name[length] = 0;
    return n;
}

void stamp(NqTreeNode* node) {
    uint32_t now = NqTreeDB::gClock();
    for (; node; node = node->parent) node->lastUse = now;
}

struct Best {
    NqTreeNode** link;
    uint32_t lastUse;
    int32_t depth;
};

void test_node(NqTreeNode** link, int32_t depth, Best* best) {
    NqTreeNode* n = *link;
    if (n->pins) return;
    if (n->lastUse < best->lastUse || (n->lastUse == best->lastUse && best->depth < depth))
        *best = Best{link, n->lastUse, depth};
}

// The node held by the link, its later siblings, then their children one level deeper.
void search(NqTreeNode** link, int32_t depth, Best* best) {
    if (!*link) return;
    test_node(link, depth, best);
    search(&(*link)->sibling, depth, best);
    search(&(*link)->child, depth + 1, best);
}

// One store call under a try frame: false when the record store threw (the caller still
// holds its records and gives them back).
template <typename F> bool store_call(F body) {
    volatile bool ok = true;
    NQ_TRY(frame) {
        body();
    }
    NQ_CATCH(frame) {
        ok = false;
    }
    NQ_END_TRY
    return ok;
}

} // namespace

const NqTreePath kNqTreeSlashPath = {slash_length, slash_next, slash_append};

uint32_t NqTreeDB::Link(NqDBRecord* record, int32_t field) {
    if (!record) return 0;
    uint8_t b[4];
    int32_t length = 4, type = 0;
    if (!record->getField(field, b, &length, &type) || length != 4) return 0;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

bool NqTreeDB::SetLink(NqDBRecord* record, int32_t field, uint32_t luid) {
    uint8_t b[4] = {uint8_t(luid), uint8_t(luid >> 8), uint8_t(luid >> 16), uint8_t(luid >> 24)};
    return record && record->setField(field, kFieldBinary, b, 4);
}

bool NqTreeDB::nameOf(NqDBRecord* record, NqString* out) const {
    out->set("");
    return record && (record->getString(fDesc.nameField, out) || record->getFieldSize(fDesc.nameField) <= 0);
}

NqTreeNodeCache* NqTreeDB::NewCache(NqTreeDB* tree, NqTreeRecordSource* source, NqDBRecord* root) {
    auto* c = static_cast<NqTreeNodeCache*>(NqMallocEx(sizeof(NqTreeNodeCache), 0));
    NqTreeNode* top = c ? new_node("", 0, root, nullptr) : nullptr;
    if (!top) {
        if (c) NqFree(c);
        delete source;
        return nullptr;
    }
    *c = NqTreeNodeCache{top, tree, source, 1};
    if (root) root->AddRef();
    return c;
}

void NqTreeDB::DeleteCache(NqTreeNodeCache* cache) {
    if (!cache) return;
    FreeNodeCache(cache, cache->root);
    delete cache->source;
    NqFree(cache);
}

void NqTreeDB::FreeNodeCache(NqTreeNodeCache* cache, NqTreeNode* node) {
    if (!node) return;
    if (!NQ_CHECK_MSG(node->pins == 0, "!root->fRef")) return; // still in a lookup: refused
    for (NqTreeNode* c = node->child; c;) {
        NqTreeNode* next = c->sibling;
        FreeNodeCache(cache, c);
        c = next;
    }
    if (node->loaded && node->record) node->record->Release();
    NqTreeChildIndex::Free(node->index);
    NqFree(node);
    if (cache) cache->count--;
}

int32_t NqTreeDB::CountNodes(NqTreeNode* node) {
    int32_t n = 0;
    for (; node; node = node->child) n += 1 + (node->sibling ? CountNodes(node->sibling) : 0);
    return n;
}

void NqTreeDB::RebindNodeCache(NqTreeNodeCache* cache, NqTreeNode* node, const uint32_t* ids,
                               int32_t count) {
    if (!node) return;
    for (NqTreeNode* c = node->child; c; c = c->sibling) RebindNodeCache(cache, c, ids, count);
    if (!node->loaded) return;
    int32_t lo = 0, hi = count - 1;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        if (ids[mid] == node->id) {
            if (node->record) node->record->Release();
            node->record = nullptr;
            node->loaded = false;
            return;
        }
        if (ids[mid] < node->id)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
}

NqTreeDB* NqTreeDB::Open(const char* name, const NqTreeNodeDesc* desc, const NqTreePath* path,
                         uint32_t flags, bool* created) {
    if (!desc || !path) return nullptr;
    NqAutoRefCnt db(NqDB::Open(name, desc->numFields, desc->fields, 0, nullptr, flags));
    if (!db.Get()) return nullptr;
    return OpenOver(static_cast<NqDB*>(db.Get()), desc, path, created);
}

NqTreeDB* NqTreeDB::OpenOver(NqDB* db, const NqTreeNodeDesc* desc, const NqTreePath* path,
                             bool* created) {
    if (!db || !desc || !path) return nullptr;
    int32_t n = db->getNumFields();
    if (desc->nameField >= n || desc->childLink >= n || desc->siblingLink >= n ||
        desc->parentLink >= n)
        return nullptr;
    // A tree half made is closed again when an exception passes.
    struct Guard : NqStackCleanup {
        NqTreeDB* tree = nullptr;
        ~Guard() override {}
        void Cleanup() override {
            delete tree;
            NqStackCleanup::Cleanup();
        }
    } guard;
    auto* tree = new NqTreeDB();
    guard.tree = tree;
    tree->fDB = db;
    db->AddRef();
    tree->fDesc = *desc;
    tree->fPath = path;
    if (!tree->makeRoot(created)) {
        delete tree;
        return nullptr;
    }
    return tree;
}

bool NqTreeDB::makeRoot(bool* created) {
    if (created) *created = false;
    // A store that fails (a refused write, a damaged chain) fails the open, holding nothing.
    if (fDB->getRecordCount() == 0) {
        NqAutoRefCnt hold(fDB->newRecord());
        NqDBRecord* root = static_cast<NqDBRecord*>(hold.Get());
        if (!root) return false;
        bool ok = SetLink(root, fDesc.childLink, 0) && SetLink(root, fDesc.siblingLink, 0) &&
                  SetLink(root, fDesc.parentLink, 0);
        if (ok && !store_call([&] { ok = fDB->addRecord(root, true); })) ok = false;
        if (!ok) return false;
        if (created) *created = true;
    }
    NqDBRecord* root = nullptr;
    if (!store_call([&] { root = fDB->getRecordAt(0); })) root = nullptr;
    if (!root) return false;
    NqAutoRefCnt hold(root); // the root node's once it is made
    fCache = NqTreeNodeCache{nullptr, this, nullptr, 1};
    fCache.source = new DatabaseSource(fDB);
    fCache.root = new_node("", 0, root, nullptr);
    if (!fCache.root) return false;
    hold.Detach();
    return true;
}

NqTreeDB::~NqTreeDB() {
    FreeNodeCache(&fCache, fCache.root);
    delete fCache.source;
    if (fDB) fDB->Release();
}

void NqTreeDB::Close(NqTreeDB* tree) {
    delete tree;
}

NqTreeNode* NqTreeDB::loadedNode(NqTreeNodeCache* cache, NqTreeNode* node) {
    if (node->loaded) return node;
    NqDBRecord* r = cache->source->recordById(node->id);
    if (!r) return nullptr;
    node->record = r;
    node->loaded = true;
    return node;
}

NqDBRecord* NqTreeDB::getRoot() {
    NqTreeNode* root = loadedNode(&fCache, fCache.root);
    if (!NQ_CHECK_MSG(root != nullptr, "refresh(fRoot)")) return nullptr;
    root->record->AddRef();
    return root->record;
}

void NqTreeDB::evict(NqTreeNodeCache* cache, NqTreeNode* fresh) {
    if (cache->count <= kNqTreeCacheNodes) return;
    for (NqTreeNode* n = fresh; n; n = n->parent) n->pins++;
    Best best{nullptr, 0xFFFFFFFFu, 0};
    test_node(&cache->root, 1, &best);
    search(&cache->root->sibling, 1, &best);
    search(&cache->root->child, 2, &best);
    for (NqTreeNode* n = fresh; n; n = n->parent) n->pins--;
    if (!NQ_CHECK_MSG(best.link != nullptr, "lru.pLRU != nil")) return;
    if (!NQ_CHECK_MSG(*best.link != cache->root, "lru.pLRU != &fRoot")) return;
    NqTreeNode* victim = *best.link;
    *best.link = victim->sibling;
    victim->sibling = nullptr;
    FreeNodeCache(cache, victim);
    NQ_ASSERT_MSG(CountNodes(cache->root) == cache->count, "count() == fNumNodes");
}

NqDBRecord* NqTreeDB::lookupPath(NqTreeNodeCache* cache, const char* path, const char** rest,
                             bool whole) {
    if (!path || fPath->componentLength(path) == 0) return nullptr;
    NqTreeNode* node = loadedNode(cache, cache->root);
    if (!node) return nullptr;
    node->pins++;
    NqTreeNode* pinned = node; // the one node this lookup holds a pin of
    NqTreePinGuard unpin(&pinned);
    const char* cursor = path;
    int32_t matched = 0;
    NqString name;
    NqStringGuard keepName(&name);
    for (int32_t len; (len = fPath->componentLength(cursor)) > 0; cursor = fPath->next(cursor)) {
        NqString component(cursor, len);
        NqStringGuard keepComponent(&component);
        NqTreeNode* found = nullptr;
        NqTreeNode* closest = nullptr; // the last cached child sorting before the component
        for (NqTreeNode* c = node->child; c; c = c->sibling) {
            int32_t cmp = std::strcmp(c->name, component.text());
            if (cmp == 0) {
                found = c;
                break;
            }
            if (cmp > 0) break;
            closest = c;
        }
        if (found && !loadedNode(cache, found)) { // the record went: drop the subtree
            NqTreeNode** link = &node->child;
            while (*link != found) link = &(*link)->sibling;
            *link = found->sibling;
            found->sibling = nullptr;
            FreeNodeCache(cache, found);
            found = nullptr;
        }
        if (!found) {
            NqDBRecord* match = nullptr;
            if (NqTreeChildIndex* index = ValidIndex(cache, node)) {
                // A wide node indexed since its children last changed: searched, not walked.
                bool exact = false;
                int32_t at = index->search(component.text(), &exact);
                match = exact ? cache->source->recordById(index->luidAt(at)) : nullptr;
            } else {
                // The database's chain from the closest cached sibling, else the first child.
                NqTreeNode* from = closest && loadedNode(cache, closest) ? closest : nullptr;
                uint32_t id = from ? Link(from->record, fDesc.siblingLink)
                                   : Link(node->record, fDesc.childLink);
                int32_t steps = 0;
                NqTreeLinkWalker walk(id ? cache->source->recordById(id) : nullptr, nullptr,
                                      nullptr, cache->source, fDesc.siblingLink);
                // Bounded by the source's records: a transaction's view holds its additions.
                for (int32_t limit = cache->source->recordCount() + 1;
                     walk.current() && steps <= limit; steps++) {
                    nameOf(walk.current(), &name);
                    int32_t cmp = std::strcmp(name.text(), component.text());
                    if (cmp == 0) {
                        match = walk.take();
                        break;
                    }
                    if (cmp > 0) break;
                    walk.step();
                }
                if (steps > kIndexAfterSteps) { // a wide node: indexed for the next lookups
                    NqTreeChildIndex::Free(node->index);
                    node->index = NqTreeChildIndex::Make(this, cache->source, node->record);
                }
            }
            if (!match) break;
            NqTreeNode* n = new_node(cursor, len, match, node);
            if (!n) {
                match->Release();
                break;
            }
            // Among the cached children in name order.
            NqTreeNode** link = &node->child;
            while (*link && std::strcmp((*link)->name, n->name) < 0) link = &(*link)->sibling;
            NQ_ASSERT_MSG(!*link || std::strcmp((*link)->name, n->name) != 0, "cmp != 0");
            n->sibling = *link;
            *link = n;
            cache->count++;
            stamp(n);
            evict(cache, n);
            found = n;
        }
        node->pins--;
        found->pins++;
        pinned = found;
        stamp(found);
        node = found;
        matched++;
    }
    node->pins--;
    pinned = nullptr;
    bool complete = fPath->componentLength(cursor) == 0;
    if (rest) *rest = cursor;
    if (matched == 0 || (whole && !complete)) return nullptr;
    node->record->AddRef();
    return node->record;
}

NqTreeChildIndex* NqTreeDB::ValidIndex(NqTreeNodeCache* cache, NqTreeNode* node) {
    NqTreeChildIndex* index = node ? node->index : nullptr;
    if (!index) return nullptr;
    uint64_t now = cache->source->version();
    if (now && index->version == now) return index;
    NqTreeChildIndex::Free(index); // its children changed since
    node->index = nullptr;
    return nullptr;
}

NqTreeNode* NqTreeDB::CachedNode(NqTreeNode* from, uint32_t luid) {
    for (NqTreeNode* n = from; n; n = n->sibling) {
        if (n->id == luid) return n;
        if (NqTreeNode* below = CachedNode(n->child, luid)) return below;
    }
    return nullptr;
}

NqDBRecord* NqTreeDB::find(const char* path) {
    return lookupPath(&fCache, path, nullptr, true);
}

NqDBRecord* NqTreeDB::findDeepest(const char* path, const char** rest) {
    return lookupPath(&fCache, path, rest, false);
}

bool NqTreeDB::updateNode(NqDBRecord* record) {
    if (!record) return false;
    uint32_t id = record->getLUID();
    RebindNodeCache(&fCache, fCache.root, &id, 1);
    return fDB->updateRecord(record, true);
}

bool NqTreeDB::clear() {
    if (!fDB->deleteAllRecords()) return false;
    FreeNodeCache(&fCache, fCache.root);
    delete fCache.source;
    fCache = NqTreeNodeCache{};
    return makeRoot(nullptr);
}


bool NqTreeDB::insertChild(NqDBRecord* parent, NqDBRecord* child) {
    NqTreeTransaction* t = beginTransaction();
    if (!t) return false;
    NqTreeTransactionGuard guard(t);
    if (!t->insertChild(parent, child)) {
        t->abort();
        return false;
    }
    return t->commit(nullptr);
}

NqDBRecord* NqTreeDB::createPath(NqDBRecord* parent, const char* path, NqTreeRecordProc proc,
                                 void* user, NqDBRecord** outParent) {
    NqTreeTransaction* t = beginTransaction();
    if (!t) return nullptr;
    NqTreeTransactionGuard guard(t);
    NqDBRecord* r = t->createPath(parent, path, proc, user, outParent);
    if (!r) {
        t->abort();
        return nullptr;
    }
    if (!t->commit(nullptr)) {
        r->Release();
        if (outParent && *outParent) (*outParent)->Release();
        return nullptr;
    }
    return r;
}

bool NqTreeDB::deleteNode(NqDBRecord* node, NqTreePathProc proc, void* user, const char* path) {
    NqTreeTransaction* t = beginTransaction();
    if (!t) return false;
    NqTreeTransactionGuard guard(t);
    if (!t->deleteNode(node, proc, user, path)) {
        t->abort();
        return false;
    }
    return t->commit(nullptr);
}

NqTreeDB::Iterator::Iterator(NqTreeDB* tree, NqDBRecord* from, bool ancestors)
    : fTree(tree), fAncestors(ancestors) {
    const NqTreeNodeDesc& d = tree->desc();
    fNext = Link(from, ancestors ? d.parentLink : d.childLink);
}

NqTreeDB::Iterator::~Iterator() = default;

NqDBRecord* NqTreeDB::Iterator::next() {
    if (!fNext) return nullptr;
    NqDBRecord* r = fTree->database()->getRecord(fNext);
    const NqTreeNodeDesc& d = fTree->desc();
    fNext = r ? Link(r, fAncestors ? d.parentLink : d.siblingLink) : 0;
    return r;
}

int32_t NqTreeDB::Iterator::count() {
    int32_t n = 0;
    int32_t limit = fTree->database()->getRecordCount();
    while (NqDBRecord* r = next()) {
        r->Release();
        if (++n > limit) break; // a chain that loops
    }
    return n;
}

void NqTreePinGuard::Cleanup() {
    if (*fCurrent) (*fCurrent)->pins--;
    NqStackCleanup::Cleanup();
}

NqTreeLinkWalker::~NqTreeLinkWalker() {
    if (fCurrent) fCurrent->Release();
}

NqDBRecord* NqTreeLinkWalker::next() {
    uint32_t id = NqTreeDB::Link(fCurrent, fField);
    if (!id) return nullptr;
    if (fTx) return fTx->getRecord(id);
    if (fDB) return fDB->getRecord(id);
    return fSource ? fSource->recordById(id) : nullptr;
}

bool NqTreeLinkWalker::step() {
    NqDBRecord* r = next();
    if (fCurrent) fCurrent->Release();
    fCurrent = r;
    return r != nullptr;
}

NqDBRecord* NqTreeLinkWalker::take() {
    NqDBRecord* r = fCurrent;
    fCurrent = nullptr;
    return r;
}
