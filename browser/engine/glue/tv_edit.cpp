// Form input fields in the suite's text edit view: the description's settings (masking, length,
// format mask and its case, input mode, autofill, size, alignment, read-only), and the view's
// placing, text and state.
#include "browser/engine/glue/tv_edit.h"

#include <cstring>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/glue/tv_page_view.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/text/nq_string.h"
#include "browser/framework/view/NqView.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"

const char kInputAutofillStore[] = "te_browser";

namespace {

const char* text_of(NqMID* m) {
    if (!m || NqMidGetSize(m) <= 0) return nullptr;
    const char* t = static_cast<const char*>(NqMidGetPtr(m));
    return t;
}

int32_t round_pixels(int32_t fixed) {
    return (fixed + 0x8000) >> 16;
}

// The format flags and the case mode of the description's flags; *apply: set the case mode.
uint32_t format_flags(const TVInputDesc* d, int32_t* caseMode, bool* apply) {
    uint32_t f = (d->flags & kInputNoFormat) ? 0 : (d->flags & kInputUpperMask) ? 12 : 4;
    bool chosen = false;
    if (d->flags & kInputModeAlphabet) {
        *caseMode = 2;
    } else if (d->flags & kInputModeBopomofo) {
        *caseMode = 0;
        chosen = true;
    } else if (d->flags & kInputModeStrokes) {
        f |= 0x2;
        *caseMode = 1;
        chosen = true;
    } else {
        if (!d->password) f |= 0x1;
        *caseMode = 1;
    }
    *apply = !d->password || chosen;
    return f;
}

// The input mode the flags choose (first match wins), -1 none; *hint set for the www input.
int32_t input_mode(uint16_t flags, int32_t* caseMode, int32_t* hint) {
    if (flags & kInputWwwInput) {
        *caseMode = 2;
        *hint = 3;
        return -1;
    }
    if (flags & kInputModeSymbols) return 3;
    if (flags & kInputModeNumeric) return 2;
    if (flags & 0x1C40) return 1;
    if (flags & kInputModeHiragana) return 7;
    if (flags & kInputModeHankaku) return 8;
    if (flags & kInputModeKatakana) return 9;
    return -1;
}

} // namespace

NqTextEditView* TVEditCreate(TVPageView* page, const TVInputDesc* desc, int16_t* width,
                             int16_t* height) {
    if (!page || !desc || !width || !height) return nullptr;
    NqTextEditView* view = page->createEditView();
    if (!view) return nullptr;
    if (const char* v = text_of(desc->value)) {
        view->setText(v);
        view->setSelection(view->getLength(), 0);
    }
    if (desc->password) view->setSettings(view->getSettings() | NqTextEditView::kPassword_Setting);
    if (desc->textSize > 0) view->setTextSize(desc->textSize);
    uint32_t color = 0xFF000000u | (desc->color & 0xFFFFFF);
    for (int32_t state = 0; state < 3; state++) {
        view->setColor(state, color);
        view->setHiliteColor(state, color);
    }
    int32_t maxChars = desc->maxLength < 0 ? kInputDefaultMaxLength : desc->maxLength;
    int32_t caseMode = 1;
    bool applyCase = false;
    uint32_t fflags = format_flags(desc, &caseMode, &applyCase);
    int32_t columns = desc->columns;
    if (desc->kind == 1) {
        columns = 0;
        view->setContentHint(1);
    } else {
        const char* mask = text_of(desc->format);
        view->setFormat(3, mask && *mask ? mask : "*M", fflags);
        int32_t fromMask = -1;
        if (view->getFormatMaxLength(&fromMask) && fromMask >= 0) maxChars = fromMask;
        int32_t hint = -1;
        int32_t mode = input_mode(desc->flags, &caseMode, &hint);
        if (hint >= 0) {
            view->setContentHint(hint);
            applyCase = true;
        }
        if (applyCase) view->setInputCase(caseMode);
        if (mode >= 0) view->setInputMode(mode, false);
    }
    view->setMaxCharacters(maxChars);
    // Autofill by the field's name; never for passwords or names that say they are one.
    const char* name = text_of(desc->name);
    if (!desc->password && !(desc->flags & kInputNoAutofill) && name && *name &&
        strncmp(name, "password", 8) != 0)
        view->setAutofill(name, kInputAutofillStore);
    // Size.
    int32_t w = desc->width;
    if (desc->preferredWidth > 0 && desc->preferredWidth < w) w = desc->preferredWidth;
    if (w < 1) w = 1;
    NqView* layer = reinterpret_cast<NqView*>(page->getLayer());
    int32_t layerHeight = layer ? round_pixels(layer->getHeight()) : 32767;
    int32_t offset = 0, line = 0;
    view->getMetrics(&offset, &line);
    int32_t lineHeight = round_pixels(line) > 0 ? round_pixels(line) : 1;
    view->setSize(w << 16, view->getHeight());
    if (desc->height >= 1) {
        view->setHeightMode(NqTextEditView::kFixed_Height);
        int32_t h = desc->height < layerHeight ? desc->height : layerHeight;
        view->setSize(w << 16, h << 16);
    } else if (desc->rows > 0) {
        int32_t fit = layerHeight / lineHeight;
        if (fit < 1) fit = 1;
        view->setLineCount(desc->rows < fit ? desc->rows : fit);
    } else if (columns >= 1) {
        view->setColumnCount(columns, w);
    } else {
        view->setLineCount(2);
    }
    if (desc->alignment >= 0 && desc->alignment <= 2) view->setAlign(desc->alignment);
    *width = int16_t(round_pixels(view->getWidth()));
    *height = int16_t(round_pixels(view->getHeight()));
    if (desc->attributes & kInputReadOnly)
        view->setSettings(view->getSettings() | NqTextEditView::kReadOnly_Setting);
    return view;
}

void TVEditShowAt(NqTextEditView* view, int32_t x, int32_t y, bool keepFocus) {
    if (!view) return;
    view->setLocationPixels(x, y);
    view->setVisible(true);
    NqViewLayer* layer = view->getLayer();
    if (!layer) return;
    NqView* other = layer->getFocusView();
    if (keepFocus && other && other != view) return;
    layer->setFocus(view, NqView::kDirectFocus);
}

void TVEditHide(NqTextEditView* view) {
    if (!view) return;
    NqViewLayer* layer = view->getLayer();
    bool focused = layer && layer->getFocusView() == view;
    view->setVisible(false);
    if (focused && view->getParent()) layer->setFocus(view->getParent(), NqView::kDirectFocus);
}

void TVEditDestroy(NqTextEditView* view) {
    if (!view) return;
    NqView* parent = view->getParent();
    if (parent) parent->removeChild(view); // the parent held the one reference
}

NqMID* TVEditGetText(NqTextEditView* view) {
    if (!view) return nullptr;
    NqString s;
    view->getText(0, -1, &s);
    const char* t = s.text();
    int32_t n = t ? int32_t(strlen(t)) : 0;
    return GlueMemNewFromBytes(t ? t : "", n + 1);
}

void TVEditSetText(NqTextEditView* view, NqMID* text) {
    if (view) {
        const char* t = text_of(text);
        view->setText(t ? t : "");
        view->setSelection(view->getLength(), 0);
    }
    if (text) GlueMemRelease(text);
}

bool TVEditInsertText(NqTextEditView* view, const char* text) {
    if (!view || !text) return false;
    int32_t caret = 0;
    view->getSelection(&caret);
    int32_t n = int32_t(strlen(text));
    if (!view->getInputer()) {
        int32_t inserted = 0;
        view->insertText(caret, text, n, &inserted);
        view->setSelection(caret + inserted, 0);
        return true;
    }
    if (!view->inputerInsert(caret, text, n)) return false;
    view->inputerSetSelection(caret + n, 0, caret + n);
    return true;
}

bool TVEditTypeCharacter(NqTextEditView* view, uint32_t character) {
    if (!view || !TVEditIsEditing(view)) return false;
    NqEvent* event = new NqUnicodeEvent(character, 0);
    if (!event) return false;
    bool taken = view->HandleEvent(event);
    delete event;
    return taken;
}

bool TVEditIsPassword(NqTextEditView* view) {
    return view && (view->getSettings() & NqTextEditView::kPassword_Setting);
}

bool TVEditIsEditing(NqTextEditView* view) {
    return view && view->getFocusState() == NqTextEditView::kEditing;
}

bool TVEditCanLeave(NqTextEditView* view) {
    return !view || view->validate(true);
}

void TVEditGetMetrics(NqTextEditView* view, int32_t* baseline, int32_t* lineHeight) {
    int32_t offset = 0, line = 0;
    if (view) view->getMetrics(&offset, &line);
    if (baseline) *baseline = round_pixels(offset + line);
    if (lineHeight) *lineHeight = round_pixels(line);
}
