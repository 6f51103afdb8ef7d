// Small boxes that manage the line around them: horizontal rules, the separators that open and
// close option groups and field sets, progress boxes, do elements; and the float extents and
// clearance that picture placement and rules share.
#include <cstring>
#include <strings.h>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/text_run.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

NqMID* mid(uint32_t w) {
    return word_ptr<NqMID>(w);
}

int16_t sat16(int32_t v) {
    return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

} // namespace

void DrawListFloatExtents(DrawList* list, const LayoutState* state, int16_t y, int16_t* leftW,
                          int16_t* rightW, int16_t* bottom) {
    int32_t l = 0, r = 0, b = 0;
    const int32_t first = DrawListFirstFloat(list);
    for (int32_t i = first < 0 ? 0 : first; first >= 0 && i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        if (d && (d->placement == 3 || d->placement == 4) && d->y <= y && y < d->y + d->height) {
            if (d->placement == 3) {
                int32_t w = d->x + d->width - state->leftEdge;
                if (w > l) l = w;
            } else {
                int32_t w = int32_t(state->rightEdge) - d->x;
                if (w > r) r = w;
            }
            if (d->y + d->height > b) b = d->y + d->height;
        }
        DrawListUnlockItem(list, i);
    }
    *leftW = sat16(l);
    *rightW = sat16(r);
    *bottom = sat16(b);
}

int16_t LayoutClearHeight(const LayoutState* state, const LayoutNode* element) {
    char v[16];
    if (!element || (!LayoutProperty(state, element->desc, kPropClear, v, sizeof v) &&
                     !LayoutProperty(state, element->desc, kPropClearAttr, v, sizeof v)))
        return 0;
    bool left = !strcasecmp(v, "left") || !strcasecmp(v, "both") || !strcasecmp(v, "all");
    bool right = !strcasecmp(v, "right") || !strcasecmp(v, "both") || !strcasecmp(v, "all");
    if (!left && !right) return 0;
    DrawList* list = LayoutList(state);
    int32_t y = 0;
    const int32_t first = DrawListFirstFloat(list);
    for (int32_t i = first < 0 ? 0 : first; first >= 0 && i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        if (d && ((left && d->placement == 3) || (right && d->placement == 4)) &&
            d->y + d->height > y)
            y = d->y + d->height;
        DrawListUnlockItem(list, i);
    }
    return sat16(y);
}

void LayoutHorizontalRule(DrawList* drawList, LayoutState* state, LayoutNode* element,
                          int32_t withinLine) {
    int32_t thickness = -1;
    uint32_t color = TVWidgetColorForFlags(8);
    int32_t room = int32_t(state->rightEdge) - state->leftEdge - state->lineWidth;
    const int16_t full = sat16(int32_t(state->rightEdge) - state->leftEdge);
    int32_t width = 0, height = 0, size = 0;
    int32_t widthGiven = 0, heightGiven = 0, sizeGiven = 0;
    if (element) {
        width = ReadLength(state, element->desc, kPropWidth, 0, full, nullptr, &widthGiven);
        height = ReadLength(state, element->desc, kPropHeight, 0, 0, nullptr, &heightGiven);
        size = ReadLength(state, element->desc, kPropSize, 0, 0, nullptr, &sizeGiven);
        char v[32];
        if (LayoutProperty(state, element->desc, kPropColor, v, sizeof v)) color = LayoutParseColor(v, color);
    }
    if (!widthGiven || width < 0 || width > full) width = full;
    else if (width == 0) width = 1;
    if (width < 0) width = 0; // indented past the right edge: an empty rule
    thickness = heightGiven ? height : sizeGiven ? size : 1;
    if (thickness <= 0) thickness = 1;
    uint32_t h = DrawableNew(state, kKindHr, 0);
    if (!h) return;
    auto* d = static_cast<Drawable*>(NqMidGetPtr(mid(h)));
    d->element = element ? uint32_t(element->desc) : 0;
    if (!withinLine || room <= 0) {
        int16_t below = LayoutClearHeight(state, element);
        if (below) LineBreak(drawList, state, below, 0, 0, 0, 0);
        else LineBreak(drawList, state, 0, 0, 0, 0, 0);
    } else {
        int16_t leftW, rightW, bottom;
        DrawListFloatExtents(drawList, state, state->curY, &leftW, &rightW, &bottom);
        d->placement = (!leftW && rightW) ? 0 : (leftW && !rightW) ? 2 : 1;
        width = room - leftW - rightW;
        if (width < 1) width = 1;
    }
    RulePart* rp = GetRuleData(d);
    rp->color = color;
    rp->word = 0;
    d->leftLimit = int16_t(state->leftEdge);
    d->rightLimit = int16_t(state->rightEdge);
    d->x = sat16(state->leftEdge + state->lineWidth);
    d->y = state->curY;
    d->width = sat16(width);
    d->height = sat16(thickness + 2 * 0);
    int32_t right = int32_t(state->rightEdge) - (state->leftEdge + state->lineWidth + width);
    d->spaceRight = sat16(right < 0 ? 0 : right);
    if (state->lineInfo[2] == 0 || d->height > state->lineInfo[0]) state->lineInfo[0] = d->height;
    state->lineInfo[2]++;
    state->lineWidth = uint16_t(state->rightEdge - state->leftEdge);
    LineBreak(drawList, state, 0, 1, 0, 0, 0);
    if (!withinLine) {
        d->flags &= uint16_t(~kDrawSeparator);
        d->placement = 1;
        char v[16];
        if (element && (LayoutProperty(state, element->desc, kPropTextAlign, v, sizeof v) ||
                        LayoutProperty(state, element->desc, kPropAlign, v, sizeof v))) {
            if (!strcasecmp(v, "left")) d->placement = 0;
            else if (!strcasecmp(v, "center")) d->placement = 1;
            else if (!strcasecmp(v, "right")) d->placement = 2;
        }
        // The placement moves a narrower rule within the line.
        int32_t spare = full - width;
        if (spare > 0 && d->placement) d->x = sat16(d->x + (d->placement == 1 ? spare / 2 : spare));
    } else {
        d->flags |= kDrawSeparator;
        int16_t leftW, rightW, bottom;
        DrawListFloatExtents(drawList, state, d->y, &leftW, &rightW, &bottom);
        if (d->placement == 2) d->x = sat16(d->x + leftW);
        else if (d->placement == 1) d->x = sat16(d->x + leftW);
    }
    if (!drawList) {
        NqAssertFailed("dl", "src/tovaro/src/fugu/drawable", 572);
        DrawableFree(h);
        return;
    }
    DrawListAppend(drawList, h);
}

void LayoutGroupSeparator(DrawList* drawList, LayoutNode* element, LayoutState* state,
                          int32_t withLabel) {
    int16_t below = LayoutClearHeight(state, element);
    if (below) LineBreak(drawList, state, below, 0, 0, 0, 0);
    else LineBreak(drawList, state, 0, 0, 0, 0, 0);
    if (withLabel) {
        char label[256];
        if (drawList && LayoutProperty(state, element->desc, kPropLabel, label, sizeof label) && label[0])
            TextRunAdd(drawList, state, label, 0);
        if (LayoutPropertyIs(state, element->desc, kPropDisabled, "disabled"))
            state->flagsB |= kFlagsBDisabled;
    }
    state->lineWidth = 0;
    LayoutHorizontalRule(drawList, state, nullptr, 1);
}

int16_t LayoutProgress(Drawable* box, LayoutState* state, LayoutNode* element) {
    int16_t room = sat16(int32_t(state->rightEdge) - state->leftEdge);
    ProgressPart* pp = GetProgressData(box);
    char v[128];
    if (pp && LayoutProperty(state, element->desc, kPropId, v, sizeof v)) {
        NqMID* m = GlueMemNewFromBytes(v, int32_t(strlen(v)) + 1);
        pp->id = m ? ptr_word(m) : 0;
    }
    int32_t present;
    int16_t width = ReadLength(state, element->desc, kPropWidth, 0, room, nullptr, &present);
    int16_t height = ReadLength(state, element->desc, kPropHeight, 0, 0, nullptr, &present);
    DrawList* list = LayoutList(state);
    LineBreak(list, state, 0, 0, 0, 0, 0);
    TVProgressSize(room, &width, &height);
    if (width > room) width = room;
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    LayoutPlaceOnLine(box, state, width, height);
    LineBreak(list, state, 0, 1, 0, 0, 0);
    return 0;
}

// The widget hook: this system draws no widget elements of its own, so every `widget` child
// answers 0 and its parent is laid out by its own kind.
int32_t LayoutWidgetHook(LayoutNode*, LayoutState*) {
    return 0;
}


int32_t LayoutDoElement(LayoutNode* element, DrawList* drawList, LayoutState* state) {
    auto as_button = [&]() {
        LayoutNode button = *element;
        button.kind = kKindButtonBox;
        LayoutAddElement(state, &button, 0, drawList, 0, nullptr);
        return 3;
    };
    if (LayoutPropertyIs(state, element->desc, kPropType, "button")) return as_button();
    WBXMLDoc* doc = LayoutDoc(state);
    uint32_t opened = LayoutOpenChildren(state, element);
    LayoutNode child;
    FirstChildElement(&child, element, doc, state->style, state->ancestors);
    int32_t answer = 0;
    while (child.kind != kKindNone && !answer) {
        if (child.kind == kKindWidget) answer = LayoutWidgetHook(&child, state);
        LayoutNode next;
        NextSiblingElement(&next, &child, doc, state->style, state->ancestors);
        child = next;
    }
    LayoutCloseChildren(state, opened);
    return answer == 3 ? as_button() : answer;
}
