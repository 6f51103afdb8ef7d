// Text runs: the display text and the line positions a text drawable keeps (see text_run.h).
#include "browser/engine/fugu/text_run.h"

#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/drawatt.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

NqMID* mid_of(uint32_t w) {
    return word_ptr<NqMID>(w);
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

int16_t clamp16(int32_t v) {
    return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

DispText* disp_text(const Drawable* d) {
    return d->runText ? static_cast<DispText*>(NqMidGetPtr(mid_of(d->runText))) : nullptr;
}

// Holds a run's display text in place while the layout writes through a pointer into it: the
// block may move when an allocation in between compacts the handles, and what was written after
// would land in its old place (the text's own string handle among it, lost).
struct HeldText {
    NqMID* m;
    explicit HeldText(uint32_t handle) : m(handle ? mid_of(handle) : nullptr) {
        if (m) NqMidLock(m);
    }
    ~HeldText() {
        if (m) NqMidUnlock(m);
    }
    HeldText(const HeldText&) = delete;
    HeldText& operator=(const HeldText&) = delete;
};

// The run's display text, made on first use; null when the budget has no room.
DispText* make_disp_text(Drawable* d) {
    if (d->runText) return disp_text(d);
    NqMID* m = GlueMemAlloc(int32_t(sizeof(DispText)), 0);
    if (!m) return nullptr;
    d->runText = UIMemTrack(ptr_word(m));
    // Held while its line list is allocated into it.
    const HeldText held(d->runText);
    DispText* dt = disp_text(d);
    DispTextInitMID(dt, 0);
    return dt;
}

// A run whose lines are being laid out: they are held, in page coordinates, by the layout
// call and stored on the drawable only when it ends. Closing a line in between moves them there.
struct ActiveRun {
    Drawable* d;
    std::vector<TextRunLine>* lines;
    ActiveRun* outer;
};
ActiveRun* g_active = nullptr;

struct ActiveGuard {
    ActiveRun run;
    ActiveGuard(Drawable* d, std::vector<TextRunLine>* lines) : run{d, lines, g_active} {
        g_active = &run;
    }
    ~ActiveGuard() { g_active = run.outer; }
    ActiveGuard(const ActiveGuard&) = delete;
    ActiveGuard& operator=(const ActiveGuard&) = delete;
};

std::vector<TextRunLine>* active_lines(const Drawable* d) {
    for (ActiveRun* r = g_active; r; r = r->outer)
        if (r->d == d) return r->lines;
    return nullptr;
}

std::vector<TextRunLine> load_lines(const Drawable* d) {
    std::vector<TextRunLine> lines;
    if (!d->runLines) return lines;
    NqMID* m = mid_of(d->runLines);
    int32_t n = GlueGetMIDSize(m) / int32_t(sizeof(TextRunLine));
    const auto* p = static_cast<const TextRunLine*>(NqMidGetPtr(m));
    if (p && n > 0) lines.assign(p, p + n);
    return lines;
}

// Stores the lines; false when the handle cannot hold them (the old lines stay).
bool store_lines(Drawable* d, const std::vector<TextRunLine>& lines) {
    int32_t size = int32_t(lines.size() * sizeof(TextRunLine));
    if (size == 0) size = int32_t(sizeof(TextRunLine)); // one entry of room
    if (!d->runLines) {
        NqMID* m = GlueMemAlloc(size, 0);
        if (!m) return false;
        d->runLines = UIMemTrack(ptr_word(m));
    } else if (GlueGetMIDSize(mid_of(d->runLines)) != size &&
               GlueMemResize(mid_of(d->runLines), size, 0) != 0) {
        return false;
    }
    auto* p = static_cast<TextRunLine*>(NqMidGetPtr(mid_of(d->runLines)));
    if (!p) return false;
    if (!lines.empty()) memcpy(p, lines.data(), lines.size() * sizeof(TextRunLine));
    return true;
}

int16_t width_of_bytes(const char* text, int32_t n, const TextAttr* style) {
    int16_t w = 0, a = 0, dsc = 0;
    if (n > 0) DispTextMeasure(text, n, style, &w, &a, &dsc);
    return w;
}

int32_t break_start(const DispText* dt, int32_t line) {
    DispTextBreak b;
    return line > 0 && DispTextGetBreak(dt, line - 1, &b) ? b.end : 0;
}

// Appends "-" to the run's last line (the current line of the layout) when the line has room.
void show_hyphen(Drawable* d, DispText* dt, TextRunLine* last, LayoutState* state) {
    int16_t hw = 0, ha = 0, hd = 0;
    DispTextMeasure("-", 1, &d->attr, &hw, &ha, &hd);
    DispTextBreak b;
    const int32_t n = dt->m_numBreaks;
    if (n <= 0 || !DispTextGetBreak(dt, n - 1, &b)) return;
    int32_t room = int32_t(state->rightEdge) - state->leftEdge - state->lineWidth - b.leftIndent -
                   b.rightIndent;
    const char* t = VdStringAt(&dt->str, 0);
    if (hw <= 0 || room < hw || b.end != VdStringLength(&dt->str) || !t || b.end == 0 ||
        t[b.end - 1] == ' ' || b.end + 1 > kDispTextMaxBytes - 1)
        return;
    VdStringAppend(&dt->str, "-");
    dt->m_numBreaks--;
    int16_t lh = dt->lineHeight;
    if (!DispTextAddBreak(dt, int16_t(b.end + 1), b.leftIndent, b.rightIndent,
                          int16_t(b.width + hw), lh)) {
        dt->m_numBreaks++; // the old entry is still there
        VdStringTruncate(&dt->str, b.end);
        return;
    }
    last->advance = int16_t(last->advance + hw);
    last->seen = int16_t(last->seen + hw);
    int32_t lw = state->lineWidth + hw;
    state->lineWidth = uint16_t(lw > 65535 ? 65535 : lw);
}

// The previous drawable of the list when it is a text run whose last line ends where `d`
// starts, on the current line, with a no-break space: the two runs are glued there.
int32_t glued_run_before(DrawList* list, const Drawable* d, const LayoutState* state) {
    if (!list || list->count < 2) return -1;
    const int32_t at = list->count - 2;
    Drawable* prev = DrawListLockItem(list, at);
    bool glued = false;
    if (prev && prev != d && prev->type == kKindText && prev->lastLineWidth == int16_t(state->lineWidth)) {
        const DispText* dt = disp_text(prev);
        std::vector<TextRunLine> lines = load_lines(prev);
        const int32_t len = dt ? VdStringLength(&dt->str) : 0;
        const char* t = dt ? VdStringAt(&dt->str, 0) : nullptr;
        glued = t && len >= 2 && !lines.empty() && int32_t(lines.size()) == dt->m_numBreaks &&
                prev->y + lines.back().y == state->curY && uint8_t(t[len - 2]) == 0xC2 &&
                uint8_t(t[len - 1]) == 0xA0;
    }
    DrawListUnlockItem(list, at);
    return glued ? at : -1;
}

// Moves the last word of the glued run `at` (from its last line's last space on) to a new line
// of the layout, so that the word after the no-break space starts beside it.
void move_glued_word(DrawList* list, int32_t at, LayoutState* state, int16_t lineH) {
    Drawable* prev = DrawListLockItem(list, at);
    // Its display text is written through while breaks are added (their list grows) and lines
    // close.
    const HeldText pinned(prev ? prev->runText : 0);
    DispText* dt = prev ? disp_text(prev) : nullptr;
    if (!dt) {
        DrawListUnlockItem(list, at);
        return;
    }
    std::vector<TextRunLine> lines = load_lines(prev);
    const int32_t n = dt->m_numBreaks;
    DispTextBreak last;
    DispTextGetBreak(dt, n - 1, &last);
    const int32_t from = break_start(dt, n - 1);
    const char* t = VdStringAt(&dt->str, 0);
    int32_t cut = last.end;
    while (cut > from && t[cut - 1] != ' ') cut--;
    // The word alone is wider than a line, or the whole line is the word at the line's start:
    // nothing better to do than leave it.
    const int16_t tailW = width_of_bytes(t + cut, last.end - cut, &prev->attr);
    const int32_t room = int32_t(state->rightEdge) - state->leftEdge;
    if ((cut == from && lines.back().startWidth == 0) || tailW > room) {
        DrawListUnlockItem(list, at);
        return;
    }
    for (TextRunLine& l : lines) {
        l.x = clamp16(l.x + prev->x);
        l.y = clamp16(l.y + prev->y);
    }
    ActiveGuard held(prev, &lines);
    const int16_t headW = width_of_bytes(t + from, cut - from, &prev->attr);
    TextRunLine& old = lines.back();
    const int16_t headSeen = width_of_bytes(t + from, cut > from && t[cut - 1] == ' ' ? cut - from - 1 : cut - from, &prev->attr);
    old.advance = headW;
    old.seen = headSeen;
    dt->m_numBreaks--;
    DispTextAddBreak(dt, int16_t(cut), last.leftIndent, last.rightIndent, headW, lineH);
    state->lineWidth = uint16_t(old.startWidth + headW);
    // The old line ends; the word opens the next one.
    if (lineH > state->lineInfo[0]) state->lineInfo[0] = lineH;
    state->lineInfo[2]++;
    DrawListUnlockItem(list, at);
    LineBreak(list, state, 0, 1, 0, 0, 0);
    prev = DrawListLockItem(list, at);
    dt = prev ? disp_text(prev) : nullptr;
    if (!dt) {
        DrawListUnlockItem(list, at);
        return;
    }
    int16_t lf = 0, rf = 0, bottom = 0;
    DrawListFloatRoom(list, state, state->curY, &lf, &rf, &bottom);
    const int32_t x0 = state->leftEdge + lf;
    if (DispTextAddBreak(dt, last.end, lf, rf, tailW, lineH)) {
        lines.push_back(TextRunLine{clamp16(x0), state->curY, 0, tailW, tailW, 0});
        if (prev->linkElement && prev->linkElement == state->linkElement)
            LineLinkPiece(state, x0, x0 + tailW);
    }
    state->lineWidth = uint16_t(tailW);
    state->lineInfo[2]++;
    // The run's box over its lines, its lines relative to it again.
    int32_t left = 32767, right = -32768, top = 32767;
    for (const TextRunLine& l : lines) {
        if (l.y < top) top = l.y;
        if (l.seen > 0) {
            if (l.x < left) left = l.x;
            if (l.x + l.seen > right) right = l.x + l.seen;
        }
    }
    if (left > right) left = right = state->leftEdge;
    prev->x = int16_t(left);
    prev->y = int16_t(top);
    prev->width = clamp16(right - left);
    int32_t end = state->curY + lineH;
    for (const TextRunLine& l : lines)
        if (l.y + lineH > end) end = l.y + lineH;
    prev->height = clamp16(end - top);
    prev->lastLineWidth = int16_t(state->lineWidth);
    prev->lineCount = uint16_t(lines.size());
    for (TextRunLine& l : lines) {
        l.x = clamp16(l.x - prev->x);
        l.y = clamp16(l.y - prev->y);
    }
    store_lines(prev, lines);
    DrawListUnlockItem(list, at);
}

// Moves an empty line down past the floats beside it (at most twice) while the first word of `run` fits the whole line but not the room beside them;
// true when the line moved.
bool fit_below_floats(DrawList* list, LayoutState* state, const std::string& run,
                      const TextAttr* style) {
    const int32_t room = int32_t(state->rightEdge) - state->leftEdge;
    int32_t wordEnd = DispTextNextBreak(run.c_str(), 0, int32_t(run.size()), 1);
    if (wordEnd <= 0) wordEnd = int32_t(run.size());
    int32_t seenEnd = wordEnd;
    while (seenEnd > 0 && is_blank(run[size_t(seenEnd - 1)])) seenEnd--;
    const int16_t wordW = width_of_bytes(run.c_str(), seenEnd, style);
    if (wordW <= 0 || wordW > room) return false; // split at the edge in any case
    bool moved = false;
    for (int32_t i = 0; i < 2; i++) {
        int16_t lf = 0, rf = 0, bottom = 0;
        DrawListFloatRoom(list, state, state->curY, &lf, &rf, &bottom);
        if ((!lf && !rf) || wordW <= room - lf - rf || bottom <= state->curY) break;
        // Below the floats beside the line; a float reaching lower may still cover the next.
        LineBreak(list, state, bottom, 1, 0, 0, 0);
        moved = true;
    }
    return moved;
}

} // namespace

void TextRunLayout(Drawable* d, LayoutState* state, const char* text, int32_t length) {
    DrawList* list = LayoutList(state);
    const bool keep = (d->attr.font & kAttrKeepSpace) != 0;
    const int16_t lineH = DrawAttrLineHeight(&d->attr, 0);
    const bool first = d->lineCount == 0;
    make_disp_text(d);
    const HeldText pinned(d->runText);
    DispText* dt = disp_text(d);
    // The lines so far, in page coordinates.
    std::vector<TextRunLine> lines = dt ? load_lines(d) : std::vector<TextRunLine>();
    if (dt && int32_t(lines.size()) != dt->m_numBreaks) lines.resize(size_t(dt->m_numBreaks));
    for (TextRunLine& l : lines) {
        l.x = clamp16(l.x + d->x);
        l.y = clamp16(l.y + d->y);
    }
    int32_t top = first || lines.empty() ? state->curY : d->y;
    ActiveGuard held(d, &lines);
    auto new_line = [&]() {
        if (lineH > state->lineInfo[0]) state->lineInfo[0] = lineH;
        state->lineInfo[2]++;
        // The run's index (among the last few: highlights of its lines follow it), for the
        // line it goes on to.
        int32_t at = -1;
        for (int32_t i = list ? list->count - 1 : -1; i >= 0 && at < 0; i--) {
            if (DrawListLockItem(list, i) == d) at = i;
            DrawListUnlockItem(list, i);
        }
        LineBreak(list, state, 0, 1, 0, 0, 0);
        if (at >= 0 && at < 32767) state->lineInfo[kLineRunGoingOn] = int16_t(at + 1);
    };
    // A run that continues on the line its last line is on breaks that line again together
    // with the new text: the break between the two falls where the joined text has one.
    // After a soft hyphen the new text is broken alone: the line may end at the hyphen, which
    // is then drawn.
    const bool afterShy = (d->flags & kDrawShyMark) != 0;
    d->flags &= uint16_t(~kDrawShyMark);
    std::string run;
    int32_t base = dt ? VdStringLength(&dt->str) : 0;
    if (dt && !afterShy && !lines.empty() && list && lines.back().y == state->curY &&
        d->lastLineWidth == int16_t(state->lineWidth)) {
        int32_t from = break_start(dt, dt->m_numBreaks - 1);
        const char* t = VdStringAt(&dt->str, 0);
        if (t && from <= base) run.assign(t + from, size_t(base - from));
        const TextRunLine last = lines.back();
        state->lineWidth = uint16_t(last.startWidth < 0 ? 0 : last.startWidth);
        // The link piece that line made is made again below.
        if (state->linkPieces == 1 && d->linkElement && d->linkElement == state->linkElement &&
            last.seen > 0)
            state->linkPieces = 0;
        dt->m_numBreaks--;
        lines.pop_back();
        VdStringTruncate(&dt->str, from);
        base = from;
    }
    // The run's new text as the breaker takes it.
    bool blank = run.empty() ? state->lineWidth == 0 : is_blank(run.back());
    for (int32_t i = 0; i < length && text[i]; i++) {
        char c = text[i];
        if (!keep && is_blank(c)) {
            if (!blank) run.push_back(' ');
            blank = true;
            continue;
        }
        blank = false;
        run.push_back(c);
    }
    bool any = false;
    if (!run.empty()) {
        DispText part;
        DispTextInitMID(&part, 0);
        NqMID* m = GlueMemNewFromBytes(run.c_str(), int32_t(run.size() + 1));
        if (m) VdStringSetMID(&part.str, UIMemTrack(ptr_word(m)));
        DispTextFrame f{};
        f.list = list;
        f.state = state;
        bool wrap = list && !state->noWrap;
        int32_t room = int32_t(state->rightEdge) - state->leftEdge;
        f.width = int16_t(!wrap ? 32767 : room < 0 ? 0 : room > 32767 ? 32767 : room);
        if (!wrap) f.list = nullptr;
        f.style = &d->attr;
        // A fresh run glued to the run before it by a no-break space: when its first word does
        // not fit after it, the word before the space goes down with it.
        if (first && list && wrap && state->lineWidth > 0) {
            int32_t glued = glued_run_before(list, d, state);
            if (glued >= 0) {
                int32_t wordEnd = DispTextNextBreak(run.c_str(), 0, int32_t(run.size()), 1);
                if (wordEnd <= 0) wordEnd = int32_t(run.size());
                int16_t lf = 0, rf = 0, bottom = 0;
                DrawListFloatRoom(list, state, state->curY, &lf, &rf, &bottom);
                int32_t free = room - lf - rf - state->lineWidth;
                if (width_of_bytes(run.c_str(), wordEnd, &d->attr) > free) {
                    move_glued_word(list, glued, state, lineH);
                    top = state->curY;
                }
            }
        }
        // A run starting a line beside floats whose first word does not fit there (but fits
        // the whole line) starts below them.
        if (list && wrap && state->lineWidth == 0 && fit_below_floats(list, state, run, &d->attr) &&
            (first || lines.empty()))
            top = state->curY;
        int16_t x = int16_t(state->lineWidth > 32767 ? 32767 : state->lineWidth), y = state->curY;
        DispTextBreakLines(&part, &f, &x, &y, nullptr, nullptr);
        // The part's text is read while its lines are placed, and closing a line allocates.
        const uint32_t partText = part.str.strMID;
        if (partText) NqMidLock(mid_of(partText));
        const char* t = VdStringAt(&part.str, 0);
        const int32_t partLen = VdStringLength(&part.str);
        // The part's text joins the run's (within the 16-bit offsets of a display text).
        int32_t fits = partLen;
        if (base + fits > kDispTextMaxBytes - 1) fits = kDispTextMaxBytes - 1 - base;
        if (dt && t && fits > 0) {
            std::string joined(t, size_t(fits));
            VdStringAppend(&dt->str, joined.c_str());
        }
        DispTextBreak b;
        // The word after a soft hyphen moved to the next line: the hyphen shows at the end of
        // the run's last line when it fits there.
        if (afterShy && dt && !lines.empty() && lines.back().y == state->curY &&
            part.m_numBreaks > 1 && DispTextGetBreak(&part, 0, &b) && b.end == 0)
            show_hyphen(d, dt, &lines.back(), state);
        int32_t prevEnd = 0;
        for (int32_t i = 0; DispTextGetBreak(&part, i, &b); i++) {
            if (i > 0 && list) new_line();
            int32_t w = b.width > 0 ? b.width : 0;
            // A line the breaker put below the floats (its first word too wide beside them)
            // goes below them here too.
            if (i > 0 && list && wrap && !b.leftIndent && !b.rightIndent && w > 0) {
                const int16_t goingOn = state->lineInfo[kLineRunGoingOn];
                for (int32_t moves = 0; moves < 2; moves++) {
                    int16_t lf = 0, rf = 0, bottom = 0;
                    DrawListFloatRoom(list, state, state->curY, &lf, &rf, &bottom);
                    if ((!lf && !rf) || bottom <= state->curY || w <= room - lf - rf) break;
                    LineBreak(list, state, bottom, 1, 0, 0, 0);
                }
                state->lineInfo[kLineRunGoingOn] = goingOn;
            }
            // A trailing space (the last line keeps it: the next run follows it) is not drawn.
            int32_t seen = w;
            if (t && !keep && b.end > prevEnd && t[b.end - 1] == ' ' && i + 1 == part.m_numBreaks)
                seen = w - DrawAttrSpaceWidth(&d->attr);
            const int32_t start = prevEnd;
            prevEnd = b.end;
            int32_t x0 = state->leftEdge + b.leftIndent + state->lineWidth; // beside left floats
            if (seen > 0) {
                any = true;
                if (list && d->linkElement && d->linkElement == state->linkElement)
                    LineLinkPiece(state, x0, x0 + seen);
            }
            if (dt && b.end <= fits && start <= fits &&
                DispTextAddBreak(dt, int16_t(base + b.end), b.leftIndent, b.rightIndent, int16_t(w),
                                 lineH))
                lines.push_back(TextRunLine{clamp16(x0), state->curY, int16_t(state->lineWidth),
                                            int16_t(w), int16_t(seen > 0 ? seen : 0), 0});
            int32_t lw = state->lineWidth + w;
            state->lineWidth = uint16_t(lw > 65535 ? 65535 : lw < 0 ? 0 : lw);
        }
        if (partText) NqMidUnlock(mid_of(partText));
        DispTextFree(&part);
    }
    if (lineH > state->lineInfo[0]) state->lineInfo[0] = lineH;
    if (any || first) state->lineInfo[2]++;
    // The box over every drawn line.
    int32_t left = 32767, right = -32768;
    for (const TextRunLine& l : lines)
        if (l.seen > 0) {
            if (l.x < left) left = l.x;
            if (l.x + l.seen > right) right = l.x + l.seen;
        }
    int32_t lineStartX = state->leftEdge + state->lineWidth;
    if (left > right) left = right = lineStartX;
    // Lines closed while the run was laid out may have moved down on their line.
    int32_t bottom = state->curY + lineH;
    if (!lines.empty()) {
        top = lines.front().y;
        for (const TextRunLine& l : lines) {
            if (l.y < top) top = l.y;
            if (l.y + lineH > bottom) bottom = l.y + lineH;
        }
    }
    d->x = int16_t(left);
    d->y = int16_t(top);
    int32_t wd = right - left;
    d->width = int16_t(wd > 32767 ? 32767 : wd);
    d->height = int16_t(bottom - top > 32767 ? 32767 : bottom - top);
    d->lastLineWidth = int16_t(state->lineWidth);
    d->lineCount = uint16_t(lines.empty() ? 1 : lines.size());
    for (TextRunLine& l : lines) {
        l.x = clamp16(l.x - d->x);
        l.y = clamp16(l.y - d->y);
    }
    if (dt && !store_lines(d, lines)) {
        // Without room for the positions the run keeps no lines to draw.
        dt->m_numBreaks = 0;
    }
}

int32_t TextRunAdd(DrawList* list, LayoutState* state, const char* text, int32_t asLink) {
    uint32_t h = DrawableNew(state, kKindText, 0);
    if (!h) return -1;
    auto* d = static_cast<Drawable*>(NqMidGetPtr(mid_of(h)));
    d->attr = state->textAttr;
    d->valign = uint8_t(state->verticalAlign);
    d->linkElement = asLink ? state->linkElement : 0;
    if (asLink && state->linkElement) d->flags |= kDrawLink; // its highlight takes the focus
    int32_t n = int32_t(strlen(text));
    NqMID* t = GlueMemNewFromBytes(text, n + 1);
    d->text = t ? ptr_word(t) : 0;
    if (!list) {
        DrawableFree(h);
        return -1;
    }
    // In the list before its lines are placed: the highlights of a link's lines follow it.
    int32_t at = DrawListAppend(list, h);
    if (at >= 0) TextRunLayout(d, state, text, n);
    return at;
}

int32_t TextRunLineCount(const Drawable* d) {
    const DispText* dt = d ? disp_text(d) : nullptr;
    if (!dt || !d->runLines) return 0;
    int32_t n = GlueGetMIDSize(mid_of(d->runLines)) / int32_t(sizeof(TextRunLine));
    return dt->m_numBreaks < n ? dt->m_numBreaks : n;
}

int32_t TextRunLineAt(const Drawable* d, int32_t line, int32_t* x, int32_t* y, char* out,
                      int32_t room) {
    if (line < 0 || line >= TextRunLineCount(d)) return -1;
    const auto* p = static_cast<const TextRunLine*>(NqMidGetPtr(mid_of(d->runLines)));
    if (!p) return -1;
    *x = d->x + p[line].x;
    *y = d->y + p[line].y;
    return DispTextLineForDrawing(disp_text(d), line, out, room);
}

const DispText* TextRunDispText(const Drawable* d) {
    return d ? disp_text(d) : nullptr;
}

void TextRunFree(Drawable* d) {
    if (DispText* dt = disp_text(d)) DispTextFree(dt);
    if (d->runText) UIMemRelease(d->runText);
    if (d->runLines) UIMemRelease(d->runLines);
    d->runText = d->runLines = 0;
}

bool TextRunOnLine(const Drawable* d, int16_t y) {
    if (const std::vector<TextRunLine>* held = active_lines(d)) {
        for (const TextRunLine& l : *held)
            if (l.y == y) return true;
        return false;
    }
    const int32_t n = TextRunLineCount(d);
    if (n <= 0) return false;
    const auto* p = static_cast<const TextRunLine*>(NqMidGetPtr(mid_of(d->runLines)));
    for (int32_t i = n - 1; p && i >= 0; i--)
        if (d->y + p[i].y == y) return true;
    return false;
}

bool TextRunShiftLineX(Drawable* d, int16_t y, int16_t dx) {
    if (std::vector<TextRunLine>* held = active_lines(d)) {
        for (TextRunLine& l : *held)
            if (l.y == y) l.x = clamp16(l.x + dx);
        return true; // the layout call sets the box when it stores the lines
    }
    std::vector<TextRunLine> lines = load_lines(d);
    const int32_t n = TextRunLineCount(d);
    if (lines.empty() || n <= 0) return false;
    if (!dx) return true;
    if (int32_t(lines.size()) > n) lines.resize(size_t(n));
    bool moved = false;
    int32_t left = 32767, right = -32768;
    for (TextRunLine& l : lines) {
        l.x = clamp16(l.x + d->x);
        if (int32_t(l.y) + d->y == y) {
            l.x = clamp16(l.x + dx);
            moved = true;
        }
        if (l.seen > 0) {
            if (l.x < left) left = l.x;
            if (l.x + l.seen > right) right = l.x + l.seen;
        }
    }
    if (!moved) return true;
    // The box over every drawn line, as layout sets it.
    if (left <= right) {
        d->x = int16_t(left);
        d->width = clamp16(right - left);
    }
    for (TextRunLine& l : lines) l.x = clamp16(l.x - d->x);
    store_lines(d, lines);
    return true;
}

void TextRunShiftLine(Drawable* d, int16_t y, int16_t dy) {
    if (!dy) return;
    if (std::vector<TextRunLine>* held = active_lines(d)) {
        for (TextRunLine& l : *held)
            if (l.y == y) l.y = clamp16(l.y + dy);
        return; // the layout call sets the box when it stores the lines
    }
    std::vector<TextRunLine> lines = load_lines(d);
    if (lines.empty()) return;
    const int16_t lineH = DrawAttrLineHeight(&d->attr, 0);
    int32_t top = 32767, bottom = -32768;
    for (TextRunLine& l : lines) {
        l.y = clamp16(l.y + d->y);
        if (l.y == y) l.y = clamp16(l.y + dy);
        if (l.y < top) top = l.y;
        if (l.y + lineH > bottom) bottom = l.y + lineH;
    }
    d->y = int16_t(top);
    d->height = clamp16(bottom - top);
    for (TextRunLine& l : lines) l.y = clamp16(l.y - d->y);
    store_lines(d, lines);
}
