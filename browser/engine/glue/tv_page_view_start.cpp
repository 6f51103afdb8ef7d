// The browser application's page view, made at its start: sized to the application, added as
// its last child and shown; its card drawer paints the interface manager's window stack, and the
// draw lists paint through the drawing glue.
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/glue/tv_draw.h"
#include "browser/engine/glue/tv_page_view.h"
#include "browser/engine/wm/wm.h"

namespace {

void draw_stack(void*, int32_t, int32_t, int32_t, int32_t) {
    UIRepaintAll();
}

} // namespace

TVPageView* TVPageViewStart(NqView* application) {
    if (!application) return nullptr;
    auto* view = new TVPageView;
    view->setCardDrawer(draw_stack, nullptr);
    DrawListSetPainter(TVDrawListPainter());
    application->addChild(view, -1);
    view->setSize(application->getWidth(), application->getHeight());
    view->Release(); // the application holds it
    return view;
}
