// The engine core's hooks for the host tests and tools: the bindings and event action a test
// gives the current card (they go to the event actions' override, events/event_actions.cpp),
// the host roads that take the navigation tasks, posts and the security prompt's go-on over
// (browser/engine/browser/nav), and the reset of them all with the engine's call log. The
// engine itself never sets them.
#include "browser/engine/browser/neighbours/engine_core.h"

#include "browser/engine/browser/events/card_events.h"
#include "browser/engine/browser/nav/nav.h"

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

void engine_core_standin_set_go_continue(EngineStandinGoContinue go) {
    NavTaskHostsOf()->goOn = go;
}
