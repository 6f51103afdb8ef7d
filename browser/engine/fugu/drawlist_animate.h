// Starting and stopping the animations of a draw list's pictures: the list's running flag
// (0x20), each drawable's started bit, and the image handlers they resume and pause. A list
// starts its animations when its layout ends or it is resumed, and stops them when it is
// suspended (covered by another card), so a hidden page's pictures do not play on.
#pragma once

#include <cstdint>

struct Drawable;
struct DrawList;

// The list's animations run while kDrawListAnimating (drawlist.h) is set: set by
// DrawListStartAnimations, cleared by DrawListStopAnimations.
// A drawable's animation was started (kept until its list's animations stop); bit 13 is the
// key group's covered mark. It is the bit the object code marks a started object with
// (kDrawObjectStarted): boxes the object code plays are left to it.
constexpr uint16_t kDrawAnimationStarted = 1 << 14;

// The decoded picture a drawable shows and animates (images, buttons, button boxes: their image
// data; backgrounds and spans: their box's picture), or 0.
uint32_t DrawableImageContext(Drawable* d);
// Starts the drawable's picture animation once while `running`: its image handler resumed and
// the started bit set. A picture not decoded yet is left for a later start. Other kinds (text
// inputs, tickers, blinking text, objects, sounds) are started by their own owners.
void DrawableStart(DrawList* list, int32_t index, int32_t inView, int32_t isFocus, int32_t running);
// Sets the running flag unless the list's progressive pass is still laying it out, then starts
// every drawable's animation: its marquees' step timers (those that still move) and its
// pictures.
void DrawListStartAnimations(DrawList* list);
// Clears the running flag, cancels the marquees' step timers (they move on from where they were
// when started again), resets the focus ticker and pauses every picture of the list (the
// started bits cleared).
void DrawListStopAnimations(DrawList* list);
