// The application container's events: the container-level events, key and pen routing and
// the application messages.
#include "browser/framework/apps/NqAppLauncher.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/alert/nq_alert.h"
#include "browser/framework/view/softkeys/NqSKHandler.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/NqRootView.h"
#include "ruda/klvn/devlayer/devlayer.h"

bool NqAppContainer::HandleEvent(NqEvent* e) {
    switch (e->getType()) {
    case kClick_NqEvent:
        return routeClick(e);
    case kCmd_NqEvent: {
        NqViewLayer* top = getTopLayer(nullptr);
        if (!top) return false;
        NqView* target = top->getFocusView() ? top->getFocusView() : top;
        return NqEvent::SendTo(e, target->getSinkID()) == kNqEventHandled;
    }
    case kKey_NqEvent:
        return routeKey(e);
    case kKeyUp_NqEvent: {
        NqViewLayer* top = getTopLayer(nullptr);
        return top && top->keyUp(NqBaseKeyEvent::GetKey(e));
    }
    case kUnicode_NqEvent: {
        NqViewLayer* top = getTopLayer(nullptr);
        return top && NqEvent::SendTo(e, top->getSinkID()) == kNqEventHandled;
    }
    case kACRedraw_EventType: {
        int32_t delay = NqRootView::GetDrawDelay();
        if (delay > 0) {
            NqEvent::PostDelayedTo(new NqEvent(kACRedraw_EventType, getSinkID()), delay,
                                   getSinkID());
            return true;
        }
        drawRedraw();
        return true;
    }
    case kACActivate_EventType: {
        NqSize size;
        uint32_t generation;
        NqRootView::GetScreen(&size, &generation);
        fGeneration = generation;
        setSize(size.fWidth, size.fHeight);
        SetNeedsFullDraw(this);
        return true;
    }
    default:
        return NqView::HandleEvent(e);
    }
}

bool NqAppContainer::routeKey(NqEvent* e) {
    uint16_t key = NqBaseKeyEvent::GetKey(e);
    bool isSoftKey = key >= 212 && key <= 214;
    bool down = e->getType() == kKey_NqEvent && NqKeyEvent::GetRepeatCount(e) == 0;
    NqViewLayer* top = getTopLayer(nullptr);
    if (isSoftKey && down && fSKHandler &&
        fSKHandler->handleKey(key, top ? top->getFocusView() : nullptr, NqSKHandler::kPress,
                              nullptr))
        return true;
    while (top) {
        if (top->dispatchKey(e)) return true;
        NqViewLayer* now = getTopLayer(nullptr);
        if (now == top) break;
        top = now;
    }
    // Keys no layer took stand for soft-key entries by their intents.
    if (!isSoftKey && down && fSKHandler &&
        fSKHandler->handleKey(key, top ? top->getFocusView() : nullptr, NqSKHandler::kPress,
                              nullptr))
        return true;
    DevUnhandledKey(NqBaseKeyEvent::GetKey(e), fApp);
    return false;
}

NqView* NqAppContainer::hitTest(NqView* v, NqPoint p, NqPoint* local) {
    for (NqView* c = v->lastChild(); c; c = c->prevSibling()) {
        if (!c->isVisible()) continue;
        NqRect frame;
        c->getBounds(&frame);
        if (p.x < frame.left || p.x >= frame.right || p.y < frame.top || p.y >= frame.bottom)
            continue;
        NqPoint q = {p.x - c->getX(), p.y - c->getY()};
        NqPoint t;
        if (c->getScrollOffset(&t)) {
            q.x -= t.x;
            q.y -= t.y;
        }
        if (NqView* hit = hitTest(c, q, local)) return hit;
    }
    if (v->getFlags() & kClickable_Flag) {
        *local = p;
        return v;
    }
    return nullptr;
}

bool NqAppContainer::routeClick(NqEvent* e) {
    if (!isVisible()) return false;
    int32_t x = 0, y = 0;
    NqClickEvent::GetPoint(e, &x, &y);
    uint16_t state = e->getFast16();
    switch (state) {
    case 0:
    case NqClickEvent::kDblClick: {
        if (fPenState == 0) return false;
        NqPoint local;
        NqPoint p = {x, y};
        NqPoint t;
        if (getScrollOffset(&t)) {
            p.x -= t.x;
            p.y -= t.y;
        }
        NqView* hit = hitTest(this, p, &local);
        if (hit) {
            NqClickEvent c(state, local.x, local.y, hit->getSinkID());
            NqEvent::Send(&c);
        }
        if (state == 0) {
            fPenState = 0;
            fPenTarget = hit ? hit->getSinkID() : 0;
        } else {
            fPenState = 2;
            fPenTarget = 0;
        }
        return true;
    }
    case 1:
    case 2: {
        if (fPenState != 0) return false;
        NqView* target =
            fPenTarget ? static_cast<NqView*>(NqEventSink::Lookup(fPenTarget)) : nullptr;
        if (target) {
            hsGMatrix m, inv;
            target->rootTransform(&m);
            hsGPoint p = {x, y};
            if (m.Invert(&inv)) inv.MapPoints(1, &p, &p);
            NqClickEvent c(state, p.x, p.y, target->getSinkID());
            NqEvent::Send(&c);
        }
        if (state == 2) {
            fPenState = 2;
            fPenTarget = 0;
        }
        return false;
    }
    default:
        NqAssertFailed("\"unknown penstate\" && 0", __FILE__, __LINE__);
        return false;
    }
}

void NqAppContainer::onAppMessage(NqEvent* e, bool handled) {
    switch (NqAppEvent::GetMessage(e)) {
    case 0:
    case NqAppEvent::kResume:
        fRedrawPending = false;
        NqAlertSetCurrentApp(fApp->getActivityPriority());
        if (NqViewLayer* top = getTopLayer(nullptr)) top->activate(true);
        setVisible(true);
        notifyDevice(1);
        return;
    case NqAppEvent::kRequestQuit:
        if (handled) {
            NqAppLauncher::ShowTop();
        } else if (end(e)) {
            notifyDevice(2);
        }
        return;
    case 3:
        if (NqViewLayer* top = getTopLayer(nullptr)) top->activate(false);
        setVisible(false);
        return;
    default:
        return;
    }
}

void NqAppContainer::dispatch(NqEvent* e) {
    AddRef();
    NqAutoRefCnt hold(this);
    if (e->getType() == kApp_NqEvent) {
        e->setSinkID(fApp->getSinkID());
        bool handled = NqEvent::Send(e) == kNqEventHandled;
        onAppMessage(e, handled);
    } else if (e->getType() == kRPC_NqEvent) {
        NqEvent::RunRPC(e);
    } else {
        NqEvent::Send(e);
    }
    if (fRedrawRequested && !fRedrawPending && !fDestroying) requestRedraw();
}

bool NqAppContainer::takeEvent(NqEvent** event) {
    NqEventQ* q = NqEventQ::Get(NqEventSink::IDToAppCtx(getSinkID()));
    return q && q->queue().Take(event);
}

int32_t NqAppContainer::dispatchOne() {
    NqSetCurrAppCtx(NqEventSink::IDToAppCtx(getSinkID()));
    NqEvent* e;
    if (!takeEvent(&e)) {
        if (fRedrawRequested && !fRedrawPending) {
            requestRedraw();
            return 1;
        }
        return 0;
    }
    dispatch(e);
    NqEvent::ReportPostResult(e, kNqEventHandled);
    delete e;
    return 1;
}
