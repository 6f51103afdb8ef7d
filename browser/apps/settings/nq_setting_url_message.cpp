// The URL element (a request sent when it is opened) and the message element.
#include "browser/apps/settings/NaSettingList.h"
#include "browser/apps/settings/NaSettingsApp.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/widgets/NqTextView.h"

void NaSettingUrl::inflate(const NqRODom* dom, const NqRODomNode* node) {
    NaSettingElement::inflate(dom, node);
    bool found = dom->findString(node, "url", &fUrl);
    NQ_ASSERT_MSG(found, "found");
}

void NaSettingUrl::setState(int32_t state) {
    if (state == kOpened && !fUrl.isEmpty())
        NqService::SendURL(fUrl.text(), new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, 0));
    NaSettingElement::setState(state);
}

void NaSettingMessageElement::inflate(const NqRODom* dom, const NqRODomNode* node) {
    NaSettingElement::inflate(dom, node);
    dom->findString(node, "message", &fMessage);
}

void NaSettingMessageElement::createView() {
    if (!CreateView(kView)) return;
    NqView* message = fView->findByName("message", nullptr);
    if (!NQ_CHECK_MSG(message != nullptr, "pMessageView != nil")) return;
    static_cast<NqTextView*>(message)->setText(fMessage.text(), 0);
}
