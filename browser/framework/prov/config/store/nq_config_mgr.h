// Configuration managers: a plain table of functions (one static record per manager) that
// NqConfigMgrStore turns into a store. The manager sees keys without the store's prefix ("tmp:ui"
// reaches the "tmp" manager as "ui") and receives its own record last. Functions answer
// NqConfigStatus values unless said otherwise; factoryReset and check may be nil.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_thread.h"
#include "browser/framework/prov/config/store/nq_config_store.h"

struct NqConfigMgr;
using NqConfigEnumProc = void (*)(const char* child, void* user);

struct NqConfigMgr {
    const char* name; // nil: a manager of the default store
    int32_t (*getNodeType)(uint32_t txn, const char* key, const NqConfigMgr* mgr); // NqConfigType
    // Copies the value from offset (at most *length bytes; a nil buffer copies nothing) and sets
    // *length to the value's size less the offset.
    int32_t (*readNode)(uint32_t txn, const char* key, int32_t offset, void* buffer,
                        int32_t* length, const NqConfigMgr* mgr);
    int32_t (*writeNode)(uint32_t txn, const char* key, int32_t type, int32_t offset,
                         const void* data, int32_t length, const NqConfigMgr* mgr);
    int32_t (*deleteNode)(uint32_t txn, const char* key, const NqConfigMgr* mgr);
    void (*enumerate)(uint32_t txn, const char* key, NqConfigEnumProc callback, void* user,
                      const NqConfigMgr* mgr);
    int32_t (*writeHeader)(uint32_t txn, const char* key, const char* header, const void* data,
                           int32_t length, const NqConfigMgr* mgr);
    int32_t (*readHeader)(uint32_t txn, const char* key, const char* header, void* buffer,
                          int32_t* length, const NqConfigMgr* mgr);
    int32_t (*factoryReset)(const NqConfigMgr* mgr);
    uint32_t (*openTransaction)(const NqConfigMgr* mgr);     // 0 for none
    int32_t (*commit)(uint32_t txn, const NqConfigMgr* mgr); // ends the transaction
    void (*rollback)(uint32_t txn, const NqConfigMgr* mgr);
    // Whether the transaction would commit, changing nothing (nil: only commit can tell).
    int32_t (*check)(uint32_t txn, const NqConfigMgr* mgr);
    uint32_t flags; // kNqConfigMgr... bits
    // What NqConfigStore::Stage does for the manager's transaction (nil: nothing staged; an
    // answer of 1 means nothing was needed).
    int32_t (*stage)(uint32_t txn, NqConfigStore* into, uint32_t intoTxn, const NqConfigMgr* mgr);
};

enum : uint32_t {
    // writeNode replaces a value itself: a write over an existing node does not delete it first
    // (a refused write then leaves the value as it was).
    kNqConfigMgrWritesInPlace = 1,
};

// The store of a manager: its prefix is the manager's name; its lock is held around every call
// into the manager.
class NqConfigMgrStore : public NqConfigStore {
  public:
    explicit NqConfigMgrStore(const NqConfigMgr* mgr);
    ~NqConfigMgrStore() override;
    bool Register() override;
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
    bool Check(uint32_t txn) override;
    bool Stage(uint32_t txn, NqConfigStore* into, uint32_t intoTxn, bool* staged) override;

    const NqConfigMgr* Manager() const { return fMgr; }
    NqConfigMgrStore* fNextMgrStore = nullptr; // the manager-store list

  private:
    const char* Relative(const char* key) const;
    bool Write(uint32_t txn, const char* key, int32_t type, const void* data, int32_t length);
    bool ReadValue(uint32_t txn, const char* key, const char* header, NqConfigValueSink* sink);
    const NqConfigMgr* fMgr;
    NqCriticalSection fLock;
};

// Registers a store for the manager (false when the registry refuses it: nothing is kept).
bool NqConfigRegisterMgr(const NqConfigMgr* mgr);
// Reports a change the manager made outside a transaction: the key without the prefix.
void NqConfigMgrNotify(const NqConfigMgr* mgr, const char* key, int32_t changeType);
