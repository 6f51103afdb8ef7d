// The soft-key popup: a popup layer holding a dialog frame with the list of entries (and a
// frame per cascade level when they open side by side); it opens with the popup-open slide and
// closes with the popup-close slide, which pops its layer.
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

// The holder of a side-by-side level's menu: keys its menu leaves go to the popup.
class CascadeHolder : public NqView {
  public:
    explicit CascadeHolder(NqSoftKeyPopup* popup)
        : NqView(kVisible_Flag), fPopupID(popup->getSinkID()) {}
    bool onKey(NqEvent* e) override {
        // The popup goes first when its layer is torn down.
        NqEventSink* popup = NqEventSink::Lookup(fPopupID);
        return popup && static_cast<NqSoftKeyPopup*>(popup)->onKey(e);
    }

  private:
    uint32_t fPopupID;
};

constexpr int32_t kStep = NqSoftKeyPopup::kCascadeStep << 16;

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
    fCascading = nq_handset_IsCascadingPopup();
    NqApplication* app = NqApplication::GetCurrApp();
    fAC = app ? app->getRootAC() : nullptr;
    if (fAC) NqEventSink::AddListener(fAC, this);
    fLayer = new NqViewLayer(kVisible_Flag);
    if (fAC) fLayer->setBounds(0, 0, fAC->getWidth(), fAC->getHeight());
    fFrame = NqSoftKeyPopup_CreateFrame();
    fLayer->addChild(fFrame);
    fFrame->Release(); // the layer holds it
    {
        NqSoftKeyPopupDescDom desc;
        fDesc.read(desc.dom(), desc.root());
        desc.applyViewDict(fLayer);
        if (const NqRODom::Node* bar = desc.titleBar()) {
            fTitle = NqSoftKeyPopup_CreateTitleView(desc.dom(), bar);
            int32_t gap = 0;
            if (desc.dom()->getAttrScalars(bar, "spacer", &gap, 1) == 1 && gap > 0) fTitleGap = gap;
        }
    }
    if (fTitle) {
        fFrame->addChild(fTitle);
        fTitle->Release(); // the frame holds it
        fTitleID = fTitle->getSinkID();
        if (app) NqEventSink::AddListener(app, fTitle);
    }
    fFrame->addChild(this);
    uint32_t flags;
    if (nq_handset_GetSoftkeyCount(&flags) > 1) {
        NqSoftKeys* keys = new NqSoftKeys;
        NqEvent* ok = new NqCmdEvent(kOK_Command, 0, getSinkID());
        NqSoftKeys::markPrivateEvent(ok);
        const char* okLabel = fDesc.fOkLabel[0]
                                  ? fDesc.fOkLabel
                                  : NqSoftKeys::GetStandardLabel(uint8_t(fDesc.fOkIntent));
        keys->addEvent(ok, nullptr, okLabel, nullptr, uint8_t(fDesc.fOkIntent));
        NqEvent* no = new NqCmdEvent(kNo_Command, 0, getSinkID());
        NqSoftKeys::markPrivateEvent(no);
        const char* noLabel = fDesc.fCloseLabel[0]
                                  ? fDesc.fCloseLabel
                                  : NqSoftKeys::GetStandardLabel(uint8_t(fDesc.fCloseIntent));
        keys->addEvent(no, nullptr, noLabel, nullptr, uint8_t(fDesc.fCloseIntent));
        fLayer->setSoftKeys(keys);
        keys->Release();
    }
    push(set);
    // The set's layer going away or changing its keys closes the popup.
    // (A copied set names its layer by id only.)
    uint32_t ownerID = set ? set->getLayerID() : 0;
    if (NqEventSink* owner = ownerID ? NqEventSink::Lookup(ownerID) : nullptr) {
        fRootLayerID = ownerID;
        NqEventSink::AddListener(owner, this);
    }
}

NqSoftKeyPopup::~NqSoftKeyPopup() {
    if (fRootLayerID)
        if (NqEventSink* owner = NqEventSink::Lookup(fRootLayerID))
            NqEventSink::RemoveListener(owner, this);
    if (fAC) {
        NQ_ASSERT(fAC->skDialogCount() > 0);
        fAC->addSKDialog(-1);
        NqEventSink::RemoveListener(fAC, this);
    }
    // By id: the title may have left the frame before this view.
    if (fTitleID) {
        if (NqApplication* app = fAC ? fAC->getApp() : nullptr)
            NqEventSink::RemoveListenerID(app, fTitleID);
    }
    delete fCloseEvent;
    if (fParam) NqFree(fParam);
    // Only the first level's menu is sure to live still (it is a child of this view); the
    // deeper side-by-side menus go with their boxes, and a listener id left behind is harmless.
    NqMenuView* own = fCascading && fLevels ? fStack[0].fMenu : fMenu;
    if (own) NqEventSink::RemoveListener(own, this);
    for (int32_t i = 0; i < fLevels; i++) {
        if (fStack[i].fSource && fStack[i].fSource != fSource) fStack[i].fSource->Release();
        fStack[i].fSet->Release();
    }
    if (fSource) fSource->Release();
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

NqView* NqSoftKeyPopup::levelBox(int32_t level) const {
    if (level < 0 || level >= fLevels) return nullptr;
    return level == 0 ? fFrame : fStack[level].fBox;
}

void NqSoftKeyPopup::dialogArea(NqRect* out) const {
    out->set(0, 0, 0, 0);
    NqApplication* app = fAC ? fAC->getApp() : nullptr;
    if (!app) return;
    if (!NqApplication::getMinContentBounds(app, out)) app->getBounds(out);
}

void NqSoftKeyPopup::frameInsets(int32_t* l, int32_t* t, int32_t* r, int32_t* b) const {
    *l = *t = *r = *b = 0;
    NqApplication* app = fAC ? fAC->getApp() : nullptr;
    NqUISkin* skin = app ? app->getSkin() : nullptr;
    if (!skin) return;
    int32_t unused;
    skin->getPartSize(NqUISkin::kDialogFrame_Part + 7, l, &unused);
    skin->getPartSize(NqUISkin::kDialogFrame_Part + 1, &unused, t);
    skin->getPartSize(NqUISkin::kDialogFrame_Part + 3, r, &unused);
    skin->getPartSize(NqUISkin::kDialogFrame_Part + 5, &unused, b);
}

void NqSoftKeyPopup::Place(const NqSoftKeyPopupDesc& desc, const NqRect& area, NqView* box,
                           int32_t depth) {
    int32_t w = box->getWidth(), h = box->getHeight();
    if (w > area.width()) w = area.width();
    if (h > area.height()) h = area.height();
    int32_t x = desc.fHAlign == NqSoftKeyPopupDesc::kStart    ? area.left
                : desc.fHAlign == NqSoftKeyPopupDesc::kCenter ? area.left + (area.width() - w) / 2
                                                              : area.right - w;
    int32_t y = desc.fVAlign == NqSoftKeyPopupDesc::kStart    ? area.top
                : desc.fVAlign == NqSoftKeyPopupDesc::kCenter ? area.top + (area.height() - h) / 2
                                                              : area.bottom - h;
    if (depth > 0) {
        int32_t shift = kStep * depth;
        int32_t right = x + w - shift, bottom = y + h - shift;
        x = x - shift < area.left ? area.left : x - shift;
        y = y - shift < area.top ? area.top : y - shift;
        w = right > x ? right - x : 0;
        h = bottom > y ? bottom - y : 0;
    }
    box->setBounds(x, y, w, h);
}

// The first level: the menu's preferred height (or the description's size) inside the frame,
// placed in the dialog area.
void NqSoftKeyPopup::layoutFrame() {
    if (!fAC || !fMenu) return;
    NqRect area;
    dialogArea(&area);
    int32_t l, t, r, b;
    frameInsets(&l, &t, &r, &b);
    int32_t titleHeight = 0;
    NqSize room{area.width() - l - r, area.height() - t - b}, want{0, 0};
    if (fTitle) {
        NqSize titleSize{0, 0};
        if (fTitle->getPreferredSize(&titleSize, &room)) titleHeight = titleSize.fHeight;
        room.fHeight -= titleHeight + fTitleGap;
        if (room.fHeight < 0) room.fHeight = 0;
    }
    fMenu->getPreferredSize(&want, &room);
    int32_t width = room.fWidth, height = want.fHeight;
    if (fDesc.fUsePreferredSize) {
        width = want.fWidth < room.fWidth ? want.fWidth : room.fWidth;
    } else {
        if (fDesc.fWidth > 0) width = fDesc.fWidth;
        if (fDesc.fHeight > 0) height = fDesc.fHeight;
    }
    if (height > room.fHeight) height = room.fHeight;
    if (width > room.fWidth) width = room.fWidth;
    int32_t above = fTitle ? titleHeight + fTitleGap : 0;
    fFrame->setSize(width + l + r, height + above + t + b);
    Place(fDesc, area, fFrame, 0);
    // What the placement took off the frame comes off the list.
    int32_t innerW = fFrame->getWidth() - l - r, innerH = fFrame->getHeight() - t - b - above;
    if (innerW < 0) innerW = 0;
    if (innerH < 0) innerH = 0;
    if (fTitle) fTitle->setBounds(l, t, innerW, titleHeight);
    setBounds(l, t + above, innerW, innerH);
    fMenu->setBounds(0, 0, innerW, innerH);
    invalidate();
}

// Every side-by-side level again (the dialog area changed); the first one as at the opening.
void NqSoftKeyPopup::placeLevels() {
    NqMenuView* top = fMenu;
    if (fLevels > 0 && fStack[0].fMenu) fMenu = fStack[0].fMenu;
    layoutFrame();
    fMenu = top;
    if (!fCascading) return;
    NqRect area;
    dialogArea(&area);
    int32_t l, t, r, b;
    frameInsets(&l, &t, &r, &b);
    for (int32_t i = 1; i < fLevels; i++) {
        Level& level = fStack[i];
        if (!level.fBox || !level.fMenu) continue;
        Place(fDesc, area, level.fBox, i);
        int32_t w = level.fBox->getWidth() - l - r, h = level.fBox->getHeight() - t - b;
        if (w < 0) w = 0;
        if (h < 0) h = 0;
        if (NqView* holder = level.fMenu->getParent()) holder->setBounds(l, t, w, h);
        level.fMenu->setBounds(0, 0, w, h);
    }
}

NqMenuView* NqSoftKeyPopup::makeMenu(NqSKDataSource* source) {
    NqMenuView* menu = new NqMenuView(nullptr, kVisible_Flag);
    NqUISkin* skin = fAC && fAC->getApp() ? fAC->getApp()->getSkin() : nullptr;
    uint32_t highlight = skin ? skin->getColor(NqUISkin::kHighlight_Color) : 0xFF3060C0;
    char text[sizeof kMenuMarkup + 8];
    snprintf(text, sizeof text, kMenuMarkup, unsigned(highlight), unsigned(highlight));
    NqRODom dom(text, int32_t(strlen(text)), nullptr, true);
    menu->inflate(&dom, dom.getRootNode());
    if (uint32_t style = nq_handset_GetSoftkeyScrollStyle()) menu->setScrollStyle(int32_t(style));
    if (fDesc.fMenuRowCount > 0) menu->setRowCount(fDesc.fMenuRowCount);
    source->bind(menu);
    return menu;
}

// A deeper level side by side: a dialog frame of its own in the popup layer, the previous
// menu's size, placed one step further up and left.
void NqSoftKeyPopup::buildCascade(Level& level, NqMenuView* previous) {
    int32_t l, t, r, b;
    frameInsets(&l, &t, &r, &b);
    NqView* box = NqSoftKeyPopup_CreateFrame();
    fLayer->addChild(box);
    box->Release(); // the layer holds it
    CascadeHolder* holder = new CascadeHolder(this);
    box->addChild(holder);
    holder->Release(); // the box holds it
    holder->addChild(level.fMenu);
    box->setSize(previous->getWidth() + l + r, previous->getHeight() + t + b);
    NqRect area;
    dialogArea(&area);
    Place(fDesc, area, box, fLevels - 1);
    int32_t w = box->getWidth() - l - r, h = box->getHeight() - t - b;
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    holder->setBounds(l, t, w, h);
    level.fMenu->setBounds(0, 0, w, h);
    level.fBox = box;
}

void NqSoftKeyPopup::showTop(bool opening) {
    Level& level = fStack[fLevels - 1];
    uint32_t flags = 0;
    nq_handset_GetSoftkeyCount(&flags);
    NqMenuView* previous = fMenu;
    if (fCascading && !opening && level.fMenu) {
        // Going back side by side: the level's menu is still there.
        fMenu = level.fMenu;
        fSource = level.fSource;
        if (NqViewLayer* layer = fMenu->getLayer()) layer->setFocus(fMenu, kDirectFocus);
        return;
    }
    if (!fCascading) {
        if (previous) NqEventSink::RemoveListener(previous, this);
        if (fSource) fSource->Release();
    }
    fSource = new NqSKDataSource(level.fSet, fLevels == 1 ? fIndexes : nullptr,
                                 fDesc.fDisableIcons);
    NqMenuView* menu = makeMenu(fSource);
    fMenu = menu;
    if (fCascading) {
        level.fMenu = menu;
        level.fSource = fSource;
    }
    if (fCascading && previous) {
        buildCascade(level, previous);
    } else {
        addChild(menu);
        layoutFrame();
    }
    int32_t select = level.fSelected;
    if (select < 0)
        for (int32_t row = 0; rowAt(row); row++)
            if (rowAt(row)->isEnabled()) {
                select = row;
                break;
            }
    menu->setSelection(select < 0 ? 0 : select);
    NqEventSink::AddListener(menu, this);
    if (NqViewLayer* layer = menu->getLayer()) layer->setFocus(menu, kDirectFocus);
    if (previous && !fCascading) {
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
    menu->Release(); // its parent holds it
}

void NqSoftKeyPopup::push(NqSoftKeys* set) {
    if (!set || fLevels >= kMaxLevels) return;
    if (fLevels) fStack[fLevels - 1].fSelected = selected();
    set->AddRef();
    fStack[fLevels++] = Level{set, -1, nullptr, nullptr, nullptr};
    showTop(true);
}

void NqSoftKeyPopup::pop() {
    if (fLevels <= 1) return;
    Level& gone = fStack[--fLevels];
    gone.fSet->Release();
    if (fCascading) {
        if (gone.fMenu) NqEventSink::RemoveListener(gone.fMenu, this);
        if (gone.fSource) gone.fSource->Release();
        fSource = nullptr;
        fMenu = nullptr;
        if (gone.fBox) gone.fBox->removeFromParent();
    }
    gone = Level{nullptr, -1, nullptr, nullptr, nullptr};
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
    if (fCascading && fLevels > 1) {
        // Side by side with cascades open: the layer goes at once, no slide.
        NqTransition::PopLayerDone(fLayer);
        return;
    }
    NqTransition::run(fAC ? fAC->transitions() : nullptr, NqTransition::kPopupClose, nullptr,
                      fFrame, &NqTransition::PopLayerDone, fLayer, nullptr, nullptr);
}

bool NqSoftKeyPopup::HandleEvent(NqEvent* e) {
    if (e->getType() == NqWidgetEvent::kType && NqWidgetEvent::TypeOf(e) == NqWidgetEvent::kChosen) {
        if (!fClosing) choose();
        return true;
    }
    if (e->getType() == kViewNotify_NqEvent) {
        int32_t code = NqView::NotifyCode(e);
        if (fRootLayerID && NqView::NotifyViewID(e) == fRootLayerID &&
            (code == kDestroyed_Notify || code == kSoftKeysChanged_Notify)) {
            close(kDismissed);
            return true;
        }
    }
    if (e->getType() == kNotify_NqEvent) {
        const char* info = e->findString("info");
        if (info && strcmp(info, "NqAppContainer::MinContentBoundsChanged") == 0) {
            placeLevels();
            return true;
        }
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
