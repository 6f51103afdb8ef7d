// What card display asks of the form controls' module: the card state of a laid-out card (its
// focus, scroll and form values, handed back to the layout to restore them) and the commit of a
// card's controls into a live variable list before the card is laid out again.
#pragma once

#include <cstdint>

#include "browser/engine/framework/wbxml/wbxml.h"

struct DrawList;
struct NqMID;

// A new card state of the list (a LayoutSavedCard record, one reference), or null. editFlag: an
// item being edited is recorded as edited.
NqMID* DrawVarsSaveCardState(DrawList* list, WBXMLDoc* doc, int32_t editFlag);
// Commits every control of the list and merges the values into liveList; formList, the filter
// and the two post slots may be none.
void DrawVarsCommitList(DrawList* list, NqMID* liveList, NqMID* formList, WBXMLDoc* doc,
                        uint32_t formFilter, NqMID** postSlot, NqMID** kindSlot);
