// The launcher's shared state between its files: its lock, the one instance and the magic
// container.
#pragma once

#include <cstdint>

#include "browser/framework/apps/NqAppTable.h"
#include "browser/framework/core/nq_thread.h"

class NqAppLauncher;

extern NqMutex gAppLauncherLock;
extern NqAppLauncher* gAppLauncher;
extern uint32_t gMagicACID;

// A container made in a new context, the launcher's context 0 current again afterwards.
uint32_t NqAppLauncher_CreateContainer(const char* name, NqApplicationFactory factory);
// The magic application's factory.
NqApplication* NqMagicApp_Factory();
