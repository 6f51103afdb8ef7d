// The "dialogs" scene: a white application. 1 has a worker in the system context show a notice
// "Hello" with a text entry, OK and Cancel, a 3000 ms timeout and a dismiss action; 2 a
// progress dialog of range 100 that the worker advances by 10 every 500 ms and dismisses at
// 100; 3 a dialog with the radio group R1-R5; 4 the grid picker over "abcdefghij", 4 columns.
// The picked text is reported ("pick -1" for none).
#include <cstring>

#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/view/dialog/NqDialogView.h"
#include "browser/framework/view/softkeys/NqSKHandler.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/view/widget/NqViewLayout.h"
#include "browser/framework/widgets/NqGridPicker.h"
#include "browser/framework/widgets/NqRadioGroupWidget.h"
#include "tools/uidemo/ui_harness.h"
#include "tools/uidemo/ui_scenes.h"

namespace uidemo {
namespace {

// What the scene's events tell the application (custom events, their 16-bit payload).
enum : uint16_t {
    kShown = 1,
    kAction = 2,
    kDismissed = 3,
    kPicked = 4,
    kStartNotice = 5,
    kStartProgress = 6,
    kStep = 7
};
constexpr uint32_t kRadioOK = 1, kRadioCancel = 2;
const char kPickParam[] = "uidemo-pick";

NqEvent* note_event(uint16_t what, uint32_t target, const char* name = nullptr) {
    NqEvent* e = new NqEvent(kCustom_NqEvent, target);
    e->setFast16(what);
    if (name) e->addString("uidemo-name", name);
    return e;
}

// The second context's side: builds and shows the dialogs, and drives the progress one.
class Worker : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        if (e->getType() != kCustom_NqEvent) return false;
        uint32_t app = uint32_t(e->getFast32());
        switch (e->getFast16()) {
        case kStartNotice:
            showNotice(app);
            return true;
        case kStartProgress:
            showProgress(app);
            return true;
        case kStep:
            step(app);
            return true;
        default:
            return false;
        }
    }

  private:
    void showNotice(uint32_t app) {
        NqDialog* d = new NqDialog(NqDialog::kNotice_Intent);
        d->setTitle("Hello");
        d->addText("Hello");
        d->addStandardAction(NqSoftKeys::kOK_Intent, note_event(kAction, app, "OK"), true);
        d->addStandardAction(NqSoftKeys::kCancel_Intent, note_event(kAction, app, "Cancel"), true);
        d->setTimeout(3000, nullptr);
        d->setDismissAction(note_event(kDismissed, app), NqDialog::kAnyDismiss_Trigger);
        uint32_t id = d->getID();
        NqEvent* shown = note_event(kShown, app);
        shown->setFast32(id);
        // The dismiss action and the actions learn the id from the reply.
        NqDialog::show(d, static_cast<NqApplication*>(NqEventSink::LookupAnyContext(app)), shown);
    }
    void showProgress(uint32_t app) {
        NqDialog* d = new NqDialog(NqDialog::kNotice_Intent);
        d->setTitle("Progress");
        fEntry = d->addProgressEntry(0, 100, true, true, nullptr);
        d->setDismissAction(note_event(kDismissed, app), NqDialog::kAnyDismiss_Trigger);
        fDialog = d->getID();
        fValue = 0;
        NqEvent* shown = note_event(kShown, app);
        shown->setFast32(fDialog);
        NqDialog::show(d, static_cast<NqApplication*>(NqEventSink::LookupAnyContext(app)), shown);
        schedule(app);
    }
    void schedule(uint32_t app) {
        NqEvent* e = note_event(kStep, getSinkID());
        e->setFast32(app);
        NqEvent::PostDelayedTo(e, 500, getSinkID());
    }
    void step(uint32_t app) {
        fValue += 10;
        if (fValue >= 100) {
            NqDialog::UpdateProgress(fDialog, fEntry, 100, nullptr);
            NqDialog::Dismiss(fDialog, nullptr);
            return;
        }
        NqDialog::UpdateProgress(fDialog, fEntry, fValue, nullptr);
        schedule(app);
    }
    uint32_t fDialog = 0;
    int32_t fEntry = 0, fValue = 0;
};

Worker* g_worker;

// A dialog view holding a radio group, closed by its OK and Cancel keys.
class RadioDialog : public NqDialogView {
  public:
    RadioDialog() : NqDialogView(NqDialog::kChoice_Intent) {
        NqRadioGroupWidget* group = NqRadioGroupWidget::Create(kVisible_Flag);
        group->setSize(getContentView()->getWidth(), 0);
        getContentView()->adoptChildAt(group, 0, 0);
        static const char* const kLabels[5] = {"R1", "R2", "R3", "R4", "R5"};
        for (int32_t i = 0; i < 5; i++)
            group->addRadio(kLabels[i], i);
        NqEventSink::AddListener(group, this);
        NqSoftKeys* keys = new NqSoftKeys;
        keys->addStandardCommand(kRadioOK, 0, getSinkID(), NqSoftKeys::kOK_Intent);
        keys->addStandardCommand(kRadioCancel, 0, getSinkID(), NqSoftKeys::kCancel_Intent);
        setSoftKeys(keys);
        keys->Release();
    }
    bool HandleEvent(NqEvent* e) override {
        if (e->getType() == kWidget_NqEvent) {
            NqWidgetEvent* w = NqWidgetEvent::FromEvent(e);
            harness_note("widget radiogroup %d %d", w->getWidgetType(), w->getIndex());
            return true;
        }
        if (e->getType() == kCmd_NqEvent) {
            NqApplication::popLayer(this, this);
            return true;
        }
        return NqDialogView::HandleEvent(e);
    }
};

class DialogsApp : public NqApplication {
  public:
    DialogsApp() { setOpaque(true); }
    void onDraw(NqCanvas* canvas) override {
        NqRect r;
        getLocalBounds(&r);
        canvas->drawRect(r, 0xFFFFFFFF);
    }
    bool allowQuitKeys() override { return false; }
    bool onKey(NqEvent* e) override {
        uint16_t key = NqBaseKeyEvent::GetKey(e);
        if (key == '1' || key == '2') {
            NqEvent* start =
                note_event(key == '1' ? kStartNotice : kStartProgress, g_worker->getSinkID());
            start->setFast32(getSinkID());
            NqEvent::Post(start);
            return true;
        }
        if (key == '3') {
            RadioDialog* d = new RadioDialog;
            NqApplication::pushLayer(this, d, NqAppContainer::kDialog_LayerType);
            d->getContentView()->firstChild()->takeFocus(true);
            d->Release();
            return true;
        }
        if (key == '4') {
            NqGridPicker::Open("abcdefghij", note_event(kPicked, getSinkID()), kPickParam);
            // Four columns: the picker fits the dialog's width, the scene wants a wrap of 4.
            bool isDialog = false;
            NqViewLayer* top = getRootAC()->getTopLayer(&isDialog);
            NqView* content =
                isDialog ? static_cast<NqDialogView*>(top)->getContentView() : nullptr;
            if (NqView* grid = content ? content->firstChild() : nullptr) {
                static_cast<NqGridView*>(grid)->setWrapCount(4);
                static_cast<NqGridView*>(grid)->fitTo(72 << 16, content->getHeight());
            }
            return true;
        }
        return NqApplication::onKey(e);
    }
    bool HandleEvent(NqEvent* e) override {
        if (e->getType() != kCustom_NqEvent) return NqApplication::HandleEvent(e);
        switch (e->getFast16()) {
        case kShown:
            fDialog = e->getFast32();
            harness_note("dialog %u show", fDialog);
            return true;
        case kAction:
            harness_note("dialog %u action %s", fDialog, e->findString("uidemo-name"));
            return true;
        case kDismissed:
            harness_note("dialog %u dismiss", fDialog);
            return true;
        case kPicked: {
            const char* text = e->findString(kPickParam);
            harness_note("pick %s", text ? text : "-1");
            return true;
        }
        default:
            return NqApplication::HandleEvent(e);
        }
    }
    uint32_t fDialog = 0;
};

void on_label(int32_t position, const char* label) {
    harness_note("label %d %s", position, label && *label ? label : "-");
}

} // namespace

NqApplication* build_dialogs() {
    NqSKHandler::SetLabelObserver(&on_label);
    // The worker lives in the system context, which the loop serves before the containers.
    int32_t ctx = NqGetCurrAppCtx();
    NqSetCurrAppCtx(0);
    delete g_worker;
    g_worker = new Worker;
    NqSetCurrAppCtx(ctx);
    return new DialogsApp;
}

void setup_dialogs(NqAppContainer* ac) {
    NqApplication::setTitleVisible(ac->getApp(), false);
}

} // namespace uidemo
