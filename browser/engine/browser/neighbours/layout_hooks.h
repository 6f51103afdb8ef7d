// What the engine's entry points and navigation contexts use of the layout engine
// (browser/engine/fugu): its reset, and references on laid-out card objects (history entries
// keep one on the card they keep for going back).
#pragma once

struct NqMID;

void LayoutResetState();
void FuguObjectRetain(NqMID* card);
void FuguObjectRelease(NqMID* card);
