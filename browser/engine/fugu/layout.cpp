// LayoutDocument: the layout entry. Prepares the draw list and the layout state, decides
// whether the document is a single-select card, resolves style, title and direction, runs the
// walk and hands the list back ready to paint.
#include <cstring>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/drawvars.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/blockregion.h"
#include "browser/engine/fugu/drawatt.h"
#include "browser/engine/framework/util/strutil.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/engine/fugu/progrend.h"
#include "browser/engine/glue/tv_draw.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

NqMID* mid(uint32_t w) {
    return word_ptr<NqMID>(w);
}

// The draw-list index of the select whose options are being laid out.
int16_t g_parent_index = 0;

uint32_t copy_or_empty(uint32_t handle) {
    if (handle) return UIMemCopy(handle);
    NqMID* m = StrNewEmptyMID();
    return m ? ptr_word(m) : 0;
}

// Exactly one select before any input, anchor or button box, in document order.
bool single_select(const LayoutNode* start, WBXMLDoc* doc, uint32_t style) {
    MemList stack;
    MemListInit(&stack, 5);
    LayoutNode cur = *start;
    int32_t selects = 0;
    bool stopped = false;
    bool entered = false; // cur was just popped: take its sibling
    int32_t endDesc = 0;  // the END token of the element just popped
    for (;;) {
        if (!entered && cur.kind != kKindNone) {
            if (cur.kind == kKindInput || cur.kind == kKindAnchor || cur.kind == kKindButtonBox) {
                stopped = true;
                break;
            }
            if (cur.kind == kKindSelect) {
                if (++selects > 1) break;
            } else {
                LayoutNode child;
                if (FirstChildNode(&child, &cur, doc)) {
                    // The open element as a snapshot record: the style lookups of its children
                    // read the stack as the walk's ancestors.
                    NqMID* m = GlueMemAlloc(int32_t(sizeof(LayoutSnapshot)), 0);
                    if (!m) break;
                    auto* saved = static_cast<LayoutSnapshot*>(NqMidGetPtr(m)); // zeroed
                    saved->node = cur;
                    saved->node.expanded = 1;
                    if (!HandleListPush(&stack, ptr_word(m))) {
                        GlueMemRelease(m);
                        break;
                    }
                    LayoutClassifyChild(&child, doc, style, stack);
                    cur = child;
                    continue;
                }
            }
        }
        if (MemListIsEmpty(&stack)) break; // the start node has no siblings of interest
        LayoutNode next;
        if (endDesc && entered) NextSiblingAfterEnd(&next, &cur, endDesc, doc, style, stack);
        else NextSiblingElement(&next, &cur, doc, style, stack);
        endDesc = 0;
        if (next.kind != kKindNone) {
            cur = next;
            entered = false;
            continue;
        }
        if (WBXMLDescKind(next.desc) == kWBXMLEnd) endDesc = next.desc;
        uint32_t h = HandleListPop(&stack);
        cur = static_cast<LayoutSnapshot*>(NqMidGetPtr(mid(h)))->node;
        GlueMemRelease(mid(h));
        entered = true;
    }
    while (!MemListIsEmpty(&stack))
        GlueMemRelease(mid(HandleListPop(&stack)));
    return !stopped && selects == 1;
}

} // namespace

void LayoutResetState() {
    g_parent_index = 0;
    DrawAttResetCaches();
}

int16_t LayoutParentIndex() {
    return g_parent_index;
}

void LayoutSetParentIndex(int16_t index) {
    g_parent_index = index;
}

void FuguObjectRetain(NqMID* card) {
    if (!card) return;
    const auto* saved = static_cast<const LayoutSavedCard*>(NqMidGetPtr(card));
    if (saved && NqMidGetSize(card) >= int32_t(sizeof(LayoutSavedCard))) {
        if (saved->fieldValues) GlueMemRetain(mid(saved->fieldValues));
        if (saved->undecoded) GlueMemRetain(mid(saved->undecoded));
        if (saved->plugins) GlueMemRetain(mid(saved->plugins));
        if (saved->cardValues) GlueMemRetain(mid(saved->cardValues));
    }
    GlueMemRetain(card);
}

void FuguObjectRelease(NqMID* card) {
    if (!card) return;
    const auto* saved = static_cast<const LayoutSavedCard*>(NqMidGetPtr(card));
    if (saved && NqMidGetSize(card) >= int32_t(sizeof(LayoutSavedCard))) {
        if (saved->fieldValues) GlueMemRelease(mid(saved->fieldValues));
        if (saved->undecoded) GlueMemRelease(mid(saved->undecoded));
        if (saved->plugins) GlueMemRelease(mid(saved->plugins));
        if (saved->cardValues) GlueMemRelease(mid(saved->cardValues));
    }
    GlueMemRelease(card);
}

namespace {
int32_t layout_document(DrawList* drawList, LayoutNode* node, WBXMLDoc* givenDoc,
                        const LayoutRequest* request);
} // namespace

// The layout keeps the measures of its short texts while it runs (the drawing glue's cache).
int32_t LayoutDocument(DrawList* drawList, LayoutNode* node, WBXMLDoc* givenDoc,
                       const LayoutRequest* request) {
    TVDrawMeasureCacheBegin();
    int32_t result = layout_document(drawList, node, givenDoc, request);
    TVDrawMeasureCacheEnd();
    return result;
}

namespace {
int32_t layout_document(DrawList* drawList, LayoutNode* node, WBXMLDoc* givenDoc,
                        const LayoutRequest* request) {
    uint16_t mode = request->mode;
    NqMID* docHolder;
    WBXMLDoc* doc = LayoutDocHold(givenDoc, &docHolder);
    if (!doc) return 0;
    drawList->savedState = 0;
    // A layout made again while regions of the last one were pending drops them first.
    if (drawList->regions) ProgressiveRelease(drawList);
    drawList->regions = 0;
    if (mode == 0 || mode == 1) TVNotifyCardLayout(1);
    if (!request->continues) g_parent_index = 0;
    LayoutState state;
    memset(&state, 0, sizeof state);
    if (mode != 5 && mode != 7) UICardLayoutBegin();
    // A picture or style arrived: the blocks of the previous layout may be reused.
    const uint32_t documentKey = DrawVarsDocumentKey(doc);
    BlockRegions kept;
    BlockRegionsDetach(drawList, documentKey, uint32_t(node->desc),
                       mode == 0 && request->reuseBlocks, &kept);
    DrawListBeginLayout(drawList, mode, request, mode == 4 ? 4 : 0);
    BlockRegionsAttach(drawList, &kept, documentKey);
    if (mode == 4) drawList->flags |= kDrawListRelayout;
    LayoutStateInit(&state, uint16_t(drawList->width > 0 ? drawList->width : 0), 7);
    const LayoutSavedCard* saved =
        request->savedState ? static_cast<const LayoutSavedCard*>(NqMidGetPtr(mid(request->savedState)))
                            : nullptr;
    // A saved card applies only to the card it was saved from.
    if (saved && (NqMidGetSize(mid(request->savedState)) < int32_t(sizeof(LayoutSavedCard)) ||
                  (saved->cardElement && (saved->cardElement != uint32_t(node->desc) ||
                                            saved->document != DrawVarsDocumentKey(doc)))))
        saved = nullptr;
    uint32_t fieldValues = request->fieldValues ? request->fieldValues
                                                : saved ? saved->fieldValues : 0;
    state.savedType = saved ? saved->undecoded : 0;
    state.drawList = ptr_word(drawList);
    state.doc = ptr_word(doc);
    if (request->optionB != 0 || request->optionA == 0) state.flagsB |= kFlagsBOptionB;
    if (request->optionB == 0 && request->optionA == 0) state.flagsB |= kFlagsBBothZero;
    if (request->passValue) state.flagsA |= kFlagsAPassValue;
    state.passValue = request->passValue;
    state.extra = request->extra;
    state.window = request->window;
    // A new page in the window starts its resource list again; a layout that may reuse the
    // blocks of the last one keeps what they loaded.
    if ((mode == 0 || mode == 1) && !request->continues && !request->reuseBlocks)
        PageResourcesClear(request->window);
    state.softKeyElements = request->softKeyElements;
    state.borderColor = 0x12345678;
    state.borderLight = 0xC0C0C0;
    state.borderDark = 0x808080;
    state.mode = mode;
    if (mode == 5 || mode == 7) {
        if (request->nestedFlags & 1) state.flagsC |= kFlagsCNoFieldValues;
    } else if (!fieldValues) {
        state.flagsC |= kFlagsCNoFieldValues;
    }
    if (mode != 0) drawList->flags |= kDrawListNonProgressive;
    drawList->variables = copy_or_empty(request->variables);
    if (saved && saved->cardValues && drawList->variables)
        drawList->variables = ptr_word(VarsMerge(mid(drawList->variables), mid(saved->cardValues)));
    if (mode != 5 && mode != 7) drawList->rootElement = uint32_t(node->desc);
    drawList->fieldValues = copy_or_empty(fieldValues);
    state.variables = drawList->variables;
    state.fieldValues = drawList->fieldValues;
    drawList->extra = request->extra;
    state.savedState = saved ? request->savedState : 0;
    bool progressive = !(drawList->flags & kDrawListNonProgressive);
    if (progressive && request->savedState) {
        FuguObjectRetain(mid(request->savedState));
        GlueMemRetain(mid(request->savedState));
    }
    LineInfoReset(&state, state.lineHeight);
    if (mode == 0 || mode == 1 || mode == 2 || mode == 5 || mode == 7) {
        state.style = CssDocumentStyle(doc, (state.flagsB & kFlagsBBothZero) ? 1 : 0,
                                       request->styleSheet, mode);
    } else {
        if (request->styleSheet) CssStyleRelease(request->styleSheet);
        state.style = 0;
    }
    drawList->style = state.style;
    if (drawList->variables) WBXMLSetVarList(doc, mid(drawList->variables));
    // The soft keys' labels read the card's variables: the list's own from here on.
    SoftKeysFromDocument(doc, request->softKeyElements, kSoftKeyEntries, drawList->softKeys,
                         request->optionA == 0);
    MemListInit(&state.ancestors, 5);
    if (mode != 5 && mode != 7) LayoutClassifyNode(node, doc, state.style, state.ancestors, 1);
    else state.noWrap = 1;
    if (single_select(node, doc, state.style)) state.flagsC |= kFlagsCSingleSelect;
    // Title.
    const LayoutWindow* window =
        request->window ? static_cast<const LayoutWindow*>(NqMidGetPtr(mid(request->window))) : nullptr;
    char title[256];
    if (window && !(window->titleFlags & 1) &&
        LayoutProperty(&state, node->desc, kPropTitle, title, sizeof title)) {
        TVApplyTitleSetting(title);
        if (drawList->mode == 0) drawList->flags |= kDrawListTitleShown;
    } else if (drawList->mode == 0) {
        TVApplyTitleSetting(nullptr);
        drawList->flags |= kDrawListTitleShown;
    }
    drawList->flags &= ~kDrawListTitleWanted;
    LayoutReadDirection(&state, node);
    int32_t result = 0;
    if (mode == 4) {
        NqAssertFailed("!\"should not be here - ITS 1088116\"", "src/tovaro/src/fugu/table", 0);
    } else if (!progressive) {
        result = LayoutElementContent(node, drawList, &state, nullptr, nullptr, 0, nullptr) ? 1 : 0;
        if (drawList->mode == 0 && !(drawList->flags & kDrawListTitleShown)) {
            TVApplyTitleSetting(nullptr);
            drawList->flags |= kDrawListTitleShown;
        }
    } else {
        BlockRegionsStart(drawList, &state, node);
        ProgressiveBegin(drawList, &state, node);
        result = ProgressiveFirstRegion(drawList, &state, node) ? 1 : 0;
        if (request->savedState) {
            FuguObjectRelease(mid(request->savedState));
            GlueMemRelease(mid(request->savedState));
        }
    }
    drawList->flags &= ~kDrawListRunning;
    LayoutResolveAccessKeys(drawList, &state);
    if (mode == 0 || mode == 1) UICardLayoutDone(drawList, state.window);
    LayoutReleasePending(&state.accessKeys);
    bool focusSelect = (state.flagsC & kFlagsCSingleSelect) && window && (window->focusFlags & 0x20);
    if (mode != 4)
        DrawListFinishLayout(drawList, node, &state, state.savedState, focusSelect, mode == 6);
    if (drawList->mode != 5 && drawList->mode != 7) {
        int32_t presentation = (state.flagsC & kFlagsCSingleSelect) ? 2 : 1;
        drawList->presentation = uint8_t(presentation);
        UICardSetPresentation(presentation);
    }
    DrawListResume(drawList);
    if (mode != 5 && mode != 7) UICardLayoutEnd();
    TVSetNavigationKeys(BrowserHandleCommandKey(229), BrowserHandleCommandKey(238));
    while (!MemListIsEmpty(&state.ancestors)) // a walk leaves none; a stale one is a fault
        GlueMemRelease(mid(HandleListPop(&state.ancestors)));
    drawList->complete = uint8_t(result);
    if (ProgressiveDone(drawList)) BlockRegionsFinish(drawList); // what was not reused goes
    LayoutDocRelease(docHolder);
    return mode == 4 ? 0 : 1;
}
} // namespace
