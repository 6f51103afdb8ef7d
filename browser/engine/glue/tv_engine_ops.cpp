// The engine core's entry points as the browser application reaches them.
#include "browser/engine/browser/browser.h"
#include "browser/engine/glue/tv_app.h"

namespace {
void shutdown() {
    BrowserShutdown();
}
int32_t purge_step() {
    return 0; // the engine's caches give nothing back yet
}
const TVEngineOps kEngine = {BrowserInit, shutdown, BrowserIdle, BrowserPostEvent,
                             BrowserQueuesEmpty, purge_step};
} // namespace

const TVEngineOps* TVEngineOwnOps() {
    return &kEngine;
}
