// The widget theme: the painter's 18 colours, the skin's colours taken at the browser
// application's start, and the colour of a widget's flags.
#include "browser/engine/glue/tv_painter.h"

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/view/skin/NqUISkin.h"

namespace {

const uint32_t kInitialTheme[kTVThemeCount] = {
    0x0000FF, 0xF7F3F7, 0xADBACE, 0xC6CFDE, 0xF7FBFF, 0xFFFFFF, 0xB5FFFF, 0x84C3F7, 0x404040,
    0xFFFFFF, 0x000000, 0xFFFFFF, 0xDEE3E7, 0xB5BECE, 0x202020, 0xDEE3E7, 0xB5BECE, 0xFFFFFF,
};
uint32_t gBlueTheme[kTVThemeCount] = {
    0x0000FF, 0xF7F3F7, 0xADBACE, 0xC6CFDE, 0xF7FBFF, 0xFFFFFF, 0xB5FFFF, 0x84C3F7, 0x404040,
    0xFFFFFF, 0x000000, 0xFFFFFF, 0xDEE3E7, 0xB5BECE, 0x202020, 0xDEE3E7, 0xB5BECE, 0xFFFFFF,
};
// The engine's focus colour (the UI manager sets it): the theme's focus blue until then.
uint32_t gFocusColor = 0x84C3F7;

} // namespace

uint32_t TVThemeColor(int32_t index) {
    if (!NQ_CHECK_MSG(index >= 0 && index < kTVThemeCount, "index < NQ_ARRAY_COUNT(gBlueTheme)")) return 0;
    return gBlueTheme[index];
}

void TVThemeSetColor(int32_t index, uint32_t rgb) {
    if (index >= 0 && index < kTVThemeCount) gBlueTheme[index] = rgb & 0xFFFFFF;
}

void TVThemeReset() {
    for (int32_t i = 0; i < kTVThemeCount; i++) gBlueTheme[i] = kInitialTheme[i];
}

void TVThemeFromSkin() {
    TVSkinRef skin;
    if (!skin) return;
    gBlueTheme[0] = skin->getColor(NqUISkin::kLink_Color) & 0xFFFFFF;
    gBlueTheme[9] = skin->getColor(NqUISkin::kBrowserBG_Color) & 0xFFFFFF;
    gBlueTheme[10] = skin->font(NqUISkin::kNormal_FontType).fColor & 0xFFFFFF;
}

void TVThemeSetPaint(NqPaint* paint, int32_t index, uint8_t alpha) {
    paint->setColor(uint32_t(alpha) << 24 | TVThemeColor(index));
}

uint32_t TVWidgetColorForFlags(uint32_t flags) {
    if (flags == 0) return gBlueTheme[9];
    if (flags & 0x40) return gBlueTheme[(flags & 0x2) ? 7 : (flags & 0x1) ? 6 : 5];
    if (flags & 0x1) return gFocusColor;
    if (flags & 0x8000) return gBlueTheme[15];
    if (flags & 0x80) return gBlueTheme[11];
    if (flags & (0x800 | 0x400000 | 0x80000)) return gBlueTheme[17];
    return 0xC6C3C6;
}
