// The suite's default root application, used for the "root-app" container when the device layer
// gives no root application of its own: a short key prompt on a framed background; "0" opens
// the search site, "3" the alert application, "1" and "2" the operator's two provisioning
// profiles, and any other key starts the browser with its home page.
#pragma once

#include <cstdint>

#include "browser/finder/NqProxyApplication.h"

class NqTextView;

class DeviceRootApp : public NqProxyApplication {
  public:
    // The search site key "0" opens when "browser:search.url" holds none.
    static constexpr const char* kSearchSiteKey = "browser:search.url";
    static constexpr uint32_t kFillColor = 0xFFC8FFFF;
    static constexpr uint32_t kFrameColor = 0xFF0000FF;
    static constexpr uint32_t kTextColor = 0xFFFF0000;

    static NqApplication* Create();
    DeviceRootApp();
    ~DeviceRootApp() override;

    bool handleKey(uint16_t key) override;
    void draw(NqCanvas* canvas) override;
    NqTextView* prompt() const { return fPrompt; }

  private:
    NqTextView* fPrompt = nullptr;
};
