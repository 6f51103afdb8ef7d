// The dialog view layer and the vanilla dialog view.
#include <cstring>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/view/dialog/NqDialogView.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "browser/framework/view/widget/NqWidget.h"

namespace {
const NqUISkin* skin_of(NqView* view) {
    NqApplication* app = view->getApplication();
    if (!app) app = NqApplication::GetCurrApp();
    return app ? app->getSkin() : nullptr;
}

NqAppContainer* current_ac() {
    NqApplication* app = NqApplication::GetCurrApp();
    return app ? app->getRootAC() : nullptr;
}
} // namespace

void NqDialog_GetDialogArea(NqView* view, NqRect* out) {
    NqApplication* app = view->getApplication();
    if (!app) app = NqApplication::GetCurrApp();
    out->set(0, 0, 0, 0);
    if (!app || !NqApplication::getMinContentBounds(app, out)) {
        if (app) app->getBounds(out);
    }
}

NqDialogView::NqDialogView(int32_t intent) : NqViewLayer(kVisible_Flag), fIntent(intent) {
    setCoverSurface(true);
    fContent = new NqView(19);
    adoptChild(fContent);
    NqAppContainer* ac = current_ac();
    NQ_ASSERT_MSG(ac, "ac || !\"DialogView must not be inflated from NqApplication constructor.  "
                      "Use kInit Event instead.\"");
    if (ac) {
        fACID = ac->getSinkID();
        NqEventSink::AddListener(ac, this);
    }
    layout();
}

NqDialogView::~NqDialogView() {
    if (NqEventSink* ac = fACID ? NqEventSink::Lookup(fACID) : nullptr)
        NqEventSink::RemoveListener(ac, this);
}

NqView* NqDialogView::Create(const char* name, int32_t type, uint32_t) {
    if (!name || strcmp(name, "dialogview") != 0) return nullptr;
    return new NqDialogView(type);
}

void NqDialogView::layout() {
    const NqUISkin* skin = skin_of(this);
    NqRect area;
    NqDialog_GetDialogArea(this, &area);
    if (skin) {
        NqRect inset, outset;
        skin->getDialogInsets(&inset, &outset);
        area.set(area.left + outset.left, area.top + outset.top, area.right + outset.right,
                 area.bottom + outset.bottom);
        setBounds(area.left, area.top, area.width(), area.height());
        int32_t w = area.width() - 2 * inset.left, h = area.height() - 2 * inset.top;
        fContent->setBounds(inset.left, inset.top, w < 0 ? 0 : w, h < 0 ? 0 : h);
    } else {
        setBounds(area.left, area.top, area.width(), area.height());
        fContent->setBounds(0, 0, area.width(), area.height());
    }
}

void NqDialogView::sizeChanged() {
    NqViewLayer::sizeChanged();
}

bool NqDialogView::HandleEvent(NqEvent* event) {
    if (event->getType() == kNotify_NqEvent) {
        const char* info = event->findString("info");
        if (info && strcmp(info, "NqAppContainer::MinContentBoundsChanged") == 0) {
            layout();
            return true;
        }
    }
    return NqViewLayer::HandleEvent(event);
}

void NqDialogView::inflate(const NqRODom* dom, const NqRODomNode* node) {
    NqViewLayer::inflate(dom, node);
    int32_t intent =
        NqRODom::findAttrList(node, "intent", "notice;choice;confirm;warning;error", ';');
    if (intent >= 0) fIntent = intent;
}

void NqDialogView::onDraw(NqCanvas* canvas) {
    const NqUISkin* skin = skin_of(this);
    if (!skin) return;
    NqRect r;
    getLocalBounds(&r);
    skin->drawDialogFrame(canvas, r, fIntent);
}

// --- vanilla dialog view ---------------------------------------------------------------------

namespace {
// The vanilla view's host: an opaque fill of the dialog colour, or a plain view.
class DialogHost : public NqView {
  public:
    DialogHost(uint32_t color, NqVanillaDialogView* owner)
        : NqView(color >> 24 == 0xFF ? 1 : kVisible_Flag), fColor(color), fOwner(owner) {
        if (color >> 24 == 0xFF) setOpaque(true);
    }
    void onDraw(NqCanvas* canvas) override {
        if (fColor >> 24 != 0xFF) return;
        NqRect r;
        getLocalBounds(&r);
        canvas->drawRect(r, fColor);
    }
    void postLayout() override { fOwner->fit(); }
    uint32_t fColor;
    NqVanillaDialogView* fOwner;
};
} // namespace

NqVanillaDialogView::NqVanillaDialogView(int32_t intent, uint32_t flags)
    : NqView(flags & kViewFlagsMask), fIntent(intent) {
    const NqUISkin* skin = skin_of(this);
    fInset.set(0, 0, 0, 0);
    fOutset.set(0, 0, 0, 0);
    if (skin) skin->getDialogInsets(&fInset, &fOutset);
    NqRect area;
    NqDialog_GetDialogArea(this, &area);
    fMaxSize.fWidth = area.width() - fOutset.left + fOutset.right;
    fMaxSize.fHeight = area.height() - fOutset.top + fOutset.bottom;
    fHost = new DialogHost(skin ? skin->dialog().fBGColor : 0, this);
    adoptChildAt(fHost, fInset.left, fInset.top);
    setSize(fMaxSize.fWidth, fMaxSize.fHeight);
}

void NqVanillaDialogView::setPreferredSize(int32_t width, int32_t height) {
    fPrefWidth = width;
    fPrefHeight = height;
}

void NqVanillaDialogView::getContentSize(NqSize* out) const {
    out->fWidth = fPrefWidth ? fPrefWidth : fHost->getWidth();
    out->fHeight = fPrefHeight ? fPrefHeight : fHost->getHeight();
    if (fTitleView) out->fHeight -= fTitleView->getHeight() + fTitleGap;
}

void NqVanillaDialogView::setTitleView(NqView* view, int32_t gap) {
    NQ_ASSERT_MSG(!fTitleView, "!fTitleView");
    if (fTitleView || !view) return;
    fTitleView = view;
    fTitleGap = gap;
    fHost->addChildAt(view, 0, 0);
}

void NqVanillaDialogView::setContentView(NqView* view) {
    NQ_ASSERT_MSG(!fContentView, "!fContentView");
    if (fContentView || !view) return;
    fContentView = view;
    fHost->addChildAt(view, 0, fTitleView ? fTitleView->getHeight() + fTitleGap : 0);
    fit();
}

void NqVanillaDialogView::fit() {
    if (fBusy || !fContentView) return;
    fBusy = true;
    NqSize size = {fContentView->getWidth(), fContentView->getHeight()};
    if (fTitleView) {
        size.fHeight += fTitleView->getHeight() + fTitleGap;
        if (fTitleView->getWidth() > size.fWidth) size.fWidth = fTitleView->getWidth();
    }
    if (size.fWidth != fHost->getWidth() || size.fHeight != fHost->getHeight()) {
        fHost->setSize(size.fWidth, size.fHeight);
        size.fWidth += 2 * fInset.left;
        size.fHeight += 2 * fInset.top;
        NQ_ASSERT_MSG(size.fWidth <= fMaxSize.fWidth && size.fHeight <= fMaxSize.fHeight,
                      "size.fWidth <= fMaxSize.fWidth && size.fHeight <= fMaxSize.fHeight");
        setSize(size.fWidth, size.fHeight);
    }
    fBusy = false;
}

void NqVanillaDialogView::sizeChanged() {
    NqView::sizeChanged();
    if (fBusy) return;
    fBusy = true;
    int32_t w = getWidth() - 2 * fInset.left, h = getHeight() - 2 * fInset.top;
    fHost->setSize(w < 0 ? 0 : w, h < 0 ? 0 : h);
    fBusy = false;
}

void NqVanillaDialogView::onDraw(NqCanvas* canvas) {
    const NqUISkin* skin = skin_of(this);
    if (!skin) return;
    NqRect r;
    getLocalBounds(&r);
    skin->drawDialogFrame(canvas, r, fIntent);
}

// --- the widget factory's "dialogview" -------------------------------------------------------

namespace {
class DialogViewFactory : public NqInitObject {
  public:
    DialogViewFactory() : NqInitObject(kAppLauncher) {}
    void Init() override { NqWidget::RegisterFactory(&NqDialogView::Create); }
    void Terminate() override { NqWidget::UnregisterFactory(&NqDialogView::Create); }
};
DialogViewFactory g_dialogViewFactory;
} // namespace
