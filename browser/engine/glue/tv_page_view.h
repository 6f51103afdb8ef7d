// The page view: the suite view in which the engine's page lives. It owns the painter, hands it
// the canvas for the length of each draw (the card is drawn through the card drawer the UI
// manager installs), tells the engine of a new size (engine event 46) and keeps the engine's
// scroll state. It is the parent and listener of the form fields' edit views: their changes,
// the focus leaving them and the view's own timer events become engine events. While it exists
// it is the drawing glue's page view.
#pragma once

#include <cstdint>

#include "browser/engine/glue/tv_painter.h"
#include "browser/framework/view/NqView.h"

class NqImageView;

class NqTextEditView;

class TVPageView : public NqView {
  public:
    // Draws the card in the clip of the draw in progress (x, y, w, h in view pixels).
    using CardDrawer = void (*)(void* context, int32_t x, int32_t y, int32_t w, int32_t h);

    TVPageView();
    ~TVPageView() override;

    TVPainter* painter() { return &fPainter; }
    void setCardDrawer(CardDrawer drawer, void* context);
    // The width the engine's content may take: the view less what it keeps at its right edge
    // (the scroll bar while one shows).
    int32_t contentWidth() const;
    // The engine's scroll state (total, position, visible): a change is kept and the scroll
    // bar redrawn; false when all three were as before.
    bool scrollChanged(int16_t total, int16_t position, int16_t visible);
    void scrollState(int16_t* total, int16_t* position, int16_t* visible) const;
    void invalidate(int32_t x, int32_t y, int32_t w, int32_t h);
    // Shows the splash (resource image 1041, looping, over the whole view) with the layer's
    // soft-key bar hidden; a second call removes it and shows the bar again. The view is drawn
    // again either way. While the splash shows, the card is not drawn.
    void toggleSplash();
    bool splashShown() const { return fSplash != nullptr; }
    // A hidden edit view for a form field: one line at (0, 0), the last child, its change
    // events sent to this view.
    NqTextEditView* createEditView();

    // Timer events with "timer-data" step the image animation of that drawable; an edit view's
    // change of its scroll (0x20) posts engine event (104, 0), its leaving the editing state
    // (0x1 from state 2) posts (103, 0). Every event then goes to the base.
    bool HandleEvent(NqEvent* event) override;
    // The scroll bar came or went: the engine lays the card out again (7, 0) at the new width.
    void postLayout() override;
    // The focus moving on past a child (an edit view): the layer focus is cleared, the field
    // closed (103, 0) and the engine moves its own focus (key 211 forward, 210 back).
    bool focusNextChild(NqView* from, bool forward) override;
    void onDraw(NqCanvas* canvas) override;
    bool setSize(int32_t width, int32_t height) override;
    void getScrollRange(int32_t* position, int32_t* contentHeight, int32_t* visibleHeight) override;

  private:
    TVPainter fPainter;
    NqImageView* fSplash = nullptr;
    NqCanvas* fDrawCanvas = nullptr;
    CardDrawer fDrawer = nullptr;
    void* fDrawerContext = nullptr;
    int16_t fTotal = -1, fPosition = -1, fVisible = -1;
};

// The engine's splash request: the page view's splash toggled, unless there is no page view or
// "browser:splashdisable" is set. The message and text are not shown.
void TVShowSplash(int32_t message, const char* text);

// Makes the application's page view (its last child, of its size) with the card drawer that
// paints the interface manager's window stack; the draw lists paint through the drawing glue.
TVPageView* TVPageViewStart(NqView* application);
