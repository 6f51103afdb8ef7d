// The journal of the tree managers: its checks look at the transaction's own view (what the
// records before the one checked leave), so that the check pass refuses exactly what the apply
// pass could not do; applying calls the managers without a transaction.
#pragma once

#include "browser/framework/prov/config/txn/nq_config_journal.h"

class NqConfigTreeJournal : public NqConfigJournal {
  public:
    explicit NqConfigTreeJournal(const NqConfigMgr* mgr) : fMgr(mgr) {}
    // A write of the key in the transaction's view: 1 when a node on the way holds a value, 3
    // for an inner node with children, else what the tree takes (nq_config_tree.h).
    int32_t WriteAllowed(const char* key, int32_t type, int32_t offset, int32_t length);

    int32_t ApplyWrite(bool check, const char* key, int32_t nodeType, int32_t offset,
                       const void* data, int32_t length) override;
    int32_t ApplyWriteHeader(bool check, const char* key, const char* header, const void* data,
                             int32_t length) override;
    int32_t ApplyDelete(bool check, const char* key) override;
    int32_t BaseGetNodeType(const char* key) override;
    int32_t BaseReadNode(const char* key, int32_t offset, void* buffer, int32_t* length) override;
    int32_t BaseReadHeader(const char* key, const char* header, void* buffer,
                           int32_t* length) override;
    void BaseEnumerate(const char* key, NqConfigEnumProc callback, void* user) override;

  private:
    const NqConfigMgr* fMgr;
};
