// NqConfigTreeDBStore: configuration keys kept in a tree database, one node (one record) per key
// component. The default store (no name) holds every namespace no other store claims, in the
// database "NqConfigT" followed by the device's configuration database suffix; a named store
// holds the keys below its prefix in "NqConfigT" + each prefix component and '_' + the suffix.
//
// A node record: 0 name (an index component as its digits), 1 type (one byte, NqConfigType;
// empty while the node never got a value), 2 value (4 bytes, a text with its NUL, or the data),
// 3 "content-type", 4 "content-length", 5 reserved, 6 parent, 7 first child, 8 next sibling (the
// tree database's links). A node whose type cannot be read counts as an inner node.
//
// Every operation runs under the store's lock. Outside a transaction a one-entry cache keeps
// the last value node looked up (and the cursors fill it ahead of the reads that follow a
// listing). Changes made inside a transaction are gathered with it and reach the listeners
// only when it commits; a rollback reports nothing.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_thread.h"
#include "browser/framework/prov/config/store/nq_config_store.h"
#include "browser/framework/prov/config/treedb/nq_config_path_syntax.h"
#include "browser/framework/text/nq_string.h"

class NqDBRecord;
class NqEvent;
class NqTreeDB;
class NqTreeTransaction;

enum : int32_t {
    kNqConfigNodeName = 0,
    kNqConfigNodeType = 1,
    kNqConfigNodeValue = 2,
    kNqConfigNodeContentType = 3,
    kNqConfigNodeContentLength = 4,
    kNqConfigNodeReserved = 5,
    kNqConfigNodeParent = 6,
    kNqConfigNodeChild = 7,
    kNqConfigNodeNext = 8,
    kNqConfigNodeFields = 9,
};
extern const NqTreeNodeDesc kNqConfigNodeDesc;

class NqConfigTreeDBStore : public NqConfigStore {
  public:
    enum : uint32_t { kCreateMissing = 2, kInnerIsOk = 4, kRootIsOk = 8 };

    // One configuration transaction: the tree transaction and the changes it made.
    struct Txn {
        NqTreeTransaction* tree;
        NqEvent* changes; // an NqConfigChangeEvent gathering them, nil while none
    };

    // The result of resolving a key: the node's record (nil: not found), the tree transaction
    // it belongs to (the caller's or one the lookup began and owns), whether the lookup made
    // the node (then the record still waits to be inserted below fParent) and the key.
    class NodeRef {
      public:
        NodeRef(NqConfigTreeDBStore* store, Txn* txn, const char* key, uint32_t flags);
        ~NodeRef();
        NodeRef(const NodeRef&) = delete;
        NodeRef& operator=(const NodeRef&) = delete;
        NqDBRecord* fRecord = nullptr;
        NqDBRecord* fParent = nullptr; // where a created node goes
        NqTreeTransaction* fTrans = nullptr;
        bool fOwnTrans = false;
        bool fCreated = false;
        bool fDirty = false;
        NqString fPath;
    };

    explicit NqConfigTreeDBStore(const char* name); // nil: the default store
    ~NqConfigTreeDBStore() override;

    // Opens the database: suffix ends its name. A database that will not open is deleted and
    // opened once more; false when that fails too.
    bool Open(const char* suffix);
    // The database name for a store prefix (nil: the default store) and suffix.
    static NqString DatabaseName(const char* prefix, const char* suffix);

    uint32_t OpenTransaction() override;
    bool Commit(uint32_t txn) override;
    void Rollback(uint32_t txn) override;
    bool SetHeader(uint32_t txn, const char* key, const char* header, const char* text) override;
    bool SetInt(uint32_t txn, const char* key, int32_t value) override;
    bool SetString(uint32_t txn, const char* key, const char* text) override;
    bool SetBinary(uint32_t txn, const char* key, const void* data, int32_t length) override;
    int32_t GetType(uint32_t txn, const char* key) override;
    bool GetHeader(uint32_t txn, const char* key, const char* header,
                   NqConfigValueSink* sink) override;
    bool GetInt(uint32_t txn, const char* key, int32_t* value) override;
    bool GetString(uint32_t txn, const char* key, NqConfigValueSink* sink) override;
    bool GetBinary(uint32_t txn, const char* key, NqConfigValueSink* sink) override;
    bool Delete(uint32_t txn, const char* key) override;
    NqConfigCursor* OpenCursor(uint32_t txn, const char* key) override;
    bool Reset() override;
    bool Changed(uint32_t txn) override;

    // Replaces the cached node (the record gains a reference).
    void SetCache(NqDBRecord* record, const char* key);
    // Empties the cache when it holds that key (or a key below it).
    void DropCache(const char* key);
    bool IsCached(const char* key) const;
    // Resolutions that walked the tree (the cache answers the others).
    uint32_t Walks() const { return fWalks; }

    NqTreeDB* Tree() const { return fTree; }
    const NqConfigPathSyntax* Syntax() const { return fSyntax; }
    NqCriticalSection* Lock() { return &fLock; }
    // A node's type: its one type byte, 3 when it has none.
    static int32_t TypeOf(NqDBRecord* record);

  private:
    friend class NodeRef;
    bool Write(Txn* txn, const char* key, int32_t type, const void* data, int32_t length);
    bool Finish(Txn* txn, NodeRef* ref);
    bool ReadField(Txn* txn, const char* key, int32_t field, int32_t wantType,
                   NqConfigValueSink* sink);
    void Report(Txn* txn, const char* key, int32_t changeType);

    NqTreeDB* fTree = nullptr;
    const NqConfigPathSyntax* fSyntax = nullptr;
    NqCriticalSection fLock;
    NqString fCacheKey;
    NqDBRecord* fCacheRecord = nullptr;
    uint32_t fWalks = 0;
};
