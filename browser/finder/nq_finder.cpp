// The finder: service requests, the URL requests it sends and their answers, the stack of
// full-screen layers with its transitions, back, and the layers' in-front notices.
#include "browser/finder/NqFinder.h"

#include <cstring>
#include <strings.h>

#include "browser/finder/NqFinderViewer.h"
#include "browser/apps/common/NqCommonDialog.h"
#include "browser/finder/nq_finder_strings.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/nq_metadata.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/content/nq_content_service.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/view/transition/NqTransition.h"
#include "browser/framework/view/widget/NqViewLayout.h"

namespace {
constexpr char kHome[] = "resource:home";
// The custom event with which the finder goes back once the view that asked has returned.
constexpr char kGoBack[] = "finder-back";

void send_params(NqView* view, uint32_t value, NqMetaData* params) {
    if (!view) {
        delete params;
        return;
    }
    NqPluginEvent e(NqPluginEvent::kParams_Message, value, params, view->getSinkID());
    NqEvent::Send(&e);
}

NqMetaData* host_params() {
    NqMetaData* md = new NqMetaData();
    md->addString("host", "finder");
    return md;
}

// The services that start a finder or a picker: a URL of theirs names an application, not a
// content, and fetching it would start another finder, which would fetch it again.
const char* const kFinderSchemes[] = {"finder", "picker-files", "picker-bookmarks",
                                      "history-picker", "snapshot-pick"};

bool is_finder_url(const char* url) {
    const char* colon = url ? strchr(url, ':') : nullptr;
    if (!colon) return false;
    size_t n = size_t(colon - url);
    for (const char* scheme : kFinderSchemes)
        if (strlen(scheme) == n && strncasecmp(url, scheme, n) == 0) return true;
    return false;
}

bool is_file_url(const char* url) {
    return url && (url[0] == 'f' || url[0] == 'F') && strncasecmp(url, "file:", 5) == 0;
}
} // namespace

// --- the layer ------------------------------------------------------------------------------

NqFinderLayer::NqFinderLayer() : NqViewLayer(kVisible_Flag) {
    NqFillLayout* fill = new NqFillLayout();
    setLayout(fill, false);
    fill->Release();
}

NqView* NqFinderLayer::getContentView() const {
    // The one content view (the floater is the layer's own).
    for (NqView* v = firstChild(); v; v = v->nextSibling())
        if (v != getFloater()) return v;
    return nullptr;
}

void NqFinderLayer::activated(bool active) {
    NqMetaData* md = host_params();
    md->addBool("inFront", active);
    send_params(getContentView(), 7, md);
}

void NqFinderLayer::setSoftKeyDelegate(NqPluginEvent::SoftKeyDelegate procedure, void* data) {
    fDelegate = procedure;
    fDelegateData = data;
}

bool NqFinderLayer::querySoftKeyDelegate(NqEvent* event, int32_t argument) {
    return fDelegate ? fDelegate(fDelegateData, event, argument) : false;
}

bool NqFinderLayer::filterSoftKey(NqEvent* softKeyEvent) {
    querySoftKeyDelegate(softKeyEvent, 0);
    return false;
}

// --- the finder -----------------------------------------------------------------------------

const char* NqFinder::AppName() {
    return "NqFinder";
}

NqApplication* NqFinder::Factory() {
    return new NqFinder(0);
}

void NqFinder::RequestService(NqContent* content, NqEvent* response) {
    NqServiceEvent* e = new NqServiceEvent(NqServiceEvent::kRequest, response, 0,
                                           response ? response->getSinkID() : 0);
    e->SetContent(content);
    NqService::Send("finder", e);
}

void NqFinder::RequestServiceURL(const char* url, NqEvent* response) {
    NqServiceEvent* e = new NqServiceEvent(NqServiceEvent::kRequest, response, 0,
                                           response ? response->getSinkID() : 0);
    e->setURL(url);
    NqService::Send("finder", e);
}

bool NqFinder::IsOwnServiceURL(const char* url) {
    return is_finder_url(url);
}

bool NqFinder::IsOpenableURL(const char* url) {
    if (!url || !*url || is_finder_url(url)) return false;
    return !is_file_url(url) || NqContentServiceFilePath(url, nullptr);
}

NqFinder::NqFinder(uint32_t flags) : NqApplication(flags) {
    setOpaque(true);
    // Without a floating title the application's own title is a blank.
    if (!fFloatTitle) setTitle(" ");
}

NqFinder::~NqFinder() {
    answer();
    for (int32_t i = 0; i < fStack.count(); i++)
        fStack[i]->Release();
    fStack.SetCount(0);
}

void NqFinder::answer() {
    if (!fResponse) return;
    NqEvent* r = fResponse;
    fResponse = nullptr;
    NqEvent::Post(r);
}

void NqFinder::close() {
    requestQuit(this, true, false);
}

void NqFinder::prepareRequest(NqServiceEvent*) {}

void NqFinder::configureView(NqView* view) {
    NqEvent::Post(new NqPluginEvent(NqPluginEvent::kMode_Message, int32_t(1), view->getSinkID()));
}

NqFinderLayer* NqFinder::getTopFinderLayer() const {
    int32_t n = fStack.count();
    return n ? const_cast<NqTArray<NqFinderLayer*>&>(fStack)[n - 1] : nullptr;
}

NqView* NqFinder::getTopView() const {
    NqFinderLayer* top = getTopFinderLayer();
    return top ? top->getContentView() : nullptr;
}

void NqFinder::tellTop(uint32_t value) {
    send_params(getTopView(), value, value == 0 ? host_params() : nullptr);
}

void NqFinder::showNotice(uint32_t textID) {
    NqCommonDialog::ShowNotice(NqFinderText(textID), 0, nullptr, 0);
}

void NqFinder::openURL(const char* url) {
    // A path from another application that leaves the suite's files opens nothing.
    if (!IsOpenableURL(url)) {
        showNotice(kNqStrNotFound);
        return;
    }
    NqEvent* answer = new NqCmdEvent(0, 0, getSinkID());
    NqServiceEvent* request = new NqServiceEvent(NqServiceEvent::kRequest, answer, 0, 0);
    prepareRequest(request);
    if (NqService::DispatchURL(url, request)) {
        fRequestActive = 1;
        return;
    }
    showNotice(kNqStrUnableToView);
    delete request;
}

void NqFinder::showContent(NqContent* content) {
    if (!content) return;
    uint32_t caps = content->getCapabilities();
    if (!(caps & NqContent::kCanView) && (caps & NqContent::kCanOpen)) {
        content->open();
        return;
    }
    if (content->mapValue(256) == 64) {
        content->open();
        return;
    }
    NqView* view = nullptr;
    if (!(caps & NqContent::kCanView) || (caps & (NqContent::kCanImage | NqContent::kCanAudio)))
        view = NqFinderViewerFactory(content);
    else
        view = static_cast<NqView*>(content->createView(0, 0));
    if (!view) {
        if (fStack.empty()) requestQuit(this, true, false);
        return;
    }
    NqFinderLayer* layer = new NqFinderLayer();
    view->setVisible(true);
    NqEventSink::AddListener(view, this);
    view->setSize(getWidth(), getHeight());
    NqFinderLayer* previous = getTopFinderLayer();
    NqApplication::pushLayer(this, layer, 0);
    fStack.Append(layer);
    layer->AddRef(); // the reverse completion's, should the push be undone
    NqTransition::run(NqApplication::getTransitions(this), NqTransition::kScreenPush, previous,
                      layer, nullptr, nullptr, NqTransition::PopLayerDone, layer);
    layer->Release();
    layer->addChild(view);
    view->Release();
    layer->setFocus(view, kDirectFocus);
    layer->setSize(getWidth(), getHeight());
    configureView(view);
    tellTop(0);
    layerPushed(view, content);
}

void NqFinder::goBack() {
    if (fStack.count() < 2) {
        requestQuit(this, true, false);
        answer();
        return;
    }
    tellTop(6);
    int32_t n = fStack.count();
    NqFinderLayer* top = fStack[n - 1];
    NqFinderLayer* below = fStack[n - 2];
    fStack.RemoveAt(n - 1);
    // The stack's reference goes with the completion that takes the layer out.
    NqTransition::run(NqApplication::getTransitions(this), NqTransition::kScreenPop, top, below,
                      NqTransition::PopLayerDone, top, nullptr, nullptr);
    tellTop(5);
    layerPopped();
}

void NqFinder::layoutLayers() {
    int32_t n = fStack.count();
    for (int32_t i = 0; i < n; i++) {
        NqFinderLayer* l = fStack[i];
        l->setSize(getWidth(), getHeight());
        l->setLocation(i == n - 1 ? getX() : getX() - getWidth(), getY());
    }
}

void NqFinder::sizeChanged() {
    NqApplication::sizeChanged();
    layoutLayers();
}

bool NqFinder::handleAppEvent(uint16_t message, NqEvent* e) {
    switch (message) {
    case NqAppEvent::kRequestQuit:
        tellTop(6);
        answer();
        break;
    case 3:
        tellTop(4);
        break;
    case NqAppEvent::kResume:
        tellTop(5);
        break;
    default:
        break;
    }
    return NqApplication::handleAppEvent(message, e);
}

bool NqFinder::HandleEvent(NqEvent* e) {
    if (e->getType() == kService_NqEvent) {
        NqServiceEvent* se = NqServiceEvent::FromEvent(e);
        if (!se || se->getMessage() != NqServiceEvent::kRequest) return true;
        NQ_CHECK_MSG(fResponse == nullptr, "fpImpl->fpResponse == nil");
        if (fResponse) delete fResponse;
        fResponse = se->getResponse();
        // A URL that names the finder itself ("finder:") asks for the finder as such.
        const char* url = se->getURL();
        if (url && is_finder_url(url)) url = kHome;
        if (url)
            openURL(url);
        else if (NqContent* content = se->GetContent())
            showContent(content);
        else
            openURL(kHome);
        return true;
    }
    if (e->getType() == kPlugin_NqEvent) {
        NqPluginEvent* pe = NqPluginEvent::FromEvent(e);
        if (!NQ_CHECK_MSG(pe, "pe")) return true;
        switch (pe->getMessage()) {
        case NqPluginEvent::kURL_Message:
            if (!fRequestActive) openURL(pe->getURL());
            return true;
        case NqPluginEvent::kTitle_Message:
            setTitle(pe->getTitle());
            return true;
        case NqPluginEvent::kBack_Message: {
            // The view that asked is still in its handler: the layer goes after it returns.
            NqEvent* back = new NqEvent(kCustom_NqEvent, getSinkID());
            back->addBool(kGoBack, true);
            NqEvent::Post(back);
            return true;
        }
        case NqPluginEvent::kRegisterSoftKeyDelegate_Message:
            if (NqFinderLayer* top = getTopFinderLayer())
                top->setSoftKeyDelegate(pe->getSoftKeyDelegate(), pe->getSoftKeyContext());
            return true;
        default:
            break;
        }
        return NqApplication::HandleEvent(e);
    }
    if (e->getType() == kCustom_NqEvent && e->hasBool(kGoBack, true)) {
        goBack();
        return true;
    }
    if (e->getType() == kCmd_NqEvent && NqCmdEvent::GetCommand(e) == 0) {
        NQ_CHECK_MSG(fRequestActive, "fpImpl->fRequestActive");
        fRequestActive = 0;
        // A service that could not serve the request may answer without a result: nothing
        // to show, as for a false one.
        int32_t result = 0;
        if (e->findInt(kServiceResult, &result) && result)
            showContent(static_cast<NqContent*>(e->findRefCnt(kServiceContent)));
        else
            showNotice(kNqStrUnableToView);
        return true;
    }
    return NqApplication::HandleEvent(e);
}

bool NqFinder::filterSoftKey(NqEvent* softKeyEvent) {
    if (NqFinderLayer* top = getTopFinderLayer()) top->filterSoftKey(softKeyEvent);
    return false;
}
