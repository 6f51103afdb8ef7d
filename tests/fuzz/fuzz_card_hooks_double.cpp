// What the layout tells the interface manager and the glue about a card, in the layout's fuzz
// targets that carry neither: nothing is kept or shown, no timer runs and no key waits.
#include "browser/engine/fugu/layout_neighbours.h"

void UICardLayoutBegin() {}
void UICardLayoutEnd() {}
void UICardLayoutDone(DrawList*, uint32_t) {}
void UICardSetPresentation(int32_t) {}
int32_t UITimerPending() {
    return 0;
}
int32_t UIInterruptPending() {
    return 0;
}
void UIRequestRepaint() {}
void UIItemAction(DrawList*, int32_t, int32_t) {}
void TVNotifyCardLayout(int32_t) {}
void TVSetNavigationKeys(int32_t, int32_t) {}
void TVApplyTitleSetting(const char*) {}
