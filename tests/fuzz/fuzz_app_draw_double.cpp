// What the browser application asks of the painter and the drawing glue in fuzz targets that
// run it without them: the theme from the skin and the engine's fonts forgotten do nothing, no
// page view is made, soft keys go nowhere and the background is the theme's white.
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/glue/tv_draw.h"
#include "browser/engine/glue/tv_page_view.h"

void TVThemeFromSkin() {}

void TVDrawForgetFonts() {}

TVPageView* TVPageViewStart(NqView*) {
    return nullptr;
}

void TVSetSoftKeys(const TVSoftKey*, int32_t) {}

uint32_t TVThemeColor(int32_t) {
    return 0xFFFFFF;
}
