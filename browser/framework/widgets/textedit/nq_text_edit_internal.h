// What the text edit view's files share: the content view, the handset's settings for new
// views, and whether the keypad has a clear key.
#pragma once

#include <cstdint>

#include "browser/framework/view/NqView.h"

class NqTextEditView;
class NqRODom;

class NqTextEditContent : public NqView {
  public:
    explicit NqTextEditContent(NqTextEditView* owner);
    void onDraw(NqCanvas* canvas) override;
    void sizeChanged() override;

  private:
    NqTextEditView* fOwner;
};

struct NqTextEditHandset {
    NqRODom* softkeyTemplate; // a private copy of the template's subtree, or nil
    uint32_t globalSettings;  // default 8
    bool longPressClearAll;   // "longpress-clear": all (default) or word
    uint32_t options;
    uint32_t settings;
    uint8_t keyLeftMode;
    uint32_t defaultInputModes; // default 0x5F
};
NqTextEditHandset& nq_te_handset();
void nq_te_note_clear_key();
bool nq_te_has_clear_key();
int32_t nq_te_utf8_to_units(const char* text, int32_t bytes, uint16_t* out);
