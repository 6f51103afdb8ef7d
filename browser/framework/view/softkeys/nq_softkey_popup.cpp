// The soft-key popup: a popup layer holding a dialog frame with the list of entries; it opens
// with the popup-open slide and closes with the popup-close slide, which pops its layer.
#include <cstring>
#include <cstdio>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/menu/NqMenuView.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "browser/framework/view/softkeys/NqSKDataSource.h"
#include "browser/framework/view/softkeys/NqSKHandler.h"
#include "browser/framework/view/softkeys/NqSoftKeyPopup.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/view/transition/NqTransition.h"
#include "browser/framework/view/widget/NqViewLayout.h"
#include "browser/framework/common/xml/nq_handset.h"

namespace {

NqSoftKeyPopup::Observer g_observer = nullptr;

constexpr int32_t kDialogIntent = 5;

// The dialog frame around the list.
class PopupFrame : public NqView {
  public:
    PopupFrame() : NqView(kVisible_Flag) {}
    void onDraw(NqCanvas* canvas) override {
        NqApplication* app = getApplication();
        if (!app || !app->getSkin()) return;
        NqRect r;
        getLocalBounds(&r);
        app->getSkin()->drawDialogFrame(canvas, r, kDialogIntent);
    }
};

// The item boxes of the popup's menus: a row of the skin's menu font, the selected row on the
// skin's highlight, disabled rows in grey; a cascade shows its child mark.
const char kMenuMarkup[] =
    "<menu scrollbar-style='none' zoom-style='none' index-numbers='false'>"
    "<box type='normal' height='16' insets='2,0,2,0'><image width='12'/><text crop='ellipsis'/>"
    "<mark style='child' width='8'/></box>"
    "<box type='selected' height='16' insets='2,0,2,0'>"
    "<rect width='-1' style='solid' color='#%08x'/><image width='12'/>"
    "<text crop='scroll' color='#ffffffff'/><mark style='child' width='8'/></box>"
    "<box type='disabled' height='16' insets='2,0,2,0'><image width='12'/>"
    "<text crop='ellipsis' color='#ff808080'/><mark style='child' width='8'/></box>"
    "<box type='disabled-selected' height='16' insets='2,0,2,0'>"
    "<rect width='-1' style='solid' color='#%08x'/><image width='12'/>"
    "<text crop='ellipsis' color='#ff808080'/><mark style='child' width='8'/></box>"
    "</menu>";

} // namespace

void NqSoftKeyPopup::SetObserver(Observer observer) {
    g_observer = observer;
}

int32_t NqSoftKeyPopup::OpenCount(NqAppContainer* ac) {
    return ac ? ac->skDialogCount() : 0;
}

NqSoftKeyPopup::NqSoftKeyPopup(NqSoftKeys* set, const int32_t* indexes, NqEvent* closeEvent,
                               const char* param)
    : NqView(kVisible_Flag | kCanFocus_Flag), fCloseEvent(closeEvent) {
    for (int32_t i = 0; indexes && i < 3 && indexes[i] >= 0; i++)
        fIndexes[i] = indexes[i];
    if (param) {
        size_t n = strlen(param);
        fParam = static_cast<char*>(NqMallocEx(int32_t(n + 1), kNqMemSeverityFatal));
        memcpy(fParam, param, n + 1);
    }
    NqApplication* app = NqApplication::GetCurrApp();
    fAC = app ? app->getRootAC() : nullptr;
    fLayer = new NqViewLayer(kVisible_Flag);
    if (fAC) fLayer->setBounds(0, 0, fAC->getWidth(), fAC->getHeight());
    fFrame = new PopupFrame;
    fLayer->addChild(fFrame);
    fFrame->Release(); // the layer holds it
    fFrame->addChild(this);
    uint32_t flags;
    if (nq_handset_GetSoftkeyCount(&flags) > 1) {
        NqSoftKeys* keys = new NqSoftKeys;
        NqEvent* ok = new NqCmdEvent(kOK_Command, 0, getSinkID());
        NqSoftKeys::markPrivateEvent(ok);
        keys->addEvent(ok, nullptr, NqSoftKeys::GetStandardLabel(NqSoftKeys::kOK_Intent), nullptr,
                       NqSoftKeys::kOK_Intent);
        NqEvent* no = new NqCmdEvent(kNo_Command, 0, getSinkID());
        NqSoftKeys::markPrivateEvent(no);
        keys->addEvent(no, nullptr, NqSoftKeys::GetStandardLabel(4), nullptr, 4);
        fLayer->setSoftKeys(keys);
        keys->Release();
    }
    push(set);
}

NqSoftKeyPopup::~NqSoftKeyPopup() {
    if (fAC) {
        NQ_ASSERT(fAC->skDialogCount() > 0);
        fAC->addSKDialog(-1);
    }
    delete fCloseEvent;
    if (fParam) NqFree(fParam);
    if (fMenu) NqEventSink::RemoveListener(fMenu, this);
    if (fSource) fSource->Release();
    for (int32_t i = 0; i < fLevels; i++)
        fStack[i].fSet->Release();
}

bool NqSoftKeyPopup::Open(NqSoftKeys* set, const int32_t* indexes, NqEvent* closeEvent,
                          const char* param) {
    NqApplication* app = NqApplication::GetCurrApp();
    if (!set || !app || !app->getRootAC()) {
        delete closeEvent;
        return false;
    }
    NqSoftKeyPopup* popup = new NqSoftKeyPopup(set, indexes, closeEvent, param);
    NqAppContainer* ac = app->getRootAC();
    ac->addSKDialog(1);
    popup->layoutFrame();
    NqViewLayer* layer = popup->fLayer;
    ac->pushLayer(layer, NqAppContainer::kDialog_LayerType);
    layer->setFocus(popup->fMenu ? static_cast<NqView*>(popup->fMenu) : popup, kDirectFocus);
    if (g_observer) g_observer("open", 0);
    layer->AddRef(); // the reference the pop at the end of the slide gives back
    NqTransition::run(ac->transitions(), NqTransition::kPopupOpen, nullptr, popup->fFrame, nullptr,
                      nullptr, &NqTransition::PopLayerDone, layer);
    layer->setVisible(true);
    popup->Release(); // the frame holds it
    layer->Release(); // the container holds it
    return true;
}

int32_t NqSoftKeyPopup::selected() const {
    return fMenu ? fMenu->getSelection() : -1;
}

int32_t NqSoftKeyPopup::countRows() const {
    return fSource ? fSource->getRowCount() : 0;
}

NqSKItem* NqSoftKeyPopup::rowAt(int32_t row) const {
    return fSource ? fSource->entryAt(row) : nullptr;
}

void NqSoftKeyPopup::layoutFrame() {
    if (!fAC || !fMenu) return;
    NqApplication* app = fAC->getApp();
    NqUISkin* skin = app->getSkin();
    int32_t l, t, r, b, unused;
    skin->getPartSize(NqUISkin::kDialogFrame_Part + 7, &l, &unused);
    skin->getPartSize(NqUISkin::kDialogFrame_Part + 1, &unused, &t);
    skin->getPartSize(NqUISkin::kDialogFrame_Part + 3, &r, &unused);
    skin->getPartSize(NqUISkin::kDialogFrame_Part + 5, &unused, &b);
    int32_t width = app->getWidth() - l - r;
    NqSize room{width, app->getHeight() - t - b}, want{0, 0};
    fMenu->getPreferredSize(&want, &room);
    int32_t height = want.fHeight + t + b;
    if (height > app->getHeight()) height = app->getHeight();
    int32_t areaBottom = app->getY() + app->getHeight();
    // Bottom of the application's area, across its width.
    fFrame->setBounds(app->getX(), areaBottom - height, app->getWidth(), height);
    setBounds(l, t, width, height - t - b);
    fMenu->setBounds(0, 0, width, height - t - b);
    invalidate();
}

void NqSoftKeyPopup::showTop(bool opening) {
    Level& level = fStack[fLevels - 1];
    uint32_t flags = 0;
    nq_handset_GetSoftkeyCount(&flags);
    NqMenuView* previous = fMenu;
    if (previous) NqEventSink::RemoveListener(previous, this);
    if (fSource) fSource->Release();
    fSource = new NqSKDataSource(level.fSet, fLevels == 1 ? fIndexes : nullptr, false);
    NqMenuView* menu = new NqMenuView(nullptr, kVisible_Flag);
    NqUISkin* skin = fAC && fAC->getApp() ? fAC->getApp()->getSkin() : nullptr;
    uint32_t highlight = skin ? skin->getColor(NqUISkin::kHighlight_Color) : 0xFF3060C0;
    char text[sizeof kMenuMarkup + 8];
    snprintf(text, sizeof text, kMenuMarkup, unsigned(highlight), unsigned(highlight));
    NqRODom dom(text, int32_t(strlen(text)), nullptr, true);
    menu->inflate(&dom, dom.getRootNode());
    if (uint32_t style = nq_handset_GetSoftkeyScrollStyle()) menu->setScrollStyle(int32_t(style));
    fSource->bind(menu);
    fMenu = menu;
    addChild(menu);
    layoutFrame();
    int32_t select = level.fSelected;
    if (select < 0)
        for (int32_t row = 0; rowAt(row); row++)
            if (rowAt(row)->isEnabled()) {
                select = row;
                break;
            }
    menu->setSelection(select < 0 ? 0 : select);
    NqEventSink::AddListener(menu, this);
    if (NqViewLayer* layer = getLayer()) layer->setFocus(menu, kDirectFocus);
    if (previous) {
        if (flags & kNqSoftkeyDisableMenuTransitions) {
            previous->removeFromParent();
        } else {
            previous->AddRef(); // the reference the removal at the end of the slide gives back
            NqTransition::run(fAC ? fAC->transitions() : nullptr,
                              opening ? NqTransition::kPopupForward : NqTransition::kPopupBack,
                              previous, menu, &NqTransition::RemoveViewDone, previous, nullptr,
                              nullptr);
        }
    }
    menu->Release(); // this view holds it
}

void NqSoftKeyPopup::push(NqSoftKeys* set) {
    if (!set || fLevels >= kMaxLevels) return;
    if (fLevels) fStack[fLevels - 1].fSelected = selected();
    set->AddRef();
    fStack[fLevels++] = Level{set, -1};
    showTop(true);
}

void NqSoftKeyPopup::pop() {
    if (fLevels <= 1) return;
    fStack[--fLevels].fSet->Release();
    showTop(false);
}

void NqSoftKeyPopup::choose() {
    NqSKItem* item = rowAt(selected());
    if (!item || !item->isEnabled() || fClosing) return;
    if (item->dataIsSoftKeys()) {
        push(item->getSoftKeys());
        return;
    }
    NqViewLayer* target = fAC ? fAC->getApp() : nullptr;
    if (fLevels && fStack[0].fSet->getLayer()) target = fStack[0].fSet->getLayer();
    AddRef();
    if (item->post(target)) close(kChosen);
    Release();
}

void NqSoftKeyPopup::close(int32_t reason) {
    if (fClosing) return;
    fClosing = true;
    if (fCloseEvent) {
        if (fParam) fCloseEvent->addInt(fParam, reason);
        NqEvent* e = fCloseEvent;
        fCloseEvent = nullptr;
        NqEvent::Post(e);
    }
    if (g_observer) g_observer("close", reason);
    NqTransition::run(fAC ? fAC->transitions() : nullptr, NqTransition::kPopupClose, nullptr,
                      fFrame, &NqTransition::PopLayerDone, fLayer, nullptr, nullptr);
}

bool NqSoftKeyPopup::HandleEvent(NqEvent* e) {
    if (e->getType() == NqWidgetEvent::kType && NqWidgetEvent::TypeOf(e) == NqWidgetEvent::kChosen) {
        if (!fClosing) choose();
        return true;
    }
    uint32_t flags = 0;
    int32_t keys = nq_handset_GetSoftkeyCount(&flags);
    if (e->getType() == kCmd_NqEvent && keys > 1) {
        uint32_t command = NqCmdEvent::GetCommand(e);
        if (command == kNo_Command) {
            close(kDismissed);
            return true;
        }
        if (command == kOK_Command) {
            choose();
            return true;
        }
    }
    return NqView::HandleEvent(e);
}

bool NqSoftKeyPopup::onKey(NqEvent* e) {
    if (fClosing) return true;
    uint32_t flags = 0;
    int32_t keys = nq_handset_GetSoftkeyCount(&flags);
    switch (NqBaseKeyEvent::GetKey(e)) {
    case 209:
        if (!(flags & kNqSoftkeyEndKeyDismissPopup)) return false;
        close(kDismissed);
        return true;
    case 212:
        if (keys != 1) return false;
        choose();
        return true;
    case 224:
        close(kDismissed);
        return true;
    case 232:
        if (fLevels <= 1)
            close(kLeft);
        else
            pop();
        return true;
    case 233:
    case 244:
        choose();
        return true;
    default:
        return NqView::onKey(e);
    }
}

bool NqSoftKeyPopup::getScrollIndicator(uint32_t* bits) {
    uint32_t flags = 0;
    nq_handset_GetScrollIndicatorStyle(&flags);
    NqSKItem* item = rowAt(selected());
    if (flags & kNqScrollIndicateLegal) {
        *bits = 8u | (selected() >= 0 ? 4u : 0u);
        return true;
    }
    *bits = fLevels > 1 ? 8u : 0u;
    if (item && item->dataIsSoftKeys()) *bits |= 4;
    return true;
}
