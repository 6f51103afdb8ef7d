// The draw list's blink and image animation steps and view placing in their least form until
// the layout engine brings them: nothing moves; the blinks asked for are counted for the tests;
// a popup's view is placed within the screen by its position code.
// Waits for the layout and rendering engine.
#include "browser/engine/wm/wm_neighbours.h"

#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout_neighbours.h"

namespace {
int32_t gBlinks, gImageSteps;
} // namespace

void DrawListBlink(DrawList*) {
    gBlinks++;
}

void DrawListAnimateImage(DrawList*, int32_t) {
    gImageSteps++;
}

void DrawListInitView(DrawList* list, int16_t positionCode) {
    if (!list) return;
    int16_t screenW = 0, screenH = 0;
    TVDrawGetViewSize(&screenW, &screenH);
    if (list->width > screenW) list->width = screenW;
    if (list->height > screenH) list->height = screenH;
    int16_t x = 0, y = 0;
    if (positionCode == 4) {
        x = int16_t(screenW - list->width);
        y = int16_t(screenH - list->height);
    } else if (positionCode == 6) {
        x = int16_t((screenW - list->width) / 2);
        y = int16_t((screenH - list->height) / 2);
    }
    list->viewX = x;
    list->viewY = y;
}

int16_t SoftKeyBoxWidth(int32_t columns) {
    return int16_t(columns > 0 ? columns * 24 : 0);
}

int32_t wm_standin_blinks() {
    return gBlinks;
}
void wm_standin_reset() {
    gBlinks = gImageSteps = 0;
}
