// The views of the dialog entries, and what the entries do to a shown view.
#include "browser/framework/event/nq_event.h"
#include "browser/framework/view/dialog/nq_dialog_entries.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "browser/framework/widgets/NqProgressWidget.h"
#include "browser/framework/widgets/NqTextView.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"

namespace {
constexpr int32_t kInputModes = 18; // the text field's modes 0-17

NqTextView* text_view(const char* text, int32_t width, const NqUISkinFont* font) {
    NqTextView* v = NqTextView::Create(1);
    v->setSize(width, 0);
    if (font) {
        v->setTextSize(int32_t(font->fSize) << 16);
        if (font->fColor) v->setTextColor(font->fColor);
        v->setFontStyle(font->fStyle);
    }
    v->setText(text, 0);
    v->setFlags(NqTextView::kWrap_Flag | NqTextView::kAutoSize_Flag);
    return v;
}
} // namespace

bool NqDialog::TextEntry::setText(const char* text) {
    fText.set(text ? text : "");
    if (fView) fView->setText(fText.text(), 0);
    return true;
}

NqView* NqDialog::TextEntry::createView(NqView*, int32_t width, int32_t, int32_t*,
                                        const NqUISkinFont* font) {
    fView = text_view(fText.text(), width, font);
    return fView;
}

bool NqDialog::InputEntry::collect(NqEvent* event) {
    if (!fView || fName.isEmpty()) return false;
    NqString text;
    fView->getText(0, -1, &text);
    event->addString(fName.text(), text.text());
    return true;
}

bool NqDialog::InputEntry::setText(const char* text) {
    if (fView) {
        fView->setText(text ? text : "");
        fView->invalidate();
    } else {
        fInitialText.set(text ? text : "");
    }
    return true;
}

bool NqDialog::InputEntry::setInputMode(int32_t mode) {
    fModeSet = true;
    fMode = mode;
    if (fView && mode >= 0 && mode < kInputModes) fView->setInputMode(mode, false);
    return true;
}

bool NqDialog::InputEntry::setMaxCharacters(int32_t count) {
    fMaxChars = count;
    if (fView && count > 0) fView->setMaxCharacters(count);
    return true;
}

// A text field with the entry's settings; a value the field does not take (a caller's or the
// mark-up's) leaves its default.
NqView* NqDialog::InputEntry::createView(NqView*, int32_t width, int32_t, int32_t*,
                                         const NqUISkinFont*) {
    auto* v = static_cast<NqTextEditView*>(NqTextEditView::Create(1));
    v->setSize(width, v->getHeight());
    v->setText(fInitialText.text());
    v->setSelection(v->getLength(), 0);
    if (fContentHint >= 0 && fContentHint < 5) v->setContentHint(fContentHint);
    if (fLineCount >= 1) v->setLineCount(fLineCount);
    if (fAllowedModes <= NqTextEditView::kAllInputModes) v->setInputModes(fAllowedModes);
    if (fEditMode == 0 || fEditMode == 1) v->setEditMode(fEditMode);
    if (fSettings <= NqTextEditView::kSettingsMask) v->setSettings(fSettings);
    if (fAutofillCategory) v->setAutofill(fAutofillKey, fAutofillCategory);
    if (fModeSet && fMode >= 0 && fMode < kInputModes) v->setInputMode(fMode, false);
    if (fInitialMode >= 0 && fInitialMode < kInputModes) v->setInputMode(fInitialMode, false);
    if (fInputCase >= 0 && fInputCase < 3) v->setInputCase(fInputCase);
    if (fMaxChars > 0) v->setMaxCharacters(fMaxChars);
    // As high as its lines: a one-line field keeps the line count it was made with, so the
    // count's setter leaves the height of its creation (none).
    v->setSize(width, v->getPreferredHeight());
    fView = v;
    return v;
}

NqView* NqDialog::ImageEntry::createView(NqView*, int32_t, int32_t, int32_t*, const NqUISkinFont*) {
    return nullptr; // shown once the image view lands
}

bool NqDialog::ProgressEntry::setProgress(int32_t value, int32_t range) {
    fValue = value;
    if (range >= 0) fRange = range;
    if (!fView) return true;
    if (range == 0) {
        fView->setMode(NqProgressWidget::kActivity_Mode);
    } else if (range > 0) {
        fView->setMode(NqProgressWidget::kDeterminate_Mode);
        fView->setRange(range);
    }
    // Each setter redraws the bar when it changes something.
    fView->setProgress(value);
    return true;
}

NqView* NqDialog::ProgressEntry::createView(NqView*, int32_t width, int32_t, int32_t*,
                                            const NqUISkinFont*) {
    fView = NqProgressWidget::Create(1);
    if (fRange < 1) {
        fView->setMode(NqProgressWidget::kActivity_Mode);
    } else {
        fView->setMode(NqProgressWidget::kDeterminate_Mode);
        fView->setRange(fRange);
    }
    fView->setAutosize(false);
    fView->setPercent(fShowPercent);
    fView->setShowText(fShowText);
    fView->setProgress(fRange < 1 && fValue == 0 ? 1 : fValue);
    fView->setSize(width, fView->getHeight());
    return fView;
}
