// The magic application: the always-present overlay in which system-wide dialogs appear above
// whichever application is in front. It never quits on request; the die command clears it.
#include "browser/framework/apps/NqAppLauncher.h"
#include "browser/framework/apps/nq_launcher_internal.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/NqApplication.h"

namespace {
class NqMagicApp : public NqApplication {
  public:
    NqMagicApp() : NqApplication(0) {
        setOpaque(true);
        setTitle(" ");
    }

    void onDraw(NqCanvas* canvas) override {
        NqRect r;
        getLocalBounds(&r);
        canvas->drawRect(r, 0xFFFFFFFF);
    }

    bool HandleEvent(NqEvent* e) override {
        if (e->getType() == kCmd_NqEvent && NqCmdEvent::GetCommand(e) == kDie_Command) {
            dismissDialogs();
            if (NqAppContainer* ac = getRootAC())
                while (NqViewLayer* top = ac->getTopLayer(nullptr)) {
                    if (top == this) break;
                    ac->popLayer(top);
                    if (ac->getTopLayer(nullptr) == top) break; // a layer that will not go
                }
            return true;
        }
        return NqApplication::HandleEvent(e);
    }

    bool handleAppEvent(uint16_t message, NqEvent* e) override {
        if (message == NqAppEvent::kRequestQuit) return true;
        return NqApplication::handleAppEvent(message, e);
    }
};
} // namespace

NqApplication* NqMagicApp_Factory() {
    return new NqMagicApp;
}
