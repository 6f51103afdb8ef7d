// Reads, writes and listings inside a transaction: each goes to the key's store with that
// store's transaction id.
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/prov/config/nq_config_cursor.h"
#include "browser/framework/prov/config/nq_config_limits.h"
#include "browser/framework/prov/config/nq_config_read.h"
#include "browser/framework/prov/config/store/nq_config_store.h"
#include "browser/framework/prov/config/txn/nq_config_txn.h"
#include "browser/framework/text/nq_string.h"

namespace {

// The key's store and id, or a nil store.
struct Target {
    Target(NqConfigTransaction* txn, const char* key, bool listing = false) {
        if (!NqConfigTxnFind(txn, key, listing, &store, &id)) store = nullptr;
    }
    NqConfigStore* store = nullptr;
    uint32_t id = kNqConfigTxnIdNone;
};

} // namespace

bool NqConfigTxnSetInt(NqConfigTransaction* txn, const char* key, int32_t value) {
    Target t(txn, key);
    return t.store && t.store->SetInt(t.id, key, value);
}

bool NqConfigTxnSetString(NqConfigTransaction* txn, const char* key, const char* value) {
    if (!NqConfigTextAllowed(value)) return false;
    Target t(txn, key);
    return t.store && t.store->SetString(t.id, key, value);
}

bool NqConfigTxnSetBinary(NqConfigTransaction* txn, const char* key, const void* value,
                          int32_t length) {
    if (!NqConfigDataAllowed(value, length)) return false;
    Target t(txn, key);
    return t.store && t.store->SetBinary(t.id, key, value, length);
}

bool NqConfigTxnSetHeader(NqConfigTransaction* txn, const char* key, const char* header,
                          const char* value) {
    if (!NqConfigTextAllowed(value) || !header || !*header) return false;
    Target t(txn, key);
    return t.store && t.store->SetHeader(t.id, key, header, value);
}

bool NqConfigTxnDelete(NqConfigTransaction* txn, const char* key) {
    Target t(txn, key);
    return t.store && t.store->Delete(t.id, key);
}

int32_t NqConfigTxnGetType(NqConfigTransaction* txn, const char* key) {
    Target t(txn, key);
    return t.store ? t.store->GetType(t.id, key) : kNqConfigUndefined;
}

bool NqConfigTxnGetInt(NqConfigTransaction* txn, const char* key, int32_t* value) {
    if (!NQ_CHECK_MSG(value != nullptr, "pValue != nil")) return false;
    Target t(txn, key);
    return t.store && t.store->GetInt(t.id, key, value);
}

bool NqConfigTxnGetStringAlloc(NqConfigTransaction* txn, const char* key, char** value) {
    if (!NQ_CHECK_MSG(value != nullptr, "pValue != nil")) return false;
    Target t(txn, key);
    void* block = nullptr;
    bool ok = NqConfigReadAlloc(t.store, t.id, key, nullptr, kNqConfigReadString, &block, nullptr);
    *value = static_cast<char*>(block);
    return ok;
}

bool NqConfigTxnGetStringMID(NqConfigTransaction* txn, const char* key, NqMID** value) {
    if (!NQ_CHECK_MSG(value != nullptr, "pValue != nil")) return false;
    Target t(txn, key);
    *value = nullptr;
    return NqConfigReadMID(t.store, t.id, key, nullptr, kNqConfigReadString, value);
}

bool NqConfigTxnGetStringBuf(NqConfigTransaction* txn, const char* key, char* value,
                             int32_t* length) {
    Target t(txn, key);
    return NqConfigReadBuf(t.store, t.id, key, nullptr, kNqConfigReadString, value, length);
}

bool NqConfigTxnGetNqString(NqConfigTransaction* txn, const char* key, NqString* value) {
    if (!NQ_CHECK_MSG(value != nullptr, "pString != nil")) return false;
    Target t(txn, key);
    if (NqConfigReadNqString(t.store, t.id, key, nullptr, kNqConfigReadString, value)) return true;
    value->setLength(0);
    return false;
}

bool NqConfigTxnGetBinaryAlloc(NqConfigTransaction* txn, const char* key, void** value,
                               int32_t* length) {
    if (!NQ_CHECK_MSG(value != nullptr, "pValue != nil")) return false;
    if (!NQ_CHECK_MSG(length != nullptr, "pLen != nil")) return false;
    Target t(txn, key);
    return NqConfigReadAlloc(t.store, t.id, key, nullptr, kNqConfigReadData, value, length);
}

bool NqConfigTxnGetBinaryMID(NqConfigTransaction* txn, const char* key, NqMID** value) {
    if (!NQ_CHECK_MSG(value != nullptr, "pValue != nil")) return false;
    Target t(txn, key);
    *value = nullptr;
    return NqConfigReadMID(t.store, t.id, key, nullptr, kNqConfigReadData, value);
}

bool NqConfigTxnGetBinaryBuf(NqConfigTransaction* txn, const char* key, void* value,
                             int32_t* length) {
    Target t(txn, key);
    return NqConfigReadBuf(t.store, t.id, key, nullptr, kNqConfigReadData, value, length);
}

int32_t NqConfigTxnCountChildren(NqConfigTransaction* txn, const char* key) {
    Target t(txn, key, true);
    return NqConfigCountStoreChildren(t.store, t.id, key);
}

NqConfigCursor* NqConfigTxnOpenCursor(NqConfigTransaction* txn, const char* key) {
    Target t(txn, key, true);
    return NqConfigOpenStoreCursor(t.store, t.id, key);
}
