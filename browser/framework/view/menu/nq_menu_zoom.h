// The menu's zoom balloon, a pop-up in the layer's floater showing the selected item with the
// zoomed box after a delay, and the tagged texts of menu items.
#pragma once

#include <cstdint>

#include "browser/framework/view/NqView.h"

class NqFadeAnimate;
class NqMenuView;

class NqMenuZoomView : public NqView {
  public:
    static constexpr uint16_t kZoomEvent = 22;
    // The zoom event's 16-bit payload when a fade-out has ended.
    static constexpr uint16_t kFadedOut = 1;
    static constexpr int32_t kFadeDuration = 800, kFadeStep = 200;
    explicit NqMenuZoomView(NqMenuView* menu);
    ~NqMenuZoomView() override;
    void show(uint16_t item, const NqRect& itemRect);
    void hide();
    bool shown() const { return fShown; }
    uint16_t item() const { return fItem; }
    bool HandleEvent(NqEvent* e) override;
    void onDraw(NqCanvas* canvas) override;

  private:
    void startFade(uint8_t from, uint8_t to);
    void stopFade();
    NqMenuView* fMenu;
    uint16_t fItem = 0xFFFF;
    uint32_t fPending = 0;
    NqFadeAnimate* fFade = nullptr; // one reference
    uint32_t fFadeGeneration = 0;
    bool fShown = false; // in the floater
    int32_t fZoomDelay, fZoomTime;
};

// One run of a tagged text: bytes drawn with the style bits (bold 1, italic 2, underline 4).
struct NqMenuTaggedRun {
    const char* fText;
    int32_t fLength;
    uint32_t fStyle;
};

// Splits a tagged text into runs: "<b>", "<i>", "<u>" and their closing tags set and clear
// style bits, "&lt;", "&gt;" and "&amp;" are one-character runs; any other tag or entity, and
// a '<' or '&' left open at the end, ends the text. Answers the run count (at most max kept).
int32_t NqMenu_TaggedRuns(const char* text, int32_t length, uint32_t style, NqMenuTaggedRun* runs,
                          int32_t max);
