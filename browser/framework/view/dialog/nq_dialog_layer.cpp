// The dialog layer of a shown dialog: built by the install in the owner's context with a
// header, one view per entry, the action soft keys and the timeout; it owns the dialog until
// the dismissal pops it.
#include "browser/framework/apps/NqAppLauncher.h"
#include "browser/framework/common/xml/nq_handset.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/view/dialog/NqDialogView.h"
#include "browser/framework/view/dialog/nq_dialog_entries.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "browser/framework/view/skin/nq_image.h"
#include "browser/framework/view/softkeys/NqSKHandler.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/view/widget/NqViewLayout.h"
#include "browser/framework/view/widget/NqWidget.h"
#include "browser/framework/widgets/NqTextView.h"

namespace {
constexpr uint16_t kEndKey = 209;
constexpr int32_t kGap = 4 << 16;

// The header: the title text view (and, with the images' view, the intent icon) stacked.
class HeaderView : public NqView {
  public:
    HeaderView() : NqView(kVisible_Flag) {}
    void layoutNow() {
        NqViewLayout::StackChildren(this, NqStackLayout::kStart, NqStackLayout::kFill, 1 << 16,
                                    1 << 16, 0);
        int32_t bottom = 0;
        for (NqView* c = firstChild(); c; c = c->nextSibling())
            if (c->getY() + c->getHeight() > bottom) bottom = c->getY() + c->getHeight();
        setSize(getWidth(), firstChild() ? bottom + (1 << 16) : 0);
    }
    void sizeChanged() override {
        NqView::sizeChanged();
        if (!fLaying) {
            fLaying = true;
            layoutNow();
            fLaying = false;
        }
    }
    NqTextView* fTitle = nullptr;
    bool fLaying = false;
};
} // namespace

void NqDialogHeader_SetTitle(NqView* header, const char* title) {
    auto* h = static_cast<HeaderView*>(header);
    if (h->fTitle) h->fTitle->setText(title, 0);
    if (NqApplication* app = header->getApplication()) app->setTitle(title);
}

void DevDialogViewCreated(NqView*) {}
void DevDialogViewDestroyed(NqView*) {}

namespace {
NqView* create_header(const NqUISkin* skin, int32_t width) {
    HeaderView* header = new HeaderView;
    header->setSize(width, 0);
    // Intent icons need the image view, which comes with the images' widgets.
    if (nq_handset_GetTitleDisplay() == 0) {
        NqTextView* title = NqTextView::Create(1);
        title->setFlags(NqTextView::kWrap_Flag | NqTextView::kAutoSize_Flag);
        if (skin) {
            const NqUISkin::Dialog& d = skin->dialog();
            if (d.fTitleFont.fSize) {
                title->setTextSize(int32_t(d.fTitleFont.fSize) << 16);
                title->setFontStyle(d.fTitleFont.fStyle);
                if (d.fTitleFont.fColor) title->setTextColor(d.fTitleFont.fColor);
                title->setTextAlign(d.fTitleAnchor);
            }
            title->setBackColor(d.fTitleBackColor);
        }
        header->fTitle = title;
        header->adoptChild(title);
    }
    header->layoutNow();
    return header;
}

// The skin's dialog layout, laid out once over the content view.
void apply_skin_layout(const NqUISkin* skin, NqView* content) {
    const NqRODom* dom = skin ? skin->dialog().fLayout : nullptr;
    if (!dom || !dom->valid()) return;
    NqViewLayout* layout = NqViewLayout::Create(NqRODom::GetName(dom->getRootNode()));
    if (!layout) return;
    layout->inflate(dom, dom->getRootNode());
    layout->doLayout(content);
    layout->Release();
}
} // namespace

// --- the layer -------------------------------------------------------------------------------

NqDialogLayer::NqDialogLayer(NqDialog* dialog, NqEvent* response)
    : NqDialogView(dialog->getIntent()), fDialog(dialog), fDialogID(dialog->getID()),
      fResponse(response), fAllowUserDismissal(dialog->allowsUserDismissal()),
      fMagic(NqAppLauncher::IsMagicApp(NqDialogMgr::DialogIDToAppID(dialog->getID()))) {}

NqDialogLayer::~NqDialogLayer() {
    if (fMagic) DevDialogViewDestroyed(this);
    fDialog->setHeaderView(nullptr);
    delete fDialog; // unregisters it
    delete fResponse;
}

void NqDialogLayer::onDrawOver(NqCanvas* canvas) {
    NqDialogView::onDrawOver(canvas);
    if (NqEvent* response = fResponse) {
        fResponse = nullptr;
        NqEvent::Post(response);
    }
}

bool NqDialogLayer::filterSoftKey(NqEvent* event) {
    fDialog->handleAction(event);
    return false;
}

bool NqDialogLayer::handleBack() {
    if (!fAllowUserDismissal) return false;
    fDialog->fireDismissAction(false);
    NqDialog::Dismiss(fDialogID, nullptr);
    return true;
}

bool NqDialogLayer::HandleEvent(NqEvent* event) {
    bool timeout = false;
    if (event->getType() == kNotify_NqEvent && event->findBool(kNqDlgViewDismissParam, &timeout) &&
        timeout) {
        fDialog->fireDismissAction(true);
        if (NqEvent* timer = event->findEvent(kNqDlgTimerExpiredParam)) {
            NqEvent* copy = new NqEvent(*timer);
            fDialog->collectEntries(copy);
            NqEvent::Post(copy);
        }
        NqDialog::Dismiss(fDialogID, nullptr);
        return true;
    }
    // The soft-key handler asks which intent a back entry of this layer should show.
    if (event->getType() == kSoftKeys_OpEventPriv &&
        event->getFast16() == NqSKEvent::kGetBackIntent_Verb) {
        if (fAllowUserDismissal)
            static_cast<NqSKEvent*>(event)->setBackIntent(NqSoftKeys::kBack_Intent);
        return true;
    }
    if (event->getType() == kKey_NqEvent && NqBaseKeyEvent::GetKey(event) == kEndKey) {
        if (!fAllowUserDismissal) return true;
        if (handleBack()) return true;
    }
    return NqDialogView::HandleEvent(event);
}

// --- install ---------------------------------------------------------------------------------

namespace {
// Fills the dialog's colour behind everything in the content view's bounds.
class BackgroundView : public NqView {
  public:
    BackgroundView() : NqView(1) { setOpaque(true); }
    void onDraw(NqCanvas* canvas) override;
    uint32_t fColor = 0;
};
} // namespace

void BackgroundView::onDraw(NqCanvas* canvas) {
    if (!fColor) {
        NqApplication* app = getApplication();
        if (app && app->getSkin()) fColor = app->getSkin()->dialog().fBGColor;
    }
    NqRect r;
    getLocalBounds(&r);
    canvas->drawRect(r, fColor);
}

void NqDialog_Install(NqDialog* dialog, NqApplication* app, NqEvent* response) {
    const NqUISkin* skin = app->getSkin();
    NqDialogLayer* layer = new NqDialogLayer(dialog, response);
    NqDialogMgr::SetLayer(dialog->getID(), layer);
    NqView* content = layer->getContentView();
    int32_t W = content->getWidth(), H = content->getHeight();
    NqView* bg = new BackgroundView;
    bg->setBounds(content->getX(), content->getY(), W, H);
    layer->insertChild(bg, nullptr);
    bg->Release();
    if (NqImage* image = dialog->takeBackgroundImage()) image->Release(); // no image view yet

    NqView* header = create_header(skin, W);
    content->addChildAt(header, 0, 0);
    header->Release();
    dialog->setHeaderView(header);
    NqDialogHeader_SetTitle(header, dialog->getTitle().text());

    const NqUISkinFont* font =
        skin && skin->dialog().fBodyFont.fSize ? &skin->dialog().fBodyFont : nullptr;
    int32_t y = header->getHeight() + kGap;
    NqView* focus = content;
    for (NqDialog::Entry* e = dialog->firstEntry(); e; e = e->fNext) {
        int32_t x = 0;
        NqView* v = e->createView(content, W, H, &x, font);
        if (!v) continue;
        content->addChildAt(v, x, y);
        y += v->getHeight() + kGap;
        if (!dialog->getFocusEntry() && v->canFocus()) dialog->setFocusEntry(e->fID);
        if (dialog->getFocusEntry() == e->fID) focus = v;
        v->Release();
    }
    apply_skin_layout(skin, content);
    for (int32_t i = 0; i < dialog->countViewValues(); i++) {
        const char* name;
        int32_t value;
        dialog->getViewValue(i, &name, &value);
        layer->SetProperty(name, value);
    }
    NqApplication::pushLayer(app, layer, NqAppContainer::kDialog_LayerType);
    layer->setVisible(true);
    focus->takeFocus(true);
    if (dialog->getTimeout() > 0) {
        NqEvent* e = new NqEvent(kNotify_NqEvent, layer->getSinkID());
        e->addBool(kNqDlgViewDismissParam, true);
        if (NqEvent* timer = dialog->getTimerEvent())
            e->addEvent(kNqDlgTimerExpiredParam, new NqEvent(*timer));
        NqEvent::PostDelayedTo(e, dialog->getTimeout(), layer->getSinkID());
    }
    layer->setSoftKeys(dialog->getActionSoftKeys());
    if (NqAppLauncher::IsMagicApp(app->getSinkID())) DevDialogViewCreated(layer);
    layer->Release(); // the container's reference keeps it
}
