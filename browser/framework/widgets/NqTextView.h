// The static text widget (widget type 12): a UTF-8 text drawn with the skin's "textview" font,
// back colour and margins unless set otherwise. Flags: bit 0 breaks lines at the view's width,
// bit 1 makes the view take the size of its text (with bit 0 only its height), bit 2 cuts a
// line that does not fit with "...". Hard line breaks ("\n", "\r") always start a new line.
// With filter 1 the emoticon equivalents of the text (":-)") become the current application's
// emoticons, drawn as pictures by the view's emoticon draw helper; getText gives them back as
// text.
#pragma once

#include <cstdint>

#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/text/nq_string.h"
#include "browser/framework/view/widget/NqWidget.h"

class NqEmotDrawHelper;

class NqTextView : public NqWidget {
  public:
    enum Flags : uint32_t { kWrap_Flag = 1, kAutoSize_Flag = 2, kEllipsis_Flag = 4, kAllFlags = 7 };
    enum Align : int32_t { kStart_Align = 0, kMiddle_Align = 1, kEnd_Align = 2 };
    // The view flags without focus (bit 1) and click (bit 3).
    explicit NqTextView(uint32_t flags);
    ~NqTextView() override;
    static NqTextView* Create(uint32_t flags);
    // Filter 1 turns emoticon text into emoticons. The same text again changes nothing.
    void setText(const char* text, int32_t filter);
    // The text as set (emoticons turned back into their first equivalents); its bytes.
    int32_t getText(NqString* out) const;
    // The text as drawn (emoticons as private-use characters).
    const char* text() const { return fText.text(); }
    NqEmotDrawHelper* getEmotHelper() const { return fEmot; }
    void setTextSize(int32_t size);
    void setTextColor(uint32_t color);
    void setFontStyle(uint32_t style);
    void setTextAlign(int32_t align);
    void setBackColor(uint32_t color);
    void setFlags(uint32_t flags);
    void setWrap(bool on) { setFlags(on ? fTextFlags | kWrap_Flag : fTextFlags & ~kWrap_Flag); }
    void setEllipsis(bool on) {
        setFlags(on ? fTextFlags | kEllipsis_Flag : fTextFlags & ~kEllipsis_Flag);
    }
    void setMargins(int32_t x, int32_t y);
    // The same by the names of the widget's mark-up.
    void setTVFlags(uint32_t flags) { setFlags(flags); }
    void setAutoResize(bool on) {
        setFlags(on ? fTextFlags | kAutoSize_Flag : fTextFlags & ~kAutoSize_Flag);
    }
    void setCrop(bool on) { setEllipsis(on); }
    void setBackgroundColor(uint32_t color) { setBackColor(color); }

    int32_t getTextSize() const { return fPaint.getTextSize(); }
    uint32_t getTextColor() const { return fPaint.getColor(); }
    uint32_t getFontStyle() const { return fPaint.getFontStyle(); }
    int32_t getTextAlign() const { return fAlign; }
    uint32_t getBackColor() const { return fBackColor; }
    uint32_t getFlags() const { return fTextFlags; }
    int32_t getFilter() const { return fFilter; }
    // The lines the text takes at the view's width (one for an empty text).
    int32_t countLines() const;

    // Mark-up: "back-color", "wrap-text", "auto-resize", "crop-text" (anything but true is
    // false), "text-anchor" (start, middle, end), "convert-emoticons", "text-size", "text-color";
    // the text is the element's text children joined.
    void inflate(const NqRODom* dom, const NqRODomNode* node) override;
    void onDraw(NqCanvas* canvas) override;
    bool getPreferredSize(NqSize* out, const NqSize* available) override;
    void sizeChanged() override;

  private:
    // One line of the text: its bytes and its width.
    struct Line {
        int32_t start, bytes;
        hsGFixed width;
    };
    // Calls fn(line) for each line at the content width limit (< 0: no limit); the line count.
    template <typename Fn> int32_t forEachLine(hsGFixed limit, Fn fn) const;
    hsGFixed wrapLimit(hsGFixed viewWidth) const;
    void measure();

    NqString fText;
    NqPaint fPaint;
    NqEmotDrawHelper* fEmot = nullptr;
    uint32_t fBackColor = 0, fTextFlags = 0;
    int32_t fAlign = kStart_Align, fFilter = 0;
    int32_t fMarginX = 0, fMarginY = 0;
    bool fMeasuring = false;
};

// What a text of the default font at a size (16.16) advances, for the widgets that place labels.
int32_t NqTextView_MeasureText(const char* text, int32_t length, int32_t size);
