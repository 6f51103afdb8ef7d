// Width measuring: how wide an element is when laid out alone, the widest item of a select or
// list, and the marker area of a list's items. Measuring walks without a draw list.
#include <cstring>

#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/engine/fugu/table.h"
#include "ruda/arm/cpu.h"

int16_t SelectOptionsWidth(LayoutNode* node, LayoutState* state, int32_t mode, int32_t restore) {
    LayoutState saved = *state;
    int16_t result = 0;
    state->flagsA |= kFlagsAMeasuring;
    if (mode == 0) BeginElement(nullptr, node, state, 0);
    state->leftEdge = 0;
    WBXMLDoc* doc = LayoutDoc(state);
    uint32_t opened = LayoutOpenChildren(state, node);
    LayoutNode child;
    FirstChildElement(&child, node, doc, state->style, state->ancestors);
    while (child.kind != kKindNone) {
        state->lineWidth = 0;
        int16_t w = -1;
        if (child.kind == kKindOptgroup) {
            w = SelectOptionsWidth(&child, state, mode, 0);
        } else if (child.kind == kKindItem) {
            int16_t lw = 0;
            LayoutElementContent(&child, nullptr, state, &lw, nullptr, mode, nullptr);
            w = lw;
            // Each item measures with its own number.
            if (state->itemCounter < 0x7FFFFFFF) state->itemCounter++;
        }
        if (w > result) result = w;
        LayoutNode next;
        NextSiblingElement(&next, &child, doc, state->style, state->ancestors);
        child = next;
    }
    LayoutCloseChildren(state, opened);
    if (restore) RestoreLayoutState(state, &saved);
    return result;
}

int16_t ItemAreaWidth(LayoutNode* node, LayoutState* state) {
    if (node->kind == kKindDl) return 13;
    return SelectOptionsWidth(node, state, 1, 1);
}

int16_t ElementWidth(LayoutNode* node, WBXMLDoc* givenDoc, uint8_t kind, uint8_t fontClass) {
    NqMID* docHolder;
    WBXMLDoc* doc = LayoutDocHold(givenDoc, &docHolder);
    if (!doc) return 0;
    int16_t viewWidth, viewHeight;
    TVDrawGetViewSize(&viewWidth, &viewHeight);
    LayoutState state;
    LayoutStateInit(&state, uint16_t(viewWidth > 0 ? viewWidth : 0), fontClass);
    state.flagsA |= kFlagsAMeasuring;
    state.doc = ptr_word(doc);
    state.style = CssDocumentStyle(doc, 0, 0, fontClass);
    MemListInit(&state.ancestors, 5);
    node->kind = kind;
    int32_t w;
    if (kind == kKindSelect) {
        state.selectFlag = 1;
        w = SelectOptionsWidth(node, &state, 0, 1) + ItemAreaWidth(node, &state);
        if (w < 0 || w > 32767) w = state.rightEdge;
    } else if (kind == kKindTable) {
        w = LayoutTable(node, nullptr, &state, nullptr);
    } else {
        int16_t lw = 0;
        LayoutElementContent(node, nullptr, &state, &lw, nullptr, 0, nullptr);
        w = lw;
    }
    if (state.style) CssStyleRelease(state.style);
    LayoutReleasePending(&state.accessKeys);
    LayoutDocRelease(docHolder);
    w += 2 * FontClassMargin(fontClass);
    return int16_t(w > 32767 ? 32767 : w);
}

void ListWidthPush(ListWidthStack* stack, int32_t indent, int32_t* current, int32_t* maxWidth) {
    if (!stack || stack->depth >= kListWidthLevels || stack->depth < 0) return;
    if (stack->depth == 0) {
        if (*current > *maxWidth) *maxWidth = *current;
        *current = 0;
    }
    stack->width[stack->depth] = stack->depth ? indent : 0;
    stack->max[stack->depth] = 0;
    stack->depth++;
}

void ListWidthAdd(ListWidthStack* stack, int32_t width) {
    if (stack && stack->depth > 0 && stack->depth <= kListWidthLevels)
        stack->width[stack->depth - 1] += width;
}

void ListWidthPop(ListWidthStack* stack, int32_t indent, int32_t* current, int32_t* maxWidth,
                  uint8_t kind) {
    if (!stack || stack->depth <= 0 || stack->depth > kListWidthLevels) return;
    int32_t level = stack->depth - 1;
    if (kind >= kKindUl && kind <= kKindDl) {
        int32_t m = stack->max[level] > stack->width[level] ? stack->max[level] : stack->width[level];
        m += indent;
        stack->depth--;
        if (level == 0) *current += m;
        else if (m > stack->width[level - 1]) stack->width[level - 1] = m; // to the level above
        if (*current > *maxWidth) *maxWidth = *current;
    } else if (kind == kKindItem) {
        if (stack->width[level] > stack->max[level]) stack->max[level] = stack->width[level];
        stack->width[level] = 0;
        if (stack->depth > 2) stack->width[level - 1] += indent;
    }
}
