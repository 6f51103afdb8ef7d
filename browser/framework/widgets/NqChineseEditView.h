// The Chinese input panel: a one-line read-only field with the spelling (or the strokes), nine
// numbered candidate slots and the page arrows, 56 pixels high across its layer; at the top of
// the layer when the field below it lies in the lower half, else at the bottom.
#pragma once

#include <cstdint>

#include "browser/framework/view/NqView.h"

class NqTextEditView;
class NqTextView;

class NqChineseEditView : public NqView {
  public:
    enum : int32_t { kSlots = 9, kHeight = 56 };
    enum : uint32_t { kPanelColor = 0xFFC8C8C8 };
    NqChineseEditView();
    ~NqChineseEditView() override;

    // Sizes and places the panel in the field's layer and adds it there.
    void attachTo(NqTextEditView* field);
    void detach();
    // The spelling line's text (UTF-8) with a selected stretch in characters (count 0: none).
    void setSpelling(const char* utf8, int32_t selStart, int32_t selCount);
    void getSpelling(NqString* out) const;
    // Slot i's candidate (UTF-8; nil or "" shows a blank).
    void setCandidate(int32_t slot, const char* utf8);
    void getCandidate(int32_t slot, NqString* out) const;
    void setPageArrows(bool previous, bool next);
    bool hasPrevArrow() const { return fPrev; }
    bool hasNextArrow() const { return fNext; }
    // Whether the keypad has a clear key (key 224).
    bool hasClearKey() const { return fClearKey; }
    NqTextEditView* spellingLine() const { return fSpelling; }

    void onDraw(NqCanvas* canvas) override;

  private:
    void layout(int32_t width);
    NqTextEditView* fSpelling;
    NqTextView* fNumbers[kSlots];
    NqTextView* fCandidates[kSlots];
    int32_t fSlotX[kSlots] = {};
    bool fPrev = false, fNext = false, fClearKey = true;
};
