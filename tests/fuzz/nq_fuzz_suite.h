// What a fuzz target over the suite's services starts after the core: the current application,
// the event queues and, when asked, the system events; then, for targets that keep settings,
// the configuration store, held open to the exit (its tree database closes there). Included,
// as the core's header, by one file of each target.
#pragma once

#include <cstdlib>

#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/storage/db/nq_db.h"
#include "tests/fuzz/nq_fuzz_core.h"

namespace nq_fuzz {

enum : int { kSystemEvents = 1 };

inline void start_events(int flags) {
    start_core();
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    if (flags & kSystemEvents) NqSysEvents_Start();
}

inline void start_config_store(int flags) {
    start_events(flags);
    NqConfigAdminStart();
    atexit([] {
        NqConfigAdminStop();
        NqDB::CloseIdle(false);
    });
}

} // namespace nq_fuzz
