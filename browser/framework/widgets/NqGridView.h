// The grid view: equal cells in rows and columns with a focus cell moved by the arrow keys;
// subclasses draw the cells.
#pragma once

#include <cstdint>

#include "browser/framework/view/widget/NqWidget.h"

class NqGridView : public NqWidget {
  public:
    enum FocusKind : uint8_t { kNoFocus = 0, kOuterFocus = 1, kInnerFocus = 2 };
    explicit NqGridView(uint32_t flags);

    void setCellSize(int32_t width, int32_t height);
    void setWrapCount(int32_t columns);
    void setCellCount(int32_t count);
    void fitTo(int32_t maxWidth, int32_t maxHeight);
    void getCellBounds(int32_t index, NqRect* out) const;
    void invalidateCell(int32_t index);
    bool setFocusIndex(int32_t index);
    void getCell(int32_t index, int32_t* column, int32_t* row) const;
    int32_t indexAt(int32_t column, int32_t row) const;
    void setAutoEdit(bool on) { fAutoEdit = on; }
    void setFocusKind(uint8_t kind);
    int32_t getFocusIndex() const { return fFocusIndex; }
    uint8_t getFocusKind() const { return fFocusKind; }
    int32_t getCellCount() const { return fCellCount; }
    int32_t getRows() const { return fRows; }
    int32_t getColumns() const { return fCols; }
    // The cell a key moves the focus to from a cell (-1: the key does not move).
    int32_t moveTarget(int32_t from, uint16_t key) const;

    virtual void drawCell(NqCanvas* canvas, const NqRect& bounds, int32_t index, bool focused);
    virtual void focusIndexChanged(int32_t oldIndex, int32_t newIndex);

    bool HandleEvent(NqEvent* event) override;
    bool onKey(NqEvent* event) override;
    void onDraw(NqCanvas* canvas) override;
    void focusChanged(bool gained, NqView* other, int32_t reason) override;
    void penDown(const NqPoint& p, bool inside) override;
    void inflate(const NqRODom* dom, const NqRODomNode* node) override;

  private:
    void recompute();
    int32_t fCellWidth = 0, fCellHeight = 0;
    uint8_t fFocusKind = kNoFocus;
    bool fAutoEdit = false;
    uint16_t fWrap = 0, fCellCount = 0;
    int16_t fFocusIndex = -1;
    int32_t fRows = 0, fCols = 0;
};
