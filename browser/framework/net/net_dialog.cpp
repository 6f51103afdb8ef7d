// The network dialog: builds the dialog of its kind, turns the first command into the owner's
// completion and ends. A typed password is copied only for the completion call and wiped,
// with the command event's copy, right after.
#include "browser/framework/net/nq_net_dialog.h"

#include <cstdio>
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_bytes.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_status.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"

namespace {

constexpr char kNameField[] = "name";
constexpr char kPassField[] = "pass";
// Message dialogs are of style 2; the question of kind 6 uses the fourth layout.
constexpr int32_t kMessageStyle = 2, kFourthLayout = 3;
// Soft-key intents.
constexpr uint8_t kOKKey = NqSoftKeys::kOK_Intent, kCancelKey = NqSoftKeys::kCancel_Intent,
                  kDoneKey = 7, kContinueKey = 20, kBackKey = NqSoftKeys::kBack_Intent;

struct DialogTextEntry {
    int32_t id;
    const char* text;
};
constexpr DialogTextEntry kDialogTexts[] = {
    {NqNetDialog::kYesText, "Yes"},
    {NqNetDialog::kNoText, "No"},
    {NqNetDialog::kNameText, "User name"},
    {NqNetDialog::kPasswordText, "Password"},
};

// The message of a status as text (empty when it has none).
void status_message(int32_t status, char* out, int32_t size) {
    out[0] = 0;
    NqMID* m = NqNetStatusMessage(status);
    if (!m) return;
    int32_t n = NqMidRead(m, 0, size - 1, out);
    out[n] = 0;
    NqMidUnref(m);
}

// A heap copy of a text (nil for nil or without memory); wiped before it is freed.
char* copy_text(const char* text, int32_t length) {
    if (!text) return nullptr;
    auto* copy = static_cast<char*>(NqMalloc(length + 1));
    if (!copy) return nullptr;
    memcpy(copy, text, size_t(length));
    copy[length] = 0;
    return copy;
}

} // namespace

const char* NqNetDialog::DialogText(int32_t id) {
    for (const DialogTextEntry& t : kDialogTexts)
        if (t.id == id) return t.text;
    return nullptr;
}

NqNetDialog::NqNetDialog(int32_t kind, void* context, Completion fn)
    : fFn(fn), fContext(context), fKind(kind) {
    NQ_ASSERT_MSG((context == nullptr && fn == nullptr) || (context != nullptr && fn != nullptr),
                  "(ctxt == NULL && fn == NULL) || (ctxt != NULL && fn != NULL)");
}

NqNetDialog::NqNetDialog(int32_t kind, int32_t status, void* context, Completion fn)
    : NqNetDialog(kind, context, fn) {
    char message[256];
    status_message(status, message, sizeof message);
    open(message);
}

NqNetDialog* NqNetDialog::NewAuthentication(int32_t titleID, const char* realm, void* context,
                                            Completion fn) {
    auto* d = new NqNetDialog(kAuthentication, context, fn);
    const char* title = NqNetStatusText(titleID);
    char message[384];
    // The title's one "%s" takes the realm; any other conversion is shown as it stands.
    const char* at = title ? strstr(title, "%s") : nullptr;
    if (!title)
        snprintf(message, sizeof message, "%s", realm ? realm : "");
    else if (at && !strchr(at + 2, '%') && strchr(title, '%') == at)
        snprintf(message, sizeof message, "%.*s%s%s", int(at - title), title, realm ? realm : "",
                 at + 2);
    else
        snprintf(message, sizeof message, "%s", title);
    d->open(message);
    return d;
}

NqNetDialog* NqNetDialog::NewInformation(bool dialogTexts, int32_t idA, const char* textA,
                                         int32_t idB, const char* textB, void* context,
                                         Completion fn) {
    auto* d = new NqNetDialog(kMessage, context, fn);
    auto res = [dialogTexts](int32_t id) -> const char* {
        if (!id) return nullptr;
        return dialogTexts ? DialogText(id) : NqNetStatusText(id);
    };
    const char* parts[4] = {res(idA), textA, res(idB), textB};
    NqDialog* dialog = new NqDialog(kMessageStyle);
    for (const char* p : parts)
        if (p && *p) dialog->addText(p);
    dialog->addStandardAction(kBackKey, new NqCmdEvent(kAccept, 0, d->getSinkID()), true);
    dialog->setDismissAction(new NqCmdEvent(kCancel, 0, d->getSinkID()),
                             NqDialog::kUserDismiss_Trigger);
    d->fDialogID = NqDialog::show(dialog, NqApplication::GetCurrApp(), nullptr);
    return d;
}

NqNetDialog* NqNetDialog::NewBusy(void* context, Completion fn) {
    auto* d = new NqNetDialog(kMessage, context, fn);
    char message[256];
    status_message(kBusyStatus, message, sizeof message);
    d->open(message);
    return d;
}

void NqNetDialog::open(const char* message) {
    if (fKind == kNoDialog3 || fKind == kNoDialog4 || fKind == kNoDialog5) return;
    uint32_t self = getSinkID();
    NqDialog* dialog = new NqDialog(fKind == kQuestion ? kFourthLayout : kMessageStyle);
    if (message && *message) dialog->addText(message);
    switch (fKind) {
    case kAuthentication:
        dialog->addText(DialogText(kNameText));
        dialog->addInputEntry("", 0, 1, kNameField, 0, 0, 0, nullptr, nullptr,
                              NqDialog::kNoInputMode, NqDialog::kNoInputCase);
        dialog->addText(DialogText(kPasswordText));
        dialog->addInputEntry("", 0, 1, kPassField, 0, 0, NqTextEditView::kPassword_Setting, nullptr, nullptr,
                              NqDialog::kNoInputMode, NqDialog::kNoInputCase);
        dialog->addStandardAction(kOKKey, new NqCmdEvent(kAccept, 0, self), true);
        dialog->addStandardAction(kCancelKey, new NqCmdEvent(kCancel, 0, self), true);
        break;
    case kConfirmation:
        dialog->addAction(DialogText(kYesText), kOKKey, new NqCmdEvent(kAccept, 0, self), true);
        dialog->addAction(DialogText(kNoText), kCancelKey, new NqCmdEvent(kCancel, 0, self),
                          true);
        break;
    case kQuestion:
        dialog->addStandardAction(kContinueKey, new NqCmdEvent(kAccept, 0, self), true);
        dialog->addStandardAction(kCancelKey, new NqCmdEvent(kCancel, 0, self), true);
        break;
    default: // a message
        dialog->addStandardAction(kDoneKey, new NqCmdEvent(kAccept, 0, self), true);
        break;
    }
    dialog->setDismissAction(new NqCmdEvent(kCancel, 0, self), NqDialog::kUserDismiss_Trigger);
    fDialogID = NqDialog::show(dialog, NqApplication::GetCurrApp(), nullptr);
}

NqNetDialog::~NqNetDialog() {
    uint32_t id = fDialogID;
    fDialogID = 0;
    if (id) NqDialog::Dismiss(id, nullptr);
}

bool NqNetDialog::HandleEvent(NqEvent* event) {
    if (event->getType() != kCmd_NqEvent) return NqEventSink::HandleEvent(event);
    int32_t command = int32_t(NqCmdEvent::GetCommand(event));
    Completion fn = fFn;
    void* context = fContext;
    int32_t kind = fKind;
    if (kind == kAuthentication) {
        int32_t nameLength = 0, passLength = 0;
        const char* name = event->findStringLen(kNameField, &nameLength);
        const char* pass = event->findStringLen(kPassField, &passLength);
        char* password = copy_text(pass, passLength);
        if (pass) NqBytesWipe(const_cast<char*>(pass), passLength);
        const char* texts[2] = {name ? name : "", password ? password : ""};
        if (fn) fn(context, kind, command, 2, texts);
        if (password) {
            NqBytesWipe(password, passLength);
            NqFree(password);
        }
    } else if (fn) {
        fn(context, kind, command, 0, nullptr);
    }
    if (kind == kNoDialog3 || kind == kNoDialog4) return true;
    fFn = nullptr;
    Release();
    return true;
}
