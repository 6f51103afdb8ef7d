// Small operations on a card's lists: the drawable area of a card or nested list, the selected
// states of a select's options and a walk over a select's option elements in document order.
#pragma once

#include <cstdint>

#include "browser/engine/fugu/drawlist.h"

struct WBXMLDoc;
struct NqMID;

// The drawable area of a list of `mode` (0 a card, else a nested list of that frame style) given
// width x height (height 0: the view's); a nested list loses its frame on each side, mode 3 also
// its icon row. Never negative.
void CardViewArea(int16_t* width, int16_t* height, uint16_t mode, int16_t givenWidth,
                  int16_t givenHeight);
// The view height of a nested list at most `height` and the view area of its frame style, then
// fitted to whole lines (DrawListFitLines).
void DrawListFitViewHeight(DrawList* list, int16_t height);

// The states of the options of the select whose element is `select`, searched in the list and
// the lists of its selects: 4 bytes per option in list order, 1 selected, else 0 (a popup's
// options: 1 for the option under its cursor). A new handle; null without options or memory.
NqMID* SelectCollectStates(DrawList* list, uint32_t select);

// The option elements of a select in document order (optgroups and any other element with
// content entered); OptionIterNext gives 0 after the last.
struct OptionIter {
    WBXMLDoc* doc;
    int32_t node;
    int32_t depth; // elements open below the select; 0 when done
};
void OptionIterInit(OptionIter* iter, WBXMLDoc* doc, int32_t select);
int32_t OptionIterNext(OptionIter* iter);
