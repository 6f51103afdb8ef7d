// The static text widget (widget type 12) as the dialogs and radio buttons use it: a text, a
// font size and style, flags (bit 0 breaks lines at the width, bit 1 takes the text's size).
#pragma once

#include <cstdint>

#include "browser/framework/text/nq_string.h"
#include "browser/framework/view/NqView.h"

class NqTextView : public NqView {
  public:
    enum Flags : uint32_t { kWrap_Flag = 1, kAutoSize_Flag = 2 };
    explicit NqTextView(uint32_t flags);
    static NqTextView* Create(uint32_t flags);
    void setText(const char* text, int32_t filter);
    void getText(NqString* out) const { *out = fText; }
    const char* text() const { return fText.text(); }
    void setTextSize(int32_t size);
    void setTextColor(uint32_t color);
    void setFontStyle(uint32_t style);
    void setTextAlign(int32_t align);
    void setBackColor(uint32_t color);
    void setFlags(uint32_t flags);
    void onDraw(NqCanvas* canvas) override;
    bool getPreferredSize(NqSize* out, const NqSize* available) override;

  private:
    void measure();
    NqString fText;
    int32_t fTextSize = 12 << 16;
    uint32_t fColor = 0xFF000000, fBackColor = 0, fStyle = 0, fTextFlags = 0;
    int32_t fAlign = 0;
};

// The advance the text services give a text at a size (16.16), and a line's height.
int32_t NqTextView_MeasureText(const char* text, int32_t length, int32_t size);
int32_t NqTextView_LineHeight(int32_t size);
