// The about screen.
#include <cstring>

#include "browser/apps/about/NaAboutApp.h"
#include "browser/apps/common/NqFormatString.h"
#include "browser/apps/common/nq_app_resources.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/NqViewInflate.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/widgets/NqTextView.h"

namespace {

NqView* make_root(const char* name) {
    return name && strcmp(name, "about-app") == 0 ? new NaAboutApp : nullptr;
}

bool is_leave_command(uint32_t command) {
    return command == 17013 || command == 17014 || command == 17015; // OK, Cancel, Back
}

} // namespace

NaAboutApp::NaAboutApp() : NqApplication(0) {
    setOpaque(true);
}

NaAboutApp::~NaAboutApp() {
    if (fResponse) {
        NqServiceEvent::SetResult(fResponse, 1);
        NqEvent::Post(fResponse);
    }
}

void NaAboutApp::onDraw(NqCanvas* canvas) {
    NqRect r;
    getLocalBounds(&r);
    canvas->drawRect(r, kBackground);
}

void NaAboutApp::inflate(const NqRODom* dom, const NqRODomNode* node) {
    NqApplication::inflate(dom, node);
    // A layer's soft keys are its own: the screen's set is read here.
    inflateSoftKeys(dom, node);
}

NqApplication* NaAboutApp::Create() {
    NqResources* res = NqAppResourcesOpen();
    if (!res) return nullptr;
    NqString markup;
    bool found = res->getString(kLayout, &markup);
    NQ_ASSERT_MSG(found, "tempStr.utf8()");
    NqView* root = nullptr;
    if (found) {
        NqRODom dom(markup.text(), markup.length(), res, true);
        NqViewInflate inflater;
        inflater.addViewFactory(make_root);
        if (dom.valid()) root = inflater.inflate(&dom, dom.getRootNode());
        NQ_ASSERT_MSG(root != nullptr, "pApp");
        if (root && !root->isLayer()) {
            root->Release();
            root = nullptr;
        }
        if (root) {
            NqView* message = root->findByName("message", nullptr);
            NQ_ASSERT_MSG(message != nullptr, "false");
            if (message) {
                auto* text = static_cast<NqTextView*>(message);
                NqString banner;
                text->getText(&banner);
                NqFormatString::Substitute(&banner, '1', Version());
                banner.append("\n\n\n\n\n\n\n");
                banner.append(BuildInformation());
                text->setText(banner.text(), 0);
            }
        }
    }
    res->Release();
    return static_cast<NqApplication*>(root);
}

bool NaAboutApp::HandleEvent(NqEvent* event) {
    if (event->getType() == kCmd_NqEvent && is_leave_command(NqCmdEvent::GetCommand(event))) {
        requestQuit(this, true, false);
        return true;
    }
    if (event->getType() == kService_NqEvent) {
        NqServiceEvent* s = NqServiceEvent::FromEvent(event);
        uint16_t m = s->getMessage();
        if (m == NqServiceEvent::kRequest || m == NqServiceEvent::kRequestPreview) {
            if (NqEvent* response = s->getResponse()) {
                delete fResponse;
                fResponse = response;
            }
        }
    }
    return NqApplication::HandleEvent(event);
}

// The application table's factory.
NqApplication* about() {
    return NaAboutApp::Create();
}
