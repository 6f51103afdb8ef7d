// The text edit view's presentation: the skin record, layout and preferred height, scrolling
// to the cursor, the halo, background, hint, text, selection and cursor (with password
// masking), the cursor blink and the prediction popup; the appearance setters and inflate.
#include <cstring>

#include "browser/framework/common/xml/nq_handset.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_text_inputer.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/text/nq_text.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/skin/nq_uiskin_parts.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"
#include "browser/framework/agl/textedit/hsGTextEdit.h"
#include "browser/framework/widgets/textedit/NqEntryHistory.h"
#include "browser/framework/widgets/textedit/nq_text_edit_internal.h"

namespace {

constexpr int32_t kMaxPredictions = 8;

// Constant-initialised, so that the look is there however early a skin is read and whether or
// not the image runs the file's constructors.
constexpr NqTextEditSkin make_default() {
    NqTextEditSkin s = {};
    s.fTextSize = 12 << 16;
    s.fMarginX = 2 << 16;
    s.fMarginY = 2 << 16;
    s.fHilite[0] = 0xFF3060C8;
    s.fHilite[1] = 0xFF000000;
    s.fHilite[2] = 0xFF3060C8;
    s.fHilite[3] = 0xFF000000;
    const uint32_t outer[3] = {0xFFA0A0A0, 0xFF3060C8, 0xFF3060C8};
    const uint32_t inner[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFF3060C8};
    for (int32_t i = 0; i < 3; i++) {
        s.fStates[i].fText = 0xFF000000;
        s.fStates[i].fBack = 0xFFFFFFFF;
        s.fStates[i].fRings[0] = outer[i];
        s.fStates[i].fRings[1] = inner[i];
        s.fStates[i].fOpaqueHalo = 1;
    }
    s.fRingCount = 2;
    return s;
}

constinit NqTextEditSkin g_default = make_default();

bool g_clear_key_known, g_clear_key;

// One prediction row drawn as a plain list under or above the cursor line.
class PredictionPopup : public NqView {
  public:
    explicit PredictionPopup(NqTextEditView* owner) : NqView(kVisible_Flag), fOwner(owner) {}
    void onDraw(NqCanvas* canvas) override;
    NqTextEditView* fOwner;
    const NqString* fRows = nullptr;
    int32_t fCount = 0;
    int32_t fChoice = -1;
};

void PredictionPopup::onDraw(NqCanvas* canvas) {
    NqRect r;
    getLocalBounds(&r);
    canvas->drawRect(r, 0xFFF0F0F0);
    NqPaint paint = fOwner->paint();
    hsGFixed ascent, descent;
    hsGFixed line = paint.getFontMetrics(&ascent, &descent);
    for (int32_t i = 0; i < fCount; i++) {
        NqRect row = {r.left, r.top + line * i, r.right, r.top + line * (i + 1)};
        if (i == fChoice) {
            canvas->drawRect(row, 0xFF3060C8);
            paint.setColor(0xFFFFFFFF);
        } else {
            paint.setColor(0xFF000000);
        }
        canvas->drawText(fRows[i], r.left + (2 << 16), row.top - ascent, paint);
    }
}

} // namespace

const NqTextEditSkin& NqTextEditSkin::Default() {
    return g_default;
}

const NqTextEditSkin& NqTextEditSkin::Of(const NqUISkin* skin) {
    const NqTextEditSkin* own = skin ? skin->textEditSkin() : nullptr;
    return own ? *own : g_default;
}

bool NqTextEditSkin::Parse(NqTextEditSkin* out, const NqRODom* dom, const NqRODomNode* element) {
    if (!element) return false;
    NqTextEditSkin s = g_default;
    int32_t v[2];
    if (dom->getAttrScalars(element, "text-size", v, 1) == 1 && v[0] > 0) s.fTextSize = v[0];
    if (dom->getAttrScalars(element, "margin", v, 2) == 2) s.fMarginX = v[0], s.fMarginY = v[1];
    static const char* const kHilite[4] = {"hilite-color", "cursor-color", "mark-hilite-color",
                                           "mark-cursor-color"};
    bool have[4];
    for (int32_t i = 0; i < 4; i++)
        have[i] = NqUISkin_GetColor(dom, element, kHilite[i], &s.fHilite[i]);
    if (!have[0] || !have[1]) {
        // An element without states keeps the built-in look; one that names a state needs all.
        if (NqRODom::FirstChild(element, "state")) return false;
    }
    if (!have[2]) s.fHilite[2] = s.fHilite[0];
    if (!have[3]) s.fHilite[3] = s.fHilite[1];
    static const char* const kLabels[3] = {"A", "S", "F"};
    int32_t states = 0, rings = 0;
    NqRODom::ElementIterator it(dom, element, "state");
    while (const NqRODomNode* st = it.Next()) {
        const char* label = NqRODom::GetAttr(st, "label");
        if (!label) label = NqRODom::GetAttr(st, "state");
        int32_t index = -1;
        for (int32_t i = 0; i < 3; i++)
            if (label && !strcmp(label, kLabels[i])) index = i;
        if (index < 0) continue;
        State& b = s.fStates[index];
        if (!NqUISkin_GetColor(dom, st, "bg-color", &b.fBack) ||
            !NqUISkin_GetColor(dom, st, "text-color", &b.fText))
            return false;
        const NqRODomNode* halo = NqRODom::findChildElement(st, "halo");
        if (!halo) return false;
        memset(b.fRings, 0, sizeof b.fRings);
        int32_t n = 0;
        NqRODom::ElementIterator ri(dom, halo, "ring");
        while (const NqRODomNode* ring = ri.Next()) {
            if (n >= 5) break;
            if (!NqUISkin_GetColor(dom, ring, "color", &b.fRings[n])) return false;
            n++;
        }
        int32_t consecutive = 0;
        while (consecutive < n && (b.fRings[consecutive] >> 24)) consecutive++;
        if (consecutive > rings) rings = consecutive;
        states |= 1 << index;
    }
    if (states && states != 7) return false;
    if (states) {
        s.fRingCount = rings;
        for (State& b : s.fStates) {
            b.fOpaqueHalo = 1;
            for (int32_t i = 0; i < rings; i++)
                if ((b.fRings[i] >> 24) != 0xFF) b.fOpaqueHalo = 0;
        }
    }
    *out = s;
    return true;
}

void nq_te_note_clear_key() {
    if (g_clear_key_known) return;
    g_clear_key_known = true;
    g_clear_key = nq_handset_HasKey(224);
}

bool nq_te_has_clear_key() {
    return g_clear_key;
}

// --- the content view ------------------------------------------------------------------------

NqTextEditContent::NqTextEditContent(NqTextEditView* owner)
    : NqView(kVisible_Flag), fOwner(owner) {}

void NqTextEditContent::onDraw(NqCanvas* canvas) {
    fOwner->drawContent(canvas);
}

void NqTextEditContent::sizeChanged() {
    NqView::sizeChanged();
    fOwner->scrollToCursor();
}

// --- layout ----------------------------------------------------------------------------------

int32_t NqTextEditView::haloWidth() const {
    return (fStateBits & kHalo_Bit) ? fSkin.fRingCount : 0;
}

void NqTextEditView::getMetrics(int32_t* offset, int32_t* lineHeight) const {
    hsGFixed ascent, descent;
    if (lineHeight) *lineHeight = fPaint.getFontMetrics(&ascent, &descent);
    if (offset) *offset = (haloWidth() << 16) + fSkin.fMarginY;
}

int32_t NqTextEditView::getPreferredHeight() const {
    int32_t line;
    getMetrics(nullptr, &line);
    int32_t lines = fLineCount;
    if (fHeightMode == kGrow_Height) lines = getLineCount() < fLineCount ? getLineCount() : fLineCount;
    if (fHeightMode == kNoWrap_Height) lines = 1;
    if (lines < 1) lines = 1;
    return 2 * ((haloWidth() << 16) + fSkin.fMarginY) + lines * line;
}

void NqTextEditView::syncEngineStyle() {
    hsGAttribute attr;
    fPaint.toAttribute(&attr);
    attr.SetTextEncoding(hsGAttribute::kUnicodeEncoding);
    hsGTEStyle style(attr);
    fEngine->SetDefaultStyle(&style);
}

void NqTextEditView::updateEngineGeometry() {
    if (!fContent) return;
    hsGFixed width = fContent->getWidth() - 2 * fSkin.fMarginX;
    if (fHeightMode == kNoWrap_Height) width = hsGFixed(kNoWrapFrameWidth) << 16;
    if (width < (1 << 16)) width = 1 << 16;
    hsGRect r = {fSkin.fMarginX, fSkin.fMarginY, fSkin.fMarginX + width,
                 fContent->getHeight() - fSkin.fMarginY};
    fEngine->SetTextRect(r);
    hsGRect frame = {0, 0, fContent->getWidth(), fContent->getHeight()};
    fEngine->SetFrame(frame);
    fEngine->SetAlignment(fAnchor == 1 ? 0x8000 : fAnchor == 2 ? 0x10000 : 0);
}

void NqTextEditView::layoutContent() {
    int32_t h = haloWidth() << 16;
    int32_t w = getWidth() - 2 * h, ht = getHeight() - 2 * h;
    fContent->setBounds(h, h, w < 0 ? 0 : w, ht < 0 ? 0 : ht);
    updateEngineGeometry();
    if (fHeightMode == kGrow_Height) {
        int32_t preferred = getPreferredHeight();
        if (preferred != getHeight()) NqView::setSize(getWidth(), preferred);
    }
    scrollToCursor();
}

bool NqTextEditView::setSize(int32_t width, int32_t height) {
    if (fHeightMode == kGrow_Height) height = getPreferredHeight();
    bool changed = NqView::setSize(width, height);
    int32_t h = haloWidth() << 16;
    if (fContent) {
        int32_t w = width - 2 * h, ht = height - 2 * h;
        fContent->setBounds(h, h, w < 0 ? 0 : w, ht < 0 ? 0 : ht);
        updateEngineGeometry();
    }
    return changed;
}

void NqTextEditView::sizeChanged() {
    NqView::sizeChanged();
    scrollToCursor();
}

void NqTextEditView::scrollToCursor() {
    if (!fContent) return;
    int32_t start;
    getSelection(&start);
    int32_t line;
    getMetrics(nullptr, &line);
    int32_t oldX = fScrollX, oldFirst = fFirstLine;
    if (fHeightMode == kNoWrap_Height) {
        NqString before;
        int32_t lineStart = getLineOf(start, 1);
        getText(lineStart, start - lineStart, &before);
        hsGFixed x = fPaint.measureText(before);
        hsGFixed room = fContent->getWidth() - 2 * fSkin.fMarginX;
        if (x - fScrollX > room) fScrollX = x - room;
        if (x < fScrollX) fScrollX = x;
        if (fScrollX < 0) fScrollX = 0;
    } else {
        int32_t visible = line > 0 ? (fContent->getHeight() - 2 * fSkin.fMarginY) / line : 1;
        if (visible < 1) visible = 1;
        int32_t cursorLine = getLineOf(start, 0);
        if (cursorLine < fFirstLine) fFirstLine = cursorLine;
        if (cursorLine > fFirstLine + visible - 1) fFirstLine = cursorLine - visible + 1;
        if (fFirstLine < 0) fFirstLine = 0;
    }
    if (oldX != fScrollX || oldFirst != fFirstLine) fContent->invalidate();
}

void NqTextEditView::getCursorRect(NqRect* out) const {
    int32_t start;
    getSelection(&start);
    int32_t line;
    getMetrics(nullptr, &line);
    int32_t lineIndex = getLineOf(start, 0), lineStart = getLineOf(start, 1);
    NqString before;
    getText(lineStart, start - lineStart, &before);
    int32_t h = haloWidth() << 16;
    int32_t x = h + fSkin.fMarginX + fPaint.measureText(before) - fScrollX;
    int32_t y = h + fSkin.fMarginY + (lineIndex - fFirstLine) * line;
    out->set(x, y, x + (1 << 16), y + line);
}

// --- drawing ---------------------------------------------------------------------------------

void NqTextEditView::onDraw(NqCanvas* canvas) {
    if (!(fStateBits & kHalo_Bit)) return;
    const NqTextEditSkin::State& s = fSkin.fStates[fFocusState];
    NqRect r;
    getLocalBounds(&r);
    for (int32_t i = 0; i < fSkin.fRingCount; i++) {
        uint32_t c = s.fRings[i];
        int32_t d = i << 16, one = 1 << 16;
        if (!(c >> 24)) continue;
        NqRect top = {r.left + d, r.top + d, r.right - d, r.top + d + one};
        NqRect bottom = {r.left + d, r.bottom - d - one, r.right - d, r.bottom - d};
        NqRect left = {r.left + d, r.top + d, r.left + d + one, r.bottom - d};
        NqRect right = {r.right - d - one, r.top + d, r.right - d, r.bottom - d};
        canvas->drawRect(top, c);
        canvas->drawRect(bottom, c);
        canvas->drawRect(left, c);
        canvas->drawRect(right, c);
    }
}

void NqTextEditView::drawContent(NqCanvas* canvas) {
    const NqTextEditSkin::State& s = fSkin.fStates[fFocusState];
    NqRect r;
    fContent->getLocalBounds(&r);
    canvas->drawRect(r, s.fBack);
    hsGFixed ascent, descent;
    hsGFixed line = fPaint.getFontMetrics(&ascent, &descent);
    NqPaint paint = fPaint;
    paint.setColor(s.fText);
    if (isEmpty() && fHint) {
        NqPaint ghost = paint;
        ghost.setColor(0xFF808080);
        hsGFixed w = ghost.measureText(fHint);
        canvas->drawText(fHint, (r.width() - w) / 2, (r.height() - line) / 2 - ascent, ghost);
    }
    int32_t selStart;
    int32_t selCount = getSelection(&selStart);
    bool editing = fFocusState == kEditing;
    int32_t hilite = fModal ? 2 : 0;
    int32_t lines = getLineCount();
    for (int32_t l = fFirstLine; l < lines; l++) {
        hsGFixed top = fSkin.fMarginY + (l - fFirstLine) * line;
        if (top > r.bottom) break;
        int32_t lineStart = 0;
        int32_t lineBytes = fEngine->GetLineInfo(l, &lineStart, nullptr, nullptr);
        int32_t startOffset = lineStart / 2, endOffset = (lineStart + lineBytes) / 2;
        int32_t n = endOffset - startOffset;
        // The line's UTF-8, each character a '*' in a password field but the pending ones.
        int32_t bytes = copyText(startOffset, n, nullptr);
        char small[48];
        char* text = bytes + n + 1 <= int32_t(sizeof small) ? small : new char[size_t(bytes + n + 1)];
        int32_t length;
        if (isPassword()) {
            length = 0;
            for (int32_t i = startOffset; i < endOffset; i++) {
                bool shown = editing && i >= selStart && i < selStart + selCount;
                if (shown) {
                    length += copyText(i, 1, text + length);
                } else {
                    uint16_t u;
                    getChars(i, 1, &u);
                    if (NqUTF16SurrogateKind(u) == 2) continue;
                    text[length++] = '*';
                }
            }
        } else {
            length = copyText(startOffset, n, text);
        }
        hsGFixed x0 = fSkin.fMarginX - fScrollX;
        if (fAnchor && fHeightMode != kNoWrap_Height) {
            hsGFixed w = paint.measureText(text, length);
            hsGFixed room = r.width() - 2 * fSkin.fMarginX;
            x0 += fAnchor == 1 ? (room - w) / 2 : room - w;
        }
        // The selection or the cursor behind the text.
        if (editing) {
            int32_t a0 = selStart > startOffset ? selStart : startOffset;
            int32_t a1 = selStart + selCount < endOffset ? selStart + selCount : endOffset;
            auto xAt = [&](int32_t index) {
                // The masked text has one byte a hidden character; measure what is drawn.
                int32_t chars = index - startOffset, b = 0;
                const char* at = text;
                for (int32_t i = 0; i < chars && at < text + length; i++) {
                    int32_t k = NqCountUTF8Bytes(at);
                    at += k > 0 ? k : 1;
                }
                b = int32_t(at - text);
                return x0 + paint.measureText(text, b);
            };
            if (selCount && a0 < a1) {
                NqRect sel = {xAt(a0), top, xAt(a1), top + line};
                canvas->drawRect(sel, fSkin.fHilite[hilite]);
            } else if (!selCount && (fStateBits & kCursorShown_Bit) && selStart >= startOffset &&
                       selStart <= endOffset) {
                hsGFixed cx = xAt(selStart);
                hsGFixed w = 1 << 16;
                if (fCursorShape && selStart < endOffset) w = xAt(selStart + 1) - cx;
                NqRect cursor = {cx, top, cx + w, top + line};
                canvas->drawRect(cursor, fSkin.fHilite[hilite + 1]);
            }
        }
        if (length) canvas->drawText(text, length, x0, top - ascent, paint);
        if (text != small) delete[] text;
    }
}

// --- the cursor blink ------------------------------------------------------------------------

void NqTextEditView::startBlink() {
    stopBlink();
    fStateBits |= kCursorShown_Bit;
    if (!fBlinkOn || !fBlinkOff) return;
    auto* e = new NqRPCEvent(BlinkStep, getSinkID());
    e->setFast16(fBlinkSeq);
    fBlinkTimer = NqEvent::PostDelayed(e, int32_t(fBlinkOn));
    fContent->invalidate();
}

void NqTextEditView::stopBlink() {
    if (fBlinkTimer) NqEvent::CancelDelayed(fBlinkTimer);
    fBlinkTimer = 0;
    fBlinkSeq++;
}

void NqTextEditView::BlinkStep(NqEventSink* sink, NqEvent* event) {
    auto* view = static_cast<NqTextEditView*>(sink);
    if (!view || event->getFast16() != view->fBlinkSeq) return;
    view->fStateBits ^= kCursorShown_Bit;
    bool shown = view->fStateBits & kCursorShown_Bit;
    auto* e = new NqRPCEvent(BlinkStep, view->getSinkID());
    e->setFast16(view->fBlinkSeq);
    view->fBlinkTimer = NqEvent::PostDelayed(e, int32_t(shown ? view->fBlinkOn : view->fBlinkOff));
    NqRect r;
    view->getCursorRect(&r);
    r.left = 0;
    r.right = view->getWidth();
    view->invalidateRect(&r);
}

// --- the prediction popup --------------------------------------------------------------------

int32_t NqTextEditView::predictionCount() const {
    return fPredictionCount;
}

void NqTextEditView::openPredictions() {
    if (!fPredictor || fFocusState != kEditing || isReadOnly() || fInputMode == 3) return;
    if (fInputer && !fInputer->allowsPredictions()) return;
    refreshPredictions();
}

void NqTextEditView::closePredictions() {
    if (fPopup) {
        fPopup->removeFromParent();
        fPopup->Release();
        fPopup = nullptr;
    }
    fPredictionCount = 0;
    fPopupChoice = -1;
}

void NqTextEditView::refreshPredictions() {
    if (!fPredictor || fFocusState != kEditing || isReadOnly() || fInputMode == 3) {
        if (fPopup || fPredictionCount) closePredictions();
        return;
    }
    if (!fPredictions) fPredictions = new NqString[kMaxPredictions];
    NqString text;
    getText(0, -1, &text);
    NqStringBag matches;
    fPredictor->Predict(text.text(), text.length(), &matches);
    fPredictionCount = 0;
    NqStringBag::Iterator it(matches);
    int32_t offset = 0, length = 0;
    while (fPredictionCount < kMaxPredictions)
        if (const char* match = it.next(&offset, &length)) {
            if (length > text.length()) // the typed text itself is no choice
                fPredictions[fPredictionCount++] = NqString(match, length);
        } else {
            break;
        }
    fPopupChoice = -1;
    NqViewLayer* layer = getLayer();
    if (!fPredictionCount || !layer) {
        if (fPopup) {
            fPopup->removeFromParent();
            fPopup->Release();
            fPopup = nullptr;
        }
        return;
    }
    if (!fPopup) {
        fPopup = new PredictionPopup(this);
        layer->addChild(fPopup);
    }
    auto* popup = static_cast<PredictionPopup*>(fPopup);
    popup->fRows = fPredictions;
    popup->fCount = fPredictionCount;
    popup->fChoice = -1;
    // Under the cursor line, or above it when there is more room there; inside the layer.
    NqRect cursor;
    getCursorRect(&cursor);
    NqPoint p;
    localToLayer(NqPoint{cursor.left, cursor.top}, &p);
    int32_t line = cursor.height();
    int32_t gap = kPopupGap << 16;
    int32_t below = layer->getHeight() - (p.y + line) - gap, above = p.y - gap;
    int32_t height = line * fPredictionCount;
    int32_t width = layer->getWidth() / 2;
    int32_t y = above > below ? p.y - gap - (height < above ? height : above) : p.y + line + gap;
    if (above > below && height > above) height = above;
    if (above <= below && height > below) height = below;
    int32_t x = p.x;
    if (x + width > layer->getWidth()) x = layer->getWidth() - width;
    if (x < 0) x = 0;
    fPopup->setBounds(x, y, width, height);
    fPopup->invalidate();
}

void NqTextEditView::setPredictionChoice(int32_t row) {
    fPopupChoice = row;
    if (fPopup) {
        static_cast<PredictionPopup*>(fPopup)->fChoice = row;
        fPopup->invalidate();
    }
    // The text changes without refreshing the list.
    NqString* rows = fPredictions;
    int32_t count = fPredictionCount;
    NqView* popup = fPopup;
    fPopup = nullptr;
    fPredictionCount = 0;
    NqAutofillTextPredictor* predictor = fPredictor;
    fPredictor = nullptr;
    if (row >= 0) {
        setText(rows[row].text(), rows[row].length());
    } else {
        setText(fSavedText.text(), fSavedText.length());
        setSelection(fSavedCursor, 0);
    }
    fPredictor = predictor;
    fPopup = popup;
    fPredictionCount = count;
}

bool NqTextEditView::predictionKey(uint16_t key) {
    if ((key != 210 && key != 211) || fPredictionCount == 0) return false;
    int32_t last = fPredictionCount - 1;
    if (fPopupChoice < 0) {
        getText(0, -1, &fSavedText);
        getSelection(&fSavedCursor);
        setPredictionChoice(key == 211 ? 0 : last);
    } else if ((key == 210 && fPopupChoice == 0) || (key == 211 && fPopupChoice == last)) {
        setPredictionChoice(-1);
    } else {
        setPredictionChoice(fPopupChoice + (key == 211 ? 1 : -1));
    }
    return true;
}

// --- appearance setters ----------------------------------------------------------------------

void NqTextEditView::setLineCount(int32_t count) {
    if (count < 1 || count == fLineCount) return;
    fLineCount = count;
    if (fHeightMode != kIgnore_Height) setSize(getWidth(), getPreferredHeight());
    layoutContent();
}

void NqTextEditView::setHeightMode(int32_t mode) {
    NQ_ASSERT(unsigned(mode) < 4);
    if (unsigned(mode) >= 4) return;
    fHeightMode = uint8_t(mode);
    layoutContent();
}

void NqTextEditView::setColumnCount(int32_t columns, int32_t maxWidth) {
    if (columns <= 0) return;
    hsGFixed m = fPaint.measureText("M");
    int32_t extra = 2 * ((haloWidth() << 16) + fSkin.fMarginX);
    int64_t need = int64_t(m) * columns + extra;
    int64_t max = int64_t(maxWidth) << 16;
    if (need > max) {
        int32_t perLine = m > 0 ? int32_t((max - extra) / m) : 1;
        if (perLine < 1) perLine = 1;
        int32_t lines = (columns + perLine - 1) / perLine;
        if (lines > 100) lines = 100;
        fLineCount = lines;
        setSize(int32_t(max), getPreferredHeight());
    } else {
        setSize(int32_t(need), getPreferredHeight());
    }
    layoutContent();
}

void NqTextEditView::setMargins(int32_t x, int32_t y) {
    fSkin.fMarginX = x;
    fSkin.fMarginY = y;
    layoutContent();
    fContent->invalidate();
}

void NqTextEditView::setTextSize(int32_t size) {
    NQ_ASSERT(size > 0);
    if (size <= 0) return;
    fPaint.setTextSize(size);
    syncEngineStyle();
    layoutContent();
    fContent->invalidate();
}

void NqTextEditView::setFontStyle(uint32_t style) {
    NQ_ASSERT(style < 64);
    if (style >= 64) return;
    fFontStyle = uint8_t(style);
    fPaint.setFontStyle(style);
    syncEngineStyle();
    fContent->invalidate();
}

void NqTextEditView::setAlign(int32_t anchor) {
    NQ_ASSERT(unsigned(anchor) < 3);
    if (unsigned(anchor) >= 3) return;
    fAnchor = uint8_t(anchor);
    updateEngineGeometry();
    fContent->invalidate();
}

void NqTextEditView::setHiliteColor(int32_t state, uint32_t color) {
    if (unsigned(state) < 4) fSkin.fHilite[state] = color;
    fContent->invalidate();
}

void NqTextEditView::setColor(int32_t state, uint32_t color) {
    if (state == 3) {
        fPaint.setColor(color);
        fSkin.fStates[fFocusState].fText = color;
    } else if (unsigned(state) < 3) {
        fSkin.fStates[state].fText = color;
    }
    fContent->invalidate();
}

void NqTextEditView::setTextHint(const char* text) {
    delete[] fHint;
    fHint = nullptr;
    if (text) {
        size_t n = strlen(text);
        fHint = new char[n + 1];
        memcpy(fHint, text, n + 1);
    }
    fContent->invalidate();
}

void NqTextEditView::setHalo(bool on) {
    fStateBits = uint8_t(on ? fStateBits | kHalo_Bit : fStateBits & ~kHalo_Bit);
    layoutContent();
    invalidate();
}

// --- inflate ---------------------------------------------------------------------------------

void NqTextEditView::inflate(const NqRODom* dom, const NqRODomNode* node) {
    NqWidget::inflate(dom, node);
    bool b;
    if (dom->findBool(node, "auto-edit", &b) && b)
        NqAssertFailed("auto-edit is obsolete: use edit-mode", __FILE__, __LINE__);
    int32_t v[2];
    if (dom->getAttrInts(node, "line-count", v, 1) == 1) setLineCount(v[0]);
    if (dom->getAttrInts(node, "column-count", v, 1) == 1) {
        int32_t columns = v[0], max = 32767;
        if (dom->getAttrInts(node, "column-max-width", v, 1) == 1) max = v[0];
        setColumnCount(columns, max);
    }
    int32_t choice = NqRODom::findAttrList(node, "height-mode", "fixed;grow;no-wrap;ignore", ';');
    if (choice >= 0) setHeightMode(choice);
    if (dom->getAttrInts(node, "max-characters", v, 1) == 1) setMaxCharacters(v[0]);
    if (dom->getAttrScalars(node, "margin", v, 2) == 2) setMargins(v[0], v[1]);
    static const char* const kHilite[4] = {"hilite-color", "cursor-color", "mark-hilite-color",
                                           "mark-cursor-color"};
    for (int32_t i = 0; i < 4; i++) {
        NqColor c;
        if (dom->getAttrColor(node, kHilite[i], &c)) setHiliteColor(i, c);
    }
    int32_t hint;
    if (ParseContentHint(dom, node, "content-hint", &hint)) setContentHint(hint);
    uint32_t bits;
    if (NqRODom::GetAttrFlags(node, "input-modes",
                              "uc;lc;digit;word;symbol;emoticon;emoji;hiragana;katakana;"
                              "zenkakukana;pinyin;bopomofo;strokes;devmode0;devmode1;devmode2;"
                              "devmode3;devmode4",
                              ';', &bits))
        setInputModes(bits);
    choice = NqRODom::findAttrList(node, "input-mode",
                                   "none,alpha,digit,word,symbol,emoticon,emoji,hiragana,katakana,"
                                   "zenkakukana,pinyin,bopomofo,strokes",
                                   ',');
    if (choice >= 0) setInputMode(choice, false);
    choice = NqRODom::findAttrList(node, "input-case", "uc;mixed;lc", ';');
    if (choice >= 0) setInputCase(choice);
    if (const NqRODomNode* s = NqRODom::findChildElement(node, "settings")) {
        static const char* const kNames[4] = {"overwrite", "password", "readonly",
                                              "inherit-input-mode"};
        uint32_t settings = fSettings;
        for (uint32_t i = 0; i < 4; i++)
            if (dom->findBool(s, kNames[i], &b)) settings = b ? settings | (1u << i) : settings & ~(1u << i);
        setSettings(settings);
        int32_t left = NqRODom::findAttrList(s, "key-left-mode", "defocus;toparent;ignore", ';');
        if (left >= 0) setKeyLeftMode(left);
    }
    if (const NqRODomNode* o = NqRODom::findChildElement(node, "options")) {
        static const char* const kNames[3] = {"language", "clipboard", "overwrite"};
        uint32_t options = fOptions;
        for (uint32_t i = 0; i < 3; i++)
            if (dom->findBool(o, kNames[i], &b)) options = b ? options | (1u << i) : options & ~(1u << i);
        setOptions(options);
    }
    if (dom->getAttrScalars(node, "text-size", v, 1) == 1 && v[0] > 0) setTextSize(v[0]);
    choice = NqRODom::findAttrList(node, "edit-mode", "two-pass,auto-edit", ',');
    if (choice >= 0) setEditMode(choice);
    choice = NqRODom::findAttrList(node, "text-anchor", "start;middle;end", ';');
    if (choice >= 0) setAlign(choice);
    NqString text;
    if (dom->findString(node, "text-hint", &text)) setTextHint(text.text());
    NqRODom::ElementIterator sk(dom, node, "app-softkeys");
    while (const NqRODomNode* e = sk.Next()) {
        NqSoftKeys* keys = NqSoftKeys::inflate(dom, e, getSinkID(), nullptr, nullptr, nullptr);
        if (keys) {
            setSoftKeys(keys, NqRODom::GetAttr(e, "type"));
            keys->Release();
        }
    }
    if (dom->findBool(node, "disable-halo", &b) && b) setHalo(false);
    static const char* const kBacks[3] = {"unfocused-bgcolor", "selected-bgcolor", "active-bgcolor"};
    for (int32_t i = 0; i < 3; i++) {
        NqColor c;
        if (dom->getAttrColor(node, kBacks[i], &c)) fSkin.fStates[i].fBack = c;
    }
    NqRODom::TextIterator ti(dom, node);
    while (const char* t = ti.next())
        insertText(-1, t, -1, nullptr);
    if (NqRODom::isAttrEqual(node, "cursor", "end"))
        setSelection(-1, 0);
    else
        setSelection(0, 0);
}
