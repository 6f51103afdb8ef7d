// The least of the text edit view's skin record until that widget lands: it takes any element.
#include "browser/framework/view/skin/nq_uiskin_parts.h"

bool NqUISkin_ReadTextEditRecord(const NqRODom*, const NqRODomNode* element) {
    return element != nullptr;
}
