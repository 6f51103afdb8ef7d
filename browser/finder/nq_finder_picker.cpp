// The picker application: the request's parameters kept and passed on to every URL request and
// every folder view, and the picked URLs written into the caller's response.
#include "browser/finder/NqFinderPicker.h"

#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/content/nq_plugin_event.h"
#include "browser/framework/core/nq_assert.h"

namespace {
void replace(NqRefCnt** slot, NqRefCnt* object) {
    if (*slot) (*slot)->Release();
    *slot = object;
}
} // namespace

const char* NqFinderPicker::AppName() {
    return "NqFinderPicker";
}

NqApplication* NqFinderPicker::Factory() {
    return new NqFinderPicker(0);
}

NqFinderPicker::NqFinderPicker(uint32_t flags) : NqFinder(flags) {}

NqFinderPicker::~NqFinderPicker() {
    replace(&fpFilter, nullptr);
    replace(&fpSelectVerb, nullptr);
}

void NqFinderPicker::prepareRequest(NqServiceEvent* request) {
    if (fpFilter) SetFilter(request, fpFilter);
    SetPickType(request, fPickType);
    if (fpSelectVerb) SetSelectVerb(request, fpSelectVerb);
}

void NqFinderPicker::configureView(NqView* view) {
    uint32_t target = view->getSinkID();
    NqEvent::Post(new NqPluginEvent(NqPluginEvent::kMode_Message, int32_t(0), target));
    NqEvent::Post(
        new NqPluginEvent(NqPluginEvent::kMultiSelect_Message, fAllowMultiSelect != 0, target));
    if (!fInitialSelection.isEmpty())
        NqEvent::Post(new NqPluginEvent(NqPluginEvent::kInitialSelection_Message,
                                        fInitialSelection.text(), target));
}

bool NqFinderPicker::HandleEvent(NqEvent* e) {
    if (e->getType() == kService_NqEvent) {
        NqServiceEvent* se = NqServiceEvent::FromEvent(e);
        if (NQ_CHECK_MSG(se != nullptr, "se != nil") &&
            se->getMessage() == NqServiceEvent::kRequest) {
            replace(&fpFilter, GetFilter(e));
            fPickType = GetPickType(e);
            fAllowMultiSelect = GetAllowMultiSelect(e);
            if (!GetInitialSelection(e, &fInitialSelection)) fInitialSelection.set("");
            replace(&fpSelectVerb, GetSelectVerb(e));
        }
        return NqFinder::HandleEvent(e);
    }
    NqPluginEvent* pe = e->getType() == kPlugin_NqEvent ? NqPluginEvent::FromEvent(e) : nullptr;
    if (pe && pe->getMessage() == NqPluginEvent::kPickURL_Message) {
        NqEvent* response = getResponse();
        if (NQ_CHECK_MSG(response != nullptr, "this->getResponse()")) {
            SetPick(response, pe->getURL());
            NqSharedStringBag* urls = pe->getURLs();
            SetPickList(response, urls);
            if (urls) urls->Release();
        }
        // The response goes when the picker has closed.
        close();
        return true;
    }
    return NqFinder::HandleEvent(e);
}
