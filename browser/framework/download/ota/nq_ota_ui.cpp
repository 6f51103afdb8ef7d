// The OTA download's dialogs over the suite's common dialogs.
#include "browser/framework/download/ota/nq_ota_ui.h"

#include <cstdio>

#include "browser/apps/ams/NqCategorySupport.h"
#include "browser/apps/common/NqCommonDialog.h"
#include "browser/finder/NqFinderPicker.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/download/nq_descriptor.h"
#include "browser/framework/download/nq_download_service.h"
#include "browser/framework/storage/posix/nq_category.h"
#include "browser/framework/text/nq_string.h"
#include "browser/framework/view/dialog/NqDialog.h"

namespace {

uint32_t common_show(const NqOtaDialog& d, uint32_t target) {
    if (d.op == NqOtaUI::kCompletion)
        return NqCommonDialog::ShowDownloadComplete(d.location, d.offerNext, target, d.name,
                                                    d.size);
    if (d.op == NqOtaUI::kSigner && d.certificate)
        return NqCommonDialog::ShowCertificate(d.text, *d.certificate, target);
    if (d.op == NqOtaUI::kNotice || d.op == NqOtaUI::kStatusNotice ||
        d.op == NqOtaUI::kNoticeTextOnly)
        return NqCommonDialog::ShowNotice(d.text, target, nullptr, 0);
    return NqCommonDialog::Show(d.text, d.kind, target, nullptr, 0, 0);
}

void common_close(uint32_t dialog) {
    NqDialog::Dismiss(dialog, nullptr);
}

// The finder's folder picker: a pick by the roles, with the two labels as its select verb.
void finder_pick(NqEvent* answer, uint32_t roles, const char* select, const char* here) {
    NqStringPairRef* verb = new NqStringPairRef(select, here);
    NqFinderPicker::PickFilesByRole(answer, roles, verb, nullptr);
    verb->Release();
}

const NqOtaDialogs kCommonDialogs = {common_show, common_close, finder_pick};
const NqOtaDialogs* g_dialogs = &kCommonDialogs;

} // namespace

const NqOtaDialogs* NqOtaSetDialogs(const NqOtaDialogs* dialogs) {
    const NqOtaDialogs* previous = g_dialogs;
    g_dialogs = dialogs ? dialogs : &kCommonDialogs;
    return previous;
}

int32_t NqOtaUI::StatusString(int32_t status) {
    switch (status) {
    case 1: return kNqDlStrNotEnoughMemory;
    case 4: return kNqDlStrInvalidObject;
    case 5:
    case 6:
    case 7: return kNqDlStrInvalidDescriptor;
    case 9: return kNqDlStrNotSupported;
    case 11: return kNqDlStrUnableToSave;
    case 12: return kNqDlStrUntrusted;
    case 13: return kNqDlStrNotNotified;
    default: return kNqDlStrUnableToComplete;
    }
}

void NqOtaUI::close() {
    if (fDialog) g_dialogs->close(fDialog);
    fDialog = 0;
    fAwaitingUserResponse = false;
}

bool NqOtaUI::show(int32_t op, int32_t kind, const char* text, int32_t status, bool waits) {
    if (fClosed) return false;
    if (fDialog) g_dialogs->close(fDialog);
    fDialog = 0;
    NqOtaDialog d = {op, kind, text ? text : "", nullptr, nullptr, 0, false, waits};
    fStatus = status;
    fAwaitingUserResponse = waits;
    fDialog = g_dialogs->show(d, fTarget);
    return true;
}

void NqOtaUI::showNotTrusted(int32_t status) {
    show(kNotTrusted, 4, NqDownloadString(kNqDlStrNotTrusted), status, true);
}

void NqOtaUI::showUnsupportedType(int32_t status, const char* type) {
    char text[160];
    snprintf(text, sizeof text, NqDownloadString(kNqDlStrTypeNotSupported), type ? type : "");
    show(kUnsupportedType, 2, text, status, true);
}

void NqOtaUI::showStorage(int32_t status) {
    show(kStorage, 0, NqDownloadString(kNqDlStrNotEnoughMemory), status, true);
}

void NqOtaUI::showDuplicate(int32_t status, int32_t compare) {
    int32_t id = compare == 0 ? kNqDlStrSameVersion
                 : compare == 1 ? kNqDlStrOlderVersion
                 : compare == -1 ? kNqDlStrNewerVersion : 0;
    if (!id) return;
    show(kDuplicate, 3, NqDownloadString(id), status, true);
}

void NqOtaUI::showQuestion(int32_t status, const char* text) {
    show(kQuestion, 3, text, status, true);
}

void NqOtaUI::showDetails(int32_t status) {
    // Name, version, vendor, description, size and the category of the type.
    NqString text;
    const char* name = fDescriptor ? fDescriptor->attributeAt(NqDescriptor::kName) : nullptr;
    const char* vendor = fDescriptor ? fDescriptor->attributeAt(NqDescriptor::kVendor) : nullptr;
    const char* description =
        fDescriptor ? fDescriptor->attributeAt(NqDescriptor::kDescription) : nullptr;
    const char* type = fDescriptor ? fDescriptor->attributeAt(NqDescriptor::kType) : nullptr;
    char line[96];
    text.append(name ? name : "");
    if (fDescriptor) {
        snprintf(line, sizeof line, " %u.%u.%u", unsigned(fDescriptor->major()),
                 unsigned(fDescriptor->minor()), unsigned(fDescriptor->micro()));
        text.append(line);
    }
    if (vendor) {
        text.append(", ");
        text.append(vendor);
    }
    if (description) {
        text.append(": ");
        text.append(description);
    }
    if (fDescriptor) {
        snprintf(line, sizeof line, " (%d bytes", int(fDescriptor->size()));
        text.append(line);
        NqString folder, category;
        if (type && NqCategory::GetFirstEntry(type, NqCategoryFilter{0, 57}, &folder) &&
            NqCategory::GetDisplayName(folder.text(), &category, false) && !category.isEmpty()) {
            text.append(", ");
            text.append(category.text());
        }
        text.append(")");
    }
    show(kDetails, 2, text.text(), status, true);
}

void NqOtaUI::showNoticeText(int32_t status, const char* text) {
    show(kNoticeText, 4, text, status, true);
}

void NqOtaUI::showFolderPicker(NqEvent* answer, const char* type) {
    NQ_ASSERT_MSG(!fAwaitingUserResponse, "!fAwaitingUserResponse");
    if (fClosed) {
        delete answer;
        return;
    }
    if (fDialog) g_dialogs->close(fDialog);
    fDialog = 0;
    fAwaitingUserResponse = true;
    uint32_t roles = type ? NqService::GetContentTypeFlags(type) : 0;
    auto pick = g_dialogs->pickFolder ? g_dialogs->pickFolder : finder_pick;
    pick(answer, roles, NqDownloadString(kNqDlStrSave), NqDownloadString(kNqDlStrSaveHere));
}

void NqOtaUI::showCompletion(const char* title, bool showNext, const char* name, uint32_t size) {
    if (fClosed) return;
    if (fDialog) g_dialogs->close(fDialog);
    NqOtaDialog d = {kCompletion, 0, "", name ? name : "", title, size, showNext, true};
    fStatus = 0;
    fAwaitingUserResponse = true;
    fDialog = g_dialogs->show(d, fTarget);
}

void NqOtaUI::showSigner(int32_t status, const NqCommonDialog::Certificate* certificate) {
    if (fClosed) return;
    if (fDialog) g_dialogs->close(fDialog);
    char text[160];
    snprintf(text, sizeof text, NqDownloadString(kNqDlStrSigned), "");
    NqOtaDialog d = {kSigner, 2, text, nullptr, nullptr, 0, false, true, certificate};
    fStatus = status;
    fAwaitingUserResponse = true;
    fDialog = g_dialogs->show(d, fTarget);
}

void NqOtaUI::showDeleteData(int32_t status) {
    show(kDeleteData, 6, NqDownloadString(kNqDlStrDeleteData), status, true);
}

void NqOtaUI::showAppRunning(int32_t status) {
    show(kAppRunning, 2, NqDownloadString(kNqDlStrAppRunning), status, true);
}

void NqOtaUI::showNotice(int32_t stringID) {
    show(kNotice, 0, NqDownloadString(stringID), 0, true);
}

void NqOtaUI::showStatusNotice(int32_t status) {
    if (show(kStatusNotice, 0, NqDownloadString(StatusString(status)), status, true))
        fStatus = status;
}

void NqOtaUI::showNoticeTextOnly(int32_t status, const char* text) {
    show(kNoticeTextOnly, 0, text, 0, true);
    (void)status;
}

void NqOtaUI::showSendingReport() {
    show(kSendingReport, 1, NqDownloadString(kNqDlStrSendingReport), fStatus, false);
}

void NqOtaUI::showVerifying() {
    show(kVerifying, 1, NqDownloadString(kNqDlStrVerifying), fStatus, false);
}

void NqOtaUI::showProcessing() {
    show(kProcessing, 5, NqDownloadString(kNqDlStrProcessing), fStatus, true);
}
