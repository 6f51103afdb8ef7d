// The tree database: its root, children in name order, paths, deletions reported children
// first, the node cache's eviction and unloading, walks over links, and tree transactions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/storage/db/nq_db_transaction.h"
#include "browser/framework/storage/db/nq_dbstore.h"
#include "browser/framework/storage/db/nq_tree_db.h"
#include "browser/framework/text/nq_string.h"
#include "tests/browser/suite_fixture.h"

namespace {

const NqDBField kFields[] = {{"name", kFieldString},
                             {"child", kFieldBinary},
                             {"sibling", kFieldBinary},
                             {"parent", kFieldBinary},
                             {"value", kFieldString}};
const NqTreeNodeDesc kDesc = {kFields, 5, 0, 1, 2, 3};

uint32_t g_now;
uint32_t test_clock() {
    return g_now;
}

class TreeDB : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        NqTreeDB::gClock = test_clock;
        g_now = 1;
        tree_ = NqTreeDB::Open("tree", &kDesc, &kNqTreeSlashPath, kNqDBOpenCreate, &created_);
        ASSERT_NE(tree_, nullptr);
    }
    void TearDown() override {
        NqTreeDB::Close(tree_);
        NqDB::CloseIdle(false);
        NqDB::Delete("tree");
        NqFsDelete("/sys/tree-master.ind");
        Suite::TearDown();
    }
    bool insert(const char* path) {
        const char* rest = path;
        NqDBRecord* deepest = tree_->findDeepest(path, &rest);
        NqDBRecord* parent = nullptr;
        NqTreeTransaction* t = tree_->beginTransaction();
        NqDBRecord* made = *rest ? t->createPath(deepest, rest, nullptr, nullptr, &parent) : nullptr;
        bool ok = made && t->insertChild(parent, made);
        if (ok)
            ok = t->commit(nullptr);
        else
            t->abort();
        for (NqDBRecord* r : {made, parent, deepest})
            if (r) r->Release();
        return ok;
    }
    std::string name(NqDBRecord* r) {
        if (!r) return "<nil>";
        NqString s;
        tree_->nameOf(r, &s);
        r->Release();
        return s.text();
    }
    std::vector<std::string> children(const char* path) {
        NqDBRecord* node = *path ? tree_->find(path) : tree_->getRoot();
        std::vector<std::string> out;
        NqTreeDB::Iterator it(tree_, node, false);
        while (NqDBRecord* r = it.next()) out.push_back(name(r));
        if (node) node->Release();
        return out;
    }
    NqTreeDB* tree_ = nullptr;
    bool created_ = false;
};

TEST_F(TreeDB, ANewTreeHasARootAndChildrenInNameOrder) {
    EXPECT_TRUE(created_);
    EXPECT_EQ(tree_->database()->getRecordCount(), 1);
    EXPECT_EQ(tree_->find(""), nullptr);
    NqDBRecord* root = tree_->getRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(NqTreeDB::Link(root, kDesc.childLink), 0u);
    root->Release();
    for (const char* p : {"b", "a", "c"}) EXPECT_TRUE(insert(p)) << p;
    EXPECT_FALSE(insert("b")) << "taken";
    EXPECT_EQ(children(""), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(insert("b/y/z"));
    EXPECT_TRUE(insert("b/x"));
    EXPECT_EQ(children("b"), (std::vector<std::string>{"x", "y"}));
    NqDBRecord* z = tree_->find("b/y/z");
    ASSERT_NE(z, nullptr);
    NqTreeDB::Iterator up(tree_, z, true);
    EXPECT_EQ(up.count(), 3) << "y, b and the root";
    z->Release();
    EXPECT_EQ(tree_->find("b/q"), nullptr) << "a partial match";
    const char* rest = nullptr;
    NqDBRecord* deepest = tree_->findDeepest("b/y/q/r", &rest);
    EXPECT_EQ(name(deepest), "y");
    EXPECT_STREQ(rest, "q/r");
    EXPECT_EQ(tree_->findDeepest("q/r", &rest), nullptr);
    NqTreeDB::Close(tree_);
    NqDB::CloseIdle(false);
    tree_ = NqTreeDB::Open("tree", &kDesc, &kNqTreeSlashPath, kNqDBOpenCreate, &created_);
    EXPECT_FALSE(created_);
    EXPECT_EQ(children(""), (std::vector<std::string>{"a", "b", "c"})) << "in the next run";
}

std::vector<std::string> g_deleted;
void note_deleted(const char* path, void*) {
    g_deleted.push_back(path);
}

// A node of hundreds of children, made in one transaction in a shuffled order with a lookup
// before each insertion (as the configuration does), read back, thinned and refilled by
// one-shot operations, then deleted with everything below it and made again: every lookup
// answers what the chain holds, and the chain stays in name order.
TEST_F(TreeDB, AWideNodeAnswersEveryLookupAsItsChainDoes) {
    const int kChildren = 300;
    std::vector<std::string> names;
    for (int i = 0; i < kChildren; i++) names.push_back("k" + std::to_string((i * 7919) % 10000));
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(insert("p"));
        NqTreeTransaction* t = tree_->beginTransaction();
        for (int i = 0; i < kChildren; i++) {
            std::string path = "p/" + names[size_t(i)];
            const char* rest = path.c_str();
            NqDBRecord* deepest = t->findDeepest(path.c_str(), &rest);
            ASSERT_STREQ(rest, names[size_t(i)].c_str()) << "not there yet";
            NqDBRecord* parent = nullptr;
            NqDBRecord* made = t->createPath(deepest, rest, nullptr, nullptr, &parent);
            ASSERT_NE(made, nullptr);
            ASSERT_TRUE(t->insertChild(parent, made)) << path;
            NqDBRecord* again = tree_->database()->newRecord();
            again->setString(0, names[size_t(i / 2)].c_str());
            EXPECT_FALSE(t->insertChild(parent, again)) << "a name taken, " << i;
            for (NqDBRecord* r : {again, made, parent, deepest})
                if (r) r->Release();
            std::string earlier = "p/" + names[size_t(i / 3)];
            EXPECT_EQ(name(t->find(earlier.c_str())), names[size_t(i / 3)]);
        }
        ASSERT_TRUE(t->commit(nullptr));
        std::vector<std::string> sorted = names;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(children("p"), sorted);
        for (int i = 0; i < kChildren; i++) {
            std::string path = "p/" + names[size_t(i)];
            ASSERT_EQ(name(tree_->find(path.c_str())), names[size_t(i)]) << path;
        }
        for (int i = 0; i < kChildren; i += 3) { // a third go, a few come back
            std::string path = "p/" + names[size_t(i)];
            NqDBRecord* r = tree_->find(path.c_str());
            ASSERT_TRUE(tree_->deleteNode(r, nullptr, nullptr, path.c_str()));
            r->Release();
            EXPECT_EQ(name(tree_->find(path.c_str())), "<nil>");
        }
        for (int i = 0; i < kChildren; i += 6) ASSERT_TRUE(insert(("p/" + names[size_t(i)]).c_str()));
        std::vector<std::string> left;
        for (int i = 0; i < kChildren; i++) {
            std::string path = "p/" + names[size_t(i)];
            bool there = i % 3 != 0 || i % 6 == 0;
            if (there) left.push_back(names[size_t(i)]);
            EXPECT_EQ(name(tree_->find(path.c_str())), there ? names[size_t(i)] : "<nil>") << path;
        }
        std::sort(left.begin(), left.end());
        EXPECT_EQ(children("p"), left);
        NqDBRecord* p = tree_->find("p");
        ASSERT_TRUE(tree_->deleteNode(p, nullptr, nullptr, "p"));
        p->Release();
        EXPECT_EQ(children(""), std::vector<std::string>{});
        EXPECT_EQ(tree_->database()->getRecordCount(), 1) << "only the root is left";
    }
}

TEST_F(TreeDB, DeletionsReportChildrenBeforeTheirNode) {
    for (const char* p : {"n/a", "n/b/c", "m"}) ASSERT_TRUE(insert(p));
    NqDBRecord* n = tree_->find("n");
    g_deleted.clear();
    ASSERT_TRUE(tree_->deleteNode(n, note_deleted, nullptr, "n"));
    n->Release();
    EXPECT_EQ(g_deleted, (std::vector<std::string>{"n/a", "n/b/c", "n/b", "n"}));
    EXPECT_EQ(tree_->find("n"), nullptr);
    EXPECT_EQ(tree_->find("n/b/c"), nullptr);
    EXPECT_EQ(children(""), (std::vector<std::string>{"m"}));
    EXPECT_EQ(tree_->database()->getRecordCount(), 2);
    EXPECT_TRUE(tree_->clear());
    EXPECT_EQ(tree_->database()->getRecordCount(), 1);
    EXPECT_EQ(children(""), (std::vector<std::string>{}));
}

TEST_F(TreeDB, TheCacheHoldsThirtyNodesAndEvictsTheLongestUnused) {
    // 30 children of the root, each looked up at its own time.
    for (int i = 0; i < 31; i++) {
        char p[16];
        snprintf(p, sizeof p, "k%02d", i);
        ASSERT_TRUE(insert(p));
    }
    NqTreeDB::Close(tree_);
    tree_ = NqTreeDB::Open("tree", &kDesc, &kNqTreeSlashPath, kNqDBOpenCreate, nullptr);
    for (int i = 0; i < 29; i++) {
        char p[16];
        snprintf(p, sizeof p, "k%02d", i);
        g_now = 10 + uint32_t(i);
        NqDBRecord* r = tree_->find(p);
        ASSERT_NE(r, nullptr);
        r->Release();
    }
    EXPECT_EQ(tree_->cache()->count, 30);
    g_now = 100;
    NqDBRecord* r = tree_->find("k29"); // the 31st node: k00, used longest ago, goes
    r->Release();
    EXPECT_EQ(tree_->cache()->count, 30);
    EXPECT_EQ(NqTreeDB::CountNodes(tree_->cache()->root), 30);
    std::vector<std::string> cached;
    for (NqTreeNode* n = tree_->cache()->root->child; n; n = n->sibling) cached.push_back(n->name);
    EXPECT_EQ(cached.front(), "k01");
    EXPECT_EQ(cached.back(), "k29");

    // Equal times: the deeper node goes first, and a pinned node is never freed.
    g_now = 5;
    ASSERT_TRUE(insert("k01/deep"));
    r = tree_->find("k01/deep"); // k01 and k01/deep now at time 5, the oldest
    r->Release();
    g_now = 200;
    r = tree_->find("k30");
    r->Release();
    bool deepGone = true, parentKept = false;
    for (NqTreeNode* n = tree_->cache()->root->child; n; n = n->sibling) {
        if (std::string(n->name) == "k01") {
            parentKept = true;
            deepGone = n->child == nullptr;
        }
    }
    EXPECT_TRUE(parentKept);
    EXPECT_TRUE(deepGone) << "the deeper of the two oldest";
    NqTreeNode* first = tree_->cache()->root->child;
    first->pins++;
    int32_t before = tree_->cache()->count;
    NqTreeDB::FreeNodeCache(tree_->cache(), first);
    EXPECT_EQ(tree_->cache()->count, before) << "a pinned node is refused";
    EXPECT_EQ(new_asserts(), 1u);
    first->pins--;
}

TEST_F(TreeDB, UnloadingAndWalkersOverEmptyLinks) {
    ASSERT_TRUE(insert("a"));
    NqDBRecord* a = tree_->find("a");
    NqTreeNodeCache* cache = tree_->cache();
    NqTreeDB::RebindNodeCache(cache, cache->root, nullptr, 0); // an empty id array
    EXPECT_TRUE(cache->root->child->loaded);
    uint32_t other = 999;
    NqTreeDB::RebindNodeCache(cache, cache->root, &other, 1);
    EXPECT_TRUE(cache->root->child->loaded);
    uint32_t id = a->getLUID();
    NqTreeDB::RebindNodeCache(cache, cache->root, &id, 1);
    EXPECT_FALSE(cache->root->child->loaded);
    EXPECT_EQ(name(tree_->find("a")), "a") << "loaded again";

    NqTreeDB::Iterator none(tree_, a, false); // a leaf: its child link is 0
    EXPECT_EQ(none.next(), nullptr);
    NqDBRecord* blank = tree_->database()->newRecord(); // links never set: empty fields
    NqTreeDB::Iterator empty(tree_, blank, false);
    EXPECT_EQ(empty.next(), nullptr);
    EXPECT_EQ(empty.count(), 0);
    blank->Release();
    a->Release();
}

TEST_F(TreeDB, ANodeChangedInATransactionIsReloadedThroughTheTree) {
    ASSERT_TRUE(insert("a"));
    NqDBRecord* a = tree_->find("a");
    NqTreeTransaction* t = tree_->beginTransaction();
    NqDBRecord* mine = t->getRecord(a->getLUID());
    mine->setString(4, "changed");
    EXPECT_TRUE(t->updateNode(mine));
    mine->Release();
    NqDBRecord* seen = t->find("a");
    NqString v;
    ASSERT_NE(seen, nullptr);
    seen->getString(4, &v);
    EXPECT_STREQ(v.text(), "changed") << "the transaction's own version";
    seen->Release();
    NqDBRecord* outside = tree_->find("a");
    EXPECT_EQ(outside->getFieldSize(4), 0) << "not committed yet";
    outside->Release();
    EXPECT_TRUE(t->commit(nullptr));
    NqDBRecord* after = tree_->find("a");
    after->getString(4, &v);
    EXPECT_STREQ(v.text(), "changed");
    after->Release();
    a->Release();
}

// The LUID counter in the global data lies below the records (a damaged file): what is inserted
// after must take LUIDs of its own, not replace the root or the nodes already there.
TEST_F(TreeDB, ACounterBelowTheRecordsGivesNewNodesLUIDsOfTheirOwn) {
    for (const char* path : {"a", "b", "c/d"}) ASSERT_TRUE(insert(path)) << path;
    NqTreeDB::Close(tree_);
    tree_ = nullptr;
    NqDB::CloseIdle(false);
    NqDBStore* s = NqDBStore::Open("/sys/tree.db");
    ASSERT_NE(s, nullptr);
    const uint8_t counter[4] = {0, 0, 0, 0};
    ASSERT_TRUE(s->writeGlobalData(counter, 4, 4, true));
    NqDBStore::Close(s);
    for (int pass = 0; pass < 2; pass++) { // the opened database, then the one read back
        tree_ = NqTreeDB::Open("tree", &kDesc, &kNqTreeSlashPath, kNqDBOpenCreate, &created_);
        ASSERT_NE(tree_, nullptr);
        EXPECT_FALSE(created_) << "a sound tree under a damaged counter stays";
        if (pass == 0) {
            ASSERT_TRUE(insert("e/f"));
            ASSERT_TRUE(insert("c/g"));
        }
        EXPECT_EQ(children(""), (std::vector<std::string>{"a", "b", "c", "e"})) << pass;
        EXPECT_EQ(children("c"), (std::vector<std::string>{"d", "g"})) << pass;
        EXPECT_EQ(children("e"), (std::vector<std::string>{"f"})) << pass;
        EXPECT_EQ(tree_->database()->getRecordCount(), 8) << pass;
        NqTreeDB::Close(tree_);
        tree_ = nullptr;
        NqDB::CloseIdle(false);
    }
    tree_ = NqTreeDB::Open("tree", &kDesc, &kNqTreeSlashPath, kNqDBOpenCreate, &created_);
}

// The nodes of the cache that a lookup still holds pinned (none once every operation ended).
int32_t pinned_nodes(const NqTreeNode* node) {
    int32_t n = 0;
    for (; node; node = node->sibling) n += (node->pins != 0) + pinned_nodes(node->child);
    return n;
}

// Records reachable from the root along the child and sibling links (bounded by `limit`).
int32_t reachable(NqTreeDB* tree, NqDBRecord* node, int32_t limit) {
    int32_t n = 1;
    NqTreeDB::Iterator it(tree, node, false);
    while (NqDBRecord* r = it.next()) {
        if (n <= limit) n += reachable(tree, r, limit);
        r->Release();
    }
    return n;
}

enum class Fault { kHeap, kFiles };

// The operations under test: a lookup, three nodes inserted in one tree transaction (as a
// caller guards its own), a subtree deleted and a node made in one-shot operations. Each one
// either succeeds whole or fails.
void tree_operations(NqTreeDB** tree) {
    *tree = NqTreeDB::Open("tree", &kDesc, &kNqTreeSlashPath, kNqDBOpenCreate, nullptr);
    if (!*tree) return;
    NqTreeDB* t = *tree;
    NqAutoRefCnt seen(t->find("d/1"));
    if (NqTreeTransaction* tx = t->beginTransaction()) {
        NqTreeTransactionGuard guard(tx);
        NqDBRecord* parent = nullptr;
        NqAutoRefCnt made(tx->createPath(nullptr, "p/q/r", nullptr, nullptr, &parent));
        NqAutoRefCnt hold(parent);
        if (made.Get() && tx->insertChild(parent, static_cast<NqDBRecord*>(made.Get())))
            tx->commit(nullptr);
        else
            tx->abort();
    }
    NqAutoRefCnt d(t->find("d"));
    if (d.Get()) t->deleteNode(static_cast<NqDBRecord*>(d.Get()), nullptr, nullptr, nullptr);
    NqAutoRefCnt root(t->getRoot());
    NqAutoRefCnt e(t->database()->newRecord());
    if (root.Get() && e.Get() && static_cast<NqDBRecord*>(e.Get())->setString(0, "e"))
        t->insertChild(static_cast<NqDBRecord*>(root.Get()), static_cast<NqDBRecord*>(e.Get()));
}

// A failure at every allocation and at every change of the file tree inside tree operations:
// whatever fails, no heap block, file handle, pin or transaction is left, and the tree reopens
// with every record reachable and each operation there whole or not at all.
TEST_F(TreeDB, AFailureAtAnyPointOfAnOperationLeavesNothingBehind) {
    NqTreeDB::Close(tree_);
    tree_ = nullptr;
    for (Fault fault : {Fault::kHeap, Fault::kFiles}) {
        bool reached_end = false;
        int32_t k = 0;
        for (; !reached_end && k < 5000; k++) {
            SCOPED_TRACE(testing::Message() << (fault == Fault::kHeap ? "allocation " : "change ") << k);
            NqDB::CloseIdle(false);
            NqDB::Delete("tree");
            NqFsDelete("/sys/tree-master.ind");
            tree_ = NqTreeDB::Open("tree", &kDesc, &kNqTreeSlashPath, kNqDBOpenCreate, &created_);
            ASSERT_NE(tree_, nullptr);
            for (const char* path : {"a", "d/1", "d/2/x"}) ASSERT_TRUE(insert(path)) << path;
            NqTreeDB::Close(tree_);
            tree_ = nullptr;
            NqDB::CloseIdle(false);
            NqMemReclaimAll(); // the heap's cache of freed blocks emptied
            NqHeapStats before{};
            NqHeapGetStats(&before);
            int32_t handles = NqFsHostOpenHandles();

            NqTreeDB* tree = nullptr;
            if (fault == Fault::kHeap)
                NqHeapFailAfterAllocations(k);
            else
                NqFsHostFailAfterChanges(k);
            int32_t thrown = thrown_by([&] { tree_operations(&tree); });
            if (fault == Fault::kHeap) {
                reached_end = NqHeapFailPending() >= 0; // the failure was never reached
                NqHeapFailAfterAllocations(-1);
            } else {
                reached_end = !NqFsHostCut() && NqFsHostChanges() < k;
                NqFsHostFailAfterChanges(-1);
            }
            if (reached_end) {
                EXPECT_EQ(thrown, -1) << "nothing failed, nothing thrown";
            }
            if (tree) {
                EXPECT_EQ(pinned_nodes(tree->cache()->root), 0);
                EXPECT_EQ(NqTreeDB::CountNodes(tree->cache()->root), tree->cache()->count);
                NqTreeDB::Close(tree);
            }
            NqDB::CloseIdle(false);
            NqMemReclaimAll();
            NqHeapStats after{};
            NqHeapGetStats(&after);
            // (A failure may also drop a block the store keeps between opens, never add one.)
            EXPECT_LE(after.usedBlocks, before.usedBlocks) << "heap blocks left";
            EXPECT_EQ(NqFsHostOpenHandles(), handles) << "file handles left";

            tree_ = NqTreeDB::Open("tree", &kDesc, &kNqTreeSlashPath, kNqDBOpenCreate, &created_);
            ASSERT_NE(tree_, nullptr);
            NqAutoRefCnt root(tree_->getRoot());
            int32_t records = tree_->database()->getRecordCount();
            EXPECT_EQ(reachable(tree_, static_cast<NqDBRecord*>(root.Get()), records), records)
                << "every record in the tree";
            std::vector<std::string> top = children("");
            bool p = std::find(top.begin(), top.end(), "p") != top.end();
            bool d = std::find(top.begin(), top.end(), "d") != top.end();
            bool e = std::find(top.begin(), top.end(), "e") != top.end();
            if (p) { // p/q/r whole or not at all
                EXPECT_EQ(children("p"), (std::vector<std::string>{"q"}));
                EXPECT_EQ(children("p/q"), (std::vector<std::string>{"r"}));
            }
            if (d) {
                EXPECT_EQ(children("d"), (std::vector<std::string>{"1", "2"}));
                EXPECT_EQ(children("d/2"), (std::vector<std::string>{"x"}));
            }
            EXPECT_EQ(records, 1 + 1 + (p ? 3 : 0) + (d ? 4 : 0) + (e ? 1 : 0))
                << testing::PrintToString(top) << " thrown " << thrown << " opened " << (tree != nullptr);
            if (reached_end) {
                EXPECT_TRUE(p && !d && e) << "all done when nothing failed";
            }
            root.Set(nullptr, false);
            NqTreeDB::Close(tree_);
            tree_ = nullptr;
            if (HasFailure()) break;
        }
        EXPECT_TRUE(reached_end) << "the operations end within " << k << " points";
        EXPECT_GT(k, 20) << "points of failure met on the way";
        printf("%s: %d points\n", fault == Fault::kHeap ? "allocations" : "changes", k - 1);
        ASSERT_FALSE(HasFailure());
    }
    tree_ = NqTreeDB::Open("tree", &kDesc, &kNqTreeSlashPath, kNqDBOpenCreate, &created_);
}

} // namespace
