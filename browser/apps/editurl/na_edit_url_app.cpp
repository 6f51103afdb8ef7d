// The URL entry screen.
#include <cstring>

#include "browser/apps/common/NqCommonDialog.h"
#include "browser/apps/common/nq_app_resources.h"
#include "browser/apps/editurl/NaEditUrl.h"
#include "browser/apps/history/NaHistory.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/toolkit/NqBrowserInvocationService.h"
#include "browser/framework/view/NqViewInflate.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/widgets/NqTextView.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"

namespace {

constexpr uint32_t kOK = 17013, kCancel = 17014, kInvalidUrl = 18009;
constexpr uint32_t kHostEndings = 18003, kPathEndings = 18010;
constexpr int32_t kUrlContentHint = 3;

NqView* make_view(const char* name) {
    if (!name) return nullptr;
    if (strcmp(name, "editurl-app") == 0) return new NaEditUrlApp;
    if (strcmp(name, "textedit") == 0 || strcmp(name, "editurl-textedit") == 0)
        return NqTextEditView::Create(1);
    return nullptr;
}

struct Collect {
    NaUrlTextPredictor* predictor;
    NqStringBag hosts;
};

void collect_url(const NqString& url, void* context, int32_t) {
    auto* c = static_cast<Collect*>(context);
    NaEditUrlApp::CollectHistoryUrl(url, &c->predictor->known(), &c->hosts);
}

} // namespace

NaEditUrlApp::NaEditUrlApp() : NqApplication(0) {
    setOpaque(true);
}

NaEditUrlApp::~NaEditUrlApp() {
    if (fResponse) NqEvent::Post(fResponse); // never answered: closed with the screen
}

void NaEditUrlApp::onDraw(NqCanvas* canvas) {
    NqRect r;
    getLocalBounds(&r);
    canvas->drawRect(r, 0xFFFFFFFF);
}

void NaEditUrlApp::inflate(const NqRODom* dom, const NqRODomNode* node) {
    NqApplication::inflate(dom, node);
    // The title as its resource reference names it ("res:17500" reads "Favorites").
    NqString title;
    if (dom->findString(node, "title", &title)) setTitle(title.text());
    if (const char* scheme = NqRODom::GetAttr(node, "scheme")) fPrefix.set(scheme);
    // A layer's soft keys are its own: the screen's set is read here.
    inflateSoftKeys(dom, node);
}

NqApplication* NaEditUrlApp::Create() {
    NqResources* res = NqAppResourcesOpen();
    if (!res) return nullptr;
    NqString markup;
    bool found = res->getString(kLayout, &markup);
    NQ_ASSERT_MSG(found, "false");
    NaEditUrlApp* app = nullptr;
    if (found) {
        NqRODom dom(markup.text(), markup.length(), res, true);
        NqViewInflate inflater;
        inflater.addViewFactory(make_view);
        NqView* root = dom.valid() ? inflater.inflate(&dom, dom.getRootNode()) : nullptr;
        NQ_ASSERT_MSG(root != nullptr, "false");
        if (root && root->isLayer())
            app = static_cast<NaEditUrlApp*>(root);
        else if (root)
            root->Release();
    }
    res->Release();
    if (!app) return nullptr;
    app->fEditor = static_cast<NqTextEditView*>(app->findByName("url", nullptr));
    if (!NQ_CHECK_MSG(app->fEditor != nullptr, "false")) {
        app->Release();
        return nullptr;
    }
    app->fEditor->setContentHint(kUrlContentHint);
    // The predictor over the hosts and addresses of the history.
    NqString hostEndings, pathEndings;
    NqAppText(kHostEndings, &hostEndings);
    NqAppText(kPathEndings, &pathEndings);
    Collect collect;
    collect.predictor = new NaUrlTextPredictor(hostEndings.text(), pathEndings.text());
    if (NaHistory* history = NaHistory::Get()) {
        history->forEachUrl(collect_url, &collect);
        history->Release();
    }
    app->fEditor->setPredictor(collect.predictor);
    collect.predictor->Release();
    app->fSchemeLabel = static_cast<NqTextView*>(app->findByName("scheme", nullptr));
    if (app->fSchemeLabel) {
        if (!app->fPrefix.isEmpty()) {
            app->setScheme(app->fPrefix.text());
        } else {
            NqString text;
            app->fSchemeLabel->getText(&text);
            app->setScheme(text.text());
        }
    }
    return app;
}

void NaEditUrlApp::setScheme(const char* scheme) {
    fPrefix.set(scheme ? scheme : "");
    if (fSchemeLabel) fSchemeLabel->setText(fPrefix.text(), 0);
}

void NaEditUrlApp::editorText(NqString* out) const {
    out->set("");
    if (fEditor) fEditor->getText(0, -1, out);
}

void NaEditUrlApp::setUrlText(const char* url, int32_t mode) {
    if (!fSchemeLabel) mode = 1;
    if (!url) url = "";
    NqString prefix, rest;
    if (mode == 0) {
        if (*url) {
            SplitUrl(url, &prefix, &rest);
        } else {
            prefix = fPrefix;
        }
    } else {
        rest.set(*url ? url : fPrefix.text());
    }
    if (fEditor) fEditor->setMaxCharacters(EditorLimit(fMaxBytes, prefix.length()));
    setScheme(prefix.text());
    if (fEditor) {
        fEditor->setText(rest.text());
        int32_t n = fEditor->getLength();
        fEditor->setSelection(n, 0);
    }
}

void NaEditUrlApp::changeScheme(const char* scheme) {
    NqString text, prefix, rest;
    editorText(&text);
    ChangeScheme(fPrefix, text.text(), scheme, &prefix, &rest);
    NqString whole = NqString::concat(prefix, rest);
    setUrlText(whole.isEmpty() ? prefix.text() : whole.text(), scheme && *scheme ? 0 : 1);
}

void NaEditUrlApp::quit() {
    if (fQuitting) return;
    fQuitting = true;
    if (NqEvent* response = fResponse) {
        fResponse = nullptr;
        NqEvent::Post(response);
    }
    requestQuit(this, true, false);
}

void NaEditUrlApp::accept() {
    NqString text, url;
    editorText(&text);
    if (!GetEnteredUrl(fPrefix, text.text(), &url)) {
        quit();
        return;
    }
    if (!ValidateUrl(&url, fMaxBytes)) { // the screen stays with its text
        NqString notice;
        NqAppText(kInvalidUrl, &notice);
        NqCommonDialog::ShowNotice(notice.text(), getSinkID(), nullptr, 0);
        return;
    }
    if (fResponse)
        SetUrl(fResponse, url.text());
    else
        NqBrowserInvocationService::OpenURL(url.text(), 0, nullptr);
    quit();
}

void NaEditUrlApp::cancel() {
    quit();
}

bool NaEditUrlApp::HandleEvent(NqEvent* event) {
    if (event->getType() == kCmd_NqEvent) {
        uint32_t command = NqCmdEvent::GetCommand(event);
        if (command == kOK) {
            accept();
            return true;
        }
        if (command == kCancel) {
            cancel();
            return true;
        }
        if (command == kSchemeCommand) { // "Advanced": http://, https://, Custom
            const char* scheme = event->findString("scheme");
            if (!scheme)
                scheme = event->getFast16() == 0   ? "http://"
                         : event->getFast16() == 1 ? "https://"
                                                   : "";
            changeScheme(scheme);
            return true;
        }
    }
    if (event->getType() == kService_NqEvent) {
        NqServiceEvent* s = NqServiceEvent::FromEvent(event);
        if (s && s->getMessage() == NqServiceEvent::kRequest) {
            NQ_ASSERT_MSG(fResponse == nullptr, "fpResponse == nil");
            if (NqEvent* response = s->getResponse()) {
                if (fResponse) delete fResponse;
                fResponse = response;
            }
            fMaxBytes = RequestLimit(s);
            setUrlText(GetUrl(s), 0);
            if (const char* title = GetTitle(s)) setTitle(title);
            return true;
        }
    }
    return NqApplication::HandleEvent(event);
}

// The application table's factory.
NqApplication* editurl() {
    return NaEditUrlApp::Create();
}
