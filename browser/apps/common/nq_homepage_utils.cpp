// The home-page question and setting.
#include "browser/apps/common/NaHomepageUtils.h"
#include "browser/apps/common/NqCommonDialog.h"
#include "browser/apps/common/NqFormatString.h"
#include "browser/apps/common/nq_app_resources.h"
#include "browser/apps/common/nq_app_strings.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/view/dialog/NqDialog.h"

namespace {

// The application text with the URL for %U; false (reported) when the text is missing.
bool text_with_url(uint32_t id, const char* url, NqString* out) {
    NqResources* res = NqAppResourcesOpen();
    bool found = res && res->getString(id, out);
    if (res) res->Release();
    if (!NQ_CHECK_MSG(found, "string resource")) return false;
    NqFormatString::Substitute(out, 'U', url ? url : "");
    return true;
}

} // namespace

uint32_t NaHomepageUtils::ConfirmSetHomepage(const char* url, uint32_t sink) {
    NqString text;
    if (!text_with_url(kNqStrSetHomepageQuestion, url, &text)) return 0;
    NqEvent* answer = new NqCmdEvent(kSetHomepageCommand, 0, sink);
    return NqCommonDialog::ShowForEvent(answer, text.text(), 6, nullptr, 0,
                                        NqDialog::kConfirm_Intent);
}

bool NaHomepageUtils::SetHomepage(const char* url) {
    bool stored = url && NqConfigSetString("browser:homepage", url);
    NqString text;
    if (text_with_url(stored ? kNqStrHomepageSet : kNqStrHomepageNotSet, url, &text))
        NqCommonDialog::Show(text.text(), 0, 0, nullptr, 0, NqDialog::kNotice_Intent);
    return stored;
}
