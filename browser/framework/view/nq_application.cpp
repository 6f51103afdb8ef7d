// The application: the bottom layer of its container and the static operations that reach
// the container from any of its views.
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/common/xml/nq_rodom_standin.h"
#include "browser/framework/apps/NqAppLauncher.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_download.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/alert/nq_alert.h"
#include "browser/framework/view/nq_skin.h"
#include "browser/framework/view/softkeys/NqSKHandler.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {
NqAppContainer* ac_of(NqView* view) {
    NqAppContainer* ac = view ? view->getRootAC() : nullptr;
    NQ_ASSERT(ac != nullptr);
    return ac;
}

constexpr const char kQuitPredicate[] = "nq-app-quit-where";

// Runs in each stacked application: its answer to the predicate the event carries.
void quit_where_proc(NqEventSink* sink, NqEvent* e) {
    void* p = nullptr;
    if (!sink || !e->findPtr(kQuitPredicate, &p) || !p) return;
    auto* app = static_cast<NqApplication*>(sink);
    bool close = false, forced = false;
    if (reinterpret_cast<NqApplication::QuitPredicate>(p)(app, &close, &forced))
        NqApplication::requestQuit(app, close, forced);
}

struct QueuedSearch {
    NqApplication::QueuedPredicate predicate;
    void* data;
};

bool queued_matches(const NqEvent* e, void* user) {
    auto* s = static_cast<QueuedSearch*>(user);
    return s->predicate(s->data, e);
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

uint32_t NqApplication::GetFrontAppID() {
    return NqAppLauncher::GetFrontAppID();
}

void NqApplication::RequestQuitFront() {
    NqAppLauncher::RequestQuitFront();
}

void NqApplication::ReturnToIdle() {
    NqAppLauncher::ReturnToIdle();
    NqDownloadServiceBroadcast();
}

void NqApplication::QuitWhere(QuitPredicate predicate) {
    NQ_ASSERT_MSG(predicate != nullptr, "predicate != NULL");
    if (!predicate) return;
    NqRPCEvent e(quit_where_proc, 0);
    e.addPtr(kQuitPredicate, reinterpret_cast<void*>(predicate));
    NqAppLauncher::BroadcastToStack(&e);
}

NqView* NqApplication::createWidget(int32_t type, uint32_t flags) {
    return NqWidget::Create(type, flags);
}

NqView* NqApplication::createWidgetByName(const char* name, uint32_t flags) {
    return NqWidget::CreateByName(name, flags);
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
    return fActivityPriority ? fActivityPriority : "MEDIUM";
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

bool NqApplication::isSoftKeyMenuOpen(NqView* view) {
    NqAppContainer* ac = ac_of(view);
    return ac && ac->skDialogCount() > 0;
}

bool NqApplication::performSoftKey(NqView* view, uint16_t key, bool* handled) {
    NqAppContainer* ac = ac_of(view);
    NqViewLayer* top = ac ? ac->getTopLayer(nullptr) : nullptr;
    bool took = top && ac->getSKHandler() &&
                ac->getSKHandler()->handleKey(key, top->getFocusView(), 1, nullptr);
    if (handled) *handled = took;
    return took;
}

NqTransitionSet* NqApplication::getTransitions(NqView* view) {
    NqAppContainer* ac = ac_of(view);
    return ac ? ac->transitions() : nullptr;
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
    if (NqAppContainer* ac = app->getRootAC()) {
        ac->prepareBackground();
        ac->invalidate();
    }
}

void NqApplication::requestQuit(NqView* view, bool close, bool forced) {
    NqAppContainer* ac = ac_of(view);
    if (!ac) return;
    NqAppEvent* e = new NqAppEvent(NqAppEvent::kRequestQuit, ac->getSinkID());
    e->setQuitBit0(close);
    e->setQuitBit1(forced);
    NqEvent::Post(e);
}

void NqApplication::setActivityPriority(NqApplication* app, const char* priority) {
    if (!NQ_CHECK(app != nullptr)) return;
    app->fActivityPriority = priority;
    if (app->getSinkID() == GetFrontAppID()) NqAlertSetCurrentApp(app->getActivityPriority());
}

void NqApplication::bringToFront(NqView* view) {
    if (NqAppContainer* ac = ac_of(view)) NqAppLauncher::SwitchTo(ac->getSinkID());
}

bool NqApplication::hasQueuedEvent(NqView* view, QueuedPredicate predicate, void* data) {
    NqAppContainer* ac = ac_of(view);
    NqEventQ* q = ac ? NqEventQ::Get(NqEventSink::IDToAppCtx(ac->getSinkID())) : nullptr;
    if (!q || !predicate) return false;
    QueuedSearch search = {predicate, data};
    return q->queue().FindIf(queued_matches, &search);
}

void NqApplication::GetScreenResolution(NqSize* out) {
    out->fWidth = 72;
    out->fHeight = 72;
}

void NqApplication_Start() {}

void NqApplication_Stop() {}
