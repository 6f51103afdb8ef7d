// The browser's settings ("bsettings", service "BrowserSettings"): the settings engine over the
// tree of layout 25011, with a store that converts the browser's own keys (scroll step, text
// entry speed, homepage, current proxy) between their stored form and the options shown.
#pragma once

#include <cstdint>

#include "browser/apps/settings/NaSettingsApp.h"
#include "browser/apps/settings/NaSettingsStore.h"

class NaBrowserSettingsValueStore : public NaSettingsStore {
  public:
    static constexpr uint32_t kTree = 25011;
    static constexpr uint16_t kNetworkResetCode = 33;
    bool getString(const char* key, NqString* out) override;
    bool setString(const char* key, const char* text) override;
    bool loadTree(NqRODom* dom) override;
    NqImage* getDefaultIcon(int32_t kind) override;
};

class NaBrowserSettingsApp : public NaSettingsApp {
  public:
    NaBrowserSettingsApp();
    ~NaBrowserSettingsApp() override;
    NaSettingsStore* getStore() override { return fStore; }
    // The browser's own element types ("proxylist", "homepage"), the engine's for the rest.
    NaSettingElement* createElement(const NqRODom* dom, const NqRODomNode* node) override;

  private:
    NaBrowserSettingsValueStore* fStore;
};

// The application table's factory (row "bsettings").
NqApplication* bsettings();
