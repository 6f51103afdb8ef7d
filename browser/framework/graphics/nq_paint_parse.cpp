// The paint's readers of mark-up: font style words and text alignment.
#include <cstring>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/graphics/NqPaint.h"

bool NqPaint::parseFontStyle(const NqRODomNode* node, const char* attribute, uint32_t* out) {
    return NqRODom::GetAttrFlags(node, attribute,
                                 "bold;italic;underline;strike;overline;fixedwidth", ';', out);
}

bool NqPaint::parseTextAlign(const NqRODomNode* node, const char* attribute, uint32_t* out) {
    const char* v = NqRODom::GetAttr(node, attribute);
    if (!v) return false;
    static const char* const kNames[kAlignCount] = {"start", "middle", "end"};
    for (uint32_t i = 0; i < kAlignCount; i++) {
        if (!std::strcmp(v, kNames[i])) {
            *out = i;
            return true;
        }
    }
    return false;
}
