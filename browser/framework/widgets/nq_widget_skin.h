// The skin a widget draws with: the one a widget holds; for another view its application's,
// else the current skin (held for the scope).
#pragma once

#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "browser/framework/view/widget/NqWidget.h"

class NqWidgetSkin {
  public:
    // A widget draws with the skin it holds.
    explicit NqWidgetSkin(const NqWidget* widget) : fSkin(widget ? widget->getSkin() : nullptr) {}
    explicit NqWidgetSkin(const NqView* view) {
        NqApplication* app = view ? view->getApplication() : nullptr;
        if (!app) app = NqApplication::GetCurrApp();
        fSkin = app ? app->getSkin() : nullptr;
        if (!fSkin) {
            fSkin = NqUISkin::GetCurrent();
            fHeld = true;
        }
    }
    ~NqWidgetSkin() {
        if (fHeld && fSkin) NqUISkin::Release(fSkin);
    }
    NqWidgetSkin(const NqWidgetSkin&) = delete;
    NqWidgetSkin& operator=(const NqWidgetSkin&) = delete;
    explicit operator bool() const { return fSkin != nullptr; }
    const NqUISkin* operator->() const { return fSkin; }
    operator const NqUISkin*() const { return fSkin; }

  private:
    NqUISkin* fSkin;
    bool fHeld = false;
};

// A paint in a skin font: its size, style and colour (a size or colour of 0 keeps the default).
inline void NqWidgetSkin_FontPaint(const NqUISkinFont& font, NqPaint* paint) {
    if (font.fSize) paint->setTextSize(int32_t(font.fSize) << 16);
    paint->setFontStyle(font.fStyle & NqPaint::kFontStyleMask);
    if (font.fColor) paint->setColor(font.fColor);
}
