// Configuration stores and the registry that routes a key to its store.
//
// A store owns the keys below its prefix: a store named "tmp" the prefix "tmp:", one named
// "browser:proxy" the prefix "browser:proxy."; the default store (no name) owns every other key.
// No registered prefix may begin another. The registry keeps the named stores newest first and
// the default store last; lookups run under the registry lock, outside every store's own lock.
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_heap_object.h"
#include "browser/framework/prov/config/nq_config.h"

// The direct children of a key, as a store lists them. Next delivers the next child's name
// (with its NUL) into the sink and answers the name's length, 0 at the end.
class NqConfigCursor : public NqHeapObject {
  public:
    virtual ~NqConfigCursor() {}
    virtual int32_t Count() = 0;
    virtual int32_t Next(NqConfigValueSink* sink) = 0;
    char fSeparator = '.'; // put in front of every name by NqConfigCursorNextToSink
};

class NqConfigStore : public NqHeapObject {
  public:
    explicit NqConfigStore(const char* name); // nil: the default store
    virtual ~NqConfigStore();
    NqConfigStore(const NqConfigStore&) = delete;
    NqConfigStore& operator=(const NqConfigStore&) = delete;

    virtual bool Register();
    // The operations; every key is the full key, txn kNqConfigTxnIdNone outside transactions.
    virtual uint32_t OpenTransaction() = 0; // 0 when none can be opened
    // Commit and Rollback end the store's transaction, whatever Commit answers.
    virtual bool Commit(uint32_t txn) = 0;
    virtual void Rollback(uint32_t txn) = 0;
    virtual bool SetHeader(uint32_t txn, const char* key, const char* header, const char* text) = 0;
    virtual bool SetInt(uint32_t txn, const char* key, int32_t value) = 0;
    virtual bool SetString(uint32_t txn, const char* key, const char* text) = 0;
    virtual bool SetBinary(uint32_t txn, const char* key, const void* data, int32_t length) = 0;
    virtual int32_t GetType(uint32_t txn, const char* key) = 0;
    virtual bool GetHeader(uint32_t txn, const char* key, const char* header,
                           NqConfigValueSink* sink) = 0;
    virtual bool GetInt(uint32_t txn, const char* key, int32_t* value) = 0;
    virtual bool GetString(uint32_t txn, const char* key, NqConfigValueSink* sink) = 0;
    virtual bool GetBinary(uint32_t txn, const char* key, NqConfigValueSink* sink) = 0;
    virtual bool Delete(uint32_t txn, const char* key) = 0;
    virtual NqConfigCursor* OpenCursor(uint32_t txn, const char* key) = 0;
    virtual bool Reset() = 0; // back to the factory state
    // Whether the transaction's changes would commit (run by the transaction's commit on every
    // store before any store commits); a store that can only tell at Commit answers true.
    virtual bool Check(uint32_t txn);
    // After every store checked, before any commits: a store whose changes go to a database of
    // its own writes what it needs to finish its commit into the default store's transaction
    // (into, intoTxn), which then commits first; a cut after it is finished at the next start.
    // False fails the commit. The base stages nothing.
    virtual bool Stage(uint32_t txn, NqConfigStore* into, uint32_t intoTxn, bool* staged);
    // Whether the transaction changed anything so far (a store that cannot tell answers true).
    virtual bool Changed(uint32_t txn);

    const char* Prefix() const { return fPrefix; }
    int32_t PrefixLength() const { return fPrefixLen; }
    bool IsDefault() const { return fPrefixLen == 0; }

  private:
    friend bool NqConfigStoreLink(NqConfigStore* store);
    friend NqConfigStore* NqConfigFindStore(const char* key, bool listing);
    friend bool NqConfigForEachStore(bool (*function)(NqConfigStore*, void*), void* user);
    friend void NqConfigUnregisterAll();
    char* fPrefix = nullptr; // a heap copy with its separator
    int32_t fPrefixLen = 0;  // 0 for the default store, -1 when the copy failed
    NqConfigStore* fNext = nullptr;
};

// The owning store of a key, or nil; in listing mode a bare namespace finds its store too
// ("phone" finds "phone:"). Without a default store this asserts.
NqConfigStore* NqConfigFindStore(const char* key, bool listing);
// Calls function for each store in registry order under the registry lock, up to the first
// false; whether all answered true.
bool NqConfigForEachStore(bool (*function)(NqConfigStore* store, void* user), void* user);
// Destroys every store, drops the pending change event and ends any batch.
void NqConfigUnregisterAll();
// Adds the store to the registry under the rules above (what Register does).
bool NqConfigStoreLink(NqConfigStore* store);

// Reports one change of a full key to the listeners (nq_config_listeners.cpp).
void NqConfigNotify(const char* key, int32_t changeType);
