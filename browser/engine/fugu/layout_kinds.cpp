// Element kinds: a select list's presentation, unknown "pict:" objects, a body's colours.
#include <cstring>
#include <strings.h>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

int32_t LayoutSelectPresentation(const LayoutNode* select, const LayoutState* state, uint16_t hint,
                                 uint8_t hintByte, uint32_t handle) {
    bool popup = hintByte != 0;
    if (!popup && handle) {
        NqMID* m = word_ptr<NqMID>(handle);
        const auto* data = static_cast<const uint8_t*>(NqMidGetPtr(m));
        popup = data && NqMidGetSize(m) > 936 && (data[936] & 0x40);
    }
    int32_t code = popup ? 11 : hint ? 14 : 7;
    char v[32];
    if (LayoutProperty(state, select->desc, kPropType, v, sizeof v)) {
        if (!strcasecmp(v, "popup") || !strcasecmp(v, "spin")) code = 11;
        else if (!strcasecmp(v, "radio")) code = 12;
        else if (!strcasecmp(v, "list")) code = 8;
    } else if (LayoutProperty(state, select->desc, kPropMethod, v, sizeof v) && !strcasecmp(v, "alpha")) {
        code = 18;
    }
    if (LayoutProperty(state, select->desc, kPropMultiple, v, sizeof v) &&
        (!strcasecmp(v, "true") || !strcasecmp(v, "multiple")))
        code = 9;
    return code;
}

int32_t LayoutObjectIsUnknownPict(const LayoutNode* object, const LayoutState* state) {
    char v[256];
    if (!LayoutProperty(state, object->desc, kPropData, v, sizeof v) || strncmp(v, "pict:", 5) != 0)
        return 0;
    uint32_t icon = LayoutIconImage(v, 0, 0, 0);
    if (!icon) return 1;
    GlueMemRelease(word_ptr<NqMID>(icon));
    return 0;
}

void LayoutBodyColours(LayoutState* state, const LayoutNode* body) {
    char v[64];
    if (LayoutProperty(state, body->desc, kPropText, v, sizeof v)) {
        state->textAttr.color = LayoutParseColor(v, state->textAttr.color);
    }
    // link first, vlink second, alink third (the link colour until alink gives its own).
    const int32_t kNames[3] = {kPropLink, kPropVlink, kPropAlink};
    for (int32_t i = 0; i < 3; i++)
        if (LayoutProperty(state, body->desc, kNames[i], v, sizeof v)) {
            state->linkColours[i] = (LayoutParseColor(v, 0) & 0xFFFFFF) | kLinkColourGiven;
        }
    if (!(state->linkColours[2] & kLinkColourGiven)) state->linkColours[2] = state->linkColours[0];
}
