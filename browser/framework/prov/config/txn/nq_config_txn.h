// A configuration transaction: one pair {store, store transaction id} per store registered when
// it opened, in registry order, in a handle array (32-bit words).
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_heap_object.h"
#include "browser/framework/prov/config/nq_config.h"

struct NqMID;
class NqConfigStore;

struct NqConfigTxnPair {
    uint32_t store; // the store's address
    uint32_t id;    // kNqConfigTxnIdNone once the store's transaction ended
};

struct NqConfigTransaction : public NqHeapObject {
    ~NqConfigTransaction();
    NqMID* fPairs = nullptr;
};

// The store that owns the key in the transaction and its transaction id; false when the key
// is malformed, no store owns it or its store has no open transaction here.
bool NqConfigTxnFind(NqConfigTransaction* txn, const char* key, bool listing, NqConfigStore** store,
                     uint32_t* id);
