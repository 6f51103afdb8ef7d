// The about screen ("about" in the application table): a scrolling text of the product banner
// with the suite's version, the build date and time and the build options, titled from the
// application texts, with Back and Cancel. Started through a service request, it answers the
// request's response with result 1 when it closes.
#pragma once

#include <cstdint>

#include "browser/framework/view/NqApplication.h"

class NaAboutApp : public NqApplication {
  public:
    static constexpr uint32_t kLayout = 25019; // a string resource holding the mark-up
    static constexpr uint32_t kBackground = 0xFFFFFFFF;

    NaAboutApp();
    ~NaAboutApp() override;
    bool HandleEvent(NqEvent* event) override;
    void inflate(const NqRODom* dom, const NqRODomNode* node) override;
    void onDraw(NqCanvas* canvas) override;
    // The screen from its layout (one reference); nil without resources or layout.
    static NqApplication* Create();
    // The text under the banner: "Built:", the build date and time, and the build options,
    // each followed by "\n".
    static const char* BuildInformation();
    // The suite's version put in for the banner's "%1".
    static const char* Version();

  private:
    NqEvent* fResponse = nullptr;
};

// The application table's factory of "about".
NqApplication* about();
