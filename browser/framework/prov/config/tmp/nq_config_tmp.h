// The manager over an in-memory node tree (nq_config_tree.h): "tmp", the temporary store of the
// running suite's values. It keeps nothing across a stop; its transactions are journals
// (nq_config_journal.h) whose check pass refuses what the apply pass could not do.
#pragma once

#include "browser/framework/prov/config/store/nq_config_mgr.h"

extern const NqConfigMgr tmpStore;

// Frees the temporary store's tree (the service's stop).
void NqConfigTmpFree();
