// The launcher's posted operations: requests to the launcher's sink, made from any thread. They
// need nothing of the launcher but its sink id, so code that only asks for launches does not
// link the launcher itself.
#include "browser/framework/apps/NqAppLauncher.h"
#include "browser/framework/apps/NqServiceEvent.h"

volatile uint32_t gAppLauncherSinkID;
volatile uint32_t gAppLauncherRootAC;

void NqAppLauncher::Launch(const char* name, bool isServiceInit, NqEvent* initArgs) {
    uint32_t id = gAppLauncherSinkID;
    if (!id || !name) {
        // Nobody can serve the request: its sender hears so.
        NqServiceEvent::AnswerAndDelete(initArgs, 0);
        return;
    }
    NqEvent* e = new NqEvent(kNotify_NqEvent, id);
    e->addString("launch-me", name);
    if (initArgs) e->addEvent("init-args", initArgs);
    if (isServiceInit) e->addBool("isServiceInit", true);
    NqEvent::PostTo(e, id);
}

void NqAppLauncher::SwitchTo(uint32_t acID) {
    uint32_t id = gAppLauncherSinkID;
    if (!id || !acID) return;
    NqEvent* e = new NqEvent(kNotify_NqEvent, id);
    e->addInt("switch-to-ac", int32_t(acID));
    NqEvent::PostTo(e, id);
}

void NqAppLauncher::SwitchToRoot() {
    SwitchTo(gAppLauncherRootAC);
}
