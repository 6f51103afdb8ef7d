// The page information application ("NaMetaViewApp" in the application table, serving
// "NaMetaView"): a scrolling column of the request's elements under its title, with OK and the
// request's extra soft keys; closing posts the caller's response (its result as the caller
// left it). Its screen is layout resource 25031, a "meta-view-app" with a justify layout.
#pragma once

#include <cstdint>

#include "browser/framework/view/NqApplication.h"

class NaMetaViewApplication : public NqApplication {
  public:
    static constexpr uint32_t kLayout = 25031;
    static constexpr uint32_t kOKCommand = 17013;
    static constexpr uint32_t kBackground = 0xFFFFFFFF;

    NaMetaViewApplication();
    ~NaMetaViewApplication() override;
    bool HandleEvent(NqEvent* event) override;
    // The column's white background under the lines.
    void onDraw(NqCanvas* canvas) override;
    void inflate(const NqRODom* dom, const NqRODomNode* node) override;
    // The application inflated from its layout (one reference), nil when it cannot be made.
    static NqApplication* Create();

  private:
    void serve(NqEvent* request);
    NqEvent* fResponse = nullptr;
};

// The application table's factory of "NaMetaViewApp".
NqApplication* NaMetaViewApp();
