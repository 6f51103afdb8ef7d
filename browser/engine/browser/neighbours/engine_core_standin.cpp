// Stand-in of what is left of the engine core's other share: the choice of a resource set by
// language (this build carries one set, the engine's resource image, for every language) and the
// security prompt shown as an engine page (the toolkit's dialog shows it here); and the test
// hooks of the engine's host tests and tools (bindings, event actions, the host roads of tasks).
// Each stand-in call is written to the stand-ins' log. The display code itself is
// browser/engine/browser/display; card bindings and event actions are events/event_actions.cpp
// (the bindings and event action the tests set go to its override).
#include "browser/engine/browser/neighbours/engine_core.h"

#include <cstdarg>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/events/card_events.h"
#include "browser/engine/browser/nav/nav.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/glue/tv_memory.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/framework/util/strutil.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "ruda/arm/cpu.h"

namespace {

uint64_t gBindings;
EngineStandinEventAction gEventAction;

} // namespace

void engine_core_standin_set_bindings(uint64_t bits) {
    gBindings = bits;
    NavSetEventActionOverride(gEventAction, gBindings);
}

void engine_core_standin_reset() {
    gBindings = 0;
    gEventAction = nullptr;
    NavSetEventActionOverride(nullptr, 0);
    NavSetReclaimHostStep(nullptr);
    engine_standin_reset_log();
}

void engine_core_standin_set_event_action(EngineStandinEventAction action) {
    gEventAction = action;
    NavSetEventActionOverride(gEventAction, gBindings);
}

// The host tools' own roads take the engine's tasks over (browser/engine/browser/nav).
void engine_core_standin_set_task_runner(EngineStandinTaskRunner runner) {
    NavTaskHostsOf()->task = runner;
}

void engine_core_standin_set_post_runner(EngineStandinPostRunner runner) {
    NavTaskHostsOf()->post = runner;
}

void NavSelectResources() {
    EngineStandinLog("NavSelectResources");
}

void NavResetResourceSet() {}

void engine_core_standin_set_go_continue(EngineStandinGoContinue go) {
    NavTaskHostsOf()->goOn = go;
}
