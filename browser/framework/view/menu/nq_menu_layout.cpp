// Menu layout, scrolling and navigation: the item area, visible rows and columns, row
// positions, the item each row shows under the nine scroll styles, key and page moves, the
// selection step, the arrows and scroll-indicator bits, and the preferred size.
#include "browser/framework/common/xml/nq_handset.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/menu/NqMenuView.h"
#include "browser/framework/view/menu/nq_menu_zoom.h"
#include "browser/framework/view/skin/NqUISkin.h"

namespace {

constexpr int32_t kOne = 0x10000;
constexpr int32_t kUnbounded = 0x7FFF0000;
using S = NqMenuViewSkin;

int32_t ceil_div(int32_t a, int32_t b) {
    return b > 0 ? (a + b - 1) / b : 0;
}

} // namespace

// --- layout ----------------------------------------------------------------------------------

void NqMenuViewCore::relayout() {
    NqRect b{0, 0, fView->getWidth(), fView->getHeight()};
    if (b.isEmpty() && fBounds.isEmpty()) return;
    fBounds = b;
    NqSize used;
    layoutPass(b, false, false, false, &used);
}

void NqMenuViewCore::layoutPass(const NqRect& bounds, bool measuring, bool autoWidth,
                                bool autoHeight, NqSize* used) {
    used->fWidth = used->fHeight = 0;
    if (bounds.isEmpty()) {
        if (!measuring) applyVisible(0, 0);
        return;
    }
    NqRect r = bounds;
    r.top = fView->getTopReserve();
    if (fFramed) r.set(r.left + kOne, r.top + kOne, r.right - kOne, r.bottom - kOne);
    NqRect details{0, 0, 0, 0};
    if (fSkin.fDetailsStyle != S::kDetailsNone && r.height() > 0) {
        const NqMenuBoxElement* d = fSkin.find(&S::fDetails);
        int32_t h = d ? d->fHeight : 0;
        if (h > r.height()) h = r.height();
        if (fSkin.fDetailsStyle == S::kDetailsTop) {
            details.set(r.left, r.top, r.right, r.top + h);
            r.top += h;
        } else {
            details.set(r.left, r.bottom - h, r.right, r.bottom);
            r.bottom -= h;
        }
    }
    int32_t arrowH = fSkin.fScrollIndicatorHeight;
    if (!measuring && arrowH > 0 && r.height() >= 2 * arrowH) {
        for (int32_t i = 0; i < 2; i++)
            if (!fArrows[i]) {
                fArrows[i] = new NqMenuArrowView(i == 0 ? NqMenuArrowView::kN_DirBit
                                                        : NqMenuArrowView::kS_DirBit);
                fView->adoptChild(fArrows[i], -1);
            }
        fArrows[0]->setBounds(r.left, r.top, r.width(), arrowH);
        fArrows[1]->setBounds(r.left, r.bottom - arrowH, r.width(), arrowH);
        r.top += arrowH;
        r.bottom -= arrowH;
    }
    int32_t w = r.width() > 0 ? r.width() : 0, hgt = r.height() > 0 ? r.height() : 0;
    uint16_t rows = 0, cols = 0;
    int32_t cellW = fNormalSize[0], cellH = fNormalSize[1];
    int32_t usedW = w, usedH = hgt;
    bool autoW = autoWidth || (fAutoSize & 1), autoH = autoHeight || (fAutoSize & 2);
    if (isGrid()) {
        const NqMenuBoxElement* normal = fSkin.find(&S::fNormal);
        cellW = normal ? normal->fWidth : 0;
        cellH = normal ? normal->fHeight : 0;
        int32_t colsN, rowsN;
        fTotalCols = 0;
        if (fRowCount == 0) {
            colsN = fColCount;
            if (!NQ_CHECK_MSG(colsN != 0, "fColCount != 0")) colsN = 3;
            rowsN = ceil_div(fCount, colsN);
            fTotalCols = uint16_t(colsN);
            fTotalRows = uint16_t(rowsN);
        } else if (fRowCount == 1) {
            rowsN = 1;
            if (fColCount)
                colsN = fColCount;
            else if (cellW > 0) {
                // Never more columns than cells to show: an unbounded width (a preferred
                // size) or a narrow cell would otherwise ask for thousands of cache slots.
                colsN = w / cellW > 0 ? w / cellW : 1;
                int32_t cells = fCount ? fCount : 1;
                if (colsN > cells) colsN = cells;
            } else {
                colsN = fCount ? fCount : 1;
                cellW = w / colsN;
            }
            fTotalCols = uint16_t(fCount > colsN ? fCount : colsN);
            fTotalRows = 1;
        } else {
            NQ_ASSERT_MSG(fColCount != 1, "fColCount != 1");
            rowsN = fRowCount;
            colsN = fColCount;
            if (!NQ_CHECK_MSG(colsN != 0, "fColCount != 0")) colsN = ceil_div(fCount, rowsN);
            if (colsN < 1) colsN = 1;
            fTotalCols = uint16_t(colsN < fCount ? colsN : fCount);
            fTotalRows = uint16_t(ceil_div(fCount, fTotalCols));
        }
        if (rowsN > 0 && colsN > 0) {
            if (cellW <= 0) cellW = (w / colsN) & ~0xFFFF;
            if (cellH <= 0) cellH = (hgt / rowsN) & ~0xFFFF;
            if (cellW < kOne) cellW = kOne;
            if (cellH < kOne) cellH = kOne;
            int64_t cw = int64_t(colsN) * cellW, ch = int64_t(rowsN) * cellH;
            usedW = int32_t(cw < w ? cw : w);
            usedH = int32_t(ch < hgt ? ch : hgt);
            rows = uint16_t(usedH / cellH);
            cols = uint16_t(usedW / cellW);
            if (rows > rowsN) rows = uint16_t(rowsN);
            if (cols > colsN) cols = uint16_t(colsN);
        }
    } else {
        int32_t itemH = fNormalSize[1];
        if (!NQ_CHECK_MSG(itemH > 0, "itemHeight != 0")) itemH = kOne;
        int32_t n = hgt / itemH;
        if (fRowCount && n > fRowCount) n = fRowCount;
        if (autoH && fCount < n) n = fCount;
        rows = uint16_t(n);
        usedH = n * itemH;
        if (autoW) {
            int32_t widest = 0;
            const NqMenuBoxElement* sel = fSkin.find(&S::fSelected);
            for (uint16_t i = 0; i < fCount && sel; i++) {
                int32_t bw, bh;
                measureBox(*sel, i, &bw, &bh);
                if (bw > widest) widest = bw;
            }
            if (widest < usedW) usedW = widest;
        }
        cols = 1;
    }
    r.right = r.left + usedW;
    r.bottom = r.top + usedH;
    if (fSkin.fDetailsStyle == S::kDetailsBottom && !details.isEmpty()) {
        int32_t dy = details.top - r.bottom - (fArrows[1] && !measuring ? arrowH : 0);
        if (dy > 0) {
            details.top -= dy;
            details.bottom -= dy;
        }
    }
    if (!details.isEmpty()) details.right = details.left + usedW;
    int32_t extraH = (bounds.height() - hgt) - (fFramed ? 2 * kOne : 0);
    if (measuring) {
        used->fWidth = usedW + (fFramed ? 2 * kOne : 0);
        used->fHeight = usedH + extraH + (fFramed ? 2 * kOne : 0);
        return;
    }
    used->fWidth = usedW;
    used->fHeight = usedH;
    fItemArea = r;
    fDetailsArea = details;
    if (isGrid()) {
        fNormalSize[0] = cellW < kOne ? kOne : cellW;
        fNormalSize[1] = cellH < kOne ? kOne : cellH;
    }
    applyVisible(rows, cols);
}

void NqMenuViewCore::applyVisible(uint16_t rows, uint16_t cols) {
    uint16_t oldRows = fVisibleRows;
    if (isGrid()) {
        if (rows != fVisibleRows || cols != fVisibleCols || fCache.fSize != rows * cols) {
            fVisibleRows = rows;
            fVisibleCols = cols;
            fCache.resize(rows * cols, true);
            fTop = 0;
            fFirstCol = 0;
            invalidateItemArea();
            updateDependants();
        }
        return;
    }
    fVisibleCols = cols;
    if (rows != fVisibleRows || fCache.fSize != rows) {
        fVisibleRows = rows;
        fCache.resize(rows, false);
        computeRowPositions();
        invalidateItemArea();
        updateDependants();
    }
    if (fVisibleRows) {
        if (oldRows == 0)
            resetTop();
        else
            correctTop();
    }
}

void NqMenuViewCore::autosize() {
    if (!fAutoSize) return;
    NqSize max{fLargestSize[0] ? fLargestSize[0] : 0, fLargestSize[1] ? fLargestSize[1] : 0};
    NqSize size;
    fView->getPreferredSize(&size, &max);
    fView->setSize(size.fWidth, size.fHeight);
}

bool NqMenuView::getPreferredSize(NqSize* out, const NqSize* available) {
    int32_t mw = available ? available->fWidth : 0, mh = available ? available->fHeight : 0;
    bool autoW = mw != -kOne, autoH = mh != -kOne;
    int32_t bw = mw <= 0 ? kUnbounded : mw, bh = mh <= 0 ? kUnbounded : mh;
    NqRect b{0, 0, bw, bh};
    NqSize used;
    fCore->layoutPass(b, true, autoW, autoH, &used);
    out->fWidth = mw > 0 && used.fWidth > mw ? mw : used.fWidth;
    out->fHeight = mh > 0 && used.fHeight > mh ? mh : used.fHeight;
    return true;
}

// --- rows ------------------------------------------------------------------------------------

uint16_t NqMenuViewCore::logicalCount() const {
    bool gap = fSkin.fScrollStyle == S::kScrollOem2 && fFullyVisibleRows < fCount;
    return uint16_t(fCount + (gap ? 1 : 0));
}

uint16_t NqMenuViewCore::itemOnRow(int32_t row) const {
    if (row < 0 || row >= fVisibleRows) return kInvalidIndex;
    if (fSkin.fScrollStyle == S::kScrollOem1 && fCount == 1) return row == 1 ? 0 : kInvalidIndex;
    int32_t l = logicalCount();
    if (row >= l) return kInvalidIndex;
    return uint16_t((fTop + row) % l);
}

int32_t NqMenuViewCore::rowOfItem(uint16_t item) const {
    if (item == kInvalidIndex) return -1;
    if (isGrid()) {
        if (!fTotalCols) return -1;
        int32_t row = item / fTotalCols - fTop;
        return row >= 0 && row < fVisibleRows ? row : -1;
    }
    if (fSkin.fScrollStyle == S::kScrollOem1 && fCount == 1) return item == 0 ? 1 : -1;
    int32_t row = int32_t(item) - fTop;
    if (row < 0) row += logicalCount();
    int32_t limit = hasField(kSeparatorField) ? fFullyVisibleRows : fVisibleRows;
    return row >= 0 && row < limit ? row : -1;
}

bool NqMenuViewCore::itemRect(uint16_t item, NqRect* out) const {
    int32_t row = rowOfItem(item);
    if (row < 0) return false;
    if (isGrid()) {
        int32_t col = item % fTotalCols - fFirstCol;
        if (col < 0 || col >= fVisibleCols) return false;
        int32_t x = fItemArea.left + col * fNormalSize[0], y = fItemArea.top + row * fNormalSize[1];
        out->set(x, y, x + fNormalSize[0], y + fNormalSize[1]);
        return true;
    }
    if (!fCache.fYsValid || row >= fCache.fSize) return false;
    int32_t top = fItemArea.top + (row ? fCache.fItems[row - 1] : 0);
    out->set(fItemArea.left, top, fItemArea.right, top + fNormalSize[1]);
    return true;
}

void NqMenuViewCore::computeRowPositions() {
    if (isGrid() || fCache.fSize <= 0 || !fCache.fItems) return;
    int32_t n = fCache.rowCount();
    fCache.arrange(n < fTop + fCache.fSize ? fTop : uint16_t(n), uint16_t(n));
    int64_t total = 0;
    int32_t fitting = 0, area = fItemArea.height();
    const NqMenuBoxElement* sep = hasField(kSeparatorField) ? fSkin.find(&S::fSeparator) : nullptr;
    for (int32_t i = 0; i < fCache.fSize; i++) {
        total += fNormalSize[1];
        uint16_t item = itemOnRow(i);
        if (sep && item < fCount && hasSeparator(item)) total += sep->fHeight;
        if (total > 0x3FFFFFFF) total = 0x3FFFFFFF;
        fCache.fItems[i] = int32_t(total);
        if (total <= area) fitting = i + 1;
    }
    fFullyVisibleRows = uint16_t(fitting);
    fCache.fYsValid = true;
}

void NqMenuViewCore::correctTop() {
    if (isGrid()) return;
    uint16_t old = fTop;
    uint16_t style = fSkin.fScrollStyle;
    int32_t rows = fVisibleRows, count = fCount;
    auto lowerForFullPage = [&](int32_t n) {
        if (n < rows + fTop) fTop = uint16_t(n > rows ? n - rows : 0);
    };
    if (fSelection == kInvalidIndex || fSelection >= logicalCount()) {
        lowerForFullPage(logicalCount());
    } else if (style == S::kScrollDial || style == S::kScrollOem1 || style == S::kScrollOem1a ||
               style == S::kScrollOem3) {
        int32_t anchor = style == S::kScrollOem1    ? 1
                         : style == S::kScrollOem1a ? 0
                                                    : (count < rows ? count : rows) / 2;
        int32_t top = int32_t(fSelection) - anchor;
        if (style == S::kScrollOem3) {
            int32_t hi = count - rows;
            if (top > hi) top = hi;
            if (top < 0) top = 0;
        } else if (count > 0) {
            top %= count;
            if (top < 0) top += count;
        }
        fTop = uint16_t(top);
    } else {
        if (rowOfItem(fSelection) < 0) fTop = fSelection;
        if (style == S::kScrollNone || style == S::kScrollWrap || style == S::kScrollOem4)
            lowerForFullPage(count);
    }
    if (fTop != old) computeRowPositions();
}

void NqMenuViewCore::resetTop() {
    fTop = 0;
    if (fSkin.fScrollStyle == S::kScrollOem1 && fCount > 1) fTop = uint16_t(fCount - 1);
    if (fSkin.fScrollStyle == S::kScrollOem3) correctTop();
    computeRowPositions();
}

// --- selection -------------------------------------------------------------------------------

bool NqMenuViewCore::select(uint16_t k, uint16_t t, uint16_t c) {
    if (isGrid()) {
        if (!fCount) {
            fSelection = kInvalidIndex;
            fTop = fFirstCol = 0;
            return false;
        }
        if (k >= fCount) return false;
        fPrevSelection = fSelection;
        fSelection = k;
        if (t != kInvalidIndex) fTop = t;
        if (c != kInvalidIndex) fFirstCol = c;
        if (fItemArea.isEmpty()) return true;
        invalidateItemArea();
        updateDependants();
        rebuildMarkingSoftKeys();
        tellListeners(1, k);
        return true;
    }
    uint16_t l = logicalCount();
    if (k != kInvalidIndex && k >= l) {
        if (t == kInvalidIndex) return false;
        k = l ? uint16_t(l - 1) : kInvalidIndex;
    }
    if (k == kInvalidIndex && fCount && fSkin.fFocusStyle == 0 && fView->getLayerFocus() == fView)
        k = 0;
    uint16_t old = fSelection;
    fPrevSelection = old;
    fSelection = k;
    if (fVisibleRows) {
        uint16_t oldTop = fTop;
        if (t != kInvalidIndex && k != kInvalidIndex && k < fCount) fTop = t;
        if (fTop != oldTop) computeRowPositions();
        correctTop();
        if (fTop == oldTop) {
            invalidateItem(old);
            invalidateItem(k);
        } else {
            computeRowPositions();
            invalidateItemArea();
        }
        NqRect r;
        if (k != kInvalidIndex && itemRect(k, &r)) fView->showRect(&r);
        updateDependants();
        rebuildMarkingSoftKeys();
    }
    tellListeners(1, k < fCount ? k : kInvalidIndex);
    return true;
}

bool NqMenuViewCore::move(int32_t d) {
    if (!fCount || !fVisibleRows || !fVisibleCols) return false;
    if (isGrid()) return moveGrid(d);
    uint16_t style = fSkin.fScrollStyle;
    bool wrap = style != S::kScrollNone;
    int32_t count = fCount, rows = fVisibleRows, l = logicalCount();
    if (d == kLeft || d == kRight) return false;
    if (d == kPageUp || d == kPageDown) {
        if (style != S::kScrollNone && style != S::kScrollWrap && style != S::kScrollOem4)
            return select(fSelection, kInvalidIndex, kInvalidIndex);
        if (count <= rows) return true;
        int32_t sel = fSelection == kInvalidIndex ? 0 : fSelection, top = fTop;
        if (d == kPageDown) {
            if (count < 2 * rows + top - 1) {
                sel += count - top - rows;
                top = count - rows;
            } else {
                sel += rows - 1;
                top += rows - 1;
            }
        } else {
            int32_t step = rows - 1;
            if (top - step < 0) step = top;
            top -= step;
            sel -= step;
        }
        if (sel < 0) sel = 0;
        if (sel >= count) sel = count - 1;
        return select(uint16_t(sel), uint16_t(top), kInvalidIndex);
    }
    if (fSelection == kInvalidIndex) return select(0, kInvalidIndex, kInvalidIndex);
    int32_t next = int32_t(fSelection) + (d == kDown ? 1 : -1);
    if (next < 0 || next >= l) {
        if (!wrap) return false;
        next = next < 0 ? l - 1 : 0;
    }
    if (style == S::kScrollDial || style == S::kScrollOem1 || style == S::kScrollOem1a ||
        style == S::kScrollOem3)
        return select(uint16_t(next), kInvalidIndex, kInvalidIndex);
    int32_t top = fTop;
    bool allFit = fFullyVisibleRows >= count;
    int32_t row = rowOfItem(uint16_t(next));
    if (row >= 0 && !allFit) {
        if (style == S::kScrollOem4) {
            if (d == kDown && row == rows - 1) top = (top + 1) % count;
            if (d == kUp && row == 0 && next != 0) top = (top - 1 + count) % count;
        } else if (style == S::kScrollOem2) {
            int32_t m = rows / 2;
            if (rowOfItem(fSelection) == m) top = next >= m ? next - m : next + count + 1 - m;
        }
    } else if (row < 0) {
        if (style == S::kScrollRoll || style == S::kScrollOem2) {
            top = d == kDown ? (top + 1) % l : (top - 1 + l) % l;
        } else if (d == kDown) {
            top = top < count - fFullyVisibleRows ? top + 1 : 0;
        } else {
            top = top > 0 ? top - 1 : count - rows;
        }
    }
    if (top < 0) top = 0;
    return select(uint16_t(next), uint16_t(top), kInvalidIndex);
}

bool NqMenuViewCore::moveGrid(int32_t d) {
    if (!NQ_CHECK(d >= kUp && d <= kRight)) return false;
    int32_t cols = fTotalCols, rowsTotal = fTotalRows;
    if (!cols || !rowsTotal) return false;
    bool wrap = fSkin.fScrollStyle != S::kScrollNone;
    int32_t count = fCount;
    int32_t sel = fSelection == kInvalidIndex ? 0 : fSelection;
    int32_t r = sel / cols, c = sel % cols;
    int32_t lastRow = (count - 1) / cols;
    auto exists = [&](int32_t rr, int32_t cc) {
        return rr >= 0 && cc >= 0 && cc < cols && rr * cols + cc < count;
    };
    if (sel == 0 && rowsTotal > 1 && wrap && (d == kLeft || d == kUp)) {
        if (d == kLeft) {
            r = lastRow;
            c = (count - 1) % cols;
        } else {
            r = count / cols - 1;
            c = cols - 1;
        }
    } else if (d == kDown) {
        if (exists(r + 1, c))
            r++;
        else if (!wrap)
            return false;
        else {
            r = 0;
            c = c + 1 < cols ? c + 1 : 0;
        }
    } else if (d == kUp) {
        if (r > 0)
            r--;
        else if (!wrap)
            return false;
        else {
            c = c > 0 ? c - 1 : cols - 1;
            r = exists(lastRow, c) ? lastRow : lastRow - 1;
        }
    } else if (d == kRight) {
        if (exists(r, c + 1))
            c++;
        else if (!wrap)
            return false;
        else {
            c = 0;
            r = exists(r + 1, 0) ? r + 1 : 0;
        }
    } else {
        if (c > 0)
            c--;
        else if (!wrap)
            return false;
        else {
            r = r > 0 ? r - 1 : lastRow;
            c = cols - 1;
            while (c > 0 && !exists(r, c))
                c--;
        }
    }
    int32_t item = r * cols + c;
    if (item < 0 || item >= count) return false;
    int32_t top = fTop, first = fFirstCol;
    if (r < top) top = r;
    if (fVisibleRows && r >= top + fVisibleRows) top = r - fVisibleRows + 1;
    if (c < first) first = c;
    if (fVisibleCols && c >= first + fVisibleCols) first = c - fVisibleCols + 1;
    return select(uint16_t(item), uint16_t(top), uint16_t(first));
}

// --- dependants, indicators and repaints -----------------------------------------------------

void NqMenuViewCore::updateDependants() {
    fView->markSoftKeysStale();
    fView->updateScrollbar();
    updateZoom();
    if (!fDetailsArea.isEmpty()) fView->invalidateRect(&fDetailsArea);
    uint32_t bits = scrollIndicatorBits();
    if (fArrows[0] && fArrows[1]) {
        fArrows[0]->setIndicatorBits(bits);
        fArrows[1]->setIndicatorBits(bits);
    }
    if (fArrows[2] && fArrows[3]) {
        fArrows[2]->setIndicatorBits(bits);
        fArrows[3]->setIndicatorBits(bits);
    }
}

uint32_t NqMenuViewCore::scrollIndicatorBits() {
    uint32_t flags = 0;
    nq_handset_GetScrollIndicatorStyle(&flags);
    uint16_t style = fSkin.fScrollStyle;
    uint32_t bits = 0;
    if (flags & kNqScrollIndicateLegal) {
        if (!isGrid()) {
            if (fSelection == kInvalidIndex && fCount) return 3;
            if (style == S::kScrollNone) {
                if (fSelection != 0) bits |= 1;
                if (fSelection + 1 < fCount) bits |= 2;
                return bits;
            }
            return fCount > 1 ? 3 : 0;
        }
        if (style != S::kScrollNone) return 0;
        if (fSelection != 0) bits |= 8;
        if (fSelection + 1 < fCount) bits |= 4;
        return bits;
    }
    if (!isGrid()) {
        if (fTop > 0) bits |= 1;
        if (fTop + fVisibleRows < fCount) bits |= 2;
    } else {
        if (fFirstCol > 0) bits |= 8;
        if (fFirstCol + fVisibleCols < fTotalCols) bits |= 4;
    }
    return bits;
}

bool NqMenuView::getScrollIndicator(uint32_t* bits) {
    *bits = fCore->scrollIndicatorBits();
    return true;
}

void NqMenuView::getScrollRange(int32_t* first, int32_t* count, int32_t* visible) {
    Core* c = fCore;
    uint16_t style = c->fSkin.fScrollStyle;
    if (c->isGrid()) {
        *first = c->fTop;
        *count = c->fVisibleCols ? ceil_div(c->fCount, c->fVisibleCols) : 0;
        *visible = c->fVisibleRows;
    } else if (style == S::kScrollRoll || style == S::kScrollOem2 || style == S::kScrollDial ||
               style == S::kScrollOem1 || style == S::kScrollOem1a) {
        *first = c->fSelection == kInvalidIndex ? 0 : c->fSelection;
        *count = c->fCount;
        *visible = 1;
    } else {
        *first = c->fTop;
        *count = c->fCount;
        *visible = c->fFullyVisibleRows;
    }
}

void NqMenuViewCore::invalidateItemArea() {
    if (!fItemArea.isEmpty()) fView->invalidateRect(&fItemArea);
}

void NqMenuViewCore::invalidateItem(uint16_t item) {
    NqRect r;
    if (item == kInvalidIndex || !itemRect(item, &r)) return;
    inkRect(item, &r);
    fView->invalidateRect(&r);
}

// --- index numbers ---------------------------------------------------------------------------

int32_t NqMenuViewCore::indexNumberOf(uint16_t item) {
    int32_t n = hasField(kIndexNumberField) ? fieldInt(kIndexNumberField, item) : item;
    return n >= 0 && n < (twelveSymbols() ? 12 : 10) ? n : -1;
}

int32_t NqMenuViewCore::indexKeyNumber(uint16_t key) const {
    if (!fSkin.fIndexNumbers) return -1;
    if (key >= '1' && key <= '9') return key - '1';
    if (key == '0') return 9;
    if (twelveSymbols() && key == '*') return 10;
    if (twelveSymbols() && key == '#') return 11;
    return -1;
}

int32_t NqMenuViewCore::itemOfNumber(int32_t n) {
    if (!hasField(kIndexNumberField)) return n < fCount ? n : -1;
    if (n < fCount && indexNumberOf(uint16_t(n)) == n) return n;
    if (n < fCount) {
        int32_t m = indexNumberOf(uint16_t(n));
        int32_t mirror = 2 * n - m;
        if (m >= 0 && mirror >= 0 && mirror < fCount && indexNumberOf(uint16_t(mirror)) == n)
            return mirror;
    }
    for (int32_t i = 0; i < fCount; i++)
        if (indexNumberOf(uint16_t(i)) == n) return i;
    return -1;
}

// --- arrows ----------------------------------------------------------------------------------

NqMenuArrowView::NqMenuArrowView(int32_t dir) : NqView(kVisible_Flag), fDir(dir) {
    NQ_ASSERT(dir == kN_DirBit || dir == kS_DirBit || dir == kE_DirBit || dir == kW_DirBit);
}

void NqMenuArrowView::setIndicatorBits(uint32_t bits) {
    bool lit = (bits & uint32_t(fDir)) != 0;
    if (lit == fLit) return;
    fLit = lit;
    invalidate();
}

void NqMenuArrowView::onDraw(NqCanvas* canvas) {
    if (!fLit) return;
    NqUISkin* skin = NqUISkin::GetCurrent();
    if (!skin) return;
    int32_t part = fDir == kN_DirBit ? 45 : fDir == kS_DirBit ? 46 : fDir == kE_DirBit ? 47 : 48;
    int32_t w, h;
    skin->getPartSize(part, &w, &h);
    skin->drawPartAt(canvas, ((getWidth() - w) / 2) & ~0xFFFF, ((getHeight() - h) / 2) & ~0xFFFF,
                     part, 0);
    skin->Release();
}
