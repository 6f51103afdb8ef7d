// The soft-key popup: a popup layer holding a dialog frame with the list of entries; it opens
// with the popup-open slide and closes with the popup-close slide, which pops its layer.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "browser/framework/view/softkeys/NqSKHandler.h"
#include "browser/framework/view/softkeys/NqSoftKeyPopup.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/view/transition/NqTransition.h"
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

bool is_listed_type(const NqSKItem* item) {
    return !item->isSeparator() && !item->isMarker() && item->isVisible();
}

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
    layer->setFocus(popup, kDirectFocus);
    if (g_observer) g_observer("open", 0);
    layer->AddRef(); // the reference the pop at the end of the slide gives back
    NqTransition::run(ac->transitions(), NqTransition::kPopupOpen, nullptr, popup->fFrame, nullptr,
                      nullptr, &NqTransition::PopLayerDone, layer);
    layer->setVisible(true);
    popup->Release(); // the frame holds it
    layer->Release(); // the container holds it
    return true;
}

bool NqSoftKeyPopup::listed(int32_t level, int32_t index, NqSKItem* item) const {
    if (!is_listed_type(item)) return false;
    if (level == 0)
        for (int32_t i = 0; fIndexes[i] >= 0; i++)
            if (fIndexes[i] == index) return false;
    return true;
}

int32_t NqSoftKeyPopup::countRows() const {
    if (!fLevels) return 0;
    int32_t n = 0, index = 0;
    for (NqSKItem* i = fStack[fLevels - 1].fSet->first(); i; i = i->fNext, index++)
        if (listed(fLevels - 1, index, i)) n++;
    return n;
}

NqSKItem* NqSoftKeyPopup::rowAt(int32_t row) const {
    if (!fLevels || row < 0) return nullptr;
    int32_t index = 0;
    for (NqSKItem* i = fStack[fLevels - 1].fSet->first(); i; i = i->fNext, index++)
        if (listed(fLevels - 1, index, i) && row-- == 0) return i;
    return nullptr;
}

void NqSoftKeyPopup::layoutFrame() {
    if (!fAC) return;
    NqApplication* app = fAC->getApp();
    NqUISkin* skin = app->getSkin();
    int32_t l, t, r, b, unused;
    skin->getPartSize(NqUISkin::kDialogFrame_Part + 7, &l, &unused);
    skin->getPartSize(NqUISkin::kDialogFrame_Part + 1, &unused, &t);
    skin->getPartSize(NqUISkin::kDialogFrame_Part + 3, &r, &unused);
    skin->getPartSize(NqUISkin::kDialogFrame_Part + 5, &unused, &b);
    int32_t rows = countRows();
    int32_t height = (rows * kRowHeight << 16) + t + b;
    int32_t areaBottom = app->getY() + app->getHeight();
    if (height > app->getHeight()) height = app->getHeight();
    // Bottom of the application's area, across its width.
    fFrame->setBounds(app->getX(), areaBottom - height, app->getWidth(), height);
    setBounds(l, t, app->getWidth() - l - r, height - t - b);
    invalidate();
}

void NqSoftKeyPopup::push(NqSoftKeys* set) {
    if (!set || fLevels >= kMaxLevels) return;
    set->AddRef();
    int32_t first = -1;
    fStack[fLevels++] = Level{set, -1};
    for (int32_t row = 0; rowAt(row); row++)
        if (rowAt(row)->isEnabled()) {
            first = row;
            break;
        }
    fStack[fLevels - 1].fSelected = first < 0 ? 0 : first;
    if (fLevels > 1) layoutFrame();
    invalidate();
}

void NqSoftKeyPopup::pop() {
    if (fLevels <= 1) return;
    fStack[--fLevels].fSet->Release();
    layoutFrame();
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
    case 210:
    case 211: {
        int32_t n = countRows();
        if (!n) return true;
        int32_t step = NqBaseKeyEvent::GetKey(e) == 211 ? 1 : n - 1;
        fStack[fLevels - 1].fSelected = (selected() + step) % n;
        invalidate();
        return true;
    }
    default:
        return NqView::onKey(e);
    }
}

bool NqSoftKeyPopup::getScrollIndicator(uint32_t* bits) {
    *bits = fLevels > 1 ? 8u : 0u;
    NqSKItem* item = rowAt(selected());
    if (item && item->dataIsSoftKeys()) *bits |= 4;
    return true;
}

void NqSoftKeyPopup::onDraw(NqCanvas* canvas) {
    NqApplication* app = getApplication();
    if (!app || !app->getSkin()) return;
    uint32_t highlight = app->getSkin()->getColor(NqUISkin::kHighlight_Color);
    int32_t n = countRows();
    for (int32_t row = 0; row < n; row++) {
        NqRect r;
        r.set(0, row * kRowHeight << 16, getWidth(), (row + 1) * kRowHeight << 16);
        if (row == selected()) canvas->drawRect(r, highlight);
    }
}
