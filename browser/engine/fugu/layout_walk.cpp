// LayoutElementContent: the element walk. Document order without recursion of its own: every
// element whose children are entered leaves one snapshot handle on the state's `ancestors`
// until it is closed, and every exit closes what the walk opened, so the state is balanced on
// return. Only zoom, nested option boxes and tables walk again inside a walk.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/fugu/blockregion.h"
#include "browser/engine/fugu/text_run.h"
#include "browser/engine/fugu/drawvars.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/engine/fugu/progrend.h"
#include "browser/engine/fugu/table.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

constexpr int32_t kMeasureLevels = 5;
constexpr int16_t kSelectControlWidth = 60;

// Width accumulators of nested lists while measuring; a sixth level is not tracked.
struct MeasureStack {
    int16_t width[kMeasureLevels];
    int32_t depth; // levels pushed, tracked or not
};

void measure_push(MeasureStack* m) {
    if (m->depth < kMeasureLevels) m->width[m->depth] = 0;
    m->depth++;
}

void measure_pop(MeasureStack* m, int16_t* lineWidth, int16_t* maxWidth) {
    if (m->depth <= 0) return;
    m->depth--;
    if (m->depth >= kMeasureLevels) return;
    int16_t w = m->width[m->depth];
    // A list's width is its widest item: it counts once on the enclosing line.
    if (m->depth > 0 && m->depth <= kMeasureLevels) {
        int16_t& outer = m->width[m->depth - 1];
        if (w > outer) outer = w;
    } else if (w > *lineWidth) {
        *lineWidth = w;
    }
    if (maxWidth && *lineWidth > *maxWidth) *maxWidth = *lineWidth;
}

int16_t clamp16(int32_t v) {
    return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

uint32_t NoWrapEnter(uint8_t kind, LayoutState* state) {
    uint32_t saved = state->noWrap;
    if (kind == kKindHr || kind == kKindInput || kind == kKindTable || kind == kKindButtonBox)
        state->noWrap = 0;
    return saved;
}

bool is_block_kind(uint8_t k) {
    return k == kKindP || k == kKindDiv || k == kKindFieldset || k == kKindAnchor || k == kKindA ||
           k == kKindBody || k == kKindQ || k == kKindItem || k == kKindOptgroup || k == kKindTd ||
           k == kKindTh || k == kKindLabel;
}

// The width a node adds to the measured line.
int16_t node_width(LayoutNode* cur, LayoutState* state, int16_t* lineWidth) {
    int16_t w = 0;
    switch (cur->kind) {
    case kKindNbsp: return DrawAttrSpaceWidth(&state->textAttr);
    case kKindBr:
        *lineWidth = 0;
        state->lineWidth = 0;
        return 0;
    case kKindText: case kKindImg: case kKindInput: case kKindButton: case kKindCheckbox:
    case kKindHiddenInput: case kKindRadio: case kKindReset: case kKindSubmit:
    case kKindButtonBox: case kKindObject:
        state->lineWidth = uint16_t(*lineWidth > 0 ? *lineWidth : 0);
        LayoutAddElement(state, cur, 0, nullptr, 0, &w);
        return w;
    case kKindAnchor: return 0; // its label is measured as its content
    case kKindSelect: return kSelectControlWidth;
    case kKindItem: return LayoutItemWidth(cur, state);
    case kKindTable: return 0;
    default: {
        int32_t present;
        int32_t o = ReadLength(state, cur->desc, kPropMarginLeft, 0, 0, nullptr, &present) +
                    ReadLength(state, cur->desc, kPropMarginRight, 0, 0, nullptr, &present) +
                    ReadLength(state, cur->desc, kPropPaddingLeft, 0, 0, nullptr, &present) +
                    ReadLength(state, cur->desc, kPropPaddingRight, 0, 0, nullptr, &present);
        if (state->inTable && !state->cellOpen) {
            state->pendingCellWidth = uint16_t(clamp16(state->pendingCellWidth + o));
            return 0;
        }
        return clamp16(o);
    }
    }
}

void show_title(DrawList* list, LayoutState* state, LayoutNode* node) {
    LayoutNode child;
    FirstChildElement(&child, node, LayoutDoc(state), state->style, state->ancestors);
    char title[256];
    title[0] = 0;
    if (child.kind == kKindText) {
        uint32_t h = LayoutNodeText(&child, LayoutDoc(state), 0);
        if (h) {
            snprintf(title, sizeof title, "%s", static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(h))));
            GlueMemRelease(word_ptr<NqMID>(h));
        }
    }
    TVApplyTitleSetting(title);
    if (list && list->mode == 0) list->flags |= kDrawListTitleShown;
}

// The label of a frame or area link: its title, else alt, else href.
void frame_link(LayoutNode* cur, DrawList* list, LayoutState* state) {
    char label[256];
    if (!LayoutProperty(state, cur->desc, kPropTitle, label, sizeof label) &&
        !LayoutProperty(state, cur->desc, kPropAlt, label, sizeof label) &&
        !LayoutProperty(state, cur->desc, kPropHref, label, sizeof label))
        return;
    uint32_t link = state->linkElement;
    TextAttr attr = state->textAttr;
    uint32_t align = state->textAlign;
    state->textAlign = 0;
    LineBreak(list, state, 0, 0, 0, 0, 0);
    TextRunAdd(list, state, TVGetResource(cur->kind == kKindArea ? 5152 : 5153), 0);
    LineLinkChange(state);
    state->linkElement = uint32_t(cur->desc);
    LayoutElementTextAttr(state, cur);
    state->textAttr.font |= kAttrUnderline;
    TextRunAdd(list, state, label, 1);
    LineBreak(list, state, 0, 0, 0, 0, 0);
    LineLinkChange(state);
    state->linkElement = link;
    state->textAttr = attr;
    state->textAlign = align;
}

bool sound_allowed(const LayoutState* state) {
    if (!BrowserConfigGetBool("browser:disable.sound")) return true;
    if (!state->window) return false;
    const auto* w = static_cast<const LayoutWindow*>(NqMidGetPtr(word_ptr<NqMID>(state->window)));
    return w && (w->soundFlags & 0x10);
}

// The element starts of the walk; answers whether to descend.
bool element_start(LayoutNode* cur, DrawList* list, LayoutState* state, uint32_t saved,
                   bool descend, int16_t* passThrough) {
    switch (cur->kind) {
    case kKindShy:
        state->flagsC |= kFlagsCShyAfterText;
        return false;
    case kKindDo:
        if (list) LayoutDoElement(cur, list, state);
        return false;
    case kKindZoom: {
        LayoutState copy = *state;
        state->leftEdge = uint16_t(state->leftEdge + 5);
        state->linkElement = 0;
        // The contents' selectors see the zoom as their parent.
        const uint32_t opened = LayoutOpenChildren(state, cur);
        LayoutNode child;
        FirstChildElement(&child, cur, LayoutDoc(state), state->style, state->ancestors);
        while (child.kind != kKindNone) {
            LayoutElementContent(&child, list, state, nullptr, nullptr, 0, passThrough);
            LayoutNode next;
            NextSiblingElement(&next, &child, LayoutDoc(state), state->style, state->ancestors);
            child = next;
        }
        LayoutCloseChildren(state, opened);
        // The content keeps the height it took.
        int16_t y = state->curY;
        uint16_t lw = state->lineWidth;
        int16_t info[12];
        memcpy(info, state->lineInfo, sizeof info);
        RestoreLayoutState(state, &copy);
        state->curY = y;
        state->lineWidth = lw;
        memcpy(state->lineInfo, info, sizeof info);
        return false;
    }
    case kKindBr: {
        int16_t y = state->curY;
        LineBreak(list, state, 0, 0, 0, 0, 0);
        if (state->curY == y)
            state->curY = clamp16(state->curY + DrawAttrLineHeight(&state->textAttr, 0));
        // "clear": below the floats it names.
        int16_t below = LayoutClearHeight(state, cur);
        if (below > state->curY) state->curY = below;
        state->flagsB &= uint8_t(~kFlagsBBreakAnchor);
        return descend;
    }
    case kKindHidden: case kKindProgress: case kKindInput: case kKindObject: case kKindWmlRoot:
    case kKindNoframes:
        state->noWrap = saved;
        return false;
    case kKindFrame: case kKindArea:
        if (list) frame_link(cur, list, state);
        state->noWrap = saved;
        return cur->kind == kKindArea ? descend : descend;
    case kKindFile: case kKindPhonenum: {
        LineBreak(list, state, 0, 0, 0, 0, 0);
        uint8_t kind = cur->kind;
        cur->kind = kind == kKindFile ? kKindInput : kKindButton;
        LayoutInlineElement(cur, list, state);
        cur->kind = kind == kKindFile ? kKindButton : kKindInput;
        LayoutInlineElement(cur, list, state);
        cur->kind = kind;
        LineBreak(list, state, 0, 0, 0, 0, 0);
        return false;
    }
    case kKindSelect: {
        uint8_t flagsB = state->flagsB;
        if (LayoutPropertyIs(state, cur->desc, kPropDisabled, "disabled")) state->flagsB |= kFlagsBDisabled;
        TextAttr attr = state->textAttr;
        // multiple "true" or "multiple" only (WML's "false" is a single choice).
        bool multiple = LayoutSelectPresentation(cur, state, 0, 0, 0) == kSelectMultiple;
        if (!multiple) {
            // One control: a popup, or a list box for a "size" or a spin.
            DrawAttrInit(kKindSelect, 7, &state->textAttr);
            int16_t w = SelectOptionsWidth(cur, state, 0, 1);
            state->controlElement = uint32_t(cur->desc);
            LayoutAddElement(state, cur, clamp16(w + 16), list, 0, nullptr);
        } else {
            LayoutNode box = *cur;
            box.kind = kKindOptionList;
            LineBreak(list, state, 0, 0, 0, 0, 0);
            int32_t first = list ? list->count : 0;
            LayoutElementContent(&box, list, state, nullptr, nullptr, 0, passThrough);
            if (list)
                LayoutInitOptions(list, first, cur->desc, LayoutFormKey(state), state, 1,
                                  kSelectMultiple);
        }
        state->flagsB = uint8_t((state->flagsB & ~kFlagsBDisabled) | (flagsB & kFlagsBDisabled));
        state->textAttr = attr;
        return false;
    }
    case kKindTable:
        if (LayoutTable(cur, list, state, passThrough) < 0) {
            LineBreak(list, state, 0, 0, 0, 0, 0);
            state->noWrap = saved;
            return descend;
        }
        return false;
    case kKindTitle:
        if (!(state->textAttr.font & kAttrHidden)) show_title(list, state, cur);
        return false;
    case kKindBgsound: {
        char src[8];
        if (sound_allowed(state) && LayoutProperty(state, cur->desc, kPropSrc, src, sizeof src))
            LayoutAddElement(state, cur, 0, list, 0, nullptr);
        return false;
    }
    default:
        state->noWrap = saved;
        return descend;
    }
}

// Closes every element the walk opened above its entry depth.
void close_open(int32_t entryDepth, LayoutNode* cur, LayoutState* state, DrawList* list) {
    while (state->ancestors.count > entryDepth)
        LayoutEndElement(HandleListPop(&state->ancestors), cur, state, list);
}

} // namespace

int32_t LayoutElementContent(const LayoutNode* node, DrawList* drawList, LayoutState* state,
                             int16_t* lineWidth, int16_t* maxWidth, int32_t boxesOnly,
                             int16_t* passThrough) {
    LayoutNode cur = *node;
    const int32_t entryDepth = state->ancestors.count;
    const uint8_t origInTable = state->inTable;
    const bool measuring = lineWidth != nullptr;
    int16_t localPass = 0;
    if (!passThrough) passThrough = &localPass;
    WBXMLDoc* doc = LayoutDoc(state);
    uint8_t prevKind = 0;
    bool first = true;
    MeasureStack acc{};
    int32_t exitLine = 0;
    bool lowMemory = false;
    int32_t endDesc = 0; // the END token of the element just closed
    const bool limited = drawList && !measuring &&
                         (drawList->mode == 0 || drawList->mode >= 5);
    for (;;) {
        if (cur.kind == kKindNone) { exitLine = 1; break; }
        bool leaf = false;
        if (cur.kind == kKindText && LayoutTextIsBlank(&cur, doc)) {
            leaf = true;
        } else if (cur.expanded) {
            if (measuring && (cur.kind == kKindUl || cur.kind == kKindOl || cur.kind == kKindDl ||
                              cur.kind == kKindSelect))
                measure_pop(&acc, lineWidth, maxWidth);
            prevKind = cur.kind;
            leaf = true;
        }
        if (!leaf) {
            bool descend = !boxesOnly;
            bool skip = false;
            if (!measuring) {
                if (!first && ProgressiveCheckBreak(drawList, state, &cur)) skip = true;
                // A block of the previous layout that can be reused is not laid out again.
                if (!skip && !first && drawList && BlockRegionReuse(drawList, state, &cur)) skip = true;
                first = false;
                if (!skip) {
                    LayoutInlineElement(&cur, drawList, state);
                    if (drawList)
                        SoftKeysBindElement(&cur, state, drawList->softKeys, state->softKeyElements);
                }
            } else {
                first = false;
                if (cur.kind == kKindUl || cur.kind == kKindOl || cur.kind == kKindDl ||
                    cur.kind == kKindSelect)
                    measure_push(&acc);
                if (cur.kind == kKindTable && state->cellsEntered) *lineWidth = 0;
                int16_t w = boxesOnly ? LayoutItemWidth(&cur, state) : node_width(&cur, state, lineWidth);
                if (acc.depth > 0 && acc.depth <= kMeasureLevels &&
                    !(cur.kind == kKindUl || cur.kind == kKindOl || cur.kind == kKindDl ||
                      cur.kind == kKindSelect))
                    acc.width[acc.depth - 1] = clamp16(acc.width[acc.depth - 1] + w);
                else
                    *lineWidth = clamp16(*lineWidth + w);
                if (maxWidth) {
                    if (*lineWidth > *maxWidth) *maxWidth = *lineWidth;
                    if (cur.kind == kKindBr || cur.kind == kKindP) *lineWidth = 0;
                }
            }
            if (!skip) {
                if (cur.kind == kKindShy && prevKind == kKindText) {
                    // A soft hyphen right after text marks that text's run.
                    state->flagsC |= kFlagsCShyAfterText;
                    if (drawList && DrawListLastKind(drawList) == kKindText) {
                        Drawable* last = DrawListLockItem(drawList, drawList->count - 1);
                        if (last) last->flags |= kDrawShyMark;
                        DrawListUnlockItem(drawList, drawList->count - 1);
                    }
                } else {
                    state->flagsC &= uint8_t(~kFlagsCShyAfterText);
                }
                if (cur.kind != kKindNbsp && cur.kind != kKindShy) prevKind = cur.kind;
                if (prevKind == kKindText || prevKind == kKindQ) state->flagsA |= kFlagsAAfterText;
                else state->flagsA &= uint8_t(~kFlagsAAfterText);
                if (!measuring) {
                    uint32_t saved = NoWrapEnter(cur.kind, state);
                    descend = element_start(&cur, drawList, state, saved, descend, passThrough);
                }
                LayoutNode child;
                if (FirstChildNode(&child, &cur, doc) && descend) {
                    uint32_t snap = SaveLayoutSnapshot(drawList, &cur, state, measuring ? 1 : 0);
                    if (snap && HandleListPush(&state->ancestors, snap)) {
                        // Classified once cur is open: the first child's selectors see cur and
                        // its ancestors as its later siblings' do.
                        LayoutClassifyChild(&child, doc, state->style, state->ancestors);
                        cur = child;
                        continue;
                    }
                    if (snap) LayoutEndElement(snap, &cur, state, drawList);
                    lowMemory = true;
                    exitLine = 3;
                    break;
                }
                if (!measuring && is_block_kind(cur.kind)) {
                    uint32_t snap = SaveLayoutSnapshot(drawList, &cur, state, 0);
                    LayoutNode back = cur;
                    if (snap) LayoutEndElement(snap, &back, state, drawList);
                    prevKind = cur.kind;
                }
            }
        }
        // The next node.
        if (state->ancestors.count <= entryDepth) { exitLine = 1; break; }
        LayoutNode next;
        if (endDesc && cur.expanded)
            NextSiblingAfterEnd(&next, &cur, endDesc, doc, state->style, state->ancestors);
        else
            NextSiblingElement(&next, &cur, doc, state->style, state->ancestors);
        endDesc = 0;
        if (next.kind != kKindNone) {
            cur = next;
        } else {
            if (WBXMLDescKind(next.desc) == kWBXMLEnd) endDesc = next.desc;
            int16_t tableDepth = state->tableDepth;
            LayoutEndElement(HandleListPop(&state->ancestors), &cur, state, drawList);
            if (measuring && cur.kind == kKindTable && state->tableDepth == tableDepth) {
                *lineWidth = clamp16(*lineWidth + state->pendingHeight);
                state->pendingHeight = 0;
                if (maxWidth && *lineWidth > *maxWidth) *maxWidth = *lineWidth;
            }
        }
        if (limited) {
            if (UIInterruptPending() && !state->interrupted && !DevContinueProcessing(2))
                state->interrupted = 1;
            if (UIMemIsLow()) { lowMemory = true; exitLine = 3; break; }
            if (state->curY > kMaxPageHeight || state->interrupted) { exitLine = 3; break; }
        }
        if (measuring && *lineWidth > int16_t(state->rightEdge)) { exitLine = 4; break; }
    }
    if (exitLine == 3) {
        close_open(entryDepth, &cur, state, drawList);
        if (!lowMemory || entryDepth != 0) {
            if (state->curY > kMaxPageHeight) state->curY = kMaxPageHeight;
        } else {
            ProgressiveStop(drawList, state->window, 1);
        }
        if (state->inTable != origInTable) LayoutAssert("m_globals->inTable == origInTable", 3);
        return 0;
    }
    close_open(entryDepth, &cur, state, drawList);
    if (state->inTable != origInTable)
        LayoutAssert("m_globals->inTable == origInTable", exitLine == 4 ? 4 : 1);
    return 1;
}
