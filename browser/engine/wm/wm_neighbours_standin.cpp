// The draw list's animation steps and view placing in their least form until the layout engine
// brings them: nothing moves; the steps asked for are counted for the tests, and the ticker
// step answers what a test sets (0 by default: the ticker goes on); a popup's view is placed
// within the screen by its position code.
// Waits for the layout and rendering engine.
#include "browser/engine/wm/wm_neighbours.h"

#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout_neighbours.h"

namespace {
int32_t gAnimateAnswer;
int32_t gLastDistance = -1;
int32_t gAnimateSteps, gBlinks, gImageSteps;
} // namespace

int32_t DrawListAnimate(DrawList*, int32_t distance, int32_t) {
    gLastDistance = distance;
    gAnimateSteps++;
    return gAnimateAnswer;
}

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

void wm_standin_set_animate_answer(int32_t answer) {
    gAnimateAnswer = answer;
}
int32_t wm_standin_animate_steps(int32_t* lastDistance) {
    if (lastDistance) *lastDistance = gLastDistance;
    return gAnimateSteps;
}
int32_t wm_standin_blinks() {
    return gBlinks;
}
void wm_standin_reset() {
    gAnimateAnswer = 0;
    gLastDistance = -1;
    gAnimateSteps = gBlinks = gImageSteps = 0;
}
