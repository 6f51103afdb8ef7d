// The soft-key bar (widget type 10): the skin's soft-key background with a label widget per
// labelled soft key (left and right, or left, centre and right with three keys), showing what
// the container's soft-key handler put on each key.
#pragma once

#include <cstdint>

#include "browser/framework/text/nq_string.h"
#include "browser/framework/view/widget/NqWidget.h"

class NqAnimate;
class NqImage;
class NqImageView;
class NqTextMarquee;
class NqPaint;
class NqUISkin;

class NqSoftKeyLabel : public NqWidget {
  public:
    enum Crop : uint8_t { kNone_Crop = 0, kEllipsis_Crop = 1, kScroll_Crop = 2 };
    explicit NqSoftKeyLabel(int32_t position);
    ~NqSoftKeyLabel() override;
    // The text and, when not nil, a picture before it (scaled down to the bar's height).
    void setLabel(const char* text, NqImage* image = nullptr);
    NqImageView* getImageView() const { return fImage; }
    NqTextMarquee* getMarquee() const { return fMarquee; }
    void setPressed(bool on);
    const char* getLabel() const { return fText.text(); }
    bool isCropped() const { return fCropped; }
    // What the label shows: the whole text, or with an ellipsis the part that fits and "...".
    void getShownText(NqString* out) const;
    int32_t getTextX() const { return fTextX; }
    int32_t getTextWidth() const { return fTextWidth; }
    void onDraw(NqCanvas* canvas) override;
    void sizeChanged() override;

  private:
    void layout();
    void labelPaint(NqPaint* paint) const;
    NqString fText;
    NqImageView* fImage = nullptr;
    NqTextMarquee* fMarquee = nullptr;
    int32_t fPosition;
    uint8_t fAlign = 0, fCrop = 0;
    bool fPressed = false, fCropped = false;
    int32_t fTextX = 0, fTextWidth = 0;
};

class NqSoftKeyView : public NqWidget {
  public:
    explicit NqSoftKeyView(uint32_t flags);
    ~NqSoftKeyView() override;
    static NqSoftKeyView* Create(uint32_t flags);
    // Moves the bar to the position and size in steps of 100 ms, 4 ms per pixel of the largest
    // change of its edges (16.16 values); a slide under way gives way to the new one.
    void slideTo(const NqPoint& position, const NqSize& size);
    bool isSliding() const;
    // Hidden (or taken out of its parent), the bar drops its slide: the slide holds the bar,
    // so a slide kept would keep the bar for good.
    void onVisibleInTreeChanged(bool shown) override;
    // Index 0 the left label, 1 the right one; with three keys 2 is the centre.
    void setLabel(int32_t index, const char* text, NqImage* image = nullptr);
    NqSoftKeyLabel* getLabelView(int32_t index) const;
    int32_t countLabels() const { return fLabelCount; }
    bool getPreferredSize(NqSize* out, const NqSize* available) override;
    void onDraw(NqCanvas* canvas) override;
    void sizeChanged() override;
    bool HandleEvent(NqEvent* e) override;
    // Forgets the handset's soft-key settings (read again by the next view).
    static void ReloadSettings();
    // The states of the two-way indicator's top and bottom pieces (N 0, S 1, n 2, s 3) for a
    // layer's indicator bits (1 up, 2 down).
    static void TwoWayStates(uint32_t bits, int32_t* top, int32_t* bottom);
    // The direction indicator's rectangle between the labels (empty without one), and the menu
    // key's rectangle left of it (empty unless the menu and select keys show apart).
    void getIndicatorRect(NqRect* out) const { *out = fIndicator; }
    void getMenuIndicatorRect(NqRect* out) const { *out = fMenuIndicator; }

  private:
    void layoutLabels();
    void drawFourWay(NqCanvas* canvas, const NqUISkin* skin, uint32_t bits);
    // Whether the key does something for the front layer; asked for an image, also the key's
    // icon (its entry's picture, else its intent's icon).
    bool keyHasFunction(uint16_t key, NqImage** image) const;
    NqSoftKeyLabel* fLabels[3] = {};
    int32_t fLabelCount = 0;
    NqRect fIndicator = {0, 0, 0, 0};
    NqRect fMenuIndicator = {0, 0, 0, 0};
    NqAnimate* fSlide = nullptr;
};
