// The root certificate lists: rows over the root store, Enable/Disable through it, details.
#include <cstring>
#include <string>

#include "browser/apps/browsersettings/NaCertificateSetting.h"
#include "browser/apps/common/NqCommonDialog.h"
#include "browser/apps/common/nq_app_resources.h"
#include "browser/apps/settings/NaSettingsApp.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_certificate.h"
#include "browser/framework/security/nq_security.h"
#include "browser/framework/security/nq_x509.h"
#include "browser/framework/text/nq_string.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/menu/NqMenuView.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/view/widget/NqViewLayout.h"

namespace {

// The value of "/FIELD=" in a one-line name, up to the next "/"; false when absent.
bool field_of(const char* subject, const char* field, std::string* out) {
    std::string line(subject ? subject : "");
    std::string tag = std::string("/") + field + "=";
    size_t at = line.find(tag);
    if (at == std::string::npos) return false;
    at += tag.size();
    size_t end = line.find('/', at);
    *out = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
    return !out->empty();
}

} // namespace

NaRootCertSource::~NaRootCertSource() {
    clear();
    if (fHeld) NqSecurityReleaseRootStore();
}

void NaRootCertSource::clear() {
    for (int32_t i = 0; i < fCount; i++) {
        delete fNames[i];
        fNames[i] = nullptr;
        fCerts[i] = nullptr;
    }
    fCount = 0;
}

int32_t NaRootCertSource::getFieldCount(int32_t kind) {
    return kind == kAllFields || kind == kStringFields ? kStringFieldCount : 0;
}

bool NaRootCertSource::getString(NqString* out, int32_t number, int32_t row) {
    if (!NQ_CHECK_MSG(number < kStringFieldCount, "stringNumber < kStringFieldCount")) return false;
    if (row < 0 || row >= fCount) return false;
    if (number == 0) {
        out->set(nameAt(row));
        return true;
    }
    out->set(fEnabled[row] ? "Enabled" : "Disabled");
    return true;
}

const char* NaRootCertSource::nameAt(int32_t row) const {
    return row >= 0 && row < fCount && fNames[row] ? fNames[row]->text() : "";
}

void NaRootCertSource::NameOf(const char* subject, NqString* out) {
    std::string name;
    if (field_of(subject, "CN", &name) || field_of(subject, "O", &name))
        out->set(name.c_str());
    else
        out->set(subject ? subject : "");
}

void NaRootCertSource::reload() {
    clear();
    // The rows point into the store: it is held (and kept from the memory reclaimer) until
    // the rows go.
    NqX509Store* store = AcquireGlobalRootStore();
    if (fHeld) NqSecurityReleaseRootStore();
    fHeld = store != nullptr;
    if (!store) return;
    NqX509* certs[kMaxRows];
    int32_t enabled = NqSecurityGetCerts(store, certs, kMaxRows, kNqCertsEnabled);
    int32_t all = NqSecurityGetCerts(store, certs, kMaxRows, kNqCertsAll);
    for (int32_t i = 0; i < all && fCount < kMaxRows; i++) {
        NqX509* c = certs[i];
        if (!c || c->usage() != NqX509::kUsageTls) continue;
        NqMID* subject = c->GetSubject();
        NqString* name = new NqString;
        NameOf(subject ? static_cast<const char*>(NqMidGetPtr(subject)) : "", name);
        if (subject) NqMidDelete(subject);
        fCerts[fCount] = c;
        fNames[fCount] = name;
        fEnabled[fCount] = i < enabled;
        fCount++;
    }
    notifyChange(-1, NqDataSourceEvent::kUnknownChange);
}

NaCertificateSetting::NaCertificateSetting() : fSource(new NaRootCertSource) {}

NaCertificateSetting::~NaCertificateSetting() {
    releaseView();
    fSource->Release();
}

void NaCertificateSetting::createView() {
    if (!CreateView(kView)) return;
    fMenu = static_cast<NqMenuView*>(fView->findByName("settings-menu", nullptr));
    if (!NQ_CHECK_MSG(fMenu != nullptr, "fpMenu != nil")) return;
    fSource->reload();
    NqEventSink::AddListener(fMenu, fApp);
    fMenu->setDataSource(fSource);
    fMenu->setSelection(0);
    if (NqSoftKeys* keys = fView->getSoftKeys()) {
        NqString enable, disable;
        NqAppTextOr(kEnableCommand, "Enable", &enable);
        NqAppTextOr(kDisableCommand, "Disable", &disable);
        uint32_t sink = fApp ? fApp->getSinkID() : 0;
        keys->addCommand(kEnableCommand, 0, sink, enable.text(), nullptr, 0);
        keys->addCommand(kDisableCommand, 0, sink, disable.text(), nullptr, 0);
    }
    updateKeys();
}

void NaCertificateSetting::updateKeys() {
    NqSoftKeys* keys = fView ? fView->getSoftKeys() : nullptr;
    if (!keys || !fMenu) return;
    int32_t row = fMenu->getSelection();
    bool any = fSource->at(row) != nullptr;
    bool enabled = fSource->enabledAt(row);
    uint32_t sink = fApp ? fApp->getSinkID() : 0;
    const uint8_t shown = NqSKItem::kVisible_Flag | NqSKItem::kEnabled_Flag;
    if (NqSKItem* e = keys->findCommand(kEnableCommand, 0, sink))
        e->setFlag(shown, any && !enabled);
    if (NqSKItem* d = keys->findCommand(kDisableCommand, 0, sink))
        d->setFlag(shown, any && enabled);
    fView->softKeysChanged();
}

void NaCertificateSetting::setState(int32_t state) {
    if (state == kClosed) fMenu = nullptr;
    NaSettingElement::setState(state);
}

bool NaCertificateSetting::setSelectedEnabled(bool enable) {
    if (!fMenu) return false;
    int32_t row = fMenu->getSelection();
    NqX509* cert = fSource->at(row);
    if (!cert) return false;
    // The store is held while the certificate moves between its lists.
    NqX509Store* store = AcquireGlobalRootStore();
    bool done = store && NqSecuritySetCertEnabled(cert, enable);
    if (store) NqSecurityReleaseRootStore();
    fSource->reload();
    if (row < fSource->getRowCount()) fMenu->setSelection(row);
    updateKeys();
    return done;
}

void NaCertificateSetting::showDetails() {
    NqX509* cert = fMenu ? fSource->at(fMenu->getSelection()) : nullptr;
    if (!cert) return;
    NqCertificate* c = NqCertificate::FromRoot(cert);
    if (!c) return;
    static const struct {
        uint32_t label;
        const char* fallback;
        int32_t text;
    } kRows[] = {{18265, "Subject", NqCertificate::kSubject},
                 {18267, "Issuer", NqCertificate::kIssuer},
                 {18261, "Serial number", NqCertificate::kSerial},
                 {18262, "Signature algorithm", NqCertificate::kSignatureAlg},
                 {18263, "Valid from", NqCertificate::kValidFrom},
                 {18264, "Valid to", NqCertificate::kValidUntil},
                 {18268, "Public Key", NqCertificate::kPublicKey}};
    std::string message;
    for (const auto& r : kRows) {
        NqString label;
        NqAppTextOr(r.label, r.fallback, &label);
        message += std::string(label.text()) + ":\n" + c->text(r.text) + "\n";
    }
    c->Release();
    NqString title;
    NqAppTextOr(18266, "Certificate details", &title);
    NqCommonDialog::Show(message.c_str(), NqCommonDialog::kOK, fApp ? fApp->getSinkID() : 0,
                         title.text(), 0, 0);
}

bool NaCertificateSetting::handleCommand(NqEvent* event) {
    if (event->getType() == kCmd_NqEvent) {
        uint32_t command = NqCmdEvent::GetCommand(event);
        if (command == kEnableCommand || command == kDisableCommand) {
            setSelectedEnabled(command == kEnableCommand);
            return true;
        }
        if (command == kOpenCommand) {
            showDetails();
            return true;
        }
    }
    return NaSettingElement::handleCommand(event);
}

bool NaCertificateSetting::handleWidgetEvent(NqEvent* event) {
    int32_t type = NqWidgetEvent::TypeOf(event);
    if (type == NqWidgetEvent::kChosen) {
        showDetails();
        return true;
    }
    if (type == NqWidgetEvent::kChecked || type == NqWidgetEvent::kSelectionChanged) {
        updateKeys();
        return false;
    }
    return false;
}
