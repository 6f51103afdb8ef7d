// The Chinese input panel: its children, its place in the layer and its drawing.
#include "browser/framework/widgets/NqChineseEditView.h"

#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/widgets/NqTextView.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"

namespace {
constexpr int32_t P(int32_t px) {
    return px << 16;
}
constexpr uint32_t kBlack = 0xFF000000, kCyan = 0xFF00FFFF;
} // namespace

NqChineseEditView::NqChineseEditView() : NqView(kVisible_Flag) {
    setOpaque(true);
    fSpelling = new NqTextEditView(kVisible_Flag);
    fSpelling->setSettings(NqTextEditView::kReadOnly_Setting);
    fSpelling->setLineCount(1);
    fSpelling->setHalo(false);
    fSpelling->setTextSize(P(16));
    fSpelling->setColor(3, kBlack);
    for (int32_t state = 0; state < 4; state++)
        fSpelling->setHiliteColor(state, kCyan);
    adoptChild(fSpelling);
    for (int32_t i = 0; i < kSlots; i++) {
        char digit[2] = {char('1' + i), 0};
        fNumbers[i] = NqTextView::Create(kVisible_Flag);
        fNumbers[i]->setMargins(0, 0);
        fNumbers[i]->setTextSize(P(12));
        fNumbers[i]->setTextColor(kBlack);
        fNumbers[i]->setText(digit, 0);
        adoptChild(fNumbers[i]);
        fCandidates[i] = NqTextView::Create(kVisible_Flag);
        fCandidates[i]->setMargins(0, 0);
        fCandidates[i]->setTextSize(P(16));
        fCandidates[i]->setTextColor(kBlack);
        adoptChild(fCandidates[i]);
    }
}

NqChineseEditView::~NqChineseEditView() = default;

void NqChineseEditView::layout(int32_t width) {
    int32_t W = width >> 16;
    fSpelling->setBounds(P(4), 0, P(W), P(20));
    int32_t d = W / 10;
    for (int32_t i = 0; i < kSlots; i++) {
        fSlotX[i] = d * i + 4;
        fNumbers[i]->setBounds(P(fSlotX[i] + 3), P(20), P(d), P(13));
        fCandidates[i]->setBounds(P(fSlotX[i]), P(34), P(d), P(20));
    }
}

void NqChineseEditView::attachTo(NqTextEditView* field) {
    NqViewLayer* layer = field ? field->getLayer() : nullptr;
    if (!layer) return;
    int32_t W = layer->getWidth(), H = layer->getHeight();
    // The field's top within the layer decides the side the panel takes.
    int32_t top = 0;
    for (NqView* v = field; v && v != layer; v = v->getParent())
        top += v->getY();
    setSize(W, P(kHeight));
    layout(W);
    if (getParent()) getParent()->removeChild(this);
    int32_t y = top > H / 2 ? 0 : H - P(kHeight);
    // The layer takes a reference of its own; the inputer keeps its one.
    layer->addChildAt(this, 0, y);
}

void NqChineseEditView::detach() {
    setVisible(false);
    if (getParent()) getParent()->removeChild(this);
}

void NqChineseEditView::setSpelling(const char* utf8, int32_t selStart, int32_t selCount) {
    fSpelling->setText(utf8 ? utf8 : "");
    if (selCount > 0) {
        fSpelling->setFocusState(NqTextEditView::kEditing);
        fSpelling->setSelection(selStart, selCount);
    } else {
        fSpelling->setSelection(fSpelling->getLength(), 0);
    }
    invalidate();
}

void NqChineseEditView::getSpelling(NqString* out) const {
    fSpelling->getText(0, -1, out);
}

void NqChineseEditView::setCandidate(int32_t slot, const char* utf8) {
    if (slot < 0 || slot >= kSlots) return;
    fCandidates[slot]->setText(utf8 && *utf8 ? utf8 : " ", 0);
}

void NqChineseEditView::getCandidate(int32_t slot, NqString* out) const {
    if (slot >= 0 && slot < kSlots) fCandidates[slot]->getText(out);
}

void NqChineseEditView::setPageArrows(bool previous, bool next) {
    if (previous == fPrev && next == fNext) return;
    fPrev = previous;
    fNext = next;
    invalidate();
}

void NqChineseEditView::onDraw(NqCanvas* canvas) {
    NqRect r;
    getLocalBounds(&r);
    canvas->drawRect(r, kPanelColor);
    NqRect line;
    line.set(0, P(20), r.right, P(22));
    canvas->drawRect(line, kBlack);
    line.set(0, P(34), r.right, P(36));
    canvas->drawRect(line, kBlack);
    // The page arrows: a triangle pointing up above, one pointing down below.
    int32_t W = r.right >> 16;
    for (int32_t row = 0; row < 6; row++) {
        int32_t half = row / 2;
        if (fPrev) {
            line.set(P(W - 5 - half), P(37 + row), P(W - 4 + half), P(38 + row));
            canvas->drawRect(line, kBlack);
        }
        if (fNext) {
            line.set(P(W - 5 - (2 - half)), P(45 + row), P(W - 4 + (2 - half)), P(46 + row));
            canvas->drawRect(line, kBlack);
        }
    }
}
