// NqTreeDB: a tree of named nodes in a record database. Every node is one record holding its
// name and the LUIDs of its first child, next sibling and parent (4-byte binary fields, 0 for
// none); children are chained in ascending name order (strcmp) and names are unique among
// siblings. The root is the record of the smallest LUID, without a name. A cache of at most 30
// nodes mirrors the part of the tree that lookups went through, evicting the node used longest
// ago (the deepest on equal times, never the root or the path just inserted); every tree
// transaction has a cache of its own.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/storage/db/nq_db.h"

class NqDBTransaction;
class NqEvent;
class NqString;
class NqTreeTransaction;

// The user's description of a node record: the database's fields and four field numbers.
struct NqTreeNodeDesc {
    const NqDBField* fields;
    uint8_t numFields;
    uint8_t nameField;
    uint8_t childLink;
    uint8_t siblingLink;
    uint8_t parentLink;
};

// A path syntax: the length of the component at a cursor (0 at the end), the cursor past the
// component and its separator, a component appended to a path.
struct NqTreePath {
    int32_t (*componentLength)(const char* cursor);
    const char* (*next)(const char* cursor);
    void (*append)(NqString* path, const char* component);
};
extern const NqTreePath kNqTreeSlashPath; // components separated by '/'

// Where a cache loads records from: the database, or a transaction's view of it.
class NqTreeRecordSource {
  public:
    virtual ~NqTreeRecordSource() = default;
    virtual NqDBRecord* recordAt(int32_t position) = 0;
    virtual NqDBRecord* recordById(uint32_t luid) = 0; // one reference, or nil
    virtual int32_t recordCount() = 0; // the bound of every walk of a chain
    virtual void* companion() { return nullptr; }
    // Changes whenever a record it answers may have changed; 0 when it cannot tell.
    virtual uint64_t version() { return 0; }
};

struct NqTreeNode {
    bool loaded;
    NqDBRecord* record; // when loaded (one reference)
    uint32_t id;        // the record's LUID
    NqTreeNode* parent;
    NqTreeNode* child;
    NqTreeNode* sibling;
    uint32_t lastUse;
    uint8_t pins;
    struct NqTreeChildIndex* index; // of a wide node's children, or nil
    char name[1]; // NUL-terminated, empty for the root
};

struct NqTreeNodeCache {
    NqTreeNode* root;
    class NqTreeDB* tree;
    NqTreeRecordSource* source; // owned
    int32_t count;              // nodes, the root included
};

enum : int32_t { kNqTreeCacheNodes = 30 };

// Called on every record that createPath makes (to fill the value fields) and on every path
// that deleteNode removes.
typedef bool (*NqTreeRecordProc)(NqDBRecord* record, void* user);
typedef void (*NqTreePathProc)(const char* path, void* user);

class NqTreeDB {
  public:
    static NqTreeDB* Open(const char* name, const NqTreeNodeDesc* desc, const NqTreePath* path,
                          uint32_t flags, bool* created);
    static NqTreeDB* OpenOver(NqDB* db, const NqTreeNodeDesc* desc, const NqTreePath* path,
                              bool* created); // takes a reference of its own
    static void Close(NqTreeDB* tree);

    NqDBRecord* getRoot(); // one reference
    // The node the whole path names (nil for an empty path or a partial match).
    NqDBRecord* find(const char* path);
    // The deepest node that matches, and the path after it; nil when no component matches.
    NqDBRecord* findDeepest(const char* path, const char** rest);
    bool updateNode(NqDBRecord* record);
    bool clear();
    NqTreeTransaction* beginTransaction();

    // One-shot operations in a private transaction, committed when they succeed.
    bool insertChild(NqDBRecord* parent, NqDBRecord* child);
    NqDBRecord* createPath(NqDBRecord* parent, const char* path, NqTreeRecordProc proc,
                           void* user, NqDBRecord** outParent);
    bool deleteNode(NqDBRecord* node, NqTreePathProc proc, void* user, const char* path);

    // Walks: the records of a node's children, or of its ancestors.
    class Iterator {
      public:
        Iterator(NqTreeDB* tree, NqDBRecord* from, bool ancestors);
        ~Iterator();
        NqDBRecord* next(); // one reference, nil at the end
        int32_t count();

      private:
        NqTreeDB* fTree;
        uint32_t fNext;
        bool fAncestors;
    };

    static void FreeNodeCache(NqTreeNodeCache* cache, NqTreeNode* node);
    static void RebindNodeCache(NqTreeNodeCache* cache, NqTreeNode* node, const uint32_t* ids,
                                int32_t count);
    static int32_t CountNodes(NqTreeNode* node);
    static uint32_t (*gClock)(); // the millisecond clock of last uses

    NqDB* database() const { return fDB; }
    const NqTreeNodeDesc& desc() const { return fDesc; }
    const NqTreePath* pathSyntax() const { return fPath; }
    NqTreeNodeCache* cache() { return &fCache; }

    // For the walks and transactions.
    static uint32_t Link(NqDBRecord* record, int32_t field); // 0 when empty or not 4 bytes
    static bool SetLink(NqDBRecord* record, int32_t field, uint32_t luid);
    bool nameOf(NqDBRecord* record, NqString* out) const;
    NqDBRecord* lookupPath(NqTreeNodeCache* cache, const char* path, const char** rest, bool whole);
    // Takes the source over (deleted again when the cache cannot be made).
    static NqTreeNodeCache* NewCache(NqTreeDB* tree, NqTreeRecordSource* source, NqDBRecord* root);
    static void DeleteCache(NqTreeNodeCache* cache);

  private:
    NqTreeDB() = default;
    ~NqTreeDB();
    bool makeRoot(bool* created);
    NqTreeNode* loadedNode(NqTreeNodeCache* cache, NqTreeNode* node);
    void evict(NqTreeNodeCache* cache, NqTreeNode* fresh);
    friend class NqTreeTransaction;
    static struct NqTreeChildIndex* ValidIndex(NqTreeNodeCache* cache, NqTreeNode* node);
    static NqTreeNode* CachedNode(NqTreeNode* from, uint32_t luid);

    NqDB* fDB = nullptr;
    NqTreeNodeDesc fDesc{};
    const NqTreePath* fPath = nullptr;
    NqTreeNodeCache fCache{};
};

class NqTreeTransaction {
  public:
    NqDBRecord* find(const char* path);
    NqDBRecord* findDeepest(const char* path, const char** rest);
    NqDBRecord* getRoot(); // one reference, the transaction's version
    NqDBRecord* getRecord(uint32_t luid);
    bool insertChild(NqDBRecord* parent, NqDBRecord* child);
    NqDBRecord* createPath(NqDBRecord* parent, const char* path, NqTreeRecordProc proc,
                           void* user, NqDBRecord** outParent);
    bool deleteNode(NqDBRecord* node, NqTreePathProc proc, void* user, const char* path);
    bool updateNode(NqDBRecord* record);
    bool commit(NqEvent* event); // consumes the transaction
    void abort();                // consumes the transaction

  private:
    friend class NqTreeDB;
    friend class NqTreeTransactionGuard;
    explicit NqTreeTransaction(NqTreeDB* tree) : fTree(tree) {}
    ~NqTreeTransaction();
    void close(); // not committed: its database transaction destroyed; the cache freed
    bool deleteBelow(NqDBRecord* node, NqString* path, NqTreePathProc proc, void* user);
    void invalidate(uint32_t luid);

    NqTreeDB* fTree;
    NqDBTransaction* fTx = nullptr;
    NqTreeNodeCache* fCache = nullptr;
    bool fFinished = false;
};

// Stack guards of the tree's operations. Their destructors only unlink: the work is done only
// when a suite exception passes them, as on the normal path the operation finishes its
// transaction and its pins itself.
// Closes a tree transaction that is not finished: its database transaction is destroyed
// (nothing of it is committed), its node cache freed with its source and nodes.
class NqTreeTransactionGuard : public NqStackCleanup {
  public:
    explicit NqTreeTransactionGuard(NqTreeTransaction* transaction) : fTransaction(transaction) {}
    void Cleanup() override;

  private:
    NqTreeTransaction* fTransaction;
};

// Unpins a lookup's current node (the pointer it watches is nil between nodes).
class NqTreePinGuard : public NqStackCleanup {
  public:
    explicit NqTreePinGuard(NqTreeNode* const* current) : fCurrent(current) {}
    void Cleanup() override;

  private:
    NqTreeNode* const* fCurrent;
};

// A walk along one link field of records (siblings, say): the current record (one reference,
// released by the walker also when an exception passes) and where linked records come from:
// the transaction when given, else the database when given, else the record source.
class NqTreeLinkWalker : public NqStackCleanup {
  public:
    NqTreeLinkWalker(NqDBRecord* first, NqDB* db, NqDBTransaction* transaction,
                     NqTreeRecordSource* source, uint8_t field)
        : fCurrent(first), fDB(db), fTx(transaction), fSource(source), fField(field) {}
    ~NqTreeLinkWalker() override;
    // The record the current one links to (one reference), nil for a link that is empty, 0,
    // not 4 bytes or names no record.
    NqDBRecord* next();
    // Moves on to the linked record; at the end the walker holds nil and answers false.
    bool step();
    NqDBRecord* current() const { return fCurrent; }
    NqDBRecord* take(); // the current record's reference, handed to the caller

  private:
    NqDBRecord* fCurrent;
    NqDB* fDB;
    NqDBTransaction* fTx;
    NqTreeRecordSource* fSource;
    uint8_t fField;
};
