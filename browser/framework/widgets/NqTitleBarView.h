// The application title bar (widget type 15): the application's title in a child text view,
// the input-status indicator on the right, over the skin's title background. It is as tall as
// the skin's title bar while the title is not empty, else 0 tall.
#pragma once

#include <cstdint>

#include "browser/framework/text/nq_string.h"
#include "browser/framework/view/widget/NqWidget.h"

class NqTextView;
class NqTextInputStatusWidget;

class NqTitleBarView : public NqWidget {
  public:
    explicit NqTitleBarView(uint32_t flags);
    ~NqTitleBarView() override;
    static NqTitleBarView* Create(uint32_t flags);
    // Shows the title (nil: empty) and takes the height it needs.
    void setTitle(const char* title);
    // The children, nil until the bar is first shown.
    NqTextView* getTextView() const { return fTextView; }
    NqTextInputStatusWidget* getStatusView() const { return fStatusView; }
    // The skin's title-bar height (16.16; 16 pixels when the skin gives none).
    hsGFixed barHeight() const;

    bool getPreferredSize(NqSize* out, const NqSize* available) override;
    void onDraw(NqCanvas* canvas) override;
    void sizeChanged() override;
    bool HandleEvent(NqEvent* e) override;
    void onVisibleInTreeChanged(bool shown) override;

  private:
    void layoutChildren();
    NqTextView* fTextView = nullptr;
    NqTextInputStatusWidget* fStatusView = nullptr;
    NqString fTitle;
};
