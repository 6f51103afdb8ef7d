// Element starts and ends: BeginElement applies an element's own formatting to the layout
// state when the walk enters it (after its snapshot was taken), LayoutEndElement performs the
// end action of its kind and puts back from the snapshot what the start changed. Between them
// the inline step emits the drawables of leaf content.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/text_run.h"
#include "browser/engine/fugu/marquee.h"
#include "browser/engine/fugu/blockregion.h"
#include "browser/engine/fugu/layout_box.h"
#include "browser/engine/fugu/span_close.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

NqMID* mid(uint32_t w) {
    return word_ptr<NqMID>(w);
}

int16_t clamp16(int32_t v) {
    return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

bool is_heading(uint8_t k) {
    return k >= kKindH1 && k <= kKindH6;
}

// "text-align", else "align": 0 left, 1 center, 2 right.
bool read_text_align(const LayoutState* state, const LayoutNode* node, uint32_t* out) {
    char v[16];
    if (!LayoutProperty(state, node->desc, kPropTextAlign, v, sizeof v) &&
        !LayoutProperty(state, node->desc, kPropAlign, v, sizeof v)) {
        if (node->kind == kKindCaption) *out = 1;
        return false;
    }
    if (!strcasecmp(v, "left")) *out = 0;
    else if (!strcasecmp(v, "center")) *out = 1;
    else if (!strcasecmp(v, "right")) *out = 2;
    else return false;
    return true;
}

void read_vertical_align(const LayoutState* state, const LayoutNode* node, uint32_t* out) {
    static const struct {
        const char* name;
        uint8_t value;
    } kAlign[] = {{"baseline", 0}, {"bottom", 7}, {"center", 4}, {"middle", 4}, {"sub", 5},
                  {"super", 2},    {"text-bottom", 6}, {"text-top", 3}, {"top", 1}};
    char v[16];
    if (!LayoutProperty(state, node->desc, kPropVerticalAlign, v, sizeof v)) return;
    for (const auto& a : kAlign)
        if (!strcasecmp(v, a.name)) *out = a.value;
}

// The marker style of a list from its "list-style-type" (or the "type" attribute).
uint8_t list_style(const LayoutState* state, const LayoutNode* node, bool ordered) {
    char v[32];
    if (LayoutProperty(state, node->desc, kPropListStyleType, v, sizeof v) ||
        LayoutProperty(state, node->desc, kPropType, v, sizeof v)) {
        uint16_t glyph = 0;
        switch (ListStyleKind(v, -1, -1, &glyph, nullptr, nullptr)) {
        case 1:
            // An unknown value reads as decimal; only the decimal names give it here.
            if (!strcmp(v, "1") || !strcasecmp(v, "decimal") || !strcasecmp(v, "western-decimal"))
                return kItemDecimal;
            break;
        case 2: return kItemLowerRoman;
        case 3: return kItemUpperRoman;
        case 4: return kItemLowerAlpha;
        case 5: return kItemUpperAlpha;
        case 6:
            return glyph == 24 ? kItemDisc : glyph == 23 ? kItemCircle : glyph == 18 ? kItemSquare
                                                                                      : kItemNone;
        default: break;
        }
    }
    if (ordered) return kItemDecimal;
    return state->listDepth == 0 ? kItemDisc : state->listDepth == 1 ? kItemCircle : kItemSquare;
}

void open_list(DrawList* list, LayoutNode* node, LayoutState* state) {
    LineBreak(list, state, 0, 0, 1, 0, 0);
    bool ordered = node->kind == kKindOl;
    state->itemStyle = node->kind == kKindDl ? uint8_t(kItemNone) : list_style(state, node, ordered);
    state->itemCounter = 1;
    if (ordered) {
        char v[24];
        if (LayoutProperty(state, node->desc, kPropStart, v, sizeof v)) {
            long n = strtol(v, nullptr, 10);
            state->itemCounter = int32_t(n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : n);
        }
    }
    state->itemChar = '1';
    if (state->listDepth < 255) state->listDepth++;
    state->itemAreaWidth = ItemAreaWidth(node, state);
    state->flagsC |= kFlagsCStart;
}

// The element's box: margins, borders and paddings move the edges and the pen inside.
void box_edges(const LayoutState* state, const LayoutNode* node, int16_t* left, int16_t* right,
               int16_t* top, int16_t* bottom) {
    int32_t p;
    *left = clamp16(ReadLength(state, node->desc, kPropMarginLeft, 0, int16_t(state->rightEdge), nullptr, &p) +
                    ReadLength(state, node->desc, kPropPaddingLeft, 0, int16_t(state->rightEdge), nullptr, &p));
    *right = clamp16(ReadLength(state, node->desc, kPropMarginRight, 0, int16_t(state->rightEdge), nullptr, &p) +
                     ReadLength(state, node->desc, kPropPaddingRight, 0, int16_t(state->rightEdge), nullptr, &p));
    *top = clamp16(ReadLength(state, node->desc, kPropMarginTop, 0, 0, nullptr, &p) +
                   ReadLength(state, node->desc, kPropPaddingTop, 0, 0, nullptr, &p));
    *bottom = clamp16(ReadLength(state, node->desc, kPropMarginBottom, 0, 0, nullptr, &p) +
                      ReadLength(state, node->desc, kPropPaddingBottom, 0, 0, nullptr, &p));
}

// The element's bottom margin and padding (what the end of a grid element moves the pen by).
int16_t box_bottom(const LayoutState* state, const LayoutNode* node) {
    int32_t p;
    return clamp16(ReadLength(state, node->desc, kPropMarginBottom, 0, 0, nullptr, &p) +
                   ReadLength(state, node->desc, kPropPaddingBottom, 0, 0, nullptr, &p));
}

bool grid_kind(uint8_t k) {
    return k == kKindTable || k == kKindTd || k == kKindTh || k == kKindTr || k == kKindTbody ||
           k == kKindCaption;
}

void open_box(LayoutNode* node, DrawList* list, LayoutState* state) {
    int16_t l, r, t, b;
    ElementBox box;
    bool drawn = false;
    if (grid_kind(node->kind)) {
        // Grid tables keep their own frames and spacing.
        box_edges(state, node, &l, &r, &t, &b);
    } else {
        int16_t margins[4], paddings[4];
        int16_t room = clamp16(int32_t(state->rightEdge) - state->leftEdge);
        drawn = LayoutComputeBox(node, state, &box, margins, paddings, 0, 0, list ? 1 : 0, room,
                                 nullptr) != 0;
        int32_t left = state->leftEdge + margins[kSideL];
        int32_t right = int32_t(state->rightEdge) - margins[kSideR];
        int32_t top = state->curY + (margins[kSideT] > 0 ? margins[kSideT] : 0);
        if (drawn && list) {
            uint32_t h = DrawableNew(state, LayoutIsInlineKind(node->kind) ? uint32_t(kKindSpan) : uint32_t(kKindBackground), 0);
            if (h) {
                auto* d = static_cast<Drawable*>(NqMidGetPtr(word_ptr<NqMID>(h)));
                d->element = uint32_t(node->desc);
                d->x = clamp16(left);
                d->y = clamp16(top);
                d->width = clamp16(right > left ? right - left : 0);
                d->height = box.height;
                d->attr = state->textAttr;
                d->attr.background = box.background;
                d->attr.color = box.borderColor[kSideT];
                d->lineCount = uint16_t(box.borderWidth[kSideT]);
                if (node->kind == kKindItem) d->flags |= 1 << 3;
                if (node->kind == kKindBody && (box.flags & kBoxFixed)) {
                    // A fixed body background starts at the body's content top.
                    d->y = clamp16(margins[kSideT] + paddings[kSideT] + box.borderWidth[kSideT]);
                    box.words[0] = (box.words[0] & 0xFFFFu) | (uint32_t(uint16_t(d->y)) << 16);
                    list->flags |= kDrawListFixedBackground;
                }
                // The drawable keeps the box with its picture.
                ElementBox* kept = DrawableBox(d);
                *kept = box;
                kept->owner = uint32_t(node->desc);
                // An inline box starts where the line has got to and keeps its rows.
                if (d->type == kKindSpan) SpanOpen(d, state);
                box.image = box.context = 0;
                if (DrawListAppend(list, h) < 0) DrawableFree(h);
            }
        }
        LayoutBoxRelease(&box);
        l = clamp16(margins[kSideL] + paddings[kSideL] + box.borderWidth[kSideL]);
        r = clamp16(margins[kSideR] + paddings[kSideR] + box.borderWidth[kSideR]);
        t = clamp16(margins[kSideT] + paddings[kSideT] + box.borderWidth[kSideT]);
    }
    int32_t left = state->leftEdge + (l > 0 ? l : 0);
    int32_t right = int32_t(state->rightEdge) - (r > 0 ? r : 0);
    if (right < left) right = left;
    state->leftEdge = uint16_t(left > 65535 ? 65535 : left);
    state->rightEdge = uint16_t(right > 65535 ? 65535 : right);
    if (t > 0) state->curY = clamp16(state->curY + t);
    state->elementItem = int16_t(list ? list->count : -1);
}

void close_box(LayoutNode* node, LayoutState* state) {
    if (grid_kind(node->kind)) {
        int16_t b = box_bottom(state, node);
        if (b > 0) state->curY = clamp16(state->curY + b);
        return;
    }
    ElementBox box;
    int16_t margins[4], paddings[4];
    int16_t room = clamp16(int32_t(state->rightEdge) - state->leftEdge);
    DrawList* list = LayoutList(state);
    bool drawn = LayoutComputeBox(node, state, &box, margins, paddings, 1, 0, list ? 1 : 0, room,
                                  nullptr) != 0;
    LayoutBoxRelease(&box);
    int32_t inner = paddings[kSideB] + box.borderWidth[kSideB];
    if (inner > 0) state->curY = clamp16(state->curY + inner);
    if (drawn && list) {
        // The background reaches the box's bottom (at least its height; a body's at least the
        // view unless the page is laid out for measuring).
        for (int32_t i = list->count - 1; i >= 0; i--) {
            Drawable* d = DrawListLockItem(list, i);
            bool mine = d && (d->type == kKindBackground || d->type == kKindSpan) &&
                        d->element == uint32_t(node->desc) && d->text == 0;
            // A block given a height taller than its lines keeps it: what follows starts below.
            if (mine && d->type == kKindBackground && box.height > 0 &&
                int32_t(d->y) + box.height > state->curY)
                state->curY = clamp16(int32_t(d->y) + box.height);
            DrawListUnlockItem(list, i);
            if (!mine) continue;
            if (node->kind == kKindBody && state->mode != 1) LayoutRaiseBoxExtent(list, i, list->height);
            // A background reaches the current y; an inline box ends where its last line has
            // got to.
            BlockEndLine(list, state, i + 1, state->curY);
            break;
        }
    }
    if (margins[kSideB] > 0) state->curY = clamp16(state->curY + margins[kSideB]);
}

} // namespace

void LayoutReadVerticalAlign(const LayoutState* state, const LayoutNode* node, uint32_t* out) {
    read_vertical_align(state, node, out);
}

void LayoutAccessKey(DrawList* drawList, LayoutNode* node, LayoutState* state) {
    char keys[32];
    if (node->kind == kKindAnchor || node->kind == kKindA) {
        // Links take their keys at their start, without an access-key item.
        if (LayoutProperty(state, node->desc, kPropAccessKey, keys, sizeof keys) ||
            LayoutProperty(state, node->desc, kPropAccessKeyAttr, keys, sizeof keys))
            AccessKeyParse(node, state, keys);
        return;
    }
    if (node->kind >= 30 && node->kind <= 102) return;
    if (!LayoutProperty(state, node->desc, kPropAccessKey, keys, sizeof keys) &&
        !LayoutProperty(state, node->desc, kPropAccessKeyAttr, keys, sizeof keys))
        return;
    LayoutNode item = *node;
    item.kind = kKindAccessKey;
    LayoutAddElement(state, &item, 0, drawList, 0, nullptr);
    AccessKeyParse(node, state, keys);
}

void LayoutFragmentTargets(DrawList* drawList, LayoutState* state, LayoutNode* node) {
    if (!drawList) return;
    switch (node->kind) {
    case 30: case 31: case 32: case 36: case 37: case 38: case 43: case 72: case 76: case 87:
    case 88: case 102: case kKindBody:
        if (node->kind != kKindAnchor) return;
        break;
    default: break;
    }
    char id[64];
    bool named = LayoutProperty(state, node->desc, kPropId, id, sizeof id);
    if (!named && (node->kind == kKindAnchor || node->kind == kKindA))
        named = LayoutProperty(state, node->desc, kPropName, id, sizeof id);
    if (!named) return;
    DrawListAddAnchor(drawList, uint32_t(node->desc), id);
    LayoutNode target = *node;
    target.kind = kKindFragment;
    LayoutAddElement(state, &target, 0, drawList, 0, nullptr);
}

int16_t LayoutItemWidth(LayoutNode* node, LayoutState* state) {
    if (node->kind != kKindItem) return 0;
    int16_t w = 0;
    LayoutAddElement(state, node, 0, nullptr, 0, &w);
    return w;
}

void BeginElement(DrawList* drawList, LayoutNode* node, LayoutState* state, int32_t) {
    const uint32_t noWrap = state->noWrap;
    const uint32_t align = state->textAlign;
    uint8_t k = node->kind;
    if (!((k == kKindTd || k == kKindTh) && state->tableDepth == 0)) {
        uint32_t a = state->textAlign;
        if (read_text_align(state, node, &a) || a != state->textAlign) {
            if (a != align) LineBreak(drawList, state, 0, 0, 0, 0, 0);
            state->textAlign = a;
        }
        LayoutReadVerticalAlign(state, node, &state->verticalAlign);
    }
    LayoutElementTextAttr(state, node);
    LayoutWhiteSpace(state, node);
    int32_t present;
    state->textIndent = ReadLength(state, node->desc, kPropTextIndent, state->textIndent,
                                   int16_t(state->rightEdge - state->leftEdge), nullptr, &present);
    int16_t lh = ReadLength(state, node->desc, kPropLineHeight, state->lineHeight, 12, nullptr,
                            &present);
    if (present && lh > 0) state->lineHeight = lh;
    bool marquee = LayoutIsMarquee(state, node);
    if (state->noWrap != noWrap || marquee) LineBreak(drawList, state, 0, 0, 0, 0, 0);
    LayoutReadDirection(state, node);
    switch (k) {
    case kKindP: case kKindDiv: case kKindDt:
        LineBreak(drawList, state, 0, 0, 1, 0, 0);
        break;
    case kKindZoom: case kKindPre: case kKindBody: case kKindForm: case kKindItem:
    case kKindTitle: case kKindWmlItem:
        LineBreak(drawList, state, 0, 0, 0, 0, 0);
        break;
    case kKindFieldset: case kKindOptgroup:
        if (drawList) LayoutGroupSeparator(drawList, node, state, 1);
        else LineBreak(drawList, state, 0, 0, 0, 0, 0);
        break;
    case kKindAnchor:
        if (state->flagsB & kFlagsBBreakAnchor) LineBreak(drawList, state, 0, 0, 0, 0, 0);
        break;
    case kKindBlockquote:
        LineBreak(drawList, state, 0, 0, 1, 0, 0);
        break;
    case kKindUl: case kKindOl: case kKindDl:
        open_list(drawList, node, state);
        break;
    case kKindOptionList: {
        // Options laid out in the card (a multiple choice): each one's check box stands in the
        // item area, its text beside it. A select's own option list (a popup's rows) has none.
        state->itemStyle = kItemOption;
        const DrawList* holder = LayoutList(state);
        const bool inCard = !holder || (holder->mode != 5 && holder->mode != 7);
        state->itemAreaWidth = inCard ? kOptionControlSize + kOptionControlGap : 0;
        if (inCard) state->flagsC |= kFlagsCStart;
        break;
    }
    case kKindTr:
        LineBreak(drawList, state, 0, 0, 0, 0, 0);
        break;
    case kKindCenter:
        LineBreak(drawList, state, 0, 0, 0, 0, 0);
        state->textAlign = 1;
        break;
    default:
        if (is_heading(k)) LineBreak(drawList, state, 0, 0, 1, 0, 0);
        break;
    }
    if (k == kKindP || k == kKindDiv || is_heading(k)) {
        // "clear": a block starts below the floats it names.
        int16_t below = LayoutClearHeight(state, node);
        if (below > state->curY) state->curY = below;
    }
    LayoutAccessKey(drawList, node, state);
    LayoutFragmentTargets(drawList, state, node);
    open_box(node, drawList, state);
    if (state->lineInfo[2] == 0 && state->lineWidth == 0) state->lineInfo[0] = state->lineHeight;
    if (marquee && state->marqueeCount < BrowserMarqueeLimit()) {
        state->noWrap = 1;
        state->marqueeElement = uint32_t(node->desc);
        state->marqueeFirst = uint16_t(drawList ? drawList->count : 0);
        state->lineWidth = uint16_t(state->lineWidth + (state->textIndent > 0 ? state->textIndent : 0));
        state->marqueeCount++;
    }
    switch (k) {
    case kKindAnchor: // an a without href (kKindA) names a place, it links nowhere
        LineLinkChange(state);
        state->linkElement = uint32_t(node->desc);
        break;
    case kKindTd: case kKindTh:
        if (state->cellsEntered < 255) state->cellsEntered++;
        break;
    case kKindQ: {
        const char* open = TVGetResource(6413);
        if (drawList && !LayoutExtendTextRun(node, drawList, state, open))
            TextRunAdd(drawList, state, open, state->linkElement != 0);
        break;
    }
    case kKindItem:
        if (state->itemStyle != kItemInside) {
            LayoutAddElement(state, node, 0, drawList, 0, nullptr);
            if (state->flagsC & kFlagsCStart)
                state->leftEdge = uint16_t(state->leftEdge + (state->itemAreaWidth > 0 ? state->itemAreaWidth : 0));
        }
        break;
    case kKindTable:
        state->pendingCellWidth = 0;
        if (state->inTable < 255) state->inTable++;
        break;
    default: break;
    }
}

void LayoutInlineElement(LayoutNode* node, DrawList* drawList, LayoutState* state) {
    uint32_t saved = state->noWrap;
    uint8_t k = node->kind;
    if (k == kKindHr || k == kKindInput || k == kKindTable || k == kKindButtonBox) state->noWrap = 0;
    uint32_t lastKind = DrawListLastKind(drawList);
    if ((state->flagsA & kFlagsAAfterText) && (k == kKindText || k == kKindNbsp)) {
        if (k == kKindNbsp ? LayoutExtendTextRun(node, drawList, state, kNoBreakSpace)
                           : LayoutExtendTextRun(node, drawList, state, nullptr)) {
            state->noWrap = saved;
            return;
        }
    }
    bool control = (k >= kKindInput && k <= kKindSubmit) || k == kKindButtonBox || k == kKindSelect;
    if (saved && control && state->lineWidth) LineBreak(drawList, state, 0, 0, 0, 0, 0);
    if (k == kKindHr) {
        if (drawList) LayoutHorizontalRule(drawList, state, node, 0);
    } else if (k == kKindText || k == kKindNbsp || k == kKindImg || k == kKindButtonBox ||
               k == kKindObject || k == kKindProgress || (k >= kKindInput && k <= kKindSubmit) ||
               k == 91) {
        if (drawList) LayoutAddElement(state, node, 0, drawList, 0, nullptr);
    }
    if (k == kKindText && (lastKind == kKindCheckbox || lastKind == kKindRadio))
        state->textAttr.flags &= 0xFEFFFFFFu;
    state->noWrap = saved;
    if (saved && control) LineBreak(drawList, state, 0, 0, 0, 0, 0);
}

uint32_t SaveLayoutSnapshot(DrawList* context, LayoutNode* node, LayoutState* state,
                            int32_t mode) {
    NqMID* m = GlueMemAlloc(int32_t(sizeof(LayoutSnapshot)), 0);
    if (!m) return 0;
    uint32_t h = UIMemTrack(ptr_word(m));
    auto* s = static_cast<LayoutSnapshot*>(NqMidGetPtr(m));
    s->textAttr = state->textAttr;
    s->box = state->box;
    s->itemCounter = state->itemCounter;
    s->linkElement = state->linkElement;
    s->listImage = state->listImage;
    s->node = *node;
    memcpy(s->cellData, state->cellData, sizeof s->cellData);
    s->leftEdge = state->leftEdge;
    s->rightEdge = state->rightEdge;
    s->lineStart = state->lineStart;
    s->itemAreaWidth = state->itemAreaWidth;
    s->textIndent = state->textIndent;
    s->lineHeight = state->lineHeight;
    s->pendingCellWidth = state->pendingCellWidth;
    s->selectFlag = state->selectFlag;
    s->itemChar = state->itemChar;
    s->accessKeyLow = uint16_t(state->accessKeySource);
    s->accessKeyHigh = uint16_t(state->accessKeySource >> 16);
    s->pendingHeight = state->pendingHeight;
    s->curY = state->curY;
    s->textAlign = uint8_t(state->textAlign);
    s->verticalAlign = uint8_t(state->verticalAlign);
    s->itemStyle = uint8_t(state->itemStyle);
    s->quoteDepth = state->quoteDepth;
    s->cellOpen = state->cellOpen;
    s->inTable = state->inTable;
    s->cellsEntered = state->cellsEntered;
    s->flagC2 = (state->flagsC >> 2) & 1;
    s->flagA4 = (state->flagsA >> 4) & 1;
    s->flagA5 = (state->flagsA >> 5) & 1;
    s->noWrap = uint8_t(state->noWrap);
    s->flagB6 = (state->flagsB >> 6) & 1;
    s->flagA0 = state->flagsA & 1;
    s->direction = state->direction;
    s->spanDirection = state->spanDirection;
    s->listDepth = state->listDepth;
    s->preformatted = state->preformatted;
    if (s->box.colWidths) GlueMemRetain(mid(s->box.colWidths));
    BeginElement(context, node, state, mode);
    s = static_cast<LayoutSnapshot*>(NqMidGetPtr(m));
    s->node = *node;
    s->node.expanded = 1;
    return h;
}

void RestoreLayoutSnapshot(const LayoutSnapshot* s, LayoutState* state) {
    state->flagsB = uint8_t((state->flagsB & ~kFlagsBDisabled) | (s->flagB6 << 6));
    state->quoteDepth = s->quoteDepth;
    state->verticalAlign = s->verticalAlign;
    if (state->linkElement != s->linkElement) LineLinkChange(state);
    state->linkElement = s->linkElement;
    state->itemStyle = s->itemStyle;
    state->textAttr = s->textAttr;
    state->leftEdge = s->leftEdge;
    state->rightEdge = s->rightEdge;
    state->lineStart = s->lineStart;
    state->flagsA = uint8_t((state->flagsA & ~1u) | (s->flagA0 & 1));
    state->flagsC = uint8_t((state->flagsC & ~kFlagsCStart) | (s->flagC2 << 2));
    state->itemAreaWidth = s->itemAreaWidth;
    state->textIndent = s->textIndent;
    state->flagsA = uint8_t((state->flagsA & ~0x30u) | (s->flagA4 << 4) | (s->flagA5 << 5));
    state->lineHeight = s->lineHeight;
    state->pendingCellWidth = s->pendingCellWidth;
    state->cellOpen = s->cellOpen;
    state->itemChar = s->itemChar;
    state->accessKeySource = uint32_t(s->accessKeyLow) | (uint32_t(s->accessKeyHigh) << 16);
    state->direction = s->direction;
    state->spanDirection = s->spanDirection;
    state->listDepth = s->listDepth;
    state->preformatted = s->preformatted;
}

void LayoutEndElement(uint32_t snapshot, LayoutNode* node, LayoutState* state, DrawList* drawList) {
    if (!snapshot) return;
    NqMID* m = mid(snapshot);
    auto* s = static_cast<LayoutSnapshot*>(GlueMemLock(m));
    *node = s->node;
    const int16_t startY = s->curY;
    state->flagsA &= uint8_t(~kFlagsAAfterText);
    uint8_t k = node->kind;
    bool broken = false;
    switch (k) {
    case kKindTd: case kKindTh:
        LineBreak(drawList, state, 0, 0, 1, state->tableDepth == 0, 0);
        broken = true;
        break;
    case kKindTitle: case kKindTable: case kKindWmlItem:
        LineBreak(drawList, state, 0, 0, 1, 1, 0);
        break;
    case kKindItem: {
        int16_t lh = state->lineHeight;
        LineBreak(drawList, state, 0, 1, 0, 1, 0);
        state->lineHeight = lh;
        if (state->flagsC & kFlagsCNoCount) {
            state->flagsC &= uint8_t(~kFlagsCNoCount);
        } else {
            if (state->itemCounter < INT_MAX) state->itemCounter++;
            state->itemChar = state->itemChar >= '9' ? '0' : uint8_t(state->itemChar + 1);
        }
        break;
    }
    case kKindOptionList:
        break;
    case kKindFieldset: case kKindOptgroup:
        if (drawList) LayoutGroupSeparator(drawList, node, state, 0);
        break;
    case kKindQ:
        if (drawList) {
            const char* close = TVGetResource(6414);
            if (!LayoutExtendTextRun(node, drawList, state, close))
                TextRunAdd(drawList, state, close, state->linkElement != 0);
        }
        break;
    case kKindForm:
        state->flagsA &= uint8_t(~(1 << 6));
        state->passValue = 0;
        LineBreak(drawList, state, 0, 0, 1, 1, 0);
        broken = true;
        break;
    case kKindP: case kKindDiv:
        LineBreak(drawList, state, 0, 0, 1, 1, 0);
        broken = true;
        break;
    case kKindZoom: case kKindPre: case kKindRoot: case kKindBody: case kKindBlockquote:
    case kKindUl: case kKindOl: case kKindDl: case kKindDt: case 84: case 85: case kKindCenter:
        LineBreak(drawList, state, 0, 0, 1, 1, 0);
        broken = true;
        break;
    default:
        if (is_heading(k)) {
            LineBreak(drawList, state, 0, 0, 1, 1, 0);
            broken = true;
            int32_t present;
            int16_t height = ReadLength(state, node->desc, kPropHeight, 0, 0, nullptr, &present);
            if (height > 0 && state->curY - startY < height) state->curY = clamp16(startY + height);
        }
        break;
    }
    if (LayoutIsMarquee(state, node) && state->marqueeElement == uint32_t(node->desc)) {
        LineBreak(drawList, state, 0, 0, 1, 1, 0);
        if (drawList) MarqueeStart(drawList, node, state, state->marqueeFirst);
        state->marqueeElement = 0;
    }
    close_box(node, state);
    // Put back what the start changed.
    const uint32_t noWrap = s->noWrap;
    const uint32_t align = s->textAlign;
    RestoreLayoutSnapshot(s, state);
    if (state->noWrap != noWrap) {
        LineBreak(drawList, state, 0, 0, 1, 1, 0);
        state->noWrap = noWrap;
        if (k != kKindP) state->flagsA |= 1;
    }
    if (state->textAlign != align) {
        LineBreak(drawList, state, 0, 0, 1, 1, 0);
        state->textAlign = align;
    }
    if (k == kKindUl || k == kKindOl || k == kKindOptionList) {
        if (state->listImage != s->listImage && state->listImage) GlueMemRelease(mid(state->listImage));
    }
    state->listImage = s->listImage;
    if (k >= kKindUl && k <= kKindOptionList) state->itemCounter = s->itemCounter;
    // An element that took the table count down is reported; its table bookkeeping is not
    // trusted then and nothing of it is written.
    const bool balanced = s->inTable <= state->inTable;
    if (!balanced) LayoutAssert("c->inTable <= m_globals->inTable", 3469);
    if (state->inTable && balanced) {
        if (k == kKindTd || k == kKindTh) {
            uint16_t colspan = uint16_t(state->cellData[1] & 0xFFFF);
            if (colspan == 0) LayoutAssert("m_globals->cellData.colspan", 3484);
            else state->box.curCol = clamp16(state->box.curCol + colspan - 1);
            memcpy(state->cellData, s->cellData, sizeof s->cellData);
        } else if (k == kKindTable) {
            LayoutBox& t = state->box;
            if (t.measuredWidth == 0 && t.colWidths) {
                auto* cols = static_cast<uint16_t*>(NqMidGetPtr(mid(t.colWidths)));
                int32_t n = NqMidGetSize(mid(t.colWidths)) / 2;
                int16_t sample;
                FontSampleSize(&state->textAttr, &sample, nullptr, nullptr);
                int32_t total = 0;
                for (int32_t i = 0; i < n && i < t.colCount; i++) {
                    if (cols[i] && cols[i] < sample + 2) cols[i] = uint16_t(sample + 2);
                    total += cols[i];
                }
                total += (t.colCount + 1) * t.cellSpacing + 2 * t.colCount * t.cellPadding;
                if (t.borderLeft || t.borderRight) total += t.borderLeft + t.borderRight + 2 * t.colCount;
                t.measuredWidth = uint16_t(total > 65535 ? 65535 : total);
            }
            if (t.colWidths) {
                GlueMemRelease(mid(t.colWidths));
                t.colWidths = 0;
            }
            state->inTable = s->inTable;
            if (s->cellsEntered && s->box.colWidths) {
                int16_t col = s->box.curCol;
                int32_t n = NqMidGetSize(mid(s->box.colWidths)) / 2;
                if (col >= n) {
                    LayoutAssert("c->tableData.curCol<(S32)GlueGetMIDSize( c->tableData.colWidths )/2", 3540);
                } else if (col >= 0) {
                    auto* outer = static_cast<uint16_t*>(NqMidGetPtr(mid(s->box.colWidths)));
                    int32_t w = t.measuredWidth + s->box.measuredWidth;
                    if (w > outer[col]) outer[col] = uint16_t(w > 65535 ? 65535 : w);
                    if (s->box.measuredWidth == 0) state->pendingHeight = clamp16(state->pendingHeight + t.measuredWidth);
                    else state->pendingHeight = 0;
                }
            }
            state->box = s->box;
            if (state->box.colWidths) GlueMemRetain(mid(state->box.colWidths));
        }
    }
    if (k == kKindTable && !state->inTable) state->inTable = s->inTable;
    if (k == kKindTable && state->inTable > s->inTable) state->inTable = s->inTable;
    if (s->box.colWidths) GlueMemRelease(mid(s->box.colWidths));
    GlueMemUnlock(m);
    UIMemRelease(snapshot);
    if (broken) LineInfoReset(state, state->lineHeight);
    BlockRegionEnd(drawList, state, node); // the region of a block records its extent
}
