// Closing element boxes and vertical shifts (see span_close.h).
#include "browser/engine/fugu/span_close.h"

#include <algorithm>

#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/key_group.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_box.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/engine/fugu/text_run.h"

namespace {

int16_t clamp(int32_t v) {
    return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

bool is_float(const Drawable* d) {
    return d->placement == 3 || d->placement == 4;
}

// The line that ended last and where its content ended: a span that ends with it (a break
// inside the span closed the line) ends there, not at the right edge.
struct EndedLine {
    const DrawList* list;
    int16_t top, bottom, endX;
};
EndedLine gEnded{};

// Whether the state's current line has anything on it yet.
bool line_open(const LayoutState* s) {
    return s->lineWidth > 0 || s->lineInfo[2] > 0;
}

} // namespace

void SpanOpen(Drawable* span, const LayoutState* s) {
    ElementBox* box = DrawableBox(span);
    if (!box || span->type != kKindSpan) return;
    ElementBox::SpanRows& r = box->span;
    r = {};
    r.open = 1;
    r.lineLeft = clamp(s->leftEdge);
    r.lineRight = clamp(s->rightEdge > s->leftEdge ? s->rightEdge : s->leftEdge);
    r.startX = clamp(int32_t(s->leftEdge) + s->lineWidth);
    if (r.startX > r.lineRight) r.startX = r.lineRight;
    r.startY = s->curY;
    r.endX = r.startX;
    r.endY = r.startY;
    r.lastTop = r.startY;
    span->x = r.startX;
    span->y = r.startY;
    span->width = 0;
    span->height = 0;
}

void SpanLineEnded(DrawList* list, int16_t lineTop, int16_t lineBottom, int16_t lineEndX,
                   int16_t nextTop) {
    if (!list || lineBottom <= lineTop) return;
    gEnded = {list, lineTop, lineBottom, lineEndX};
    // Backwards over the drawables of this line: a span opened on it is among them; the walk
    // ends at the first drawable lying wholly above the line.
    for (int32_t i = list->count - 1; i >= 0; i--) {
        Drawable* d = DrawListLockItem(list, i);
        bool stop = false;
        if (d) {
            ElementBox* box = d->type == kKindSpan ? DrawableBox(d) : nullptr;
            ElementBox::SpanRows* r = box ? &box->span : nullptr;
            if (r && r->open && !r->firstBottom && r->startY <= lineTop && r->startX >= lineEndX) {
                // Nothing of it on this line: its first row is the next one, from its left.
                r->startX = r->endX = r->lineLeft;
                r->startY = r->endY = r->lastTop = nextTop;
                d->x = r->startX;
                d->y = r->startY;
            } else if (r && r->open && !r->firstBottom && r->startY <= lineTop) {
                r->firstBottom = lineBottom;
            }
            // (A drawable without a height, the run being laid out among them, says nothing.)
            else if (!box && !is_float(d) && d->type != kKindBackground && d->height > 0)
                stop = int32_t(d->y) + d->height <= lineTop;
        }
        DrawListUnlockItem(list, i);
        if (stop) break;
    }
}

void SetBlockHeight(Drawable* d, LayoutState* s, DrawList* list, int16_t value) {
    ElementBox* box = DrawableBox(d);
    if (!box) return;
    if (d->type == kKindBackground) {
        int32_t h = int32_t(value) - d->y;
        if (h < box->height) {
            h = box->height;
            if (s && int32_t(d->y) + h > s->curY) s->curY = clamp(int32_t(d->y) + h);
        }
        d->height = clamp(h < 0 ? 0 : h);
        box->drawnHeight = d->height;
        return;
    }
    ElementBox::SpanRows& r = box->span;
    if (!r.open && !r.lineRight) {
        // A span never opened as one (made by hand): its box stands as it is.
        box->drawnHeight = d->height;
        return;
    }
    r.open = 0;
    if (s && line_open(s)) {
        // It ends on the open line, where the line has got to.
        r.lastTop = s->curY;
        r.endY = clamp(int32_t(s->curY) + s->lineInfo[0]);
        r.endX = clamp(int32_t(s->leftEdge) + s->lineWidth);
        if (r.endX > r.lineRight) r.endX = r.lineRight;
        r.continued = r.firstBottom > 0 && r.endY > r.firstBottom;
    } else {
        // It ends with the row just closed: that row's end reaches the right edge. A line
        // that ended with the box opened no further row (the gap below it is no row).
        int32_t y = s ? s->curY : r.startY;
        r.continued = r.firstBottom > 0 && y > r.firstBottom + kParagraphGap;
        if (!r.firstBottom || !r.continued) {
            r.endY = r.firstBottom ? r.firstBottom : clamp(y);
            r.endX = r.firstBottom ? r.lineRight : r.startX;
        } else {
            r.endY = clamp(y);
            r.endX = r.lineRight;
        }
        r.lastTop = r.endY;
        // That row is the line that ended last: the span ends where its content did.
        const bool last = list && gEnded.list == list && r.firstBottom > 0 &&
                          (gEnded.bottom == y || gEnded.bottom + kParagraphGap == y);
        if (last && !r.continued && gEnded.top <= r.startY) {
            r.endX = gEnded.endX > r.startX ? gEnded.endX : r.startX;
            r.lastTop = r.startY;
        } else if (last && r.continued && gEnded.top >= r.firstBottom) {
            r.endY = gEnded.bottom;
            r.lastTop = gEnded.top;
            r.endX = gEnded.endX;
        }
        if (r.endX > r.lineRight) r.endX = r.lineRight;
    }
    if (r.endY < r.startY) r.endY = r.startY;
    d->x = r.startX;
    d->y = r.startY;
    d->height = clamp(int32_t(r.endY) - r.startY);
    d->width = clamp(r.continued ? int32_t(r.lineRight) - r.startX : int32_t(r.endX) - r.startX);
    if (d->width < 0) d->width = 0;
    box->drawnHeight = d->height;
}

bool SpanCloseIf(Drawable* span, const Drawable* next) {
    ElementBox* box = span && span->type == kKindSpan ? DrawableBox(span) : nullptr;
    if (!box) return false;
    ElementBox::SpanRows& r = box->span;
    // Nothing inside it, or everything it holds stayed on its first row.
    bool single = !next || !r.continued;
    if (next && r.continued && r.firstBottom > 0) {
        const bool text = next->type == kKindText && TextRunLineCount(next) > 0;
        if (!text && next->y >= r.firstBottom && int32_t(next->y) + next->height <= r.endY &&
            r.lastTop == r.firstBottom)
            single = false;
    }
    if (!single) return false;
    r.continued = 0;
    r.endX = clamp(int32_t(span->x) + span->width);
    r.endY = clamp(int32_t(span->y) + span->height);
    r.lastTop = span->y;
    return true;
}

void BlockEndLine(DrawList* list, LayoutState* s, int32_t index, int16_t value) {
    if (!list || index <= 0 || index > list->count) return;
    Drawable* d = DrawListLockItem(list, index - 1);
    if (!d) {
        DrawListUnlockItem(list, index - 1);
        return;
    }
    const bool spanOnLine = d->type == kKindSpan && DrawableBox(d) && DrawableBox(d)->span.open &&
                            s && line_open(s);
    SetBlockHeight(d, s, list, value);
    if (spanOnLine && (!s->lineInfo[kLineFirstSpanEnded] || s->lineInfo[kLineFirstSpanEnded] > index))
        if (index <= 32767) s->lineInfo[kLineFirstSpanEnded] = int16_t(index); // its index + 1
    if (d->type == kKindSpan) {
        // The first drawable inside the span, past a key group and text runs without lines.
        int32_t k = index;
        Drawable* next = nullptr;
        for (; k < list->count; k++) {
            next = DrawListLockItem(list, k);
            if (next && next->type != kKindKeyGroup &&
                !(next->type == kKindText && TextRunLineCount(next) == 0))
                break;
            DrawListUnlockItem(list, k);
            next = nullptr;
        }
        SpanCloseIf(d, next);
        if (next) DrawListUnlockItem(list, k);
    }
    DrawListUnlockItem(list, index - 1);
}

void BlockGrow(Drawable* d, int16_t* dy, int16_t from, int16_t to, int16_t extra) {
    if (!dy) return;
    ElementBox* box = d ? DrawableBox(d) : nullptr;
    if (!box || (d->type != kKindBackground && d->type != kKindSpan) || d->y > from ||
        int32_t(d->y) + d->height < to) {
        *dy = 0;
        return;
    }
    const int32_t want = int32_t(*dy) + extra;
    int32_t height = int32_t(d->height) + want;
    if (d->type == kKindBackground && box->height > 0) {
        // Its content reaches at least the grown drawable's old bottom; below its minimum the
        // box keeps the minimum.
        const int32_t content = d->height > box->height ? d->height : int32_t(to) - d->y;
        height = content + want;
        if (height < box->height) height = box->height;
    }
    if (height < 0) height = 0;
    const int32_t grew = height - d->height;
    d->height = clamp(height);
    box->drawnHeight = d->height;
    if (d->type == kKindSpan) {
        ElementBox::SpanRows& r = box->span;
        r.endY = clamp(int32_t(r.endY) + grew);
        if (r.lastTop >= to) r.lastTop = clamp(int32_t(r.lastTop) + grew);
        if (r.firstBottom >= to) r.firstBottom = clamp(int32_t(r.firstBottom) + grew);
    }
    *dy = clamp(grew);
}

void DrawableMoveY(Drawable* d, int16_t dy) {
    if (!d || !dy) return;
    d->y = clamp(int32_t(d->y) + dy);
    if (KeyGroupData* k = DrawableKeyGroup(d)) k->zero = 0;
    ElementBox* box = DrawableBox(d);
    if (!box) return;
    if (d->type == kKindSpan) {
        ElementBox::SpanRows& r = box->span;
        r.startY = clamp(int32_t(r.startY) + dy);
        r.endY = clamp(int32_t(r.endY) + dy);
        r.lastTop = clamp(int32_t(r.lastTop) + dy);
        if (r.firstBottom) r.firstBottom = clamp(int32_t(r.firstBottom) + dy);
    } else {
        // The top a fixed picture is measured from.
        uint32_t top = uint32_t(int32_t(int16_t(box->words[0] >> 16)) + dy) & 0xFFFF;
        box->words[0] = (box->words[0] & 0xFFFF) | (top << 16);
    }
}

void DrawableShiftY(DrawList* list, int32_t index, int16_t dy) {
    Drawable* d = DrawListLockItem(list, index);
    DrawableMoveY(d, dy);
    DrawListUnlockItem(list, index);
}

void SpanShiftX(Drawable* d, int16_t lineTop, int16_t dx) {
    ElementBox* box = d && d->type == kKindSpan ? DrawableBox(d) : nullptr;
    if (!box || !dx) return;
    ElementBox::SpanRows& r = box->span;
    if (r.open) {
        // Still open when the line ends: its first row goes on to the next line, the text in it
        // moving along on this one.
        if (r.startY == lineTop && !r.firstBottom) {
            d->x = clamp(int32_t(d->x) + dx);
            r.startX = clamp(int32_t(r.startX) + dx);
            r.endX = r.startX;
        }
        return;
    }
    if (!r.continued) {
        // On one row: the whole box moves with the line.
        if (d->y == lineTop) {
            d->x = clamp(int32_t(d->x) + dx);
            r.startX = clamp(int32_t(r.startX) + dx);
            r.endX = clamp(int32_t(r.endX) + dx);
        }
        return;
    }
    // Over several rows and ended on this one: its end moves with the text before it.
    if (r.lastTop == lineTop && r.endX < r.lineRight) r.endX = clamp(int32_t(r.endX) + dx);
}

void SpanLineGrown(DrawList* list, int32_t from, int16_t lineTop, int16_t lineBottom) {
    if (!list || lineBottom <= lineTop) return;
    for (int32_t i = from < 0 ? 0 : from; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        ElementBox* box = d && d->type == kKindSpan ? DrawableBox(d) : nullptr;
        if (box && !box->span.open && box->span.lineRight && box->span.lastTop == lineTop &&
            box->span.endY < lineBottom && box->span.endY > lineTop) {
            ElementBox::SpanRows& r = box->span;
            r.endY = lineBottom;
            d->height = clamp(int32_t(r.endY) - d->y);
            box->drawnHeight = d->height;
        }
        DrawListUnlockItem(list, i);
    }
}

int32_t SpanRowRects(const Drawable* d, SpanRect out[3]) {
    int32_t n = 0;
    auto add = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
        if (w > 0 && h > 0) out[n++] = {x, y, w, h};
    };
    const ElementBox* box = DrawableBox(const_cast<Drawable*>(d));
    if (!box || d->type != kKindSpan || !box->span.continued || !box->span.firstBottom) {
        if (d) add(d->x, d->y, d->width, d->height);
        return n;
    }
    const ElementBox::SpanRows& r = box->span;
    const int32_t width = int32_t(r.lineRight) - r.lineLeft;
    add(d->x, d->y, int32_t(r.lineRight) - d->x, int32_t(r.firstBottom) - d->y);
    add(r.lineLeft, r.firstBottom, width, int32_t(r.lastTop) - r.firstBottom);
    add(r.lineLeft, r.lastTop, int32_t(r.endX) - r.lineLeft, int32_t(r.endY) - r.lastTop);
    return n;
}

namespace {

struct FloatBox {
    int32_t x, y, right, bottom;
    bool left;
};

} // namespace

int32_t SpanRowRectsBesideFloats(DrawList* list, const Drawable* d, SpanRect* out, int32_t max) {
    SpanRect rows[3];
    const int32_t count = SpanRowRects(d, rows);
    const ElementBox* box = d ? DrawableBox(const_cast<Drawable*>(d)) : nullptr;
    const int32_t first = list && box && box->span.continued ? DrawListFirstFloat(list) : -1;
    // The floats of the list: only a box over several rows shares its rows with them.
    FloatBox floats[kSpanMaxRows];
    int32_t nf = 0;
    for (int32_t i = first; first >= 0 && i < list->count && nf < kSpanMaxRows; i++) {
        Drawable* f = DrawListLockItem(list, i);
        if (f && is_float(f) && f->width > 0 && f->height > 0)
            floats[nf++] = {f->x, f->y, int32_t(f->x) + f->width, int32_t(f->y) + f->height, f->placement == 3};
        DrawListUnlockItem(list, i);
    }
    int32_t n = 0;
    for (int32_t k = 0; k < count && n < max; k++) {
        const SpanRect& r = rows[k];
        // The row's band cut where a float beside it begins or ends.
        int32_t cuts[2 * kSpanMaxRows + 2], nc = 0;
        cuts[nc++] = r.y;
        for (int32_t j = 0; j < nf; j++)
            for (int32_t y : {floats[j].y, floats[j].bottom})
                if (y > r.y && y < r.y + r.h) cuts[nc++] = y;
        cuts[nc++] = r.y + r.h;
        std::sort(cuts, cuts + nc);
        for (int32_t c = 0; c + 1 < nc && n < max; c++) {
            const int32_t y0 = cuts[c], y1 = cuts[c + 1];
            if (y1 <= y0) continue;
            int32_t left = r.x, right = r.x + r.w;
            for (int32_t j = 0; j < nf; j++) {
                const FloatBox& f = floats[j];
                if (f.y >= y1 || f.bottom <= y0 || f.right <= left || f.x >= right) continue;
                if (f.left)
                    left = f.right;
                else
                    right = f.x;
            }
            if (right <= left) continue;
            SpanRect& last = out[n > 0 ? n - 1 : 0];
            if (n > 0 && last.x == left && last.x + last.w == right && last.y + last.h == y0)
                last.h = y1 - last.y; // the same ends as the band above: one rectangle
            else
                out[n++] = {left, y0, right - left, y1 - y0};
        }
    }
    return n;
}

namespace {

bool link_piece(const Drawable* d) {
    return (d->flags & kDrawLink) && d->type != kKindHighlight;
}

// The page rows [top, bottom) the drawable covers, one row at least.
void rows_of(const Drawable* d, int32_t* top, int32_t* bottom) {
    *top = d->y;
    *bottom = int32_t(d->y) + (d->height > 0 ? d->height : 1);
}

} // namespace

bool DrawableContainsY(const Drawable* d, int32_t y) {
    if (!d) return false;
    if (d->height <= 0) return y == d->y;
    SpanRect rows[3];
    const int32_t n = SpanRowRects(d, rows);
    if (n == 0) return y >= d->y && y < int32_t(d->y) + d->height;
    for (int32_t i = 0; i < n; i++)
        if (y >= rows[i].y && y < rows[i].y + rows[i].h) return true;
    return false;
}

bool RectsOverlapY(const Drawable* d, const DrawList* view, const SpanRect* rect) {
    if (!d || !view || !rect || rect->h <= 0) return false;
    int32_t top = 0, bottom = 0;
    rows_of(d, &top, &bottom);
    top -= view->scrollY;
    bottom -= view->scrollY;
    return top < rect->y + rect->h && bottom > rect->y;
}

bool DrawablesOverlap(const Drawable* a, const Drawable* b) {
    if (!a || !b || link_piece(a) || link_piece(b)) return false;
    int32_t at = 0, ab = 0, bt = 0, bb = 0;
    rows_of(a, &at, &ab);
    rows_of(b, &bt, &bb);
    return at < bb && bt < ab;
}
