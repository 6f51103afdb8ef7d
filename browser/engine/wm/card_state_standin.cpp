// Stand-in of the form controls' card state until their module lands: the record keeps the
// placed focus and the scroll position, and a commit hands on the values the controls were laid
// out with.
#include "browser/engine/wm/card_state.h"

#include <cstring>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

NqMID* DrawVarsSaveCardState(DrawList* list, WBXMLDoc*, int32_t) {
    NqMID* state = GlueMemAlloc(int32_t(sizeof(LayoutSavedCard)), 0);
    if (!state) return nullptr;
    auto* saved = static_cast<LayoutSavedCard*>(NqMidGetPtr(state));
    memset(saved, 0, sizeof *saved);
    saved->focusIndex = -1;
    if (list && (list->flags & kDrawListFocusPlaced) && list->focus >= 0 && list->focus < list->count)
        saved->focusIndex = list->focus;
    if (list) saved->scrollY = list->scrollY;
    return state;
}

void DrawVarsCommitList(DrawList* list, NqMID* liveList, NqMID*, WBXMLDoc*, uint32_t, NqMID**,
                        NqMID**) {
    if (!list || !liveList || !list->fieldValues) return;
    VarsMerge(liveList, word_ptr<NqMID>(list->fieldValues));
}
