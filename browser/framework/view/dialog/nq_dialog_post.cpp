// Showing a dialog and addressing a shown one: the install, update and dismiss requests are
// procedure events posted to the owner and carried out in its context.
#include "browser/framework/apps/NqAppContainerList.h"
#include "browser/framework/apps/NqAppLauncher.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/view/dialog/NqDialogView.h"

namespace {
const char kRetriesParam[] = "nq-install-retries";
const char kFailedParam[] = "nq-dialog-failed";
const char kTitleParam[] = "update-title-text";
constexpr char kProgressIDParam[] = "update-progress-id";
constexpr char kProgressValueParam[] = "update-progress-value";
constexpr char kProgressRangeParam[] = "update-progress-range";
// The names every request and progress update uses, measured once.
constexpr NqParamName kResponseName{kNqDlgResponseParam};
constexpr NqParamName kProgressIDName{kProgressIDParam};
constexpr NqParamName kProgressValueName{kProgressValueParam};
constexpr NqParamName kProgressRangeName{kProgressRangeParam};
const char kTextIDParam[] = "update-text-id";
const char kTextParam[] = "update-text-text";

// The install event owns its dialog: an install event that is destroyed undelivered deletes it;
// a copy carries none.
void* dialog_param_proc(void* ptr, int32_t copy, int32_t) {
    if (copy) return nullptr;
    delete static_cast<NqDialog*>(ptr);
    return nullptr;
}

class ShowGuard : public NqStackCleanup {
  public:
    explicit ShowGuard(NqDialog* dialog) : fDialog(dialog) {}
    ~ShowGuard() override { delete fDialog; }
    NqDialog* fDialog;
};

void post_response(NqEvent* response) {
    if (response) NqEvent::Post(response);
}

NqEvent* request(NqEventRPCProc proc, uint32_t dialogID, uint16_t kind, NqEvent* response) {
    NqEvent* e = new NqRPCEvent(proc, NqDialogMgr::DialogIDToAppID(dialogID));
    e->setFast32(dialogID);
    e->setFast16(kind);
    if (response) e->addEvent(kResponseName, response);
    return e;
}
} // namespace

uint32_t NqDialog::show(NqDialog* dialog, NqApplication* app, NqEvent* response) {
    if (!NQ_CHECK_MSG(dialog != nullptr, "dialog")) {
        post_response(response);
        return 0;
    }
    uint32_t owner =
        app ? app->getSinkID() : NqAppContainerList::ACToAppID(NqAppLauncher::GetMagicACID());
    NqApplication* current = NqApplication::GetCurrApp();
    if (!current || current->getSinkID() != owner) dialog->dropContextBoundEntries();
    uint32_t id = dialog->fDialogID;
    {
        // An exception in the registration deletes the dialog: nothing half-shown stays.
        ShowGuard guard(dialog);
        NqDialogMgr::Register(dialog, id, owner);
        guard.fDialog = nullptr;
    }
    PostInstall(dialog, owner, response);
    return id;
}

void NqDialog::PostInstall(NqDialog* dialog, uint32_t owner, NqEvent* response) {
    // Until the install event holds the dialog, an exception deletes (and unregisters) it.
    ShowGuard guard(dialog);
    NqEvent* e = new NqRPCEvent(&InstallCallback, owner);
    e->setFast32(dialog->fDialogID);
    if (response) e->addEvent(kNqDlgResponseParam, response);
    e->addPtrWithProc(kNqDlgInstallParam, dialog, &dialog_param_proc, false);
    guard.fDialog = nullptr;
    NqEvent::Post(e);
}

void NqDialog::InstallCallback(NqEventSink* sink, NqEvent* event) {
    void* ptr = nullptr;
    bool found = event->findPtr(kNqDlgInstallParam, &ptr);
    NQ_ASSERT_MSG(found, "found");
    NQ_ASSERT_MSG(ptr != nullptr, "dialog");
    NqEvent* response = event->detachEvent(kNqDlgResponseParam);
    if (!ptr) {
        post_response(response);
        return;
    }
    NqApplication* app = static_cast<NqApplication*>(sink);
    if (app->getWidth() <= 0) {
        // The application has not been placed yet: ask again a frame later, a bounded number
        // of times, so that a container that never lays out does not keep the loop busy.
        int32_t retries = 0;
        event->findInt(kRetriesParam, &retries);
        if (retries >= kInstallRetries) {
            // The event still owns the dialog and deletes it (unregistering it) when it goes.
            if (response) {
                response->addBool(kFailedParam, true);
                NqEvent::Post(response);
            }
            return;
        }
        auto* dialog = static_cast<NqDialog*>(event->detachPtr(kNqDlgInstallParam));
        NqEvent* again = new NqRPCEvent(&InstallCallback, app->getSinkID());
        again->setFast32(dialog->fDialogID);
        if (response) again->addEvent(kNqDlgResponseParam, response);
        again->addPtrWithProc(kNqDlgInstallParam, dialog, &dialog_param_proc, false);
        again->addInt(kRetriesParam, retries + 1);
        NqEvent::PostDelayed(again, kInstallRetryDelay);
        return;
    }
    auto* dialog = static_cast<NqDialog*>(event->detachPtr(kNqDlgInstallParam));
    uint32_t id = dialog->fDialogID;
    NQ_ASSERT_MSG(app->getSinkID() == NqDialogMgr::DialogIDToAppID(id),
                  "app->getID() == NqDialogMgr::DialogIDToAppID(dialog->fDialogID)");
    NQ_ASSERT_MSG(dialog == NqDialogMgr::DialogIDToDialog(id),
                  "dialog == NqDialogMgr::DialogIDToDialog(dialog->fDialogID)");
    NQ_ASSERT_MSG(NqDialogMgr::DialogIDToLayer(id) == nullptr,
                  "nil == NqDialogMgr::DialogIDToLayer(dialog->fDialogID)");
    NqDialog_Install(dialog, app, response);
}

void NqDialog::UpdateTitle(uint32_t dialogID, const char* text, NqEvent* response) {
    if (!NqDialogMgr::DialogIDToDialog(dialogID)) return post_response(response);
    NqEvent* e = request(&UpdateCallback, dialogID, kTitle_Update, response);
    if (text && *text) e->addString(kTitleParam, text);
    NqEvent::Post(e);
}

void NqDialog::UpdateText(uint32_t dialogID, int32_t entryID, const char* text, NqEvent* response) {
    if (!NqDialogMgr::DialogIDToDialog(dialogID)) return post_response(response);
    NqEvent* e = request(&UpdateCallback, dialogID, kText_Update, response);
    e->addInt(kTextIDParam, entryID);
    if (text && *text) e->addString(kTextParam, text);
    NqEvent::Post(e);
}

void NqDialog::UpdateProgressRange(uint32_t dialogID, int32_t entryID, int32_t value, int32_t range,
                                   NqEvent* response) {
    if (!NqDialogMgr::DialogIDToDialog(dialogID)) return post_response(response);
    NqEvent* e = request(&UpdateCallback, dialogID, kProgress_Update, response);
    e->addInt(kProgressIDName, entryID);
    e->addInt(kProgressValueName, value);
    e->addInt(kProgressRangeName, range);
    NqEvent::Post(e);
}

void NqDialog::UpdateProgress(uint32_t dialogID, int32_t entryID, int32_t value,
                              NqEvent* response) {
    UpdateProgressRange(dialogID, entryID, value, -1, response);
}

void NqDialog::Dismiss(uint32_t dialogID, NqEvent* response) {
    if (!NqDialogMgr::DialogIDToDialog(dialogID)) return post_response(response);
    NqEvent::Post(request(&DismissCallback, dialogID, 0, response));
}

void NqDialog::UpdateCallback(NqEventSink*, NqEvent* event) {
    post_response(event->detachEvent(kResponseName));
    uint32_t dialogID = event->getFast32();
    NqDialog* dialog = NqDialogMgr::DialogIDToDialog(dialogID);
    NqApplication* app = NqApplication::GetCurrApp();
    NQ_ASSERT_MSG(app && app->getSinkID() == NqDialogMgr::DialogIDToAppID(dialogID),
                  "appID == NqApplication::GetCurrApp()->getID()");
    NQ_ASSERT_MSG(dialog && dialog->fDialogID == dialogID,
                  "dialog && dialog->fDialogID == dialogID");
    if (!dialog) return; // dismissed while the update was on its way
    switch (event->getFast16()) {
    case kTitle_Update:
        dialog->setTitle(event->findString(kTitleParam));
        break;
    case kProgress_Update: {
        int32_t id = 0, value = 0, range = 0;
        bool found = event->findInt(kProgressIDName, &id) &&
                     event->findInt(kProgressValueName, &value) &&
                     event->findInt(kProgressRangeName, &range);
        NQ_ASSERT_MSG(found, "found");
        if (found) dialog->setEntryProgress(id, value, range);
        break;
    }
    case kText_Update: {
        int32_t id = 0;
        if (event->findInt(kTextIDParam, &id))
            dialog->setEntryText(id, event->findString(kTextParam));
        break;
    }
    default:
        break;
    }
}

void NqDialog::DismissCallback(NqEventSink*, NqEvent* event) {
    post_response(event->detachEvent(kResponseName));
    uint32_t dialogID = event->getFast32();
    NqDialog* dialog = NqDialogMgr::DialogIDToDialog(dialogID);
    if (!dialog) return;
    NqApplication* app = NqApplication::GetCurrApp();
    NQ_ASSERT_MSG(app && app->getSinkID() == NqDialogMgr::DialogIDToAppID(dialogID),
                  "app->getID() == NqDialogMgr::DialogIDToAppID(dialogID)");
    NqDialogLayer* layer = NqDialogMgr::DialogIDToLayer(dialogID);
    NQ_ASSERT_MSG(layer != nullptr, "layer");
    if (!layer || !app || !layer->getParent()) return;
    dialog->fireDismissAction(true);
    NqApplication::popLayer(app, layer);
}
