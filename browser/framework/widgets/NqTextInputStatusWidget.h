// The input-status indicator (widget type 14): the label of the current text-input mode of the
// front layer ("abc", "ABC", "123", ...) in a white oval, cased by the input case for the modes
// case applies to, and hidden for the modes without a label (0, 4, 5, 6). Its state is read
// from the top layer of its application container on status events.
#pragma once

#include <cstdint>

#include "browser/framework/text/nq_string.h"
#include "browser/framework/view/widget/NqWidget.h"

class NqTextInputStatusWidget : public NqWidget {
  public:
    static constexpr int32_t kModeCount = 18, kCaseCount = 3;
    static constexpr hsGFixed kLabelWidth = 0x2D0000, kLabelHeight = 0xE0000;
    explicit NqTextInputStatusWidget(uint32_t flags);
    static NqTextInputStatusWidget* Create(uint32_t flags);

    // Shows a mode (0-17) in a case (0 upper, 1 capitalise next, 2 lower); visible exactly when
    // the mode has a label.
    void refresh(int32_t mode, int32_t inputCase);
    // Shows the mode and case of the top layer of its application container.
    void refreshFromLayer();
    int32_t shownMode() const { return fMode; }
    int32_t shownCase() const { return fCase; }
    // The label as drawn: the mode's resource string (229 + mode), cased.
    void getLabel(NqString* out);
    static bool ModeHasLabel(int32_t mode) { return mode != 0 && mode != 4 && mode != 5 && mode != 6; }
    static bool CaseApplies(int32_t mode) {
        return mode != 0 && mode != 2 && mode != 4 && mode != 10 && mode != 11 && mode != 12;
    }

    bool getPreferredSize(NqSize* out, const NqSize* available) override;
    void onDraw(NqCanvas* canvas) override;
    bool HandleEvent(NqEvent* e) override;

  private:
    int32_t fMode = kModeCount, fCase = kCaseCount;
    NqString fLabel;
    bool fDirty = true;
};
