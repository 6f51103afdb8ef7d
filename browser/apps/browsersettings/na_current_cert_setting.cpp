// The current secure connection's certificates: rows over the glue's chain, details, and the
// page that says there is none.
#include "browser/apps/browsersettings/NaCurrentCertSetting.h"

#include <string>

#include "browser/apps/browsersettings/NaCertificateSetting.h"
#include "browser/apps/common/NqCommonDialog.h"
#include "browser/apps/common/nq_app_resources.h"
#include "browser/apps/settings/NaSettingsApp.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/menu/NqMenuView.h"
#include "browser/framework/view/widget/NqViewLayout.h"
#include "browser/framework/widgets/NqTextView.h"

namespace {

NaCurrentCertSetting::ChainProc g_chain = nullptr;

std::string text_of(NqMID* mid) {
    if (!mid) return "";
    int32_t n = NqMidGetSize(mid);
    const char* p = static_cast<const char*>(NqMidLock(mid));
    int32_t length = 0;
    while (p && length < n && p[length])
        length++;
    std::string s(p ? p : "", size_t(length));
    NqMidUnlock(mid);
    return s;
}

} // namespace

void NaCurrentCertSetting::SetChainSource(ChainProc proc) {
    g_chain = proc;
}

NaCurrentCertSource::~NaCurrentCertSource() {
    clear();
}

void NaCurrentCertSource::clear() {
    for (int32_t i = 0; i < fCount; i++) {
        delete fNames[i];
        delete fDetails[i];
        fNames[i] = fDetails[i] = nullptr;
    }
    fCount = 0;
}

int32_t NaCurrentCertSource::getFieldCount(int32_t kind) {
    return kind == kAllFields || kind == kStringFields ? 1 : 0;
}

bool NaCurrentCertSource::getString(NqString* out, int32_t number, int32_t row) {
    if (!NQ_CHECK_MSG(number < 1, "stringNumber < kStringFieldCount")) return false;
    if (row < 0 || row >= fCount) return false;
    *out = *fNames[row];
    return true;
}

const char* NaCurrentCertSource::detailsAt(int32_t row) const {
    return row >= 0 && row < fCount ? fDetails[row]->text() : nullptr;
}

void NaCurrentCertSource::reload(TVCertBlock* (*proc)()) {
    clear();
    TVCertBlock* chain = proc ? proc() : TVGetSecurityInfo();
    int32_t count = TVGetCertCount(chain);
    for (int32_t i = 0; i < count && fCount < kMaxRows; i++) {
        TVCertEntry* e = TVGetCertificateEntry(chain, i);
        if (!e) continue; // a certificate that does not decode is left out
        NqString* name = new NqString;
        NaRootCertSource::NameOf(text_of(e->subject).c_str(), name);
        static const struct {
            uint32_t label;
            const char* fallback;
        } kRows[] = {{18265, "Subject"},       {18267, "Issuer"},
                     {18261, "Serial number"}, {18262, "Signature algorithm"},
                     {18263, "Valid from"},    {18264, "Valid to"},
                     {18268, "Public Key"}};
        NqMID* const values[] = {e->subject,   e->issuer,   e->serial,   e->signatureAlg,
                                 e->notBefore, e->notAfter, e->publicKey};
        std::string details;
        for (int32_t k = 0; k < 7; k++) {
            NqString label;
            NqAppTextOr(kRows[k].label, kRows[k].fallback, &label);
            details += std::string(label.text()) + ":\n" + text_of(values[k]) + "\n";
        }
        fNames[fCount] = name;
        fDetails[fCount] = new NqString(details.c_str());
        fCount++;
        TVFreeCertificateEntry(e);
    }
    TVFreeSecurityInfo(chain);
    notifyChange(-1, NqDataSourceEvent::kUnknownChange);
}

NaCurrentCertSetting::NaCurrentCertSetting(ChainProc chain)
    : fSource(new NaCurrentCertSource), fRoots(chain) {}

NaCurrentCertSetting::~NaCurrentCertSetting() {
    releaseView();
    fSource->Release();
}

void NaCurrentCertSetting::createView() {
    fSource->reload(fRoots ? fRoots : g_chain);
    if (fSource->getRowCount() == 0 && !fRoots) {
        if (!CreateView(kMessageView)) return;
        NqView* message = fView->findByName("message", nullptr);
        if (!NQ_CHECK_MSG(message != nullptr, "pMessageView != nil")) return;
        NqString text;
        NqAppTextOr(kNoCertificateText, "This session was not established using a certificate",
                    &text);
        static_cast<NqTextView*>(message)->setText(text.text(), 0);
        return;
    }
    if (!CreateView(kListView)) return;
    fMenu = static_cast<NqMenuView*>(fView->findByName("settings-menu", nullptr));
    if (!NQ_CHECK_MSG(fMenu != nullptr, "fpMenu != nil")) return;
    NqEventSink::AddListener(fMenu, fApp);
    fMenu->setDataSource(fSource);
    fMenu->setSelection(0);
}

void NaCurrentCertSetting::setState(int32_t state) {
    if (state == kClosed) fMenu = nullptr;
    NaSettingElement::setState(state);
}

void NaCurrentCertSetting::showDetails() {
    const char* details = fMenu ? fSource->detailsAt(fMenu->getSelection()) : nullptr;
    if (!details) return;
    NqString title;
    NqAppTextOr(18266, "Certificate details", &title);
    NqCommonDialog::Show(details, NqCommonDialog::kOK, fApp ? fApp->getSinkID() : 0, title.text(),
                         0, 0);
}

bool NaCurrentCertSetting::handleCommand(NqEvent* event) {
    if (event->getType() == kCmd_NqEvent && NqCmdEvent::GetCommand(event) == kOpenCommand) {
        showDetails();
        return true;
    }
    return NaSettingElement::handleCommand(event);
}

bool NaCurrentCertSetting::handleWidgetEvent(NqEvent* event) {
    if (NqWidgetEvent::TypeOf(event) != NqWidgetEvent::kChosen) return false;
    showDetails();
    return true;
}
