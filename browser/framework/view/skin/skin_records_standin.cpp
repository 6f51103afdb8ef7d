// The least of the menu view's and the text edit view's skin records until those widgets land:
// the menu record keeps only its scroll indicator's height; the text edit record takes any
// element.
#include "browser/framework/view/skin/nq_uiskin_parts.h"

bool NqUISkin_ReadMenuRecord(const NqRODom* dom, const NqRODomNode* element,
                             int32_t* scrollIndicatorHeight) {
    int32_t h = 0;
    if (dom->getAttrInts(element, "scroll-indicator-height", &h, 1) != 1) h = 0;
    *scrollIndicatorHeight = h;
    return true;
}

bool NqUISkin_ReadTextEditRecord(const NqRODom*, const NqRODomNode* element) {
    return element != nullptr;
}
