// The homepage page of the browser settings: the current and the phone's default homepage,
// with the extra soft key "Default", which asks whether to go back to the phone's default and
// on Yes copies "phone:homepage.user.default" into "browser:homepage".
#pragma once

#include <cstdint>

#include "browser/apps/settings/NaSettingOptions.h"

class NaHomepageSetting : public NaSettingDetails {
  public:
    static constexpr uint32_t kDefaultCommand = 18280; // the soft key, labelled by that text
    static constexpr uint32_t kQuestion = 18281;
    static constexpr int32_t kDialogMarker = 2; // "dr.NaSettings" of the question's answer
    static constexpr const char* kHomepageKey = "browser:homepage";
    static constexpr const char* kDefaultKey = "phone:homepage.user.default";
    void createView() override;
    bool handleCommand(NqEvent* event) override;
    bool handleDialogResponse(NqEvent* event) override;
    // Copies the phone's default into the homepage and shows the new values; false when the
    // phone has no default.
    bool useDefault();
};
