// The root certificate lists of the browser settings ("rootcerts", or only the TLS list for
// "rootcerts-ssl"): one row per root certificate of the networking layer's root store, named
// by the text after "/CN=" of its subject, or after "/O=" without a common name, with its
// state ("Enabled"/"Disabled") under it. "Enable" or "Disable" is offered by the selected row's
// state and switches the certificate in the root store (which the next handshake uses);
// "Open" shows the certificate's details.
#pragma once

#include <cstdint>

#include "browser/apps/settings/NaSettingElement.h"
#include "browser/framework/content/nq_data_source.h"

class NqMenuView;
class NqX509;

class NaRootCertSource : public NqDataSource {
  public:
    static constexpr int32_t kMaxRows = 64;
    static constexpr int32_t kStringFieldCount = 2;
    ~NaRootCertSource() override;
    int32_t getRowCount() override { return fCount; }
    int32_t getFieldCount(int32_t kind) override;
    bool getString(NqString* out, int32_t number, int32_t row) override;
    // Reads the root store again (the rows' certificates, names and states).
    void reload();
    NqX509* at(int32_t row) const { return row >= 0 && row < fCount ? fCerts[row] : nullptr; }
    bool enabledAt(int32_t row) const { return row >= 0 && row < fCount && fEnabled[row]; }
    const char* nameAt(int32_t row) const;
    // The subject's common name, else its organisation, else the whole subject line.
    static void NameOf(const char* subject, NqString* out);

  private:
    void clear();
    NqX509* fCerts[kMaxRows] = {};
    NqString* fNames[kMaxRows] = {};
    bool fEnabled[kMaxRows] = {};
    int32_t fCount = 0;
    bool fHeld = false; // the root store, while rows point into it
};

class NaCertificateSetting : public NaSettingElement {
  public:
    static constexpr uint32_t kView = 25010;
    static constexpr uint32_t kOpenCommand = 17001;
    static constexpr uint32_t kEnableCommand = 17036;
    static constexpr uint32_t kDisableCommand = 17037;
    NaCertificateSetting();
    ~NaCertificateSetting() override;
    bool isEmpty() override { return false; }
    void createView() override;
    void setState(int32_t state) override;
    bool handleCommand(NqEvent* event) override;
    bool handleWidgetEvent(NqEvent* event) override;
    NaRootCertSource* getSource() const { return fSource; }
    NqMenuView* getMenu() const { return fMenu; }
    // Switches the selected certificate; false without one.
    bool setSelectedEnabled(bool enable);
    // The details of the selected certificate in a dialog titled "Certificate details".
    void showDetails();

  private:
    void updateKeys();
    NaRootCertSource* fSource;
    NqMenuView* fMenu = nullptr;
};
