// The title bar: a cropped text view with the skin's title style in the gap the indicator
// leaves, over the skin's title background.
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/widgets/NqTextInputStatusWidget.h"
#include "browser/framework/widgets/NqTextView.h"
#include "browser/framework/widgets/NqTitleBarView.h"
#include "browser/framework/widgets/nq_widget_skin.h"

namespace {
constexpr hsGFixed kDefaultHeight = 16 << 16;
} // namespace

NqTitleBarView::NqTitleBarView(uint32_t flags)
    : NqWidget((flags & kViewFlagsMask) | kVisible_Flag) {
    setSize(0, 0);
}

NqTitleBarView::~NqTitleBarView() = default;

// The children come when the bar is first shown: the title's text view with the skin's title
// style and the indicator.
void NqTitleBarView::onVisibleInTreeChanged(bool shown) {
    NqWidget::onVisibleInTreeChanged(shown);
    if (!shown || fTextView) return;
    fTextView = NqTextView::Create(kVisible_Flag);
    NQ_ASSERT_MSG(fTextView, "fTextView");
    if (!fTextView) NqThrow(kNqExceptionType, 1);
    fTextView->setCrop(true);
    fTextView->setBackColor(0);
    NqWidgetSkin skin(this);
    if (skin) {
        const NqUISkin::Title& t = skin->title();
        if (t.fTextSize > 0) fTextView->setTextSize(t.fTextSize);
        fTextView->setTextColor(t.fColor);
        fTextView->setFontStyle(t.fStyle & 0x3F);
        fTextView->setTextAlign(t.fAnchor);
        fTextView->setMargins(t.fTextOffset[0], t.fTextOffset[1]);
    }
    fTextView->setText(fTitle.text(), 0);
    adoptChild(fTextView, -1);
    fStatusView = NqTextInputStatusWidget::Create(0);
    NQ_ASSERT_MSG(fStatusView, "fStatusView");
    if (!fStatusView) NqThrow(kNqExceptionType, 1);
    adoptChild(fStatusView, -1);
    fStatusView->refreshFromLayer();
    layoutChildren();
}

NqTitleBarView* NqTitleBarView::Create(uint32_t flags) {
    return new NqTitleBarView(flags);
}

hsGFixed NqTitleBarView::barHeight() const {
    NqWidgetSkin skin(this);
    return skin && skin->title().fHeight > 0 ? skin->title().fHeight : kDefaultHeight;
}

void NqTitleBarView::setTitle(const char* title) {
    if (!title) title = "";
    fTitle = NqString(title);
    if (fTextView) fTextView->setText(title, 0);
    hsGFixed h = *title ? barHeight() : 0;
    if (h == getHeight()) return;
    setSize(getWidth(), h);
    if (NqAppContainer* ac = getRootAC()) ac->relayout();
}

bool NqTitleBarView::getPreferredSize(NqSize* out, const NqSize* available) {
    out->fWidth = available ? available->fWidth : getWidth();
    out->fHeight = barHeight();
    return true;
}

void NqTitleBarView::sizeChanged() {
    NqView::sizeChanged();
    layoutChildren();
}

// The indicator at its preferred size on the right, centred; the title in the largest
// horizontal gap the other visible children leave.
void NqTitleBarView::layoutChildren() {
    if (!fTextView || !fStatusView) return;
    hsGFixed W = getWidth(), H = getHeight();
    NqSize pref = {0, 0}, avail = {W, H};
    NQ_ASSERT_MSG(fStatusView->getPreferredSize(&pref, &avail), "pref");
    fStatusView->setSize(pref.fWidth, pref.fHeight);
    fStatusView->setLocation(W - pref.fWidth, (H - pref.fHeight) / 2);
    hsGFixed from = 0, to = W;
    for (int32_t i = 0, n = countChildren(); i < n; i++) {
        NqView* child = getChild(i);
        if (child == fTextView || !child->isVisible()) continue;
        NqRect b;
        child->getBounds(&b);
        hsGFixed l = b.left > from ? b.left : from, r = b.right < to ? b.right : to;
        if (l >= r) continue; // outside the gap
        // Keep the larger side.
        if (l - from >= to - r) to = l;
        else from = r;
    }
    if (to < from) to = from;
    fTextView->setBounds(from, 0, to - from, H);
}

void NqTitleBarView::onDraw(NqCanvas* canvas) {
    NqRect r;
    getLocalBounds(&r);
    NqWidgetSkin skin(this);
    if (skin && skin->drawBackground(NqUISkin::kTitle_BGType, canvas, r)) return;
    canvas->drawRect(r, 0xFFFFFFFF);
}

bool NqTitleBarView::HandleEvent(NqEvent* e) {
    if (e->getType() == kAppStatus_NqEvent) {
        uint32_t status = NqAppStatusEvent::GetStatus(e);
        if (status & NqViewLayer::kTitle_Status) {
            NqAppContainer* ac = getRootAC();
            NqApplication* app = ac ? ac->getApp() : nullptr;
            setTitle(app ? app->getTitle() : "");
        }
        if (fStatusView) fStatusView->HandleEvent(e);
        layoutChildren();
        return true;
    }
    return NqView::HandleEvent(e);
}
