// The engine's modal device dialogs: at most one at a time, shown on the browser application as
// a suite dialog of the type's intent, whose actions answer the engine's dialog (kTrue or
// kFalse, with the user name and password of a credentials dialog). A host without the
// application (browse deck, the tests) may show them instead (TVSetDeviceDialogHost).
#include "browser/engine/browser/dialog/nav_dialog.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/glue/tv_app.h"
#include "browser/engine/uitext/uitext_glue.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"

namespace {

constexpr uint32_t kHostDialogID = 1; // the id of a dialog a host shows
constexpr int32_t kDialogTypeAuth = 4;
constexpr char kUserName[] = "nq-dialog-dev-username";
constexpr char kPassword[] = "nq-dialog-dev-password";
constexpr char kResponse[] = "nq-dialog-dev-response";

struct DialogType {
    int32_t intent;
    uint8_t action0, action1; // soft-key intents; 0: none
};
const DialogType kTypes[kDialogTypeAuth + 1] = {
    {NqDialog::kNotice_Intent, 18, 0},  {NqDialog::kError_Intent, 18, 0},
    {NqDialog::kConfirm_Intent, 18, 2}, {NqDialog::kConfirm_Intent, 20, 2},
    {NqDialog::kConfirm_Intent, 18, 2},
};

uint32_t gDevDialogID;
TVDeviceDialogHost gHostOpen;
TVDeviceDialogHostClose gHostClose;

// The response procedure of the dialog's actions: the dialog has ended; the engine hears the
// answer.
void respond(NqEventSink*, NqEvent* event) {
    int32_t response = -1;
    event->findInt(kResponse, &response);
    if (!NQ_CHECK_MSG(response == 1 || response == 0, "response == kTrue || response == kFalse"))
        return;
    const char* texts[2] = {event->findString(kUserName), event->findString(kPassword)};
    int32_t count = 0;
    if (texts[0]) {
        NQ_CHECK_MSG(texts[1], "argv[1]");
        if (!texts[1]) texts[1] = "";
        count = 2;
    }
    gDevDialogID = 0;
    DialogComplete(response, count ? texts : nullptr, count);
}

NqEvent* answer(NqTovaroApp* app, int32_t response) {
    auto* e = new NqRPCEvent(respond, app->getSinkID());
    e->addInt(kResponse, response);
    return e;
}

void show_menu(NqEventSink*, NqEvent*) {
    TVShowBrowserMenuFromDialog();
}

// The menu of a notice or question that the page stays behind (types 1 and 3): the browser
// menu's entries, or without them one entry that opens the browser menu.
void add_menu(NqDialog* dialog, NqTovaroApp* app) {
    if (NqSoftKeys* menu = TVGetBrowserMenuSoftKeys()) {
        dialog->mergeSoftKeys(menu, false);
        return;
    }
    auto* one = new NqSoftKeys;
    one->addEvent(new NqRPCEvent(show_menu, app->getSinkID()), nullptr, "XXX", nullptr, 0);
    dialog->mergeSoftKeys(one, false);
    one->Release();
}

uint32_t show_on(NqTovaroApp* app, uint32_t kind, const char* text) {
    const DialogType& type = kTypes[kind >> 16];
    auto* dialog = new NqDialog(type.intent);
    dialog->addText(text);
    if ((kind >> 16) == uint32_t(kDialogTypeAuth)) {
        dialog->addText(TVGetResource(5));
        dialog->addInputEntry("", 0, 1, kUserName, 0, 0, 0, nullptr, nullptr,
                              NqDialog::kNoInputMode, NqDialog::kNoInputCase);
        dialog->addText(TVGetResource(6));
        dialog->addInputEntry("", 1, 1, kPassword, 0, 0, 0, nullptr, nullptr,
                              NqDialog::kNoInputMode, NqDialog::kNoInputCase);
    }
    if (kind == 0x20017) {
        dialog->addAction(TVGetResource(3), type.action0, answer(app, 1), true);
        dialog->addAction(TVGetResource(4), type.action1, answer(app, 0), true);
    } else {
        dialog->addStandardAction(type.action0, answer(app, 1), true);
        if (type.action1) dialog->addStandardAction(type.action1, answer(app, 0), true);
    }
    if ((kind >> 16) == 1 || (kind >> 16) == 3) add_menu(dialog, app);
    return NqDialog::show(dialog, app, nullptr);
}

} // namespace

void TVSetDeviceDialogHost(TVDeviceDialogHost open, TVDeviceDialogHostClose close) {
    gHostOpen = open;
    gHostClose = close;
    gDevDialogID = 0;
}

int32_t TVOpenDeviceDialog(uint32_t kind, const char* text) {
    return TVOpenDeviceDialogEx(kind, text, 0);
}

int32_t TVOpenDeviceDialogEx(uint32_t kind, const char* text, uint32_t) {
    if (!text) text = "";
    if (!NQ_CHECK_MSG(gDevDialogID == 0, "gDevDialogID == 0")) return 0; // one at a time
    if (!NQ_CHECK_MSG((kind >> 16) <= uint32_t(kDialogTypeAuth), "dtype <= kDialogTypeAuth"))
        return 0;
    if (gHostOpen) {
        if (!gHostOpen(kind, text)) return 0;
        gDevDialogID = kHostDialogID;
        return 1;
    }
    NqTovaroApp* app = TVCurrentBrowserApp();
    if (!NQ_CHECK_MSG(app, "TovaroApp")) return 0;
    uint32_t id = 0;
    if (!NqExceptions_Inited())
        id = show_on(app, kind, text);
    else
        NqTryRun([&] { id = show_on(app, kind, text); });
    gDevDialogID = id;
    return id ? 1 : 0;
}

void TVCloseDeviceDialog() {
    if (!NQ_CHECK_MSG(gDevDialogID, "gDevDialogID")) return;
    uint32_t id = gDevDialogID;
    gDevDialogID = 0;
    if (gHostOpen) {
        if (gHostClose) gHostClose();
        return;
    }
    NqDialog::Dismiss(id, nullptr);
}

int32_t TVDeviceDialogShown() {
    return gDevDialogID != 0;
}
