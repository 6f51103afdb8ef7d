// The interface manager's side of a card's layout (the entries the layout engine calls are
// declared with its neighbours, browser/engine/fugu/layout_neighbours.h): what the manager keeps
// of them and an observer of item actions for browse and the tests.
#pragma once

#include <cstdint>

struct DrawList;

int32_t UICardIsLaidOut();    // the card laid-out mark: 1 after a card's layout ended
int32_t UICardPresentation(); // the presentation last told (0 none yet)

using UIItemActionObserver = void (*)(DrawList* list, int32_t index, int32_t action);
void UISetItemActionObserver(UIItemActionObserver observer);
