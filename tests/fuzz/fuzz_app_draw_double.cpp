// What the browser application asks of the painter and the drawing glue in fuzz targets that
// run it without them: the theme from the skin and the engine's fonts forgotten do nothing.
#include "browser/engine/glue/tv_draw.h"

void TVThemeFromSkin() {}

void TVDrawForgetFonts() {}
