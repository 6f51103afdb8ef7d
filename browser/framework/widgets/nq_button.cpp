// Push buttons, check boxes and the colour adorner.
#include <cstring>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/widget/NqViewLayout.h"
#include "browser/framework/widgets/NqRadioGroupWidget.h"
#include "browser/framework/widgets/NqTextView.h"
#include "browser/framework/widgets/nq_widget_skin.h"

namespace {
constexpr int32_t kLeft = 0, kMiddle = 1, kRight = 2, kBox = 3, kBoxPad = 4;
constexpr uint32_t kSelectCommand = 3;

char* copy_label(char* old, const char* text) {
    if (old) NqFree(old);
    if (!text) return nullptr;
    size_t n = strlen(text);
    char* copy = static_cast<char*>(NqMallocEx(int32_t(n + 1), kNqMemSeverityFatal));
    memcpy(copy, text, n + 1);
    return copy;
}

int32_t text_width(const char* text, const NqUISkinFont& font) {
    if (!text || !*text) return 0;
    NqPaint paint;
    NqWidgetSkin_FontPaint(font, &paint);
    return paint.measureText(text, int32_t(strlen(text)));
}

// A label in a skin font from x on its baseline y, cut with "..." where it runs past right.
void draw_label(NqCanvas* canvas, const char* text, const NqUISkinFont& font, hsGFixed x,
                hsGFixed y, hsGFixed right) {
    if (!text || !*text || right <= x) return;
    NqPaint paint;
    NqWidgetSkin_FontPaint(font, &paint);
    int32_t length = int32_t(strlen(text));
    if (paint.measureText(text, length) > right - x)
        canvas->drawTextEllipsis(text, length, x, y, right - x, paint);
    else
        canvas->drawText(text, length, x, y, paint);
}

int32_t width_of(const NqUISkin* skin, int32_t part) {
    return skin ? skin->part(part).fWidth << 16 : 0;
}
} // namespace

void NqButtonWidget_DrawParts(NqCanvas* canvas, const NqUISkin* skin, const NqRect& r,
                              int32_t state) {
    if (!skin) return;
    int32_t wl = width_of(skin, kLeft), wr = width_of(skin, kRight);
    NqRect d;
    d.set(r.left, r.top, r.left + wl, r.bottom);
    skin->drawPart(canvas, d, kLeft, state);
    d.set(r.right - wr, r.top, r.right, r.bottom);
    skin->drawPart(canvas, d, kRight, state);
    if (r.right - wr > r.left + wl) {
        d.set(r.left + wl, r.top, r.right - wr, r.bottom);
        skin->drawPart(canvas, d, kMiddle, state);
    }
}

// --- button ----------------------------------------------------------------------------------

NqButtonWidget::NqButtonWidget(uint32_t flags) : NqWidget((flags | 0xE) & kViewFlagsMask) {
    resize();
}

NqButtonWidget::~NqButtonWidget() {
    copy_label(fLabel, nullptr);
}

int32_t NqButtonWidget::getPreferredWidth(bool endsOnly) const {
    NqWidgetSkin skin(this);
    int32_t w = width_of(skin, kLeft) + width_of(skin, kRight);
    if (!endsOnly && skin) w += text_width(fLabel, skin->buttonFont());
    return w;
}

void NqButtonWidget::resize() {
    NqWidgetSkin skin(this);
    int32_t h = skin ? skin->buttonHeight() : getHeight();
    if (fAutosize) {
        setSize(getPreferredWidth(false), h);
    } else {
        int32_t ends = getPreferredWidth(true);
        setSize(getWidth() < ends ? ends : getWidth(), h);
    }
}

void NqButtonWidget::setLabel(const char* text) {
    fLabel = copy_label(fLabel, text);
    resize();
    invalidate();
}

void NqButtonWidget::setAutosize(bool on) {
    fAutosize = on;
    resize();
    invalidate();
}

void NqButtonWidget::setPressed(bool on) {
    uint8_t state = on ? 2 : 0;
    if (state != fState) {
        fState = state;
        invalidate();
    }
}

int32_t NqButtonWidget::labelX() const {
    NqWidgetSkin skin(this);
    int32_t x = width_of(skin, kLeft);
    // Without autosize the content is centred in what is left beyond the preferred width.
    if (!fAutosize) {
        int32_t spare = getWidth() - getPreferredWidth(false);
        if (spare > 0) x += spare / 2;
    }
    return x;
}

void NqButtonWidget::onDraw(NqCanvas* canvas) {
    NqWidgetSkin skin(this);
    NqRect r;
    getLocalBounds(&r);
    int32_t state = fState == 2 ? 2 : getLayerFocus() == this ? 1 : 0;
    NqButtonWidget_DrawParts(canvas, skin, r, state);
    if (skin)
        draw_label(canvas, fLabel, skin->buttonFont(), labelX(), skin->buttonTextY(),
                   r.right - width_of(skin, kRight));
}

bool NqButtonWidget::HandleEvent(NqEvent* event) {
    if (event->getType() == kCmd_NqEvent && NqCmdEvent::GetCommand(event) == kSelectCommand) {
        NqWidgetEvent e(NqWidgetEvent::kClicked, getSinkID(), -1, 0);
        NqEventSink::SendToListeners(this, &e);
        return true;
    }
    return NqView::HandleEvent(event);
}

void NqButtonWidget::inflate(const NqRODom* dom, const NqRODomNode* node) {
    NqWidget::inflate(dom, node);
    NqString label;
    if (dom->findString(node, "label", &label) && !label.isEmpty()) setLabel(label.text());
    bool on;
    if (dom->findBool(node, "autosize", &on)) setAutosize(on);
}

void NqButtonWidget::penDown(const NqPoint&, bool inside) {
    if (!inside) return;
    if (NqViewLayer* layer = getLayer()) layer->setFocus(this, kDirectFocus);
    setPressed(true);
}

void NqButtonWidget::penMoved(const NqPoint&, bool inside) {
    setPressed(inside);
}

void NqButtonWidget::penUp(const NqPoint&, bool inside) {
    setPressed(false);
    if (!inside) return;
    NqWidgetEvent e(NqWidgetEvent::kClicked, getSinkID(), -1, 0);
    NqEventSink::SendToListeners(this, &e);
}

// --- check box -------------------------------------------------------------------------------

NqCheckBoxWidget::NqCheckBoxWidget(uint32_t flags) : NqWidget((flags | 0xE) & kViewFlagsMask) {
    resize();
}

NqCheckBoxWidget::~NqCheckBoxWidget() {
    copy_label(fLabel, nullptr);
}

void NqCheckBoxWidget::resize() {
    NqWidgetSkin skin(this);
    if (!skin) return;
    int32_t w = skin->checkText(false)[0] + text_width(fLabel, skin->checkFont(false));
    setSize(fAutosize || getWidth() < w ? w : getWidth(), skin->checkHeight(false));
}

void NqCheckBoxWidget::setLabel(const char* text) {
    fLabel = copy_label(fLabel, text);
    resize();
    invalidate();
}

void NqCheckBoxWidget::setAutosize(bool on) {
    fAutosize = on;
    resize();
}

void NqCheckBoxWidget::invalidateBox() {
    NqWidgetSkin skin(this);
    if (!skin) return invalidate();
    const int32_t* at = skin->checkPart(false);
    NqRect r;
    r.set(at[0], at[1], at[0] + width_of(skin, kBox), at[1] + (skin->part(kBox).fHeight << 16));
    invalidateRect(&r);
}

void NqCheckBoxWidget::setChecked(bool on) {
    if (on != fChecked) {
        fChecked = on;
        invalidateBox();
    }
}

void NqCheckBoxWidget::setPressed(bool on) {
    if (on != fPressed) {
        fPressed = on;
        invalidateBox();
    }
}

bool NqCheckBoxWidget::HandleEvent(NqEvent* event) {
    if (event->getType() == kCmd_NqEvent && NqCmdEvent::GetCommand(event) == kSelectCommand) {
        setPressed(false);
        setChecked(!fChecked);
        return true;
    }
    return NqView::HandleEvent(event);
}

void NqCheckBoxWidget::inflate(const NqRODom* dom, const NqRODomNode* node) {
    NqWidget::inflate(dom, node);
    NqString label;
    if (dom->findString(node, "label", &label) && !label.isEmpty()) setLabel(label.text());
    bool on;
    if (dom->findBool(node, "checked", &on)) setChecked(on);
    if (dom->findBool(node, "autosize", &on)) setAutosize(on);
}

void NqCheckBoxWidget::onDraw(NqCanvas* canvas) {
    NqWidgetSkin skin(this);
    if (!skin) return;
    const int32_t* at = skin->checkPart(false);
    int32_t w = width_of(skin, kBox), h = skin->part(kBox).fHeight << 16;
    if (getLayerFocus() == this) {
        int32_t pw = width_of(skin, kBoxPad), ph = skin->part(kBoxPad).fHeight << 16;
        skin->drawPartAt(canvas, at[0] + (w - pw) / 2, at[1] + (h - ph) / 2, kBoxPad, 0);
    }
    skin->drawPartAt(canvas, at[0], at[1], kBox, fPressed ? 2 : fChecked ? 1 : 0);
    const int32_t* text = skin->checkText(false);
    draw_label(canvas, fLabel, skin->checkFont(false), text[0], text[1], getWidth());
}

void NqCheckBoxWidget::penDown(const NqPoint&, bool inside) {
    if (!inside) return;
    if (NqViewLayer* layer = getLayer()) layer->setFocus(this, kDirectFocus);
    setPressed(true);
}

void NqCheckBoxWidget::penMoved(const NqPoint&, bool inside) {
    setPressed(inside);
}

void NqCheckBoxWidget::penUp(const NqPoint&, bool inside) {
    setPressed(false);
    if (!inside) return;
    setChecked(!fChecked);
    // Only checking is told; unchecking sends nothing.
    if (fChecked) {
        NqWidgetEvent e(NqWidgetEvent::kChecked, getSinkID(), -1, 0);
        NqEventSink::SendToListeners(this, &e);
    }
}

// --- colour adorner --------------------------------------------------------------------------

void NqColorAdorner::draw(NqView* view, NqCanvas* canvas) {
    NqRect r;
    view->getLocalBounds(&r);
    if (fBackground >> 24) canvas->drawRect(r, fBackground);
    if (fFrameSize <= 0 || !(fFrameColor >> 24)) return;
    // The frame as four bands of its width, inside the bounds.
    int32_t s = fFrameSize;
    NqRect e;
    e.set(r.left, r.top, r.right, r.top + s);
    canvas->drawRect(e, fFrameColor);
    e.set(r.left, r.bottom - s, r.right, r.bottom);
    canvas->drawRect(e, fFrameColor);
    e.set(r.left, r.top + s, r.left + s, r.bottom - s);
    canvas->drawRect(e, fFrameColor);
    e.set(r.right - s, r.top + s, r.right, r.bottom - s);
    canvas->drawRect(e, fFrameColor);
}

void NqColorAdorner::inflate(const NqRODom* dom, const NqRODomNode* node) {
    NqColor c;
    if (dom->getAttrColor(node, "bg-color", &c)) fBackground = c;
    if (dom->getAttrColor(node, "frame-color", &c)) fFrameColor = c;
    int32_t size;
    if (dom->getAttrScalars(node, "frame-size", &size, 1) == 1) fFrameSize = size;
}
