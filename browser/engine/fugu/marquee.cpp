// Marquees and tickers: a marquee's set-up from its style, its drawable over the drawables laid
// out inside it, its steps on engine timer function 8, the focus ticker of a multi-line link
// and the painting of the groups with their drawables moved by the ticker's offset.
#include "browser/engine/fugu/marquee.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/timers/timers.h"
#include "browser/engine/fugu/drawlist_visible.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/engine/fugu/progrend.h"
#include "browser/engine/wm/uitimer.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

int16_t clamp16(int32_t v) {
    return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

struct Ticker {
    int16_t line, offset, steps;
};

Ticker save(const DrawList* list) {
    return Ticker{list->tickerLine, list->tickerOffset, list->tickerSteps};
}

void restore(DrawList* list, const Ticker& t) {
    list->tickerLine = t.line;
    list->tickerOffset = t.offset;
    list->tickerSteps = t.steps;
}

void swap_in(DrawList* list, const MarqueePart* m) {
    list->tickerLine = m->savedLine;
    list->tickerOffset = m->savedOffset;
    list->tickerSteps = m->savedSteps;
}

void swap_out(const DrawList* list, MarqueePart* m) {
    m->savedLine = list->tickerLine;
    m->savedOffset = list->tickerOffset;
    m->savedSteps = list->tickerSteps;
}

// The horizontal extent of the drawables a group covers (first .. first + count - 1).
void content_extent(DrawList* list, int32_t first, int32_t count, int32_t* left, int32_t* right) {
    *left = 32767;
    *right = -32768;
    for (int32_t i = first; i < first + count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        if (d) {
            if (d->x < *left) *left = d->x;
            if (d->x + d->width > *right) *right = d->x + d->width;
        }
        DrawListUnlockItem(list, i);
    }
    if (*left > *right) *left = *right = 0;
}

bool setting_value(LayoutState* state, int32_t desc, int32_t property, char* out, int32_t room) {
    return LayoutProperty(state, desc, property, out, room);
}

// The link highlight of the focus (the first one of its link), or -1.
int32_t focus_highlight(DrawList* list, int32_t index, int32_t* lines) {
    *lines = 0;
    Drawable* f = DrawListLockItem(list, index);
    uint32_t link = f ? f->linkElement : 0;
    if (f && f->type == kKindHighlight) link = f->linkElement;
    DrawListUnlockItem(list, index);
    if (!link) return -1;
    int32_t first = -1;
    for (int32_t i = 0; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        if (d && d->type == kKindHighlight && d->linkElement == link) {
            if (first < 0) first = i;
            if (d->lineCount > *lines) *lines = d->lineCount;
        }
        DrawListUnlockItem(list, i);
    }
    return first;
}

// The highlight of the link's line (0-based) starting from its first highlight, or -1.
int32_t highlight_of_line(DrawList* list, int32_t first, int32_t line) {
    Drawable* h = DrawListLockItem(list, first);
    uint32_t link = h ? h->linkElement : 0;
    DrawListUnlockItem(list, first);
    for (int32_t i = first; link && i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        bool hit =
            d && d->type == kKindHighlight && d->linkElement == link && d->lineCount == line + 1;
        DrawListUnlockItem(list, i);
        if (hit) return i;
    }
    return -1;
}

void invalidate(DrawList* list, int32_t index) {
    if (DrawListGetPainter() && DrawListGetPainter()->item)
        DrawListGetPainter()->item(list, index, 0, 1);
    UIRequestRepaint();
}

// The ticker's start for a marquee: its content just outside the side it enters from.
int16_t marquee_start_offset(const Drawable* d, const MarqueePart* m, int32_t left, int32_t right) {
    if (m->direction) return clamp16(right - d->x); // the content's right end at the left edge
    return clamp16(left - (d->x + d->width));       // its left end at the right edge
}

// One marquee step at the list's ticker state: true when a pass ended with it.
bool marquee_step(DrawList* list, Drawable* d, MarqueePart* m, int32_t left, int32_t right) {
    int32_t step = m->step < 1 ? 1 : m->step;
    int32_t boxLeft = d->x, boxRight = d->x + d->width;
    int32_t off = list->tickerOffset;
    bool toRight = m->direction != 0;
    if (m->behaviour == kMarqueeSlide) {
        // A slide that rests at its end starts its next pass from the start.
        bool atEnd = toRight ? right - off >= boxRight : left - off <= boxLeft;
        if (atEnd) off = marquee_start_offset(d, m, left, right);
    }
    off += toRight ? -step : step;
    bool pass = false;
    switch (m->behaviour) {
    case kMarqueeSlide:
    case kMarqueeAlternate:
        if (!toRight && left - off <= boxLeft) {
            off = left - boxLeft;
            pass = true;
        } else if (toRight && right - off >= boxRight) {
            off = right - boxRight;
            pass = true;
        }
        if (pass && m->behaviour == kMarqueeAlternate) m->direction = toRight ? 0 : 1;
        break;
    default:
        if (!toRight && right - off <= boxLeft) pass = true;
        if (toRight && left - off >= boxRight) pass = true;
        if (pass) off = marquee_start_offset(d, m, left, right);
        break;
    }
    list->tickerOffset = clamp16(off);
    if (pass && list->tickerSteps < 32767) list->tickerSteps++;
    return pass;
}

// Whether a marquee has done all its passes.
bool marquee_done(const DrawList* list, const MarqueePart* m) {
    if (m->loops > 0) return list->tickerSteps >= m->loops;
    if (m->loops == 0) return m->display != 0; // -wap-marquee with no passes stops at once
    return false;                              // endless
}

} // namespace

MarqueePart* GetMarqueeData(Drawable* d) {
    if (!d || d->type != kKindMarquee) return nullptr;
    return reinterpret_cast<MarqueePart*>(reinterpret_cast<uintptr_t>(d) + sizeof(Drawable));
}

void MarqueeSetup(MarqueePart* m, LayoutState* state, const LayoutNode* element) {
    const int32_t desc = element->desc;
    char v[64];
    m->display = LayoutPropertyIs(state, desc, kPropDisplay, "-wap-marquee") ? 1 : 0;
    // Speed.
    int32_t delay, step;
    if (setting_value(state, desc, kCssMarqueeSpeed, v, sizeof v)) {
        delay = UIScrollSetting(1);
        step = UIScrollSetting(0);
        if (!strcasecmp(v, "slow"))
            delay *= 2;
        else if (!strcasecmp(v, "fast"))
            delay /= 2;
    } else {
        int32_t present;
        int16_t room = int16_t(state->rightEdge - state->leftEdge);
        step = ReadLength(state, desc, kPropScrollAmount, 0, room, nullptr, &present);
        delay = setting_value(state, desc, kPropScrollDelay, v, sizeof v)
                    ? CssNumberOf("scrolldelay", v, nullptr)
                    : 0;
        if (delay >= 1 && delay < kMarqueeMinDelay)
            delay = kMarqueeMinDelay;
        else if (delay <= 0)
            delay = UIScrollSetting(1);
        if (step == 0) step = UIScrollSetting(0);
    }
    if (step == 0) {
        delay = kMarqueeDefaultDelay;
        step = kMarqueeDefaultStep;
    }
    m->delay = uint16_t(delay < 0 ? 0 : delay > 65535 ? 65535 : delay);
    m->step = clamp16(step);
    // Behaviour.
    bool given = setting_value(state, desc, kCssMarqueeStyle, v, sizeof v) ||
                 setting_value(state, desc, kPropBehavior, v, sizeof v);
    m->behaviour = !given                        ? kMarqueeScroll
                   : !strcasecmp(v, "slide")     ? kMarqueeSlide
                   : !strcasecmp(v, "alternate") ? kMarqueeAlternate
                                                 : kMarqueeScroll;
    // Loops: -wap-marquee-loop, only without it the loop attribute.
    char wap[64];
    bool hasWap = setting_value(state, desc, kCssMarqueeLoop, wap, sizeof wap);
    bool hasLoop = false;
    int32_t loops = 0;
    if (hasWap) {
        loops = CssNumberOf("-wap-marquee-loop", wap, nullptr);
    } else {
        hasLoop = setting_value(state, desc, kPropLoop, v, sizeof v);
        if (hasLoop) loops = CssNumberOf("loop", v, nullptr);
    }
    if (!hasLoop) {
        if (m->display)
            loops = CssNumberOf("-wap-marquee-loop", hasWap ? wap : nullptr, nullptr);
        else if (m->behaviour == kMarqueeSlide && !hasWap)
            loops = 1;
    }
    if (loops < 0 && !m->display) loops = 0;
    m->loops = clamp16(loops);
    // Direction.
    if (setting_value(state, desc, kCssMarqueeDir, v, sizeof v))
        m->direction = !strcasecmp(v, "ltr");
    else
        m->direction =
            setting_value(state, desc, kPropDirection, v, sizeof v) && !strcasecmp(v, "right");
}

void TickerReset(DrawList* list, Drawable* d, int32_t lines, int32_t isMarquee, int32_t reversed,
                 int32_t restart) {
    if (!list || !d) return;
    if (list->tickerSteps < 32767) list->tickerSteps++;
    MarqueePart* m = GetMarqueeData(d);
    if (m && m->behaviour == kMarqueeAlternate && m->reversed) {
        m->reversed = 0; // an alternating marquee only turns round
        return;
    }
    if (reversed) {
        list->tickerLine = int16_t(lines > 0 ? lines - 1 : 0);
        list->tickerOffset = d->width;
    } else {
        list->tickerLine = 0;
        list->tickerOffset = isMarquee ? clamp16(-(int32_t(d->width))) : 0;
        if (!isMarquee && restart) list->tickerOffset = -kTickerPause;
    }
}

int32_t MarqueeStart(DrawList* list, const LayoutNode* element, LayoutState* state, int32_t first) {
    if (!list || first < 0 || first >= list->count) return -1;
    int32_t covered = list->count - first;
    int32_t top = 32767, bottom = -32768, lines = 0, lastY = -32768;
    for (int32_t i = first; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        if (d) {
            d->flags |= kDrawInMarquee;
            if (d->y < top) top = d->y;
            if (d->y + d->height > bottom) bottom = d->y + d->height;
            if (d->y != lastY) lines++;
            lastY = d->y;
        }
        DrawListUnlockItem(list, i);
    }
    uint32_t h = DrawableNew(state, kKindMarquee, 0);
    if (!h) return -1;
    auto* d = static_cast<Drawable*>(NqMidGetPtr(word_ptr<NqMID>(h)));
    d->element = uint32_t(element->desc);
    d->x = int16_t(state->leftEdge);
    d->width = clamp16(int32_t(state->rightEdge) - state->leftEdge);
    d->y = clamp16(top);
    d->height = clamp16(bottom > top ? bottom - top : 0);
    d->lineCount = uint16_t(lines);
    MarqueePart* m = GetMarqueeData(d);
    m->lines = uint16_t(lines);
    m->covered = uint16_t(covered);
    MarqueeSetup(m, state, element);
    int32_t index = DrawListAppend(list, h);
    if (index < 0) return -1;
    // A fresh ticker state, the marquee's start stored in it, the list's own put back.
    Ticker own = save(list);
    list->tickerLine = list->tickerOffset = list->tickerSteps = 0;
    int32_t left, right;
    content_extent(list, first, covered, &left, &right);
    if (m->behaviour == kMarqueeAlternate && m->direction) m->reversed = 1;
    list->tickerOffset = marquee_start_offset(d, m, left, right);
    swap_out(list, m);
    restore(list, own);
    m->running = 1;
    MarqueeStartTimer(list, index);
    return index;
}

void MarqueeStartTimer(DrawList* list, int32_t index) {
    // A marquee outside the view stays where it is until the view reaches it.
    const bool inView = DrawableInView(list, index, 0);
    Drawable* d = DrawListLockItem(list, index);
    MarqueePart* m = GetMarqueeData(d);
    if (m && m->running && !m->timer && m->delay && inView && (list->flags & kDrawListAnimating)) {
        // A refused timer (the marquee limit or a full timer list) leaves it still: it is still
        // painted and owns no timer that a later stop could cancel.
        m->timer = TimerStartFunc(m->delay, kMarqueeTimerFunc, uint32_t(index));
        if (!m->timer) m->running = 0;
    }
    DrawListUnlockItem(list, index);
}

void MarqueeStop(DrawList* list, int32_t index) {
    Drawable* d = DrawListLockItem(list, index);
    if (MarqueePart* m = GetMarqueeData(d)) {
        if (m->timer) TimerCancel(m->timer);
        m->timer = 0;
        m->running = 0;
    }
    DrawListUnlockItem(list, index);
}

int32_t DrawListStartTicker(DrawList* list, int32_t index, int32_t key) {
    if (!list || key != 233 || !(list->flags & 0x20)) return 0;
    Drawable* d = DrawListLockItem(list, index);
    bool focusable = d && (d->flags & kDrawFocusable);
    bool marquee = d && d->type == kKindMarquee;
    DrawListUnlockItem(list, index);
    if (!focusable && !marquee) return 0;
    int32_t lines = 0;
    if (!marquee && focus_highlight(list, index, &lines) < 0) return 0;
    if (!marquee && lines < 2) return 0; // a one-line link never ticks
    if (UITickerRunning()) return 0;
    list->tickerSteps = 0;
    list->tickerLine = 0;
    list->tickerOffset = 0;
    UITickerStart(1);
    return 1;
}

int32_t DrawListAnimate(DrawList* list, int32_t step, int32_t index) {
    if (!list) return -1;
    Ticker own = save(list);
    int32_t lines = 0;
    if (index == -1) index = focus_highlight(list, list->focus, &lines);
    Drawable* d = DrawListLockItem(list, index);
    if (!d || (d->type != kKindMarquee && d->type != kKindHighlight)) {
        DrawListUnlockItem(list, index);
        list->tickerLine = 0;
        list->tickerOffset = 0;
        list->tickerSteps = kHighlightTickerSteps;
        return -1;
    }
    MarqueePart* m = GetMarqueeData(d);
    if (m) {
        // The step runs from its own timer (gone once fired) or is asked for directly: a step
        // still pending is its own and goes, so that it never holds two.
        if (m->timer) TimerCancel(m->timer);
        m->timer = 0;
        if (!m->running || !(list->flags & kDrawListAnimating)) {
            DrawListUnlockItem(list, index); // stopped, or suspended until started again
            return -1;
        }
        int32_t slot = 0;
        if (UITimerDefer(&slot, kMarqueeTimerFunc, uint32_t(index))) {
            m->timer = uint32_t(slot);
            DrawListUnlockItem(list, index);
            return 0;
        }
        int32_t covered = m->covered > index ? index : m->covered;
        int32_t left, right;
        DrawListUnlockItem(list, index);
        content_extent(list, index - covered, covered, &left, &right);
        d = DrawListLockItem(list, index);
        m = GetMarqueeData(d);
        swap_in(list, m);
        if (marquee_done(list, m)) {
            if (m->display) list->tickerLine = list->tickerOffset = 0;
        } else {
            marquee_step(list, d, m, left, right);
        }
        bool done = marquee_done(list, m);
        if (done) {
            if (m->display) list->tickerLine = list->tickerOffset = 0;
            if (m->loopCounter < 32767) m->loopCounter++;
            m->running = 0;
        }
        swap_out(list, m);
        restore(list, own);
        uint16_t delay = m->delay;
        DrawListUnlockItem(list, index);
        if (!done) MarqueeStartTimer(list, index);
        invalidate(list, index);
        return done ? -1 : delay;
    }
    // The focus ticker of a multi-line link.
    DrawListUnlockItem(list, index);
    if (lines < 2) {
        list->tickerLine = list->tickerOffset = 0;
        list->tickerSteps = kHighlightTickerSteps;
        return -1;
    }
    if (step)
        list->tickerOffset = clamp16(list->tickerOffset + step);
    else
        list->tickerLine++;
    int32_t shown = highlight_of_line(list, index, list->tickerLine);
    if (shown >= 0) {
        Drawable* h = DrawListLockItem(list, shown);
        int32_t covered = h ? (h->size > shown ? shown : h->size) : 0;
        int32_t boxLeft = h ? h->x : 0;
        DrawListUnlockItem(list, shown);
        int32_t left, right;
        content_extent(list, shown - covered, covered, &left, &right);
        if (right - list->tickerOffset <= boxLeft) { // scrolled out: the next line
            list->tickerLine++;
            list->tickerOffset = 0;
        }
    }
    if (list->tickerLine >= lines) { // past the last line: from the start after a pause
        Drawable* h = DrawListLockItem(list, index);
        TickerReset(list, h, lines, 0, 0, 1);
        DrawListUnlockItem(list, index);
    }
    if (list->tickerSteps >= kHighlightTickerSteps && list->tickerOffset >= 0) {
        list->tickerLine = 0;
        list->tickerOffset = 0;
        invalidate(list, index);
        return -1;
    }
    invalidate(list, index);
    return 0;
}

int32_t DrawListPaintGroup(DrawList* list, int32_t index, int32_t measure) {
    Drawable* g = DrawListLockItem(list, index);
    int32_t covered = 0;
    if (MarqueePart* m = GetMarqueeData(g))
        covered = m->covered;
    else if (g && g->type == kKindHighlight)
        covered = g->size;
    DrawListUnlockItem(list, index);
    if (covered > index) covered = index;
    int32_t extent = 0;
    for (int32_t i = index - 1; i >= index - covered; i--) {
        Drawable* d = DrawListLockItem(list, i);
        if (d) {
            int32_t right = d->x + d->width - list->tickerOffset;
            if (right > extent) extent = right;
            if (!measure && DrawListGetPainter() && DrawListGetPainter()->item) {
                int16_t x = d->x;
                d->x = clamp16(x - list->tickerOffset);
                DrawListGetPainter()->item(list, i, i == list->focus, 0);
                d->x = x;
            }
        }
        DrawListUnlockItem(list, i);
    }
    return extent;
}

void DrawListPaintAnimated(DrawList* list, int32_t index, int32_t) {
    if (!list) return;
    const DrawListPainter* p = DrawListGetPainter();
    Ticker own = save(list);
    Drawable* d = DrawListLockItem(list, index);
    MarqueePart* m = GetMarqueeData(d);
    if (m) swap_in(list, m);
    // A marquee's content shows only inside its box (and the view).
    bool clipped = false;
    if (m && p && p->clip && p->unclip) {
        int32_t left = d->x > list->viewX ? d->x : list->viewX;
        int32_t right = d->x + d->width;
        if (right > list->viewX + list->width) right = list->viewX + list->width;
        int32_t top = d->y > list->scrollY ? d->y : list->scrollY;
        int32_t bottom = d->y + d->height;
        if (bottom > list->scrollY + list->height) bottom = list->scrollY + list->height;
        if (right < left) right = left;
        if (bottom < top) bottom = top;
        p->clip(list, left, top, right - left, bottom - top);
        clipped = true;
    }
    DrawListUnlockItem(list, index);
    DrawListPaintGroup(list, index, 0);
    if (clipped) p->unclip(list);
    restore(list, own);
}

bool DrawListPaintTickerPiece(DrawList* list, int32_t index) {
    const DrawListPainter* p = DrawListGetPainter();
    if (!list || !p || !p->item || !p->clip || !p->unclip) return false;
    if (!(list->flags & kDrawListAnimating) || (list->tickerOffset == 0 && list->tickerLine == 0))
        return false;
    Drawable* d = DrawListLockItem(list, index);
    uint32_t link =
        d && d->type != kKindHighlight && !(d->flags & kDrawInMarquee) ? d->linkElement : 0;
    const int32_t x = d ? d->x : 0, y = d ? d->y : 0, w = d ? d->width : 0, h = d ? d->height : 0;
    DrawListUnlockItem(list, index);
    if (!link) return false;
    int32_t lines = 0;
    const int32_t first = focus_highlight(list, list->focus, &lines);
    if (first < 0 || lines < 2) return false;
    Drawable* f = DrawListLockItem(list, first);
    const bool ours = f && f->linkElement == link;
    DrawListUnlockItem(list, first);
    if (!ours) return false;
    const int32_t band = highlight_of_line(list, first, list->tickerLine);
    if (band < 0) return false;
    Drawable* b = DrawListLockItem(list, band);
    const int32_t bx = b ? b->x : 0, by = b ? b->y : 0, bw = b ? b->width : 0,
                  bh = b ? b->height : 0;
    DrawListUnlockItem(list, band);
    if (y + h <= by || y >= by + bh) return false; // not on the ticker's line: as it lies
    // The piece's lines above and below the ticker's line where they are.
    if (by > y) {
        p->clip(list, x, y, w, by - y);
        p->item(list, index, 0, 0);
        p->unclip(list);
    }
    if (y + h > by + bh) {
        p->clip(list, x, by + bh, w, y + h - (by + bh));
        p->item(list, index, 0, 0);
        p->unclip(list);
    }
    // The ticker's line moved by the offset, inside that line's highlight.
    p->clip(list, bx, by, bw, bh);
    d = DrawListLockItem(list, index);
    if (d) {
        const int16_t keep = d->x;
        d->x = clamp16(keep - list->tickerOffset);
        p->item(list, index, 0, 0);
        d->x = keep;
    }
    DrawListUnlockItem(list, index);
    p->unclip(list);
    return true;
}

void DrawListResetTicker(DrawList* list) {
    if (!list) return;
    // The manager's ticker steps the focus of the top list; only this list's ticker stops it.
    const bool ours = list->tickerSteps < kHighlightTickerSteps || list->tickerOffset != 0 ||
                      list->tickerLine != 0;
    if (ours && UITickerRunning()) UITickerStop();
    list->tickerLine = 0;
    list->tickerOffset = 0;
    list->tickerSteps = kHighlightTickerSteps;
}
