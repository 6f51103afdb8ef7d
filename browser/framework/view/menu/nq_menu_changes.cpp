// How a menu follows its data source's changes: counts and cache re-read, and the selection
// kept on the same item where rows come and go around it.
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/menu/NqMenuView.h"

void NqMenuViewCore::dataChanged(int32_t code, int32_t row, int32_t span) {
    uint16_t oldCount = fCount;
    fCache.bind(fData);
    fCount = uint16_t(fCache.rowCount());
    bool focused = fView->getLayerFocus() == fView;
    int32_t sel = fSelection;
    bool reapply = true;
    if (sel == kInvalidIndex) {
        if (fCount && (focused || fSkin.fSelectionFocusStyle == 0))
            sel = 0;
        else
            reapply = false;
    } else if (code == NqDataSourceEvent::kInsert || code == NqDataSourceEvent::kInsertRange) {
        NQ_ASSERT(row >= 0 && fCount > 0);
        // The selection stays on its item: after rows inserted before it, span rows on.
        if (sel < row)
            reapply = false;
        else
            sel = sel + span < fCount ? sel + span : fCount - 1;
    } else if (code == NqDataSourceEvent::kRemove) {
        if (row >= 0) {
            if (sel > row)
                sel--;
            else if (sel < row)
                reapply = false;
        }
    } else if (code == NqDataSourceEvent::kChange) {
        reapply = sel == row;
    }
    if (fCount != oldCount && fAutoSize) autosize();
    if (fCount != oldCount && isGrid()) {
        fBounds = NqRect{0, 0, 0, 0};
        fVisibleRows = fVisibleCols = 0;
        relayout();
    }
    if (reapply) {
        if (!fCount)
            sel = kInvalidIndex;
        else if (sel != kInvalidIndex && sel >= fCount)
            sel = fCount - 1;
        computeRowPositions();
        select(uint16_t(sel), kInvalidIndex, kInvalidIndex);
    } else {
        if (fSelection != kInvalidIndex && fSelection >= fCount)
            fSelection = fCount ? uint16_t(fCount - 1) : kInvalidIndex;
        correctTop();
        computeRowPositions();
        updateDependants();
    }
    if (fSkin.fFocusStyle == 1) {
        fView->setFocusable(fCount != 0);
        if (!fCount && focused && fView->getParent())
            fView->getParent()->focusNextChild(fView, false);
    }
    invalidateItemArea();
}
