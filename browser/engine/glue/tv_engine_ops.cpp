// The engine core's entry points as the browser application reaches them.
#include "browser/engine/browser/browser.h"
#include "browser/engine/glue/tv_app.h"
#include "browser/engine/glue/tv_glue.h"

namespace {
void init(int32_t first, int32_t second, const char* text) {
    BrowserInit(first, second, text);
    TVSetSecurityQuery(TVShownPageSecurity);
}
void shutdown() {
    TVSetSecurityQuery(nullptr);
    BrowserShutdown();
}
int32_t purge_step() {
    return 0; // the engine's caches give nothing back yet
}
const TVEngineOps kEngine = {init, shutdown, BrowserIdle, BrowserPostEvent,
                             BrowserQueuesEmpty, purge_step};
} // namespace

const TVEngineOps* TVEngineOwnOps() {
    return &kEngine;
}
