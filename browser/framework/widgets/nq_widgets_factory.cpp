// The widget factory's makers for this module's widgets.
#include <cstring>

#include "browser/framework/image/NqImageView.h"
#include "browser/framework/widgets/NqProgressWidget.h"
#include "browser/framework/widgets/NqRadioGroupWidget.h"
#include "browser/framework/widgets/NqSoftKeyView.h"
#include "browser/framework/widgets/NqStockWidgets.h"
#include "browser/framework/widgets/NqTextInputStatusWidget.h"
#include "browser/framework/widgets/NqTextView.h"
#include "browser/framework/widgets/NqTitleBarView.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"

NqView* NqStockWidgets_Create(int32_t type, uint32_t flags) {
    switch (type) {
    case 1:
        return new NqButtonWidget(flags);
    case 2:
        return new NqCheckBoxWidget(flags);
    case 3:
        return NqRadioGroupWidget::Create(flags);
    case 4:
        return new NqImageView(flags);
    case 7:
        return NqProgressWidget::Create(flags);
    case 8:
        return NqProgressView::Create(flags);
    case 9:
        return NqScrollBar::Create(flags);
    case 10:
        return NqSoftKeyView::Create(flags);
    case 12:
        return NqTextView::Create(flags);
    case 13:
        return NqTextEditView::Create(flags);
    case 14:
        return NqTextInputStatusWidget::Create(flags);
    case 15:
        return NqTitleBarView::Create(flags);
    default:
        return nullptr;
    }
}

NqViewAdorner* NqStockAdorners_Create(const char* name) {
    if (name && strcmp(name, "color-adorner") == 0) return new NqColorAdorner;
    return nullptr;
}
