// The grid view: cells in rows and columns, focus kinds, arrow-key moves that wrap.
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/widgets/NqGridView.h"

namespace {
constexpr uint16_t kUp = 210, kDown = 211, kLeft = 232, kRight = 233;
constexpr uint32_t kDoneCommand = 7, kEditCommand = 8;
} // namespace

NqGridView::NqGridView(uint32_t flags) : NqWidget((flags | 0x1A) & kViewFlagsMask) {}

void NqGridView::recompute() {
    if (fWrap) {
        fCols = fWrap;
        fRows = (fCellCount + fWrap - 1) / fWrap;
    } else {
        fCols = fCellCount;
        fRows = fCellCount ? 1 : 0;
    }
    if (fFocusIndex >= fCellCount) fFocusIndex = int16_t(fCellCount ? fCellCount - 1 : -1);
}

void NqGridView::setCellSize(int32_t width, int32_t height) {
    NQ_ASSERT(width >= 0 && height >= 0);
    if (width < 0 || height < 0 || (width == fCellWidth && height == fCellHeight)) return;
    fCellWidth = width;
    fCellHeight = height;
    invalidate();
}

void NqGridView::setWrapCount(int32_t columns) {
    NQ_ASSERT(columns >= 0);
    if (columns < 0 || columns > 0xFFFF) return;
    fWrap = uint16_t(columns);
    recompute();
    invalidate();
}

void NqGridView::setCellCount(int32_t count) {
    NQ_ASSERT(count >= 0);
    if (count < 0 || count > 0x7FFF) return;
    fCellCount = uint16_t(count);
    recompute();
    invalidate();
}

void NqGridView::fitTo(int32_t maxWidth, int32_t maxHeight) {
    int32_t cols = fCellWidth > 0 ? maxWidth / fCellWidth : 1;
    if (cols < 1) cols = 1;
    setWrapCount(cols);
    int32_t height = fRows * fCellHeight;
    if (height > maxHeight) {
        int32_t rows = fCellHeight > 0 ? maxHeight / fCellHeight : 1;
        height = (rows < 1 ? 1 : rows) * fCellHeight;
    }
    setSize(int32_t(int64_t(fCols) * fCellWidth), height);
}

void NqGridView::getCell(int32_t index, int32_t* column, int32_t* row) const {
    if (fCols <= 0) {
        *column = *row = 0;
        return;
    }
    *column = index % fCols;
    *row = index / fCols;
}

int32_t NqGridView::indexAt(int32_t column, int32_t row) const {
    int32_t index = column + row * fCols;
    if (index >= fCellCount && row > 0) index -= fCols;
    return index;
}

void NqGridView::getCellBounds(int32_t index, NqRect* out) const {
    NQ_ASSERT(index >= 0 && index < fCellCount);
    int32_t col, row;
    getCell(index, &col, &row);
    out->set(col * fCellWidth, row * fCellHeight, (col + 1) * fCellWidth, (row + 1) * fCellHeight);
}

void NqGridView::invalidateCell(int32_t index) {
    if (index < 0 || index >= fCellCount) return;
    NqRect r;
    getCellBounds(index, &r);
    invalidateRect(&r);
}

bool NqGridView::setFocusIndex(int32_t index) {
    NQ_ASSERT(index >= -1 && index < fCellCount);
    if (index < -1 || index >= fCellCount || index == fFocusIndex) return false;
    int32_t old = fFocusIndex;
    fFocusIndex = int16_t(index);
    invalidateCell(old);
    invalidateCell(index);
    if (index >= 0) {
        NqRect r;
        getCellBounds(index, &r);
        showRect(&r);
    }
    focusIndexChanged(old, index);
    return true;
}

int32_t NqGridView::moveTarget(int32_t from, uint16_t key) const {
    // No cells, no columns: nothing moves (and nothing divides by 0).
    if (fCellCount <= 0 || fCols <= 0 || from < 0 || from >= fCellCount) return -1;
    int32_t col, row;
    getCell(from, &col, &row);
    switch (key) {
    case kUp:
        if (row == 0) return indexAt(col == 0 ? fCols - 1 : col - 1, fRows - 1);
        return indexAt(col, row - 1);
    case kDown:
        if (col + (row + 1) * fCols < fCellCount) return col + (row + 1) * fCols;
        return col + 1 >= fCols ? 0 : col + 1;
    case kLeft:
        return from == 0 ? fCellCount - 1 : from - 1;
    case kRight:
        return from + 1 >= fCellCount ? 0 : from + 1;
    default:
        return -1;
    }
}

void NqGridView::setFocusKind(uint8_t kind) {
    NqViewLayer* layer = getLayer();
    if (!layer || kind == fFocusKind) return;
    bool outerChange = (kind == kOuterFocus) != (fFocusKind == kOuterFocus);
    fFocusKind = kind;
    if (outerChange) invalidate();
    if (fAutoEdit) {
        if (kind == kInnerFocus && fFocusIndex < 0 && fCellCount > 0) setFocusIndex(0);
        return;
    }
    NqSoftKeys* set = new NqSoftKeys;
    if (kind == kInnerFocus) {
        set->addStandardCommand(kDoneCommand, 0, getSinkID(), NqSoftKeys::Intent(7));
        if (fFocusIndex < 0 && fCellCount > 0) setFocusIndex(0);
    } else if (kind == kOuterFocus && fCellCount > 0) {
        set->addStandardCommand(kEditCommand, 0, getSinkID(), NqSoftKeys::Intent(8));
    }
    if (layer->getFocusView() == this)
        layer->setFocusViewSoftKeys(set->first() ? set : nullptr, false);
    set->Release();
}

void NqGridView::focusChanged(bool gained, NqView* other, int32_t reason) {
    NqView::focusChanged(gained, other, reason);
    setFocusKind(gained ? (fAutoEdit ? kInnerFocus : kOuterFocus) : kNoFocus);
}

bool NqGridView::onKey(NqEvent* event) {
    if (fFocusKind == kInnerFocus) {
        int32_t to = moveTarget(fFocusIndex < 0 ? 0 : fFocusIndex, NqBaseKeyEvent::GetKey(event));
        if (to >= 0) {
            setFocusIndex(to);
            return true;
        }
    }
    return NqView::onKey(event);
}

bool NqGridView::HandleEvent(NqEvent* event) {
    if (event->getType() == kCmd_NqEvent && !fAutoEdit) {
        uint32_t command = NqCmdEvent::GetCommand(event);
        if (command == kDoneCommand && fFocusKind == kInnerFocus) {
            setFocusKind(kOuterFocus);
            return true;
        }
        if (command == kEditCommand && fFocusKind == kOuterFocus) {
            setFocusKind(kInnerFocus);
            return true;
        }
    }
    return NqView::HandleEvent(event);
}

void NqGridView::penDown(const NqPoint& p, bool inside) {
    if (!inside || fCellWidth <= 0 || fCellHeight <= 0 || fCols <= 0) return;
    int32_t col = p.x / fCellWidth, row = p.y / fCellHeight;
    if (col < 0 || col >= fCols || row < 0) return;
    int32_t index = col + row * fCols;
    if (index < fCellCount) setFocusIndex(index);
}

void NqGridView::drawCell(NqCanvas*, const NqRect&, int32_t, bool) {}
void NqGridView::focusIndexChanged(int32_t, int32_t) {}

void NqGridView::onDraw(NqCanvas* canvas) {
    if (fCellCount <= 0 || fCols <= 0) return;
    for (int32_t i = 0; i < fCellCount; i++) {
        NqRect r;
        getCellBounds(i, &r);
        drawCell(canvas, r, i, i == fFocusIndex);
    }
    if (fFocusKind == kOuterFocus) {
        // A one-pixel frame just inside the view.
        NqRect b, e;
        getLocalBounds(&b);
        constexpr int32_t k1 = 1 << 16;
        e.set(b.left, b.top, b.right, b.top + k1);
        canvas->drawRect(e, 0xFFFF0000);
        e.set(b.left, b.bottom - k1, b.right, b.bottom);
        canvas->drawRect(e, 0xFFFF0000);
        e.set(b.left, b.top + k1, b.left + k1, b.bottom - k1);
        canvas->drawRect(e, 0xFFFF0000);
        e.set(b.right - k1, b.top + k1, b.right, b.bottom - k1);
        canvas->drawRect(e, 0xFFFF0000);
    }
}

void NqGridView::inflate(const NqRODom* dom, const NqRODomNode* node) {
    NqWidget::inflate(dom, node);
    int32_t v[2];
    if (dom->getAttrInts(node, "cell-count", v, 1) == 1) setCellCount(v[0]);
    if (dom->getAttrScalars(node, "cell-size", v, 2) == 2) setCellSize(v[0], v[1]);
    if (dom->getAttrInts(node, "wrap-count", v, 1) == 1) setWrapCount(v[0]);
    bool on;
    if (dom->findBool(node, "auto-edit", &on)) setAutoEdit(on);
}
