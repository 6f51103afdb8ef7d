// The "softkeys" scene: a white application whose layer offers "OK" and "Cancel"; 3 adds "Edit"
// and "Send", which no longer fit on two keys. The handler's choices, the entries carried out
// and the popup's opening and closing are reported.
#include <cstring>

#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/softkeys/NqSKHandler.h"
#include "browser/framework/view/softkeys/NqSoftKeyPopup.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/demo/ui_scenes.h"

namespace uidemo {
namespace {

struct Entry {
    uint32_t command;
    const char* label;
    uint8_t intent;
};
constexpr Entry kEntries[] = {{1, "OK", 18}, {2, "Cancel", 2}, {3, "Edit", 0}, {4, "Send", 0}};

class SoftKeysApp : public NqApplication {
  public:
    SoftKeysApp() { setOpaque(true); }
    void onDraw(NqCanvas* canvas) override {
        NqRect r;
        getLocalBounds(&r);
        canvas->drawRect(r, 0xFFFFFFFF);
    }
    void offer(int32_t count) {
        NqSoftKeys* keys = new NqSoftKeys;
        for (int32_t i = 0; i < count; i++)
            keys->addCommand(kEntries[i].command, 0, getSinkID(), kEntries[i].label, nullptr,
                             kEntries[i].intent);
        setSoftKeys(keys);
        keys->Release();
    }
    bool onKey(NqEvent* e) override {
        if (NqBaseKeyEvent::GetKey(e) == '3') {
            offer(4);
            return true;
        }
        return NqApplication::onKey(e);
    }
    bool allowQuitKeys() override { return false; }
    bool HandleEvent(NqEvent* e) override {
        if (e->getType() == kCmd_NqEvent) {
            uint32_t command = NqCmdEvent::GetCommand(e);
            for (const Entry& entry : kEntries)
                if (entry.command == command) scene_note("softkey %s", entry.label);
            return true;
        }
        return NqApplication::HandleEvent(e);
    }
};

void on_label(int32_t position, const char* label) {
    scene_note("label %d %s", position, label && *label ? label : "-");
}

void on_popup(const char* what, int32_t reason) {
    if (strcmp(what, "open") == 0)
        scene_note("popup open");
    else
        scene_note("popup %s %d", what, reason);
}

} // namespace

NqApplication* build_softkeys() {
    NqSKHandler::SetLabelObserver(&on_label);
    NqSoftKeyPopup::SetObserver(&on_popup);
    return new SoftKeysApp;
}

void setup_softkeys(NqAppContainer* ac) {
    NqApplication::setTitleVisible(ac->getApp(), false);
    static_cast<SoftKeysApp*>(ac->getApp())->offer(2);
    ac->getSKHandler()->labelItem(0);
}

} // namespace uidemo
