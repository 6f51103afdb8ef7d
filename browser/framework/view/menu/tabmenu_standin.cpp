// The least tab menu until the toolkit's tab menu lands: a menu view without a data source,
// no tabs and none current.
#include "browser/framework/view/menu/NqTabMenuView.h"

NqTabMenuView::NqTabMenuView(uint32_t flags) : NqMenuView(nullptr, flags) {}

NqView* NqTabMenuView_New(uint32_t flags) {
    return new NqTabMenuView(flags);
}
