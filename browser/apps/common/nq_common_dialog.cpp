#include "browser/apps/common/NqCommonDialog.h"

#include <cstdio>

#include "browser/apps/common/NqFormatString.h"
#include "browser/apps/common/nq_app_resources.h"
#include "browser/apps/common/nq_app_strings.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

// Standard commands of the button sets.
enum : uint8_t { kCmdCancel = 2, kCmdExit = 10, kCmdOK = 18 };
// Texts of the system resources used as labels.
enum : uint32_t { kSysYes = 3, kSysNo = 4, kSysOverwrite = 7, kSysDownload = 8 };
// A name takes upper and lower case, digits, words and symbols.
constexpr uint32_t kNameInputModes = 0x1F;

// Owns the half-built dialog and the events not yet handed to it: an exception passing (out
// of memory, a missing resource) deletes them, so nothing is shown and nothing posted.
class DialogGuard : public NqStackCleanup {
  public:
    ~DialogGuard() override {
        for (NqEvent*& e : fEvents) {
            delete e;
            e = nullptr;
        }
        delete fDialog;
    }
    void hold(NqEvent* e) {
        for (NqEvent* slot : fEvents)
            if (slot == e) return; // held once, deleted once
        for (NqEvent*& slot : fEvents)
            if (!slot) {
                slot = e;
                return;
            }
        NQ_ASSERT_MSG(false, "guard slots");
    }
    // The event now belongs to the dialog.
    void handed(NqEvent* e) {
        for (NqEvent*& slot : fEvents)
            if (slot == e) slot = nullptr;
    }
    NqDialog* release() {
        NqDialog* d = fDialog;
        fDialog = nullptr;
        return d;
    }
    NqDialog* fDialog = nullptr;

  private:
    NqEvent* fEvents[4] = {};
};

void sysText(NqResources* sys, uint32_t id, NqString* out) {
    if (!sys || !sys->getString(id, out)) out->set("**not found**");
}

// An action soft key answered by the event (taken).
void action(DialogGuard& g, const char* label, uint8_t command, NqEvent* e) {
    g.hold(e);
    if (label)
        g.fDialog->addAction(label, command, e, true);
    else
        g.fDialog->addStandardAction(command, e, true);
    g.handed(e);
}

void dismiss(DialogGuard& g, NqEvent* e,
             NqDialog::DismissTrigger trigger = NqDialog::kUserDismiss_Trigger) {
    g.hold(e);
    g.fDialog->setDismissAction(e, trigger);
    g.handed(e);
}

// On the calling application when there is one, else on the suite's own.
uint32_t show(DialogGuard& g) {
    return NqDialog::show(g.release(), NqApplication::GetCurrApp(), nullptr);
}

void addLine(NqDialog* d, uint32_t id, const char* arg) {
    NqString line;
    NqAppFormat(&line, id, &arg, 1);
    d->addText(line.text());
}

void addSizeLine(NqDialog* d, uint32_t size) {
    NqString line;
    NqFormatString::FormatSizeLine(&line, size);
    d->addText(line.text());
}

// Download (18, 0) and Cancel (2, 1), dismissal 1: the offer of a download or a certificate.
void offerKeys(DialogGuard& g, uint32_t sink) {
    NqString download;
    NqAppText(kNqStrDownload, &download);
    action(g, download.text(), kCmdOK, NqCommonDialog::NewEvent(NqCommonDialog::kPositive, sink));
    action(g, nullptr, kCmdCancel, NqCommonDialog::NewEvent(NqCommonDialog::kNegative, sink));
    dismiss(g, NqCommonDialog::NewEvent(NqCommonDialog::kNegative, sink));
}

} // namespace

// --- events ------------------------------------------------------------------------------------

uint16_t NqCommonDialog::EventType() {
    // Looked up each time: the registry empties when the event module stops.
    uint16_t type = 6; // "not registered"
    if (NqEvent::LookupType("common-dialog", &type)) return type;
    bool success = NqEvent::RegisterCustomType("common-dialog", &type);
    NQ_ASSERT_MSG(success, "success");
    return type;
}

void NqCommonDialog_Start() {
    NqCommonDialog::EventType();
}

bool NqCommonDialog::IsDialogEvent(const NqEvent* e) {
    return e && e->getType() != 6 && e->getType() == EventType();
}

NqEvent* NqCommonDialog::FromEvent(NqEvent* e) {
    return IsDialogEvent(e) ? e : nullptr;
}

NqEvent* NqCommonDialog::NewEvent(int32_t response, uint32_t sink) {
    NqEvent* e = new NqEvent(EventType(), sink);
    e->setFast16(uint16_t(response));
    return e;
}

int32_t NqCommonDialog::EventResponse(const NqEvent* e) {
    return e ? int32_t(e->getFast16()) : 0;
}

void NqCommonDialog::SetResponse(NqEvent* e, int32_t response) {
    if (!NQ_CHECK_MSG(e != nullptr, "pEvent != nil")) return;
    if (IsDialogEvent(e))
        e->setFast16(uint16_t(response));
    else
        e->addInt(kResponseParam, response); // replaces an earlier value
}

bool NqCommonDialog::GetResponse(const NqEvent* e, int32_t* response) {
    if (!NQ_CHECK_MSG(response != nullptr, "pResponse != nil")) return false;
    if (!e) return false;
    if (IsDialogEvent(e)) {
        *response = EventResponse(e);
        return true;
    }
    return e->findInt(kResponseParam, response);
}

NqEvent* NqCommonDialog::CopyEvent(const NqEvent* e, int32_t response) {
    NqEvent* copy = new NqEvent(*e);
    SetResponse(copy, response);
    return copy;
}

// --- the button sets ---------------------------------------------------------------------------

uint32_t NqCommonDialog::Show(const char* message, int32_t kind, uint32_t sink, const char* title,
                              int32_t timeoutMs, int32_t intent) {
    return ShowForEvent(NewEvent(kPositive, sink), message, kind, title, timeoutMs, intent);
}

uint32_t NqCommonDialog::ShowForEvent(NqEvent* event, const char* message, int32_t kind,
                                      const char* title, int32_t timeoutMs, int32_t intent,
                                      bool answerAnyDismissal) {
    const NqDialog::DismissTrigger trigger =
        answerAnyDismissal ? NqDialog::kAnyDismiss_Trigger : NqDialog::kUserDismiss_Trigger;
    if (!NQ_CHECK_MSG(event != nullptr, "pEvent != nil")) return 0;
    DialogGuard g;
    g.hold(event);
    g.fDialog = new NqDialog(intent);
    NqDialog* d = g.fDialog;
    d->setKind(kind);
    d->addText(message ? message : "");
    if (title) d->setTitle(title);
    if (timeoutMs != 0) {
        NqEvent* timer = CopyEvent(event, kPositive);
        g.hold(timer);
        d->setTimeout(timeoutMs, timer);
        g.handed(timer);
    }
    NqString yes, no, overwrite, download;
    if (kind == kOverwriteCancel || kind == kDownloadCancel || kind == kYesNo) {
        NqResources* sys = NqResourceFactory::OpenSystem();
        sysText(sys, kSysYes, &yes);
        sysText(sys, kSysNo, &no);
        sysText(sys, kSysOverwrite, &overwrite);
        sysText(sys, kSysDownload, &download);
        if (sys) sys->Release();
    }
    // The second answer: response 1 for the sets with a negative button, 3 for OK/Exit.
    NqEvent* second = nullptr;
    if (kind == kCancel || kind == kProgressCancel) {
        SetResponse(event, kNegative);
    } else {
        SetResponse(event, kPositive);
        if (kind == kOKCancel || kind == kOverwriteCancel || kind == kDownloadCancel ||
            kind == kYesNo) {
            second = CopyEvent(event, kNegative);
        } else if (kind == kOKExit) {
            second = CopyEvent(event, kExit);
        }
    }
    if (second) g.hold(second);
    switch (kind) {
    case kOK:
        dismiss(g, CopyEvent(event, kPositive), trigger);
        action(g, nullptr, kCmdOK, event);
        break;
    case kCancel:
        dismiss(g, CopyEvent(event, kNegative), trigger);
        action(g, nullptr, kCmdCancel, event);
        break;
    case kProgressCancel:
        d->addProgressEntry(1, 0, false, false, nullptr);
        dismiss(g, CopyEvent(event, kNegative), trigger);
        action(g, nullptr, kCmdCancel, event);
        break;
    case kOKCancel:
    case kOverwriteCancel:
    case kDownloadCancel:
    case kYesNo: {
        const char* first = kind == kOverwriteCancel ? overwrite.text()
                            : kind == kDownloadCancel ? download.text()
                            : kind == kYesNo         ? yes.text()
                                                     : nullptr;
        dismiss(g, CopyEvent(event, kNegative), trigger);
        action(g, first, kCmdOK, event);
        g.handed(second);
        action(g, kind == kYesNo ? no.text() : nullptr, kCmdCancel, second);
        break;
    }
    case kOKExit:
        dismiss(g, CopyEvent(event, kExit), trigger);
        action(g, nullptr, kCmdOK, event);
        g.handed(second);
        action(g, nullptr, kCmdExit, second);
        break;
    default:
        // No soft keys and no dismissal: only the time-out's copy can answer.
        d->setAllowUserDismissal(false);
        break;
    }
    return show(g);
}

uint32_t NqCommonDialog::ShowNotice(const char* message, uint32_t sink, const char* title,
                                    int32_t timeoutMs) {
    return ShowNoticeForEvent(NewEvent(kPositive, sink), message, title, timeoutMs);
}

uint32_t NqCommonDialog::ShowNoticeForEvent(NqEvent* event, const char* message,
                                            const char* title, int32_t timeoutMs) {
    // The console keeps a line of every notice.
    char line[200];
    snprintf(line, sizeof line, "notice %s\n", message ? message : "");
    DevPrintText(line);
    return ShowForEvent(event, message, kOK, title, timeoutMs, NqDialog::kError_Intent);
}

uint32_t NqCommonDialog::ShowSaved(const char* name, uint32_t sink) {
    NqString text;
    NqAppFormat(&text, kNqStrSavedSuccessfully, &name, 1);
    return Show(text.text(), kOK, sink, nullptr, 0, NqDialog::kNotice_Intent);
}

uint32_t NqCommonDialog::ShowNoSpaceForDownload(uint32_t sink) {
    NqString text;
    NqAppText(kNqStrNoSpaceForDownload, &text);
    return Show(text.text(), kOK, sink, nullptr, 0, NqDialog::kError_Intent);
}

uint32_t NqCommonDialog::ConfirmDelete(uint32_t sink) {
    return ConfirmDeleteForEvent(NewEvent(kPositive, sink));
}

uint32_t NqCommonDialog::ConfirmDeleteForEvent(NqEvent* event) {
    NqString text;
    NqAppText(kNqStrConfirmDelete, &text);
    return ShowForEvent(event, text.text(), kYesNo, nullptr, 0, NqDialog::kWarning_Intent);
}

uint32_t NqCommonDialog::ShowRename(NqEvent* event, const char* prompt, const char* initialText,
                                    int32_t maxChars, int32_t inputMode, const char* entryName) {
    if (!NQ_CHECK_MSG(event != nullptr, "pEvent != nil")) return 0;
    DialogGuard g;
    g.hold(event);
    g.fDialog = new NqDialog(NqDialog::kChoice_Intent);
    g.fDialog->addText(prompt ? prompt : "");
    // Two-pass editing: the toolkit's auto-edit field with input modes leaves the install
    // with an exception (the application ends).
    int32_t entry = g.fDialog->addInputEntry(initialText ? initialText : "", inputMode, 1,
                                             entryName ? entryName : kNewNameEntry, 0,
                                             kNameInputModes,
                                             0, nullptr, nullptr, NqDialog::kNoInputMode,
                                             NqDialog::kNoInputCase);
    if (maxChars > 0) g.fDialog->setEntryMaxCharacters(entry, maxChars);
    SetResponse(event, kPositive);
    NqEvent* cancel = CopyEvent(event, kNegative);
    g.hold(cancel);
    action(g, nullptr, kCmdOK, event);
    g.handed(cancel);
    action(g, nullptr, kCmdCancel, cancel);
    return show(g);
}

uint32_t NqCommonDialog::ShowDownloadComplete(const char* location, bool offerContinue,
                                              uint32_t sink, const char* name, uint32_t size) {
    DialogGuard g;
    g.fDialog = new NqDialog(NqDialog::kNotice_Intent);
    NqString device;
    if (!location) {
        NqAppText(kNqStrDevice, &device);
        location = device.text();
    }
    addLine(g.fDialog, kNqStrDownloadCompleted, location);
    addLine(g.fDialog, kNqStrNameLine, name ? name : "");
    addSizeLine(g.fDialog, size);
    NqString launch, back, more;
    NqAppText(kNqStrLaunch, &launch);
    NqAppText(kNqStrDownloadBack, &back);
    action(g, launch.text(), kCmdOK, NewEvent(kPositive, sink));
    action(g, back.text(), kCmdCancel, NewEvent(kNegative, sink));
    if (offerContinue) {
        NqAppText(kNqStrContinueBrowsing, &more);
        action(g, more.text(), kCmdCancel, NewEvent(kContinue, sink));
    }
    dismiss(g, NewEvent(kNegative, sink));
    return show(g);
}

uint32_t NqCommonDialog::ShowDownloadDetails(const char* name, uint8_t major, uint8_t minor,
                                             uint8_t micro, const char* vendor,
                                             const char* description, uint32_t size,
                                             uint32_t sink, const char* type) {
    DialogGuard g;
    g.fDialog = new NqDialog(NqDialog::kNotice_Intent);
    NqDialog* d = g.fDialog;
    if (name) addLine(d, kNqStrNameLine, name);
    if (type) addLine(d, kNqStrTypeLine, type);
    char v[3][4];
    snprintf(v[0], sizeof v[0], "%u", major);
    snprintf(v[1], sizeof v[1], "%u", minor);
    snprintf(v[2], sizeof v[2], "%u", micro);
    const char* parts[3] = {v[0], v[1], v[2]};
    NqString version;
    NqAppFormat(&version, kNqStrVersion3Line, parts, 3);
    d->addText(version.text());
    addSizeLine(d, size);
    if (vendor) addLine(d, kNqStrVendorLine, vendor);
    if (description) addLine(d, kNqStrDescriptionLine, description);
    offerKeys(g, sink);
    return show(g);
}

uint32_t NqCommonDialog::ShowCertificate(const char* heading, const Certificate& c,
                                         uint32_t sink) {
    DialogGuard g;
    g.fDialog = new NqDialog(NqDialog::kNotice_Intent);
    NqDialog* d = g.fDialog;
    d->addText(heading ? heading : "");
    char version[16];
    snprintf(version, sizeof version, "%d", c.version);
    addLine(d, kNqStrVersionLine, version);
    if (c.serial) addLine(d, kNqStrSerialLine, c.serial);
    addLine(d, kNqStrSignatureLine, c.signatureAlgorithm ? c.signatureAlgorithm : "");
    addLine(d, kNqStrIssuerLine, c.issuer ? c.issuer : "");
    addLine(d, kNqStrSubjectLine, c.subject ? c.subject : "");
    addLine(d, kNqStrValidFromLine, c.validFrom ? c.validFrom : "");
    addLine(d, kNqStrValidToLine, c.validTo ? c.validTo : "");
    offerKeys(g, sink);
    return show(g);
}
