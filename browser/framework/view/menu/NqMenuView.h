// The toolkit's menu widget (widget type 6): a focusable view showing the rows of a data source
// as a list or a grid, with one selected item moved by keys, index-number keys and the pen,
// optional check marks of its own (auto-mark) and a zoom balloon for the selected item. Its
// listeners receive widget events: 1 after every accepted selection step, 5 after an item was
// chosen by its index-number key.
#pragma once

#include <cstdint>

#include "browser/framework/view/NqView.h"
#include "browser/framework/view/menu/NqMenuSkin.h"
#include "browser/framework/view/menu/nq_menu_cache.h"
#include "browser/framework/view/widget/NqWidget.h"

class NqUISkin;
class NqTextMarquee;
class NqMenuView;
class NqMenuZoomView;
class NqPaint;

// A small view lighting the skin's 4-way indicator piece of its direction.
class NqMenuArrowView : public NqView {
  public:
    enum Dir : int32_t { kN_DirBit = 1, kS_DirBit = 2, kE_DirBit = 4, kW_DirBit = 8 };
    explicit NqMenuArrowView(int32_t dir);
    void setIndicatorBits(uint32_t bits);
    bool isLit() const { return fLit; }
    void onDraw(NqCanvas* canvas) override;

  private:
    int32_t fDir;
    bool fLit = false;
};

struct NqMenuScrollState {
    uint16_t fVisibleRows, fVisibleCols, fTop, fFirstCol, fSelection, fPrevSelection;
};

// The state record a menu owns.
struct NqMenuViewCore : NqHeapObject {
    static constexpr uint16_t kInvalidIndex = 0xFFFF;
    enum Field : int32_t {
        kCheckmarkField = 0,
        kChildmarkField = 1,
        kSeparatorField = 2,
        kDisabledField = 3,
        kZoomedField = 4,
        kTextStyleField = 5,
        kIndexNumberField = 6,
        kMarkableField = 7,
        kFieldCount = 8
    };
    enum Move : int32_t { kUp = 0, kDown = 1, kLeft = 2, kRight = 3, kPageUp = 4, kPageDown = 5 };

    NqMenuView* fView = nullptr;
    uint16_t fSelection = kInvalidIndex;
    uint16_t fPrevSelection = kInvalidIndex;
    NqMenuViewSkin fSkin;
    NqDataSource* fData = nullptr;
    uint16_t fCount = 0;
    NqMenuZoomView* fZoom = nullptr;
    NqTextMarquee* fMarquee = nullptr;
    bool fMarqueeTaken = false; // a text of this paint scrolls through the marquee
    NqMenuArrowView* fArrows[4] = {}; // up, down, left, right
    int32_t fNormalSize[2] = {0x10000, 0x10000};
    uint16_t fVisibleRows = 0, fTop = 0, fVisibleCols = 0, fFirstCol = 0, fFullyVisibleRows = 0;
    uint16_t fTotalRows = 0, fTotalCols = 0;
    int32_t fLargestSize[2] = {0, 0};
    NqRect fBounds = {0, 0, 0, 0};
    NqRect fItemArea = {0, 0, 0, 0};
    NqRect fDetailsArea = {0, 0, 0, 0};
    bool fBalloonAbove = false;
    bool fHasFocus = false;
    uint16_t fRowCount = 0, fColCount = 0;
    bool fFramed = false;
    uint8_t fAutoSize = 0;
    bool fTaggedText = false;
    uint8_t fFields[kFieldCount] = {255, 255, 255, 255, 255, 255, 255, 255};
    NqMenuViewCache fCache;
    NqMenuMarkSource* fMarkSource = nullptr;
    bool fOfferedMarks = false; // the layer holds marking keys of this menu

    bool isGrid() const { return fSkin.fMenuType == NqMenuViewSkin::kMenuGrid; }
    bool hasField(int32_t f) const { return fFields[f] != 255; }
    int32_t fieldInt(int32_t f, uint16_t item);
    bool isDisabled(uint16_t item) {
        return hasField(kDisabledField) && fieldInt(kDisabledField, item);
    }
    bool hasSeparator(uint16_t item) {
        return hasField(kSeparatorField) && fieldInt(kSeparatorField, item);
    }

    // --- layout, scrolling and navigation ---
    void relayout();
    // The used size of the pass over the bounds.
    void layoutPass(const NqRect& bounds, bool measuring, bool autoWidth, bool autoHeight,
                    NqSize* used);
    uint16_t logicalCount() const;
    // The item on a visible list row, kInvalidIndex for none (the oem2 gap is fCount).
    uint16_t itemOnRow(int32_t row) const;
    // The visible row of an item, -1 for none.
    int32_t rowOfItem(uint16_t item) const;
    bool itemRect(uint16_t item, NqRect* out) const;
    void computeRowPositions();
    void correctTop();
    void resetTop();
    bool select(uint16_t item, uint16_t top, uint16_t firstCol);
    bool move(int32_t direction);
    bool moveGrid(int32_t direction);
    void updateDependants();
    uint32_t scrollIndicatorBits();
    void applyVisible(uint16_t rows, uint16_t cols);
    void autosize();
    void invalidateItemArea();
    void invalidateItem(uint16_t item);
    void tellListeners(int32_t type, uint16_t index);
    // Index numbers for the digit keys.
    int32_t indexNumberOf(uint16_t item);
    int32_t indexKeyNumber(uint16_t key) const;
    int32_t itemOfNumber(int32_t n);
    bool twelveSymbols() const {
        return fSkin.fIndexNumberParts == NqMenuViewSkin::k12_IndexNumbers;
    }

    // --- the data source ---
    // span: the rows of a range insert (1 for the other changes).
    void dataChanged(int32_t code, int32_t row, int32_t span = 1);
    void rebuildMarkingSoftKeys();

    // --- drawing ---
    void draw(NqCanvas* canvas);
    void drawItems(NqCanvas* canvas, const NqRect& clip);
    void drawItem(NqCanvas* canvas, const NqMenuBoxElement& box, const NqRect& cell, uint16_t item);
    void measureBox(const NqMenuBoxElement& box, uint16_t item, int32_t* width, int32_t* height);
    void alignInCell(NqRect* cell, int32_t width, int32_t height, int32_t align, int32_t baseline,
                     bool vertical);
    void updateZoom();
    const NqMenuBoxElement* boxFor(uint16_t item);
    const NqMenuBoxElement* boxFor(bool selected, bool disabled);
    bool elementHidden(const NqMenuElement* el);
    void paintFor(const NqMenuTextElement* t, NqPaint* paint);
    // The paint of an index number drawn as text: the skin's normal font size, bold, the
    // element's size when it has one.
    void indexPaintFor(const NqMenuIndexElement* ix, NqPaint* paint);
    // The style bits a text element is drawn with for an item (not tagged).
    uint32_t textStyle(const NqMenuTextElement* t, uint16_t item);
    int32_t flexibleShare(const NqMenuBoxElement& box, const NqRect& cell);
    // Widens [*top, *bottom) to the rows the texts of a box drawn for the item into the cell
    // can ink (their fonts' ascent to descent about where they are drawn).
    void textInk(const NqMenuBoxElement& box, const NqRect& cell, uint16_t item, int32_t* top,
                 int32_t* bottom);
    // Widens a visible item's rectangle by the rows its texts can ink above and below it,
    // selected or not, within the item area.
    void inkRect(uint16_t item, NqRect* r);
};

class NqMenuView : public NqWidget {
  public:
    using Skin = NqMenuViewSkin;
    using Core = NqMenuViewCore;
    static constexpr int32_t kWidgetType = 6;
    static constexpr uint16_t kInvalidIndex = 0xFFFF;

    static NqMenuView* Create(uint32_t flags);
    static NqMenuView* CreateWithSource(NqDataSource* source, uint32_t flags);
    NqMenuView(NqDataSource* source, uint32_t flags);
    ~NqMenuView() override;

    bool HandleEvent(NqEvent* e) override;
    bool onKey(NqEvent* e) override;
    bool getPreferredSize(NqSize* out, const NqSize* available) override;
    void inflate(const NqRODom* dom, const NqRODomNode* node) override;
    bool getScrollIndicator(uint32_t* bits) override;
    void getScrollRange(int32_t* position, int32_t* contentHeight, int32_t* visibleHeight) override;
    void click(const NqPoint& p, bool inside, uint16_t state) override;
    void onDraw(NqCanvas* canvas) override;
    void focusChanged(bool gained, NqView* other, int32_t reason) override;
    void sizeChanged() override;
    void postLayout() override;
    bool moveFocus(bool forward) override;
    NqWidgetSoftKeyCmds* getSoftKeyCmds() override { return &fCmds; }
    // The height kept free above the items.
    virtual int32_t getTopReserve() { return 0; }

    void setDataSource(NqDataSource* source);
    void adoptDataSource(NqDataSource* source);
    NqDataSource* getDataSource() const;
    Skin& getSkin() { return fCore->fSkin; }
    Core* core() { return fCore; }
    // The UI skin the menu was made with (held by the widget base).
    NqUISkin* uiSkin() const { return NqWidget::getSkin(); }

    int32_t getSelection();
    bool setSelection(int32_t index);
    bool move(int32_t direction) { return fCore->move(direction); }
    void getScrollState(NqMenuScrollState* out) const;
    void setScrollState(const NqMenuScrollState& state);

    void setMenuType(int32_t type);
    void setRowCount(int32_t n) { fCore->fRowCount = uint16_t(n); }
    void setColumnCount(int32_t n) { fCore->fColCount = uint16_t(n); }
    void setFramed(bool on) { fCore->fFramed = on; }
    void setTaggedText(bool on) { fCore->fTaggedText = on; }
    void setScrollStyle(int32_t style);
    void setFocusStyle(int32_t n) { fCore->fSkin.fFocusStyle = uint16_t(n); }
    void setSelectionFocusStyle(int32_t n) { fCore->fSkin.fSelectionFocusStyle = uint16_t(n); }
    void setZoomStyle(int32_t n) { fCore->fSkin.fZoomStyle = n; }
    void setZoomDelay(int32_t ms) { fCore->fSkin.fZoomDelay = ms; }
    void setZoomTime(int32_t ms) { fCore->fSkin.fZoomTime = ms; }
    void setOpaqueItems(bool on) { fCore->fSkin.fOpaque = on; }
    void setIndexNumbers(bool on);
    void setAutoSize(bool on);
    void setTextHint(const char* text);
    void setField(int32_t field, int32_t column);
    int32_t getField(int32_t field) const;
    void setAutoMark(bool on);
    bool hasMarks() const { return fCore->fMarkSource != nullptr; }
    bool isChecked(int32_t row);
    bool isFocused() const { return fCore->fHasFocus; }
    void setFocused(bool on);

  private:
    void setShownSource(NqDataSource* source);
    Core* fCore;
    bool fMoved = false; // the last focus step moved the selection
    NqWidgetSoftKeyCmds fCmds;
};

// Made by the widget factory for type 6.
NqView* NqMenuView_New(uint32_t flags);
