// The root view's handset setting, the minimum interval between two screen accesses: apart
// from the drawing, so that reading the handset description needs nothing of it.
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/view/NqRootView.h"

namespace {
int32_t gMinAccessInterval; // 0 until the handset description sets it
} // namespace

int32_t NqRootView::MinAccessInterval() {
    return gMinAccessInterval;
}

void NqRootView::SetMinAccessInterval(int32_t ms) {
    if (ms >= 0 && ms <= 1000) gMinAccessInterval = ms;
}

void NqRootView::ParseHandsetSettings(NqRODom* dom, const NqRODomNode* element) {
    int32_t v;
    if (dom->getAttrInts(element, "min-access-interval", &v, 1) == 1) SetMinAccessInterval(v);
}
