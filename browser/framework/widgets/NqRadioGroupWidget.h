// Buttons, check boxes, radio buttons and radio groups, and the colour adorner.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/text/nq_string.h"
#include "browser/framework/view/widget/NqViewLayout.h"
#include "browser/framework/view/widget/NqWidget.h"

class NqTextView;
class NqUISkin;

class NqRadioWidget : public NqWidget {
  public:
    explicit NqRadioWidget(uint32_t flags);
    static NqRadioWidget* Create(uint32_t flags);
    void setLabel(const char* text);
    const char* getLabel() const { return fLabel.text(); }
    void setChecked(bool on);
    void setPressed(bool on);
    bool isChecked() const { return fChecked; }
    bool isPressed() const { return fPressed; }

    bool HandleEvent(NqEvent* event) override;
    bool onKey(NqEvent* event) override;
    bool getPreferredSize(NqSize* out, const NqSize* available) override;
    void inflate(const NqRODom* dom, const NqRODomNode* node) override;
    void onDraw(NqCanvas* canvas) override;
    void sizeChanged() override;
    void focusChanged(bool gained, NqView* other, int32_t reason) override;
    void penDown(const NqPoint& p, bool inside) override;
    void penUp(const NqPoint& p, bool inside) override;

  private:
    class NqRadioGroupWidget* group() const;
    NqTextView* fLabelView;
    NqString fLabel;
    bool fChecked = false, fPressed = false;
};

class NqRadioGroupWidget : public NqWidget {
  public:
    explicit NqRadioGroupWidget(uint32_t flags);
    static NqRadioGroupWidget* Create(uint32_t flags);
    NqRadioWidget* getRadio(int32_t index) const;
    const char* getLabel(int32_t index) const;
    void setLabel(int32_t index, const char* text);
    void addRadio(const char* text, int32_t index);
    void removeRadio(int32_t index);
    void setSelected(int32_t index);
    int32_t getSelected() const { return fSelected; }
    int32_t getFocusedIndex() const;
    void setAutosize(bool on);
    void setStretch(bool on);
    bool stretches() const { return fStretch; }
    void uncheckOthers(NqRadioWidget* radio);
    void relayout();

    bool HandleEvent(NqEvent* event) override;
    bool onKey(NqEvent* event) override;
    void setFlags(uint32_t newFlags, uint32_t oldFlags) override;
    void inflate(const NqRODom* dom, const NqRODomNode* node) override;
    void sizeChanged() override;

  private:
    void computeLayout(NqSize* out);
    int16_t fSelected = -1;
    bool fAutosize = true, fStretch = true, fLayingOut = false;
};

// The skin's button look over any rectangle in a state (0 normal, 1 focused, 2 pressed).
void NqButtonWidget_DrawParts(NqCanvas* canvas, const NqUISkin* skin, const NqRect& r,
                              int32_t state);

class NqButtonWidget : public NqWidget {
  public:
    explicit NqButtonWidget(uint32_t flags);
    ~NqButtonWidget() override;
    void setLabel(const char* text);
    void setAutosize(bool on);
    void setPressed(bool on);
    int32_t getPreferredWidth(bool endsOnly) const;
    // The label's left edge as drawn (16.16).
    int32_t labelX() const;
    bool HandleEvent(NqEvent* event) override;
    void inflate(const NqRODom* dom, const NqRODomNode* node) override;
    void onDraw(NqCanvas* canvas) override;
    void penDown(const NqPoint& p, bool inside) override;
    void penMoved(const NqPoint& p, bool inside) override;
    void penUp(const NqPoint& p, bool inside) override;

  private:
    void resize();
    char* fLabel = nullptr;
    uint8_t fState = 0;
    bool fAutosize = true;
};

class NqCheckBoxWidget : public NqWidget {
  public:
    explicit NqCheckBoxWidget(uint32_t flags);
    ~NqCheckBoxWidget() override;
    void setLabel(const char* text);
    void setAutosize(bool on);
    void setChecked(bool on);
    void setPressed(bool on);
    bool isChecked() const { return fChecked; }
    bool HandleEvent(NqEvent* event) override;
    void inflate(const NqRODom* dom, const NqRODomNode* node) override;
    void onDraw(NqCanvas* canvas) override;
    void penDown(const NqPoint& p, bool inside) override;
    void penMoved(const NqPoint& p, bool inside) override;
    void penUp(const NqPoint& p, bool inside) override;

  private:
    void invalidateBox();
    void resize();
    char* fLabel = nullptr;
    bool fAutosize = true, fChecked = false, fPressed = false;
};

class NqColorAdorner : public NqViewAdorner {
  public:
    NqColorAdorner() = default;
    NqColorAdorner(uint32_t background, int32_t frameSize, uint32_t frameColor)
        : fBackground(background), fFrameColor(frameColor), fFrameSize(frameSize) {}
    NqColorAdorner* setBgColor(uint32_t c) { return fBackground = c, this; }
    NqColorAdorner* setFrameSize(int32_t s) { return fFrameSize = s, this; }
    NqColorAdorner* setFrameColor(uint32_t c) { return fFrameColor = c, this; }
    void draw(NqView* view, NqCanvas* canvas) override;
    void inflate(const NqRODom* dom, const NqRODomNode* node) override;

  private:
    uint32_t fBackground = 0xFFFFFFFF, fFrameColor = 0xFF000000;
    int32_t fFrameSize = 1 << 16;
};
