// Radio buttons and the radio group that holds them: checking one unchecks the others and
// tells the group's listeners the selected index; digit keys select by position, the select key
// chooses the focused radio.
#include <cstring>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/view/widget/NqViewLayout.h"
#include "browser/framework/view/widget/NqWidget.h"
#include "browser/framework/widgets/NqRadioGroupWidget.h"
#include "browser/framework/widgets/NqTextView.h"
#include "browser/framework/widgets/nq_widget_skin.h"

namespace {
constexpr int32_t kRadioPart = 5, kRadioPad = 6;
constexpr uint32_t kSelectCommand = 3;
constexpr uint16_t kSelectKey = 244;
const char kRadioProperty[] = "_nq_radio";
const char kGroupProperty[] = "_nq_radio_group";

bool is_radio(NqView* v) {
    return v && v->HasProperty(kRadioProperty, 1);
}

// The focus view's soft keys while a widget has the focus: its "select" command.
void offer_select(NqWidget* widget, bool gained) {
    NqViewLayer* layer = widget->getLayer();
    if (!layer) return;
    if (!gained) {
        if (layer->getFocusView() == widget) layer->setFocusViewSoftKeys(nullptr, false);
        return;
    }
    NqWidgetSoftKeyCmds* cmds = NqWidget::GetDefaultSoftKeyCmds();
    if (!cmds || !cmds->find(int32_t(kSelectCommand))) return; // the handset offers none
    NqSoftKeys* set = new NqSoftKeys;
    if (NqWidget::addSoftKeyCmd(widget, set, int32_t(kSelectCommand)))
        layer->setFocusViewSoftKeys(set, false);
    set->Release();
}
} // namespace

// --- radio button ----------------------------------------------------------------------------

NqRadioWidget::NqRadioWidget(uint32_t flags) : NqWidget((flags | 0xE) & kViewFlagsMask) {
    SetProperty(kRadioProperty, 1);
    fLabelView = NqTextView::Create(kVisible_Flag);
    NqWidgetSkin skin(this);
    if (skin) {
        const NqUISkinFont& f = skin->checkFont(true);
        if (f.fSize) fLabelView->setTextSize(int32_t(f.fSize) << 16);
        if (f.fColor) fLabelView->setTextColor(f.fColor);
        fLabelView->setFontStyle(f.fStyle & NqPaint::kFontStyleMask);
        fLabelView->setLocation(skin->checkText(true)[0], 0);
    }
    fLabelView->setFlags(NqTextView::kAutoSize_Flag);
    adoptChild(fLabelView);
}

NqRadioWidget* NqRadioWidget::Create(uint32_t flags) {
    return new NqRadioWidget(flags);
}

NqRadioGroupWidget* NqRadioWidget::group() const {
    NqView* parent = getParent();
    return parent && parent->HasProperty(kGroupProperty, 1)
               ? static_cast<NqRadioGroupWidget*>(parent)
               : nullptr;
}

void NqRadioWidget::setLabel(const char* text) {
    fLabel.set(text ? text : "");
    fLabelView->setText(fLabel.text(), 0);
    if (NqRadioGroupWidget* g = group()) g->relayout();
}

void NqRadioWidget::setChecked(bool on) {
    if (on != fChecked) {
        fChecked = on;
        invalidate();
    }
    if (!on) return;
    NqRadioGroupWidget* g = group();
    NQ_ASSERT_MSG(g != nullptr, "illegal NqRadioGroupWidget/NqRadioWidget usage");
    if (g) g->uncheckOthers(this);
    // Checked, changed or not: the group hears of it.
    NqWidgetEvent e(NqWidgetEvent::kChecked, getSinkID(), -1, 0);
    NqEventSink::SendToListeners(this, &e);
}

void NqRadioWidget::setPressed(bool on) {
    if (on != fPressed) {
        fPressed = on;
        invalidate();
    }
}

bool NqRadioWidget::HandleEvent(NqEvent* event) {
    if (event->getType() == kCmd_NqEvent && NqCmdEvent::GetCommand(event) == kSelectCommand) {
        setPressed(false);
        setChecked(true);
        return true;
    }
    return NqView::HandleEvent(event);
}

bool NqRadioWidget::onKey(NqEvent* event) {
    // The select key chooses the focused radio, also on a handset whose widget commands offer
    // no "select" soft key.
    if (NqBaseKeyEvent::GetKey(event) == kSelectKey && event->getType() == kKey_NqEvent) {
        setChecked(true);
        return true;
    }
    if (NqRadioGroupWidget* g = group())
        if (g->onKey(event)) return true;
    return NqView::onKey(event);
}

bool NqRadioWidget::getPreferredSize(NqSize* out, const NqSize* available) {
    NqWidgetSkin skin(this);
    int32_t textX = skin ? skin->checkText(true)[0] : 0;
    int32_t boxH = skin ? skin->part(kRadioPart).fHeight << 16 : 0;
    NqSize label;
    NqSize avail = {available ? available->fWidth - textX : 0, 0};
    fLabelView->getPreferredSize(&label, &avail);
    NqRadioGroupWidget* g = group();
    out->fWidth = g && g->stretches() && available ? available->fWidth : label.fWidth + textX;
    out->fHeight = boxH > label.fHeight ? boxH : label.fHeight;
    if (skin && skin->checkHeight(true) > out->fHeight) out->fHeight = skin->checkHeight(true);
    return true;
}

void NqRadioWidget::sizeChanged() {
    NqView::sizeChanged();
    NqWidgetSkin skin(this);
    int32_t textX = skin ? skin->checkText(true)[0] : 0;
    NqRadioGroupWidget* g = group();
    fLabelView->setFlags(g && g->stretches() ? NqTextView::kWrap_Flag : NqTextView::kAutoSize_Flag);
    fLabelView->setSize(getWidth() - textX, fLabelView->getHeight());
}

void NqRadioWidget::inflate(const NqRODom* dom, const NqRODomNode* node) {
    NqWidget::inflate(dom, node);
    if (const char* label = NqRODom::GetAttr(node, "label")) setLabel(label);
    bool on;
    if (dom->findBool(node, "checked", &on) && on) setChecked(true);
}

void NqRadioWidget::onDraw(NqCanvas* canvas) {
    NqWidgetSkin skin(this);
    if (!skin) return;
    const int32_t* at = skin->checkPart(true);
    int32_t w = skin->part(kRadioPart).fWidth << 16, h = skin->part(kRadioPart).fHeight << 16;
    if (getLayerFocus() == this) {
        int32_t pw = skin->part(kRadioPad).fWidth << 16, ph = skin->part(kRadioPad).fHeight << 16;
        skin->drawPartAt(canvas, at[0] + (w - pw) / 2, at[1] + (h - ph) / 2, kRadioPad, 0);
    }
    skin->drawPartAt(canvas, at[0], at[1], kRadioPart, fPressed ? 2 : fChecked ? 1 : 0);
}

void NqRadioWidget::focusChanged(bool gained, NqView* other, int32_t reason) {
    NqView::focusChanged(gained, other, reason);
    invalidate();
    offer_select(this, gained);
}

void NqRadioWidget::penDown(const NqPoint&, bool inside) {
    if (!inside) return;
    if (NqViewLayer* layer = getLayer()) layer->setFocus(this, kDirectFocus);
    setPressed(true);
}

void NqRadioWidget::penUp(const NqPoint&, bool inside) {
    setPressed(false);
    if (inside) setChecked(true);
}

// --- radio group -----------------------------------------------------------------------------

NqRadioGroupWidget::NqRadioGroupWidget(uint32_t flags)
    : NqWidget(((flags & ~0x1Au) | 0x10) & kViewFlagsMask) {
    SetProperty(kGroupProperty, 1);
}

NqRadioGroupWidget* NqRadioGroupWidget::Create(uint32_t flags) {
    return new NqRadioGroupWidget(flags);
}

NqRadioWidget* NqRadioGroupWidget::getRadio(int32_t index) const {
    NQ_ASSERT(index >= 0 && index < countChildren());
    if (index < 0 || index >= countChildren()) return nullptr;
    NqView* child = getChild(index);
    if (!is_radio(child)) {
        NQ_ASSERT_MSG(false, "illegal NqRadioGroupWidget/NqRadioWidget usage");
        return nullptr;
    }
    return static_cast<NqRadioWidget*>(child);
}

const char* NqRadioGroupWidget::getLabel(int32_t index) const {
    NqRadioWidget* r = getRadio(index);
    return r ? r->getLabel() : nullptr;
}

void NqRadioGroupWidget::setLabel(int32_t index, const char* text) {
    NQ_ASSERT_MSG(text != nullptr, "text");
    if (NqRadioWidget* r = text ? getRadio(index) : nullptr) r->setLabel(text);
}

void NqRadioGroupWidget::addRadio(const char* text, int32_t index) {
    NQ_ASSERT_MSG(text != nullptr, "text");
    NQ_ASSERT(index >= 0 && index <= countChildren());
    if (!text) return;
    if (index < 0 || index > countChildren()) index = countChildren();
    NqRadioWidget* r = NqRadioWidget::Create(kVisible_Flag);
    NqEventSink::AddListener(r, this);
    adoptChild(r, index);
    r->setLabel(text);
    if (fSelected >= index) fSelected++;
    relayout();
}

void NqRadioGroupWidget::removeRadio(int32_t index) {
    if (!getRadio(index)) return;
    if (fSelected == index)
        fSelected = -1;
    else if (fSelected > index)
        fSelected--;
    removeChildAt(index);
    relayout();
}

void NqRadioGroupWidget::setSelected(int32_t index) {
    if (index < 0) {
        if (fSelected >= 0)
            if (NqRadioWidget* old = getRadio(fSelected)) old->setChecked(false);
        fSelected = -1;
        return;
    }
    if (NqRadioWidget* r = getRadio(index)) r->setChecked(true);
}

int32_t NqRadioGroupWidget::getFocusedIndex() const {
    NqView* focus = getLayerFocus();
    return focus && focus->getParent() == this ? indexOfChild(focus) : -1;
}

void NqRadioGroupWidget::setAutosize(bool on) {
    if (on != fAutosize) fAutosize = on, relayout();
}

void NqRadioGroupWidget::setStretch(bool on) {
    if (on != fStretch) fStretch = on, relayout();
}

void NqRadioGroupWidget::uncheckOthers(NqRadioWidget* radio) {
    for (NqView* c = firstChild(); c; c = c->nextSibling())
        if (c != radio && is_radio(c)) static_cast<NqRadioWidget*>(c)->setChecked(false);
}

void NqRadioGroupWidget::computeLayout(NqSize* out) {
    int32_t y = 0, width = 0;
    NqSize avail = {getWidth(), getHeight()};
    for (NqView* c = firstChild(); c; c = c->nextSibling()) {
        if (fStretch || !fAutosize) c->setSize(getWidth(), c->getHeight());
        NqSize size;
        c->getPreferredSize(&size, &avail);
        c->setBounds(0, y, size.fWidth, size.fHeight);
        y += size.fHeight;
        if (size.fWidth > width) width = size.fWidth;
    }
    out->fWidth = width;
    out->fHeight = y;
}

void NqRadioGroupWidget::relayout() {
    if (fLayingOut) return;
    if (!((fAutosize && !fStretch) || getWidth() > 0)) return;
    fLayingOut = true;
    NqSize size;
    computeLayout(&size);
    if (fAutosize) setSize(fStretch ? getWidth() : size.fWidth, size.fHeight);
    fLayingOut = false;
    invalidate();
}

void NqRadioGroupWidget::sizeChanged() {
    NqView::sizeChanged();
    if (fLayingOut) return;
    fLayingOut = true;
    NqSize size;
    computeLayout(&size);
    if (fAutosize && size.fHeight != getHeight())
        setSize(fStretch ? getWidth() : size.fWidth, size.fHeight);
    fLayingOut = false;
}

bool NqRadioGroupWidget::HandleEvent(NqEvent* event) {
    if (event->getType() == kWidget_NqEvent &&
        NqWidgetEvent::TypeOf(event) == NqWidgetEvent::kChecked) {
        NqView* radio = static_cast<NqView*>(NqEventSink::Lookup(event->getFast32()));
        if (!radio || radio->getParent() != this) return NqView::HandleEvent(event);
        uncheckOthers(static_cast<NqRadioWidget*>(radio));
        fSelected = int16_t(indexOfChild(radio));
        NqWidgetEvent e(NqWidgetEvent::kSelectionChanged, getSinkID(), fSelected, 0);
        NqEventSink::SendToListeners(this, &e);
        return true;
    }
    return NqView::HandleEvent(event);
}

bool NqRadioGroupWidget::onKey(NqEvent* event) {
    uint16_t key = NqBaseKeyEvent::GetKey(event);
    if (key >= '0' && key <= '9') {
        int32_t index = (key - '0' + 9) % 10;
        if (index < countChildren()) {
            if (NqRadioWidget* r = getRadio(index)) r->setChecked(true);
            return true;
        }
    }
    return NqView::onKey(event);
}

void NqRadioGroupWidget::setFlags(uint32_t newFlags, uint32_t oldFlags) {
    NqView::setFlags(newFlags, oldFlags);
    // The bits that changed reach every child (a radio keeps its own focus bit).
    uint32_t changed = newFlags ^ oldFlags;
    for (NqView* c = firstChild(); c; c = c->nextSibling()) {
        uint32_t old = c->getFlags();
        c->setFlags((old & ~changed) | (newFlags & changed), old);
    }
}

void NqRadioGroupWidget::inflate(const NqRODom* dom, const NqRODomNode* node) {
    NqWidget::inflate(dom, node);
    NqRODom::ElementIterator it(dom, node);
    while (const NqRODomNode* c = it.Next()) {
        const char* label = NqRODom::GetAttr(c, "label");
        if (label && *label) addRadio(label, countChildren());
    }
}
