// The certificates of the current secure connection ("currentcerts"): one row per certificate
// of the chain the engine glue keeps for the page shown (TVGetSecurityInfo), named as the root
// lists name theirs; Open or a chosen row shows its details. Without a secure connection the
// page says "This session was not established using a certificate". The same page over the
// glue's trusted WTLS certificates is the WTLS root list ("rootcerts-wtls"), empty when there
// are none.
#pragma once

#include <cstdint>

#include "browser/apps/settings/NaSettingElement.h"
#include "browser/framework/content/nq_data_source.h"

class NqMenuView;
struct TVCertBlock;

class NaCurrentCertSource : public NqDataSource {
  public:
    static constexpr int32_t kMaxRows = 16;
    ~NaCurrentCertSource() override;
    int32_t getRowCount() override { return fCount; }
    int32_t getFieldCount(int32_t kind) override;
    bool getString(NqString* out, int32_t number, int32_t row) override;
    // Reads the chain again; the rows' names and their details' texts.
    void reload(TVCertBlock* (*chain)());
    const char* detailsAt(int32_t row) const;

  private:
    void clear();
    NqString* fNames[kMaxRows] = {};
    NqString* fDetails[kMaxRows] = {};
    int32_t fCount = 0;
};

class NaCurrentCertSetting : public NaSettingElement {
  public:
    static constexpr uint32_t kListView = 25010;
    static constexpr uint32_t kMessageView = 25017;
    static constexpr uint32_t kNoCertificateText = 18260;
    static constexpr uint32_t kOpenCommand = 17001;
    // Where the chain comes from: the glue's TVGetSecurityInfo unless a test gives its own
    // (nil restores it). The block is freed with TVFreeSecurityInfo.
    using ChainProc = TVCertBlock* (*)();
    static void SetChainSource(ChainProc proc);

    // chain nil: the current connection's; else a root list read through chain.
    explicit NaCurrentCertSetting(ChainProc chain = nullptr);
    ~NaCurrentCertSetting() override;
    bool isEmpty() override { return false; }
    void createView() override;
    void setState(int32_t state) override;
    bool handleCommand(NqEvent* event) override;
    bool handleWidgetEvent(NqEvent* event) override;
    NaCurrentCertSource* getSource() const { return fSource; }
    NqMenuView* getMenu() const { return fMenu; } // nil on the page without a certificate
    void showDetails();

  private:
    NaCurrentCertSource* fSource;
    NqMenuView* fMenu = nullptr;
    ChainProc fRoots;
};
