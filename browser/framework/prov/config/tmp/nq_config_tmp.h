// The managers over in-memory node trees (nq_config_tree.h): "tmp", the temporary store of the
// running suite's values, and the memory default store, which serves every namespace no other
// store owns until the persistent tree-database store exists. Both keep nothing across a stop;
// their transactions are journals (nq_config_journal.h).
#pragma once

#include "browser/framework/prov/config/store/nq_config_mgr.h"

extern const NqConfigMgr tmpStore;
extern const NqConfigMgr gNqConfigMemoryStore;

// Frees the temporary store's tree, and the memory default store's (the service's stop).
void NqConfigTmpFree();
void NqConfigMemoryFree();
