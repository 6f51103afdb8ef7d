// Progress displays: the bar widget (type 7: determinate with an optional text, or an endless
// activity animation), the dialogs' progress line (type 8: a label and a bar between two rules)
// and the scroll bar (type 9), with the scroll-bar drawing the views use.
#pragma once

#include <cstdint>

#include "browser/framework/view/widget/NqWidget.h"

class NqUISkin;
class NqTextView;

class NqProgressWidget : public NqWidget {
  public:
    enum Mode : int32_t { kDeterminate_Mode = 0, kActivity_Mode = 1 };
    enum Flags : uint8_t { kAutosize_Flag = 1, kPercent_Flag = 2, kShowText_Flag = 4 };

    explicit NqProgressWidget(uint32_t flags);
    ~NqProgressWidget() override;
    static NqProgressWidget* Create(uint32_t flags);

    void setRange(int32_t range);
    void setProgress(int32_t progress);
    void setMode(int32_t mode);
    void setAutosize(bool on);
    void setPercent(bool on);
    void setShowText(bool on);
    int32_t getRange() const { return fRange; }
    int32_t getProgress() const { return fProgress; }
    int32_t getMode() const { return fMode; }
    int32_t getPreferredWidth() const;
    // The text shown in determinate mode (empty when none).
    void getText(NqString* out) const;

    bool HandleEvent(NqEvent* event) override;
    void onDraw(NqCanvas* canvas) override;
    void inflate(const NqRODom* dom, const NqRODomNode* node) override;
    void sizeChanged() override;

  private:
    void measureCover();
    // The text of getText into out (room for kTextRoom bytes and a NUL), its length.
    enum : int32_t { kTextRoom = 24 };
    int32_t formatText(char out[kTextRoom]) const;
    void setFlag(uint8_t flag, bool on);
    void resizeIfAuto();
    void stopTicks();
    void scheduleTick();
    void drawDeterminate(NqCanvas* canvas, const NqUISkin* skin);
    void drawActivity(NqCanvas* canvas, const NqUISkin* skin);
    bool drawSolidBar(NqCanvas* canvas, const NqUISkin* skin, int32_t y, int32_t ph, int32_t leftState,
                      int32_t fill, int32_t emptyFrom, int32_t rightState);
    void drawMiddle(NqCanvas* canvas, const NqUISkin* skin, const NqRect& d, int32_t state);

    uint8_t fFlags = kAutosize_Flag | kShowText_Flag;
    int32_t fMode = kDeterminate_Mode;
    int32_t fRange = 100, fProgress = 0;
    int32_t fDelay = 100;
    uint32_t fTick = 0;
    uint32_t fTickSeq = 0;
};

class NqProgressView : public NqWidget {
  public:
    explicit NqProgressView(uint32_t flags);
    static NqProgressView* Create(uint32_t flags);
    void setRange(int32_t range);
    void setValue(int32_t value);
    void setText(const char* text);
    NqProgressWidget* getActivityWidget() const { return fActivity; }
    int32_t getRange() const { return fRange; }
    int32_t getValue() const { return fValue; }
    bool setSize(int32_t width, int32_t height) override;
    void onDraw(NqCanvas* canvas) override;
    void sizeChanged() override;

  private:
    void layoutChildren();
    NqTextView* fLabel;
    NqProgressWidget* fActivity = nullptr;
    int32_t fValue = 0, fRange = 0;
};

class NqScrollBar : public NqWidget {
  public:
    explicit NqScrollBar(uint32_t flags);
    static NqScrollBar* Create(uint32_t flags);
    void setRange(int32_t minimum, int32_t maximum);
    void setValue(int32_t value);
    void setPage(int32_t page);
    void setVertical(bool on);
    bool setSize(int32_t width, int32_t height) override;
    void onDraw(NqCanvas* canvas) override;

    static int32_t GetWidth(const NqUISkin* skin);
    // The skin's bar along length L (16.16) at position V of range R with page G.
    static void DrawBitmap(const NqUISkin* skin, NqCanvas* canvas, int32_t length, int32_t value,
                           int32_t range, int32_t page);
    // The thumb of the skin's bar: its start and length along the track (both 0: none).
    static void ThumbSpan(int32_t trackStart, int32_t trackLength, int32_t value, int32_t range,
                          int32_t page, int32_t* start, int32_t* length);

  private:
    int32_t fMin = 0, fMax = 0, fValue = 0, fPage = 0;
    bool fVertical = true;
};
