// The glue's start-up objects: the glue state, started with the services after the push
// service (it also hands the card's selection and find handler to the draw lists, and starts the
// development host's control verbs), and the standing browser alert, posted once per run of the
// suite; and the factory of the suite's application table.
#include "browser/apps/snapshot/NaSnapshot.h"
#include "browser/engine/fugu/clip.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/glue/tv_app.h"
#include "browser/engine/glue/tv_control.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/engine/glue/tv_snapshot.h"
#include "browser/framework/alert/nq_alert.h"
#include "browser/framework/apps/nq_apps_neighbours.h"
#include "browser/framework/core/init_object.h"

namespace {

class TVGlueState : public NqInitObject {
  public:
    TVGlueState() : NqInitObject(kPushSessionInit) {}
    void Init() override {
        DrawListSetEventHook(ClipHandleEvent); // a card's selection, clipboard and find events
        TVGlueStart();
        TVSnapshotInstall(); // the saved pages' engine
        TVControlStart();    // the development host's control verbs
    }
    void Terminate() override {
        TVControlStop();
        NaSnapshotSetEngine(nullptr);
        TVGlueStop();
        DrawListSetEventHook(nullptr);
    }
};
TVGlueState gGlueState;

class TVBrowserAlert : public NqInitObject {
  public:
    TVBrowserAlert() : NqInitObject(3006) {}
    void Init() override {
        if (!NqAlertExists("BROWSER", "tovaro")) TVAlertRegisterType();
    }
};
TVBrowserAlert gBrowserAlert;

} // namespace

NqApplication* browser() {
    return NqTovaroApp::Create();
}
