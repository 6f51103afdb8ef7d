// The glue's start-up objects: the glue state, started with the services after the push
// service, and the standing browser alert, posted once per run of the suite; and the factory
// of the suite's application table.
#include "browser/engine/glue/tv_app.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/framework/alert/nq_alert.h"
#include "browser/framework/apps/nq_apps_neighbours.h"
#include "browser/framework/core/init_object.h"

namespace {

class TVGlueState : public NqInitObject {
  public:
    TVGlueState() : NqInitObject(kPushSessionInit) {}
    void Init() override { TVGlueStart(); }
    void Terminate() override { TVGlueStop(); }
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
