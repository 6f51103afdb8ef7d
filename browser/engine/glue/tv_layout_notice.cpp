// What the layout tells the glue about a card's layout: its notices by phase (the layout sends
// phase 1 when it starts a card, which needs nothing here; phase 2, the card's texts settled,
// has the application draw again) and the availability of back and forward, which the
// application's own history keys decide and which is kept nowhere.
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/layout_neighbours.h"

void TVNotifyCardLayout(int32_t phase) {
    if (phase == 2) TVAppRedraw();
}

void TVSetNavigationKeys(int32_t, int32_t) {}
