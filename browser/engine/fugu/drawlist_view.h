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
// The label of soft-key position `which` (0 the select key, 1 the second key) for the list's
// focus, as a new engine string, or null when there is none:
// - a popup's list (its maker's layout word set): "Dismiss" at 0 while nothing has the focus,
//   and always an empty label at 1;
// - while text is selected or found (the clipboard states 1-4): "Mark", "Copy", "Next" or
//   "Again" at 0, "Cancel" at 1;
// - at 0, the focused drawable's: a picture's is empty; a select whose list is open (or that is
//   not drawn inside the page) asks the select (ListSelectLabel); an element's "title" names it
//   (not for inputs and objects); an input "Edit", or "Done" while it is edited; a check box
//   "Pick" or "Unpick" by its state; a radio button and a list item "Pick"; a highlight without
//   a link and a ticker none; an object whose instance shows markup or runs without a picture
//   an empty one; anything else focusable "Select" (in a list of presentation 4, the drawable's
//   own text).
struct NqMID;
struct WBXMLDoc;
struct Drawable;
NqMID* DrawListFocusLabel(DrawList* list, int32_t which, WBXMLDoc* doc);
// A select's own label: an open one gives its focused option's (none focused: "Dismiss" at 0,
// empty at 1), a closed one "Edit" at 0 and none at 1.
NqMID* ListSelectLabel(Drawable* select, int32_t which, WBXMLDoc* doc);
// The icon shown beside the select key's label (key 0 only, when enabled; built-in icons
// 506-509): 0 for none, for a focus whose element's title names it instead (not while a
// control is edited), a marquee, a picture without a link, and an object whose instance takes
// the keys; 508 an input to edit; 507 a check box and a list item of presentation 9; 509 a
// radio button and other list items; a select by ListSelectSoftKeyLabel; 506 anything else.
enum : int32_t {
    kSoftKeyIconSelect = 506,
    kSoftKeyIconPick = 507,
    kSoftKeyIconEdit = 508,
    kSoftKeyIconChoose = 509,
};
int32_t DrawListSoftKeyLabel(DrawList* list, int32_t key, WBXMLDoc* doc, int32_t enabled);
// An open select's icon is its focused option's (0 without one); a closed one's 506.
int32_t ListSelectSoftKeyLabel(Drawable* select, WBXMLDoc* doc);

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
