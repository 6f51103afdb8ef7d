// The eleven functions (and the check) of the tree managers. Without a transaction they work on
// the tree; with one, writes go to the journal after checks against the transaction's view, and
// reads go through it.
#include "browser/framework/prov/config/tmp/nq_config_tmp.h"

#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/prov/config/tmp/nq_config_tree.h"
#include "browser/framework/prov/config/tmp/nq_config_tree_journal.h"
#include "ruda/arm/cpu.h"

namespace {

NqConfigTree gTmpTree;

NqConfigTree* tree_of(const NqConfigMgr* mgr) {
    if (mgr == &tmpStore) return &gTmpTree;
    NqAssertFailed("mgr == &tmpStore", __FILE__, __LINE__);
    return nullptr;
}

NqConfigTreeJournal* journal_of(uint32_t txn) {
    return word_ptr<NqConfigTreeJournal>(txn);
}

int32_t get_type(uint32_t txn, const char* key, const NqConfigMgr* mgr) {
    NqConfigTree* t = tree_of(mgr);
    if (!t || !key) return kNqConfigUndefined;
    return txn ? journal_of(txn)->GetNodeType(key) : NqConfigTreeType(t, key);
}

int32_t read_node(uint32_t txn, const char* key, int32_t offset, void* buffer, int32_t* length,
                  const NqConfigMgr* mgr) {
    NqConfigTree* t = tree_of(mgr);
    if (!t || !key) return kNqConfigStatusError;
    if (txn) return journal_of(txn)->ReadNode(key, offset, buffer, length);
    return NqConfigTreeRead(t, key, offset, buffer, length);
}

int32_t write_node(uint32_t txn, const char* key, int32_t type, int32_t offset, const void* data,
                   int32_t length, const NqConfigMgr* mgr) {
    NqConfigTree* t = tree_of(mgr);
    if (!t || !key) return kNqConfigStatusError;
    if (!txn) return NqConfigTreeWrite(t, mgr, key, type, offset, data, length);
    NqConfigTreeJournal* j = journal_of(txn);
    int32_t status = j->WriteAllowed(key, type, offset, length);
    return status == kNqConfigOK ? j->RecordWrite(key, type, offset, data, length) : status;
}

int32_t delete_node(uint32_t txn, const char* key, const NqConfigMgr* mgr) {
    NqConfigTree* t = tree_of(mgr);
    if (!t || !key) return kNqConfigStatusError;
    if (!txn) return NqConfigTreeDelete(t, mgr, key);
    NqConfigTreeJournal* j = journal_of(txn);
    if (j->GetNodeType(key) == kNqConfigUndefined) return kNqConfigStatusUndefined;
    return j->RecordDeleteIfLive(key);
}

void enumerate(uint32_t txn, const char* key, NqConfigEnumProc callback, void* user,
               const NqConfigMgr* mgr) {
    NqConfigTree* t = tree_of(mgr);
    if (!t || !key) return;
    if (txn)
        journal_of(txn)->Enumerate(key, callback, user);
    else
        NqConfigTreeEnumerate(t, key, callback, user);
}

int32_t write_header(uint32_t txn, const char* key, const char* header, const void* data,
                     int32_t length, const NqConfigMgr* mgr) {
    NQ_ASSERT_MSG(key != nullptr, "name");
    NQ_ASSERT_MSG(header != nullptr, "header");
    NqConfigTree* t = tree_of(mgr);
    if (!t || !key || !header) return kNqConfigStatusError;
    if (!txn) return NqConfigTreeWriteHeader(t, key, header, data, length);
    NqConfigTreeJournal* j = journal_of(txn);
    if (j->GetNodeType(key) == kNqConfigUndefined) return kNqConfigStatusUndefined;
    int32_t status = NqConfigTreeHeaderAllowed(header, data, length);
    return status == kNqConfigOK ? j->RecordWriteHeader(key, header, data, data ? length : 0)
                                 : status;
}

int32_t read_header(uint32_t txn, const char* key, const char* header, void* buffer,
                    int32_t* length, const NqConfigMgr* mgr) {
    NqConfigTree* t = tree_of(mgr);
    if (!t || !key || !header) return kNqConfigStatusError;
    if (txn) return journal_of(txn)->ReadHeader(key, header, buffer, length);
    return NqConfigTreeReadHeader(t, key, header, buffer, length);
}

int32_t reset_tmp(const NqConfigMgr*) {
    return kNqConfigOK; // the tree goes at the stop anyway
}

uint32_t open_transaction(const NqConfigMgr* mgr) {
    if (!tree_of(mgr)) return 0;
    return ptr_word(new NqConfigTreeJournal(mgr));
}

int32_t commit(uint32_t txn, const NqConfigMgr*) {
    if (!txn) return kNqConfigStatusError;
    NqConfigTreeJournal* j = journal_of(txn);
    int32_t status = j->Commit();
    delete j;
    return status;
}

void rollback(uint32_t txn, const NqConfigMgr*) {
    delete journal_of(txn);
}

int32_t check(uint32_t txn, const NqConfigMgr*) {
    return txn ? journal_of(txn)->Check() : kNqConfigStatusError;
}

} // namespace

const NqConfigMgr tmpStore = {"tmp",     get_type,     read_node,   write_node, delete_node,
                              enumerate, write_header, read_header, reset_tmp,  open_transaction,
                              commit,    rollback,     check};

void NqConfigTmpFree() {
    NqConfigTreeFree(&gTmpTree);
}
