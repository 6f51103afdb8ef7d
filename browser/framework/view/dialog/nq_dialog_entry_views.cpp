// The views of the dialog entries, and what the entries do to a shown view.
#include "browser/framework/event/nq_event.h"
#include "browser/framework/view/dialog/nq_dialog_entries.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "browser/framework/widgets/NqProgressWidget.h"
#include "browser/framework/widgets/NqTextView.h"

namespace {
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

// The text field stands in for the text edit view until that lands: it holds the text that
// the entry reports.
bool NqDialog::InputEntry::collect(NqEvent* event) {
    if (!fView || fName.isEmpty()) return false;
    event->addString(fName.text(), fView->text());
    return true;
}

bool NqDialog::InputEntry::setText(const char* text) {
    if (fView)
        fView->setText(text, 0);
    else
        fInitialText.set(text ? text : "");
    return true;
}

bool NqDialog::InputEntry::setInputMode(int32_t mode) {
    fModeSet = true;
    fMode = mode;
    return true;
}

NqView* NqDialog::InputEntry::createView(NqView*, int32_t width, int32_t, int32_t*,
                                         const NqUISkinFont* font) {
    fView = text_view(fInitialText.text(), width, font);
    fView->setFocusable(true);
    return fView;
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
    fView->setProgress(value);
    fView->invalidate();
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
