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
// data; backgrounds and spans: their box's picture; a list item: its marker's), or 0.
uint32_t DrawableImageContext(Drawable* d);
// Whether the object code starts and stops the drawable (and owns its started bit): an object
// box (one running a plug-in, or one shown as a picture), or a picture holding a plug-in record
// (uiobject_start.cpp).
bool DrawableObjectCodePlays(Drawable* d);
// Starts the drawable's animation once while `running`: a blinking text, picture, object or
// image button starts the interface manager's blink ticks when they do not run; a picture's
// image handler is resumed and the started bit set (a blinking text is marked started too). A
// picture not decoded yet is left for a later start. What the object code plays is its own;
// other kinds (text inputs, tickers, sounds) are started by their own owners.
void DrawableStart(DrawList* list, int32_t index, int32_t inView, int32_t isFocus, int32_t running);
// Sets the running flag unless the list's progressive pass is still laying it out, then starts
// every drawable's animation: its marquees' step timers (those that still move) and its
// pictures.
void DrawListStartAnimations(DrawList* list);
// Clears the running flag, cancels the marquees' step timers (they move on from where they were
// when started again), resets the focus ticker, stops the blink ticks of a list holding
// blinking drawables (DrawListStopBlinking) and pauses every picture of the list (the started
// bits cleared).
void DrawListStopAnimations(DrawList* list);
