// The page information application.
#include <cstring>

#include "browser/apps/common/nq_app_resources.h"
#include "browser/apps/metaview/NaMetaViewApplication.h"
#include "browser/apps/metaview/NaMetaViewService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/NqViewInflate.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"

namespace {

NqView* make_root(const char* name) {
    return name && strcmp(name, "meta-view-app") == 0 ? new NaMetaViewApplication : nullptr;
}

} // namespace

NaMetaViewApplication::NaMetaViewApplication() : NqApplication(0) {
    setOpaque(true);
}

NaMetaViewApplication::~NaMetaViewApplication() {
    if (fResponse) NqEvent::Post(fResponse);
}

void NaMetaViewApplication::onDraw(NqCanvas* canvas) {
    NqRect r;
    getLocalBounds(&r);
    canvas->drawRect(r, kBackground);
}

void NaMetaViewApplication::inflate(const NqRODom* dom, const NqRODomNode* node) {
    NqApplication::inflate(dom, node);
    // A layer's soft keys are its own: the screen's set is read here.
    inflateSoftKeys(dom, node);
}

NqApplication* NaMetaViewApplication::Create() {
    NqResources* res = NqAppResourcesOpen();
    if (!res) return nullptr;
    NqViewInflate inflater;
    inflater.addViewFactory(make_root);
    NqView* root = inflater.inflateResource(res, kLayout);
    res->Release();
    if (root && !root->isLayer()) {
        root->Release();
        root = nullptr;
    }
    return static_cast<NaMetaViewApplication*>(root);
}

void NaMetaViewApplication::serve(NqEvent* request) {
    NaMetaElementList* list = NaMetaViewService::TakeElementList(request);
    for (int32_t i = 0; i < list->count(); i++) {
        NqView* view = list->at(i)->createView();
        if (!NQ_CHECK_MSG(view != nullptr, "pView.get()")) continue;
        addChild(view, -1);
        view->Release();
    }
    delete list;
    if (NqSoftKeys* extra = NaMetaViewService::GetSoftKeys(request)) {
        if (NqSoftKeys* own = getSoftKeys()) {
            own->addAll(*extra);
        } else {
            setSoftKeys(extra);
        }
    }
    NqString title;
    if (NaMetaViewService::GetTitle(request, &title)) {
        setTitle(title.text());
        setTitleVisible(this, true);
    }
    if (NqEvent* response = static_cast<NqServiceEvent*>(request)->getResponse()) {
        delete fResponse;
        fResponse = response;
    }
}

bool NaMetaViewApplication::HandleEvent(NqEvent* event) {
    if (NqServiceEvent* s = NqServiceEvent::FromEvent(event)) {
        uint16_t m = s->getMessage();
        if (m == NqServiceEvent::kRequest || m == NqServiceEvent::kRequestPreview) {
            if (NaMetaViewService::HasElementList(event)) serve(event);
            return true;
        }
    }
    if (event->getType() == kCmd_NqEvent && NqCmdEvent::GetCommand(event) == kOKCommand) {
        requestQuit(this, true, false);
        return true;
    }
    return NqApplication::HandleEvent(event);
}

// The application table's factory.
NqApplication* NaMetaViewApp() {
    return NaMetaViewApplication::Create();
}
