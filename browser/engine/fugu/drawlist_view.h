// What the interface manager asks of a draw list on its timers and popups (drawlist_view.cpp):
// the blink tick and the image animation step of the top list, the placing of a popup's list on
// the screen and the soft-key box width (the ticker and marquee steps are DrawListAnimate,
// marquee.h).
#pragma once

#include <cstdint>

struct DrawList;

// One blink tick: the list's blink phase turns over and its blinking texts are repainted (their
// rectangles invalidated; a blinking text is drawn only in the phase without kBlinkPhaseOn).
void DrawListBlink(DrawList* list);
// The select key's label of the list's focus (which 0; which 1 the second position's, none
// here): a new engine string, or null when the focus offers none. A picture's is empty; an
// element's "title" names it (not for inputs and objects); an input "Edit", or "Done" while it
// is edited; a check box "Pick" or "Unpick" by its state; a radio button and a list item
// "Pick"; a highlight without a link none; anything else focusable "Select" (in a list of
// presentation 4, the drawable's own text).
struct NqMID;
struct WBXMLDoc;
NqMID* DrawListFocusLabel(DrawList* list, int32_t which, WBXMLDoc* doc);

// One frame step of the animated image of drawable `index` while the list's animations run
// (its image handler resumed).
void DrawListAnimateImage(DrawList* list, int32_t index);
// Places the list's view on the screen by a position code, f the frame of its style: 2 at the
// right (f from the edges), 3 at the bottom, 4 at the right and bottom, 5 below the icon row, 6
// centred, 8 centred at the bottom, others at (f, f); negative positions become 0.
void DrawListInitView(DrawList* list, int16_t positionCode);
// A nested list's view fitted to whole lines of a pitch of one line and the 2-pixel line gap
// (the tallest link highlight for frame style 7, else the default text line of the list's mode;
// nothing for frame style 0): `lines` > 0 lines when they are shorter than the view (the content
// then loses the last gap); otherwise the content's height when it fits, else the view less
// its partial line and the gap.
void DrawListFitLines(DrawList* list, int32_t lines);
// The width of the soft-key choice box of a frame style: four columns of an even width (the
// built-in icon 527 and 6 for style 6, else the larger of two lines of the default text and the
// width of engine text 6677), with its 2-pixel frame.
int16_t SoftKeyBoxWidth(int32_t style);
