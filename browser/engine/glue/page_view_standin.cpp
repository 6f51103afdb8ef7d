// The least page view part the field glue needs: its edit view child.
#include "browser/engine/glue/tv_edit.h"

#include "browser/framework/view/NqView.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"

NqTextEditView* TVPageViewCreateEditView(NqView* page) {
    if (!page) return nullptr;
    auto* view = static_cast<NqTextEditView*>(NqTextEditView::Create(0)); // hidden
    if (!view) return nullptr;
    view->setLineCount(1);
    view->setLocationPixels(0, 0);
    page->adoptChild(view, -1);
    return view;
}
