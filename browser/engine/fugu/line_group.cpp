// Link groups: the highlight of a link's part on one line (see layout_services.h).
#include <cstring>

#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

int16_t clamp16(int32_t v) {
    return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

} // namespace

void LineLinkPiece(LayoutState* state, int32_t x0, int32_t x1) {
    if (!state->linkElement || x1 <= x0) return;
    if (!state->linkPieces) {
        state->linkLeft = clamp16(x0);
        state->linkRight = clamp16(x1);
        state->linkTop = state->curY;
    } else {
        if (x0 < state->linkLeft) state->linkLeft = clamp16(x0);
        if (x1 > state->linkRight) state->linkRight = clamp16(x1);
    }
    if (state->linkPieces < 255) state->linkPieces++;
}

void LineLinkChange(LayoutState* state) {
    if (state->linkPieces)
        LineCloseGroup(LayoutList(state), state, state->curY + state->lineInfo[0]);
    state->linkPieces = 0;
    state->linkLine = 0;
}

int32_t LineCloseGroup(DrawList* list, LayoutState* state, int32_t bottom) {
    uint8_t pieces = state->linkPieces;
    state->linkPieces = 0;
    if (!list || !pieces || !state->linkElement) return 0;
    uint32_t h = DrawableNew(state, kKindHighlight, 0);
    if (!h) return 0;
    auto* d = static_cast<Drawable*>(NqMidGetPtr(word_ptr<NqMID>(h)));
    d->element = state->linkElement;
    d->linkElement = state->linkElement;
    d->flags = kDrawLink;
    d->attr = state->textAttr;
    if (state->textAttr.linkColor) d->attr.color = state->textAttr.linkColor;
    d->x = state->linkLeft;
    d->y = state->linkTop;
    d->width = clamp16(int32_t(state->linkRight) - state->linkLeft);
    int32_t height = bottom - state->linkTop;
    d->height = clamp16(height > 0 ? height : 0);
    if (state->linkLine < 255) state->linkLine++;
    d->lineCount = state->linkLine; // the link's line, from 1
    // The link's first highlight is its one focus stop, however many lines it takes; its
    // pieces take no focus of their own.
    if (d->lineCount == 1) d->flags |= kDrawFocusable;
    d->size = pieces;               // the pieces the highlight covers
    return DrawListAppend(list, h) >= 0 ? 1 : 0;
}
