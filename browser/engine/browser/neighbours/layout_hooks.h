// What the engine's entry points and navigation contexts use of the layout engine: its reset,
// and references on laid-out card objects (history entries keep one on the card they keep for
// going back). layout_standin.cpp holds them until the layout engine lands: a card object is
// a memory handle there.
#pragma once

struct NqMID;

void LayoutResetState();
void FuguObjectRetain(NqMID* card);
void FuguObjectRelease(NqMID* card);
