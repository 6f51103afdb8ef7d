// The transitions' durations: the defaults and the handset's "transitions" element.
#include <cstring>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/view/transition/NqTransition.h"

namespace {
int32_t g_durations[NqTransition::kDurationCount] = {575, 430, 330, 300};
}

int32_t NqTransition::GetDuration(int32_t which) {
    return which >= 0 && which < kDurationCount ? g_durations[which] : 0;
}

void NqTransition::SetDuration(int32_t which, int32_t ms) {
    if (which >= 0 && which < kDurationCount) g_durations[which] = ms < 0 ? 0 : ms;
}

void NqTransition::ParseHandsetSettings(NqRODom* dom, const NqRODomNode* element) {
    if (!dom || !element) return;
    NqRODom::ElementIterator it(dom, element);
    while (const NqRODomNode* child = it.Next()) {
        int32_t ms;
        if (dom->getAttrInts(child, "duration", &ms, 1) != 1) continue;
        int32_t type =
            NqRODom::findAttrList(child, "type", "screen;popup;popup-open;popup-close", ';');
        if (type >= 0) SetDuration(type, ms);
    }
}
