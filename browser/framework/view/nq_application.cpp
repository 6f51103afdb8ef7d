// The application: the bottom layer of its container and the static operations that reach
// the container from any of its views.
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/common/xml/nq_rodom_standin.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/view/nq_skin.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {
NqAppContainer* ac_of(NqView* view) {
    NqAppContainer* ac = view ? view->getRootAC() : nullptr;
    NQ_ASSERT(ac != nullptr);
    return ac;
}
} // namespace

NqApplication::NqApplication(uint32_t flags)
    : NqViewLayer((flags & kViewFlagsMask) | kVisible_Flag | kCanFocus_Flag),
      fAppCtx(uint8_t(NqGetCurrAppCtx())), fSkin(NqUISkin::GetCurrent()) {
    NqSysEvents_Subscribe(getSinkID(), nullptr);
    NqSetCurrApp(this);
}

NqApplication::~NqApplication() {
    NqEventHandler::ClearList(&fEventHandlers);
    NqSysEvents_Unsubscribe(getSinkID());
    fSkin->Release();
    NqAppCtx_ForgetApp(fAppCtx, this);
}

NqApplication* NqApplication::GetCurrApp() {
    return NqAppCtx_GetApp(NqGetCurrAppCtx());
}

NqView* NqApplication::createWidget(int32_t type, uint32_t flags) {
    return NqWidget::Create(type, flags);
}

NqView* NqApplication::createWidgetByName(const char*, uint32_t) {
    return nullptr; // the widget factory's names come with the widgets
}

void NqApplication::notifyDeviceActive() {
    DevAppStateChanged(4, this);
}

bool NqApplication::allowQuitKeys() {
    return true;
}

bool NqApplication::handleAppEvent(uint16_t, NqEvent*) {
    return false;
}

void NqApplication::dismissDialogs() {
    // The application's end counts as the user's dismissal of every dialog it shows.
    NqDialogMgr::FireDismissActions(getSinkID());
}

bool NqApplication::handleException(int32_t) {
    return false;
}

const char* NqApplication::getActivityPriority() {
    return "MEDIUM";
}

void NqApplication::ListenerChanged(uint32_t listener, bool added) {
    if (!added) return;
    NqEvent::PostTo(new NqAppStatusEvent(kAll_Status, listener), listener);
}

bool NqApplication::HandleEvent(NqEvent* e) {
    if (e->getType() == kApp_NqEvent) return handleAppEvent(e->getFast16(), e);
    if (e->getType() == kSysNotify_NqEvent && (NqSysNotifyEvent::GetBits(e) & 1)) {
        requestQuit(this, true, false);
        return true;
    }
    return NqViewLayer::HandleEvent(e);
}

bool NqApplication::onKey(NqEvent* e) {
    uint16_t key = NqBaseKeyEvent::GetKey(e);
    if ((key == 224 || key == 232) && allowQuitKeys()) {
        requestQuit(this, true, false);
        return true;
    }
    return NqViewLayer::onKey(e);
}

bool NqApplication::setTitle(const char* title) {
    bool changed = NqViewLayer::setTitle(title);
    if (changed) notifyAC(kTitle_Status);
    return changed;
}

void NqApplication::inflate(const NqRODom* dom, const NqRODomNode* node) {
    NqView::inflate(dom, node);
    NqString title;
    if (NqRODom::GetAttr(node, "title") && dom->findString(node, "title", &title))
        setTitle(title.text());
    bool visible;
    if (NqRODom::GetAttr(node, "title-visible") && dom->findBool(node, "title-visible", &visible))
        setTitleVisible(this, visible);
}

NqViewLayer* NqApplication::getTopLayer(NqView* view) {
    NqAppContainer* ac = ac_of(view);
    return ac ? ac->getTopLayer(nullptr) : nullptr;
}

void NqApplication::pushLayer(NqView* view, NqViewLayer* layer, int32_t type) {
    if (NqAppContainer* ac = ac_of(view)) ac->pushLayer(layer, type);
}

void NqApplication::popLayer(NqView* view, NqViewLayer* layer) {
    if (NqAppContainer* ac = ac_of(view)) ac->popLayer(layer);
}

bool NqApplication::getMinContentBounds(NqView* view, NqRect* bounds) {
    NQ_ASSERT(bounds);
    NqAppContainer* ac = ac_of(view);
    if (!ac || !bounds) return false;
    ac->getMinContentBounds(bounds);
    return true;
}

bool NqApplication::isTitleVisible(NqView* view) {
    NqAppContainer* ac = ac_of(view);
    return ac && ac->getTitleView() && ac->getTitleView()->isVisible();
}

void NqApplication::setTitleVisible(NqView* view, bool on) {
    NqAppContainer* ac = ac_of(view);
    if (!ac || !ac->getTitleView()) return;
    ac->getTitleView()->setVisible(on);
    ac->relayout();
}

void NqApplication::setSkin(NqApplication* app, NqUISkin* skin) {
    if (skin)
        skin->AddRef();
    else
        skin = NqUISkin::GetCurrent();
    if (skin == app->fSkin) {
        skin->Release();
        return;
    }
    app->fSkin->Release();
    app->fSkin = skin;
    if (NqAppContainer* ac = app->getRootAC()) ac->invalidate();
}

void NqApplication::requestQuit(NqView* view, bool close, bool forced) {
    NqAppContainer* ac = ac_of(view);
    if (!ac) return;
    NqAppEvent* e = new NqAppEvent(NqAppEvent::kRequestQuit, ac->getSinkID());
    e->setQuitBit0(close);
    e->setQuitBit1(forced);
    NqEvent::Post(e);
}

void NqApplication::GetScreenResolution(NqSize* out) {
    out->fWidth = 72;
    out->fHeight = 72;
}
