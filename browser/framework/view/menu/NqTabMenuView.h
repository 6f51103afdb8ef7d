// What the toolkit's other parts use of the tab menu (widget type 11): a menu view made
// without a data source and with its tab state cleared. It has no tabs yet, so it keeps no
// room above its items.
#pragma once

#include <cstdint>

#include "browser/framework/view/menu/NqMenuView.h"

class NqTabMenuView : public NqMenuView {
  public:
    static constexpr int32_t kWidgetType = 11;
    explicit NqTabMenuView(uint32_t flags);
    int32_t getTabCount() const { return fTabCount; }
    // -1 for none.
    int32_t getCurrentTab() const { return fCurrentTab; }
    int32_t getTopReserve() override { return 0; }

  private:
    int32_t fTabCount = 0;
    int32_t fCurrentTab = -1;
};

// Made by the widget factory for type 11.
NqView* NqTabMenuView_New(uint32_t flags);
