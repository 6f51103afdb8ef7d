// Display texts (see disptext.h): creation, the break list, line breaking against the line
// width and the floats, re-breaking after a change and the bytes of a line for drawing.
#include "browser/engine/fugu/disptext.h"

#include <cstring>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/engine/glue/tv_memory.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/text/nq_text.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr const char* kFile = "src/tovaro/src/fugu/disptext";

DispTextMeasureFn g_measure = nullptr;

NqMID* mid(uint32_t w) {
    return word_ptr<NqMID>(w);
}

const char* text_of(const DispText* dt) {
    return dt->str.strMID ? static_cast<const char*>(NqMidGetPtr(mid(dt->str.strMID))) : "";
}

DispTextBreak* breaks_of(const DispText* dt) {
    return dt->breaksMID ? static_cast<DispTextBreak*>(NqMidGetPtr(mid(dt->breaksMID))) : nullptr;
}

uint32_t new_breaks() {
    NqMID* m = GlueMemAlloc(int32_t(sizeof(DispTextBreak)), kGlueMemTry);
    if (!m) return 0;
    memset(NqMidGetPtr(m), 0, sizeof(DispTextBreak));
    return UIMemTrack(ptr_word(m));
}

void fresh_breaks(DispText* dt) {
    if (dt->breaksMID) UIMemRelease(dt->breaksMID);
    dt->breaksMID = new_breaks();
    dt->m_numBreaks = 0;
    dt->lineHeight = -1;
}

int16_t sat16(int32_t v) {
    return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

bool space_at(const char* t, int32_t at, int32_t len, int32_t* n) {
    uint32_t cp;
    *n = VdCharLength(t + at, len - at, &cp);
    return *n > 0 && TVTextIsSpace(cp);
}

int16_t width_of(const char* t, int32_t from, int32_t to, const TextAttr* style) {
    if (to <= from) return 0;
    int16_t w = 0;
    DispTextMeasure(t + from, to - from, style, &w, nullptr, nullptr);
    return w;
}

int16_t style_line_height(const TextAttr* style) {
    int16_t a = 0, d = 0;
    DispTextMeasure("W", 1, style, nullptr, &a, &d);
    return int16_t(a + d);
}

void floats_at(const DispTextFrame* f, int16_t y, int16_t* l, int16_t* r, int16_t* bottom = nullptr) {
    *l = *r = 0;
    int16_t low = 0;
    if (f->list && f->state) DrawListFloatRoom(f->list, f->state, y, l, r, &low);
    if (bottom) *bottom = low;
}

// The width of a line's bytes without its line end and, outside single-row mode, without a
// white-space character it ended after.
int16_t line_width(const char* t, int32_t from, int32_t to, bool trailingSpace, const DispTextFrame* f) {
    int32_t e = to;
    while (e > from && (t[e - 1] == '\n' || t[e - 1] == '\r')) e--;
    if (trailingSpace && !f->singleRow && e == to && e > from) {
        int32_t s = VdCharStartBefore(t, e);
        int32_t n;
        if (s >= from && space_at(t, s, to, &n) && s + n == e) e = s;
    }
    return width_of(t, from, e, f->style);
}

} // namespace

uint32_t DispTextStyleFlags(const TextAttr* style) {
    if (!style) return 0;
    return style->flags | ((style->font & kAttrKeepSpace) ? uint32_t(kStylePre) : 0u);
}

void DispTextSetMeasure(DispTextMeasureFn measure) {
    g_measure = measure;
}

void DispTextMeasure(const char* text, int32_t length, const TextAttr* style, int16_t* width,
                     int16_t* ascent, int16_t* descent) {
    if (g_measure) g_measure(text, length, style, width, ascent, descent);
    else TVDrawMeasureText(text, length, style, width, ascent, descent);
}

void DispTextInit(DispText* dt, const char* text) {
    memset(dt, 0, sizeof *dt);
    dt->breaksMID = new_breaks();
    dt->hyphenPos = -1;
    dt->lineHeight = -1;
    if (!text) return;
    int32_t len = int32_t(strnlen(text, kDispTextMaxBytes + 1));
    int32_t at = 0, n;
    while (at < len && space_at(text, at, len, &n)) at += n;
    NqMID* m = GlueMemAlloc(len - at + 1, kGlueMemTry);
    if (!m) return;
    char* p = static_cast<char*>(NqMidGetPtr(m));
    memcpy(p, text + at, size_t(len - at));
    p[len - at] = 0;
    dt->str.strMID = UIMemTrack(ptr_word(m));
}

void DispTextInitMID(DispText* dt, uint32_t m) {
    memset(dt, 0, sizeof *dt);
    dt->breaksMID = new_breaks();
    dt->hyphenPos = -1;
    dt->lineHeight = -1;
    VdStringSetMID(&dt->str, m);
}

uint32_t DispTextGetText(const DispText* dt) {
    return dt->str.strMID;
}

uint32_t DispTextCopyText(const DispText* dt) {
    if (dt->str.strMID) {
        GlueMemRetain(mid(dt->str.strMID));
        UIMemTrack(dt->str.strMID);
    }
    return dt->str.strMID;
}

void DispTextFreeText(DispText* dt) {
    if (dt->str.strMID) UIMemRelease(dt->str.strMID);
    dt->str.strMID = 0;
}

void DispTextFree(DispText* dt) {
    if (dt->breaksMID) UIMemRelease(dt->breaksMID);
    dt->breaksMID = 0;
    dt->m_numBreaks = 0;
    DispTextFreeText(dt);
}

int16_t DispTextHeight(const DispText* dt, int16_t h, int32_t singleRow) {
    auto pair = [&](const DispTextSpacing& s) { return int32_t(h) + s.above + s.below; };
    int32_t total;
    if (singleRow) {
        int32_t last = pair(dt->lastSpacing);
        if (last + 0 <= 0) last = 0;
        total = last;
        if (pair(dt->firstSpacing) > total) total = pair(dt->firstSpacing);
        if (pair(dt->middleSpacing) > total) total = pair(dt->middleSpacing);
    } else {
        int32_t n = dt->m_numBreaks;
        total = pair(dt->lastSpacing);
        if (n > 1) total += pair(dt->firstSpacing) + kLineGap;
        if (n > 2) total += (n - 2) * (pair(dt->middleSpacing) + kLineGap);
    }
    return sat16(total);
}

int16_t DispTextLastLine(const DispText* dt) {
    return int16_t(dt->m_numBreaks - 1);
}

bool DispTextGetBreak(const DispText* dt, int32_t line, DispTextBreak* out) {
    if (line < 0 || line >= dt->m_numBreaks || !dt->breaksMID) return false;
    *out = breaks_of(dt)[line];
    return true;
}

bool DispTextAddBreak(DispText* dt, int16_t end, int16_t leftIndent, int16_t rightIndent,
                      int16_t width, int16_t height) {
    if (!dt->breaksMID) dt->breaksMID = new_breaks();
    if (!dt->breaksMID || dt->m_numBreaks >= 32767) return false;
    // Room grows 32 entries at a time; a failed resize leaves the list as it was.
    int32_t need = (dt->m_numBreaks + 1) * int32_t(sizeof(DispTextBreak));
    if (NqMidGetSize(mid(dt->breaksMID)) < need &&
        GlueMemResize(mid(dt->breaksMID), need + 31 * int32_t(sizeof(DispTextBreak)), kGlueMemTry) != 0)
        return false;
    breaks_of(dt)[dt->m_numBreaks] = DispTextBreak{end, leftIndent, rightIndent, width};
    if (dt->m_numBreaks == 0 && dt->lineHeight < 0) dt->lineHeight = height;
    dt->m_numBreaks++;
    return true;
}

int32_t DispTextFindNewline(const DispText*, const char* text, int32_t n) {
    for (int32_t i = 0; i < n; i++) {
        if (text[i] == '\r') return i + 1 < n && text[i + 1] == '\n' ? i + 2 : i + 1;
        if (text[i] == '\n') return i + 1;
    }
    return -1;
}

DispTextSpacing DispTextLineSpacing(const DispText* dt, int32_t line, int32_t singleRow) {
    if (singleRow || line >= dt->m_numBreaks - 1) return dt->lastSpacing;
    return line > 0 ? dt->middleSpacing : dt->firstSpacing;
}

int32_t DispTextNextBreak(const char* text, int32_t from, int32_t end, int32_t wordWrap) {
    if (end <= from) return -1;
    if (!wordWrap) return 0;
    // Spaces at the scan start have nothing before them that could hold the break back: the
    // opportunity lies after them, unless what follows is never broken before.
    int32_t at = from, last = -1;
    while (at < end) {
        uint32_t cp;
        int32_t n = VdCharLength(text + at, end - at, &cp);
        if (NqUnicharLineBreakClass(cp) != kNqLineBreakSP) break;
        last = at;
        at += n;
    }
    if (last >= 0 && at < end) {
        uint32_t cp;
        VdCharLength(text + at, end - at, &cp);
        int32_t c = NqUnicharLineBreakClass(cp);
        // Classes never broken before: CL, EX, SY, IS, ZW, WJ and the line ends.
        static const int32_t kNoBreakBefore[] = {1, 5, 6, 7, 18, 20};
        bool held = c >= kNqLineBreakBK && c <= kNqLineBreakNL;
        for (int32_t k : kNoBreakBefore) held = held || c == k;
        if (!held) return last - from;
    }
    return TVTextFindBreak(text + from, end - from, 1);
}

int16_t DispTextBreakLines(DispText* dt, const DispTextFrame* f, int16_t* x, int16_t* y,
                           DispTextSize* size, const char* append) {
    if (size) size->width = size->height = 0;
    const uint32_t flags = DispTextStyleFlags(f->style);
    const bool exactInputOrPre = flags == kStyleInput || flags == kStylePre;
    const int16_t lh = style_line_height(f->style);
    if (!dt->breaksMID) dt->breaksMID = new_breaks();
    // 1. Leading white space; an empty text takes what is appended.
    if (dt->str.strMID) VdStringTrimLeadingSpace(&dt->str, *x, f->style, f->trim);
    int32_t start = 0;
    if (VdStringIsEmpty(&dt->str)) {
        if (append) {
            VdStringAppend(&dt->str, append);
            append = nullptr;
            dt->m_numBreaks = 0;
            VdStringTrimLeadingSpace(&dt->str, *x, f->style, f->trimAppend);
        }
        if (VdStringIsEmpty(&dt->str)) {
            dt->m_numBreaks = 0;
            return 0;
        }
    } else if (append && dt->m_numBreaks > 0) {
        // 2. The appended run continues the last line.
        dt->m_numBreaks--;
        start = dt->m_numBreaks > 0 ? breaks_of(dt)[dt->m_numBreaks - 1].end : 0;
        int32_t oldLen = VdStringLength(&dt->str);
        if (f->hyphen) {
            int16_t l, r;
            floats_at(f, *y, &l, &r);
            int16_t hyphenW = 0, ha = 0, hd = 0;
            DispTextMeasure("-", 1, f->style, &hyphenW, &ha, &hd);
            int32_t free = f->width - f->indent - l - r - *x;
            int32_t prevEnd = start;
            if (free < hyphenW) {
                if (dt->hyphenPos >= 0 && dt->hyphenPos > prevEnd && dt->hyphenPos <= oldLen) {
                    VdStringInsert(&dt->str, "-", dt->hyphenPos);
                    DispTextAddBreak(dt, int16_t(dt->hyphenPos + 1), l, r, -1, lh);
                    start = dt->hyphenPos + 1;
                    *y = sat16(*y + ha + hd + kLineGap);
                    *x = 0;
                }
            } else {
                int32_t alen = int32_t(strnlen(append, kDispTextMaxBytes));
                int32_t b = DispTextNextBreak(append, 0, alen, TVReadTextWrapSetting());
                int32_t wordEnd = b < 0 ? alen : b;
                if (width_of(append, 0, wordEnd, f->style) > free) {
                    VdStringAppend(&dt->str, "-");
                    DispTextAddBreak(dt, int16_t(VdStringLength(&dt->str)), l, r, -1, lh);
                    start = VdStringLength(&dt->str);
                    *y = sat16(*y + ha + hd + kLineGap);
                    *x = 0;
                } else {
                    dt->hyphenPos = int16_t(oldLen);
                }
            }
            oldLen = VdStringLength(&dt->str);
        }
        VdStringAppend(&dt->str, append);
        if (start < oldLen) {
            int16_t w = width_of(text_of(dt), start, oldLen, f->style);
            if (dt->m_numBreaks > 0) *x = 0;
            else if (!(flags & kStyleInput)) *x = sat16(*x - w);
        }
        append = nullptr;
    } else {
        if (append) VdStringAppend(&dt->str, append);
        if (dt->m_numBreaks > 0) fresh_breaks(dt);
    }
    // 3. Texts past the 16-bit offsets are cut at a character start.
    if (VdStringLength(&dt->str) > kDispTextMaxBytes - 1) {
        int32_t cut = VdCharStartBefore(text_of(dt), kDispTextMaxBytes - 1);
        VdStringTruncate(&dt->str, cut);
    }
    if (start > VdStringLength(&dt->str)) start = VdStringLength(&dt->str);
    const int32_t len = VdStringLength(&dt->str);
    // The text is read while the line list grows (an allocation that may move it).
    const uint32_t held = dt->str.strMID;
    if (held) GlueMemLock(mid(held));
    const char* t = text_of(dt);
    const int32_t wrap = TVReadTextWrapSetting();
    int32_t lineStart = start;
    int16_t lineX = *x, lineY = *y;
    int16_t lastWidth = 0, firstWidth = 0;
    bool firstOfCall = true, any = false;
    bool stopped = false;
    // 4. One line at a time.
    while (lineStart < len) {
        int16_t lf, rf, floatBottom;
        floats_at(f, *y, &lf, &rf, &floatBottom);
        // A line starting beside floats whose first word does not fit there but fits the whole
        // line goes down below them (at most twice: a lower float may still cover the next
        // rows) rather than splitting the word at the float's edge.
        for (int32_t moves = 0; moves < 2 && *x == 0 && !f->singleRow && (lf || rf) &&
                                floatBottom > *y;
             moves++) {
            int32_t b = DispTextNextBreak(t, lineStart, len, wrap);
            int32_t wordEnd = b < 0 ? len : lineStart + b;
            int32_t n;
            while (wordEnd > lineStart && space_at(t, VdCharStartBefore(t, wordEnd), len, &n) &&
                   VdCharStartBefore(t, wordEnd) + n == wordEnd)
                wordEnd = VdCharStartBefore(t, wordEnd);
            const int32_t word = width_of(t, lineStart, wordEnd, f->style);
            if (word <= 0 || f->indent + word <= f->width - lf - rf || f->indent + word > f->width)
                break;
            *y = floatBottom;
            floats_at(f, *y, &lf, &rf, &floatBottom);
        }
        const int32_t limit = f->width - lf - rf;
        const int32_t pitch = (dt->lineHeight >= 0 ? dt->lineHeight : lh) + kLineGap;
        if (f->maxHeight > 0 && int32_t(dt->m_numBreaks) * pitch >= f->maxHeight) {
            stopped = true;
            break;
        }
        const int32_t base = *x + f->indent;
        int32_t windowEnd = len - lineStart > kBreakWindow ? VdCharStartBefore(t, lineStart + kBreakWindow) : len;
        if (windowEnd <= lineStart) windowEnd = lineStart + VdCharLength(t + lineStart, len - lineStart, nullptr);
        int32_t segEnd = lineStart; // end of the last segment that fits
        int32_t segments = 0;
        int32_t scan = lineStart;
        int32_t taken = -1;
        bool spaceEnd = false;
        while (true) {
            int32_t scanEnd = windowEnd;
            if (scan >= scanEnd)
                scanEnd = len - scan > kBreakWindow ? VdCharStartBefore(t, scan + kBreakWindow) : len;
            if (scanEnd <= scan) scanEnd = scan < len ? scan + VdCharLength(t + scan, len - scan, nullptr) : len;
            int32_t b = DispTextNextBreak(t, scan, scanEnd, wrap);
            int32_t next = b < 0 ? scanEnd : scan + b;
            if (next > len) next = len;
            if (next < segEnd) next = segEnd;
            int32_t w = width_of(t, lineStart, next, f->style); // the whole line: parts round up
            bool goesOn = next < len;
            if (base + w <= limit) {
                if (next > segEnd) segments++;
                segEnd = next;
                if (!goesOn) {
                    taken = len - lineStart;
                    break;
                }
                scan = next + VdCharLength(t + next, len - next, nullptr);
                if (scan >= len) {
                    // The last character is the break character: it must fit too.
                    int32_t all = width_of(t, lineStart, len, f->style);
                    if (base + all <= limit) { taken = len - lineStart; break; }
                    scan = len;
                    next = len;
                    w = all;
                } else {
                    continue;
                }
            }
            // The line is full.
            if ((segments == 0 && *x == 0) || ((flags & kStyleInput) && *x > 0 && segments == 0)) {
                // By characters, as many as fit.
                int32_t at = lineStart;
                while (at < len) {
                    int32_t n = VdCharLength(t + at, len - at, nullptr);
                    if (base + width_of(t, lineStart, at + n, f->style) > limit) {
                        int32_t sn;
                        if (!exactInputOrPre && space_at(t, at, len, &sn)) { at += sn; spaceEnd = true; }
                        break;
                    }
                    at += n;
                }
                taken = at - lineStart;
            } else if (segments > 0 || *x == 0) {
                int32_t n;
                bool sp = space_at(t, segEnd, len, &n);
                if (!sp || (flags & kStyleKeepSpace)) {
                    int32_t with = width_of(t, lineStart, segEnd + n, f->style);
                    taken = (base + with > limit ? segEnd : segEnd + n) - lineStart;
                } else {
                    taken = segEnd + n - lineStart;
                    spaceEnd = true;
                }
            } else {
                // Nothing of the run fits after the content before it: it starts a new line.
                taken = 0;
                int32_t n;
                if (!exactInputOrPre && space_at(t, lineStart, len, &n)) taken = n;
                if (taken) spaceEnd = true;
            }
            break;
        }
        // A line end inside the taken bytes ends the line after it.
        bool measureLater = false;
        int32_t nl = DispTextFindNewline(dt, t + lineStart, taken);
        if (nl >= 0 && nl < taken) {
            taken = nl;
            measureLater = true;
            spaceEnd = false;
        }
        if (taken <= 0 && !(firstOfCall && *x > 0)) {
            taken = VdCharLength(t + lineStart, len - lineStart, nullptr);
            if (taken <= 0) {
                NqAssertFailed("mark == 0 please investigate", kFile, 470);
                taken = 1;
            }
            measureLater = true;
        }
        int32_t end = lineStart + taken;
        if (end > len) end = len;
        int16_t w = (measureLater || taken == 0) ? int16_t(-1) : line_width(t, lineStart, end, spaceEnd, f);
        if (!DispTextAddBreak(dt, int16_t(end), lf, rf, w, lh)) {
            stopped = true; // no room for the list: the lines so far stay
            break;
        }
        if (w < 0) {
            w = line_width(t, lineStart, end, false, f);
            breaks_of(dt)[dt->m_numBreaks - 1].width = w;
        }
        if (firstOfCall) firstWidth = w;
        firstOfCall = false;
        any = true;
        lastWidth = w;
        lineX = *x;
        lineY = *y;
        lineStart = end;
        if (lineStart < len) {
            *x = 0;
            if (!f->singleRow) *y = sat16(*y + dt->lineHeight + kLineGap);
        }
    }
    // 5. A final line end gives an empty last line.
    if (!stopped && len > 0 && (t[len - 1] == '\n' || t[len - 1] == '\r') && any) {
        *x = 0;
        if (!f->singleRow) *y = sat16(*y + dt->lineHeight + kLineGap);
        int16_t lf, rf;
        floats_at(f, *y, &lf, &rf);
        DispTextAddBreak(dt, int16_t(len), lf, rf, 0, lh);
        lineX = 0;
        lineY = *y;
        lastWidth = 0;
    }
    // 6. Results.
    if (any) {
        *x = sat16(lineX + lastWidth);
        *y = lineY;
    }
    if (size) {
        size->width = dt->m_numBreaks > 1 ? f->width : lastWidth;
        size->height = DispTextHeight(dt, dt->lineHeight >= 0 ? dt->lineHeight : lh, f->singleRow);
    }
    if (held) GlueMemUnlock(mid(held));
    return firstWidth;
}

int16_t DispTextReplace(DispText* dt, const DispTextFrame* f, int16_t* x, int16_t* y,
                        DispTextSize* size, uint32_t newMID) {
    if (!newMID) return 0;
    if (!dt->str.strMID) {
        VdStringSetMID(&dt->str, newMID);
        if (dt->m_numBreaks > 0) fresh_breaks(dt);
        return DispTextBreakLines(dt, f, x, y, size, nullptr);
    }
    const char* a = text_of(dt);
    // The new text is held while its tail is copied after the allocations below.
    const char* b = static_cast<const char*>(GlueMemLock(mid(newMID)));
    int32_t la = VdStringLength(&dt->str);
    int32_t lb = b ? NqMidGetSize(mid(newMID)) - 1 : 0;
    if (lb < 0) lb = 0;
    int32_t i = 0;
    while (i < la && i < lb && a[i] == b[i]) i++;
    if (i == la && i == lb) {
        GlueMemUnlock(mid(newMID));
        UIMemRelease(newMID);
        return 0;
    }
    // The start of the character that holds the first differing byte.
    int32_t change = i;
    while (change > 0 && change < la && (uint8_t(a[change]) & 0xC0) == 0x80 && i - change < 3) change--;
    // Keep the entries that end before the change point; one ending at it becomes the last.
    DispTextBreak* br = breaks_of(dt);
    int32_t keep = 0;
    while (keep < dt->m_numBreaks && br[keep].end < change) keep++;
    if (change > 0 && keep < dt->m_numBreaks) br[keep++].end = int16_t(change);
    // The position after the kept text: the start of its last line plus that line's width.
    int16_t lh = dt->lineHeight >= 0 ? dt->lineHeight : style_line_height(f->style);
    int32_t lastStart = keep > 1 ? br[keep - 2].end : 0;
    if (keep > 0) {
        if (!f->singleRow) *y = sat16(*y + (keep - 1) * (lh + kLineGap));
        if (keep > 1) *x = 0;
        *x = sat16(*x + width_of(a, lastStart, change, f->style));
    }
    dt->m_numBreaks = int16_t(keep);
    VdStringTruncate(&dt->str, change);
    // The tail, as text appended to the kept lines.
    int32_t tailLen = lb - change;
    NqMID* tail = GlueMemAlloc(tailLen + 1, kGlueMemTry);
    int16_t result = 0;
    if (tail) {
        char* p = static_cast<char*>(GlueMemLock(tail)); // read while the text grows
        memcpy(p, b + change, size_t(tailLen));
        p[tailLen] = 0;
        DispTextFrame g = *f;
        g.hyphen = 0;
        if (keep > 0) {
            g.trim = 0;
            g.trimAppend = 0;
            result = DispTextBreakLines(dt, &g, x, y, size, p);
        } else {
            if (dt->m_numBreaks > 0 || dt->lineHeight >= 0) fresh_breaks(dt);
            VdStringAppend(&dt->str, p);
            result = DispTextBreakLines(dt, &g, x, y, size, nullptr);
        }
        GlueMemUnlock(tail);
        GlueMemRelease(tail);
    }
    GlueMemUnlock(mid(newMID));
    UIMemRelease(newMID);
    return result;
}

int32_t DispTextLineForDrawing(const DispText* dt, int32_t line, char* out, int32_t room) {
    if (room <= 0) return 0;
    out[0] = 0;
    DispTextBreak b;
    if (!DispTextGetBreak(dt, line, &b)) return 0;
    const char* t = text_of(dt);
    int32_t len = VdStringLength(&dt->str);
    int32_t from = line > 0 ? breaks_of(dt)[line - 1].end : 0;
    int32_t to = b.end > len ? len : b.end;
    while (to > from && (t[to - 1] == '\n' || t[to - 1] == '\r')) to--;
    int32_t n = 0;
    for (int32_t at = from; at < to;) {
        uint32_t cp;
        int32_t k = VdCharLength(t + at, to - at, &cp);
        bool broken = cp == 0xFFFD && !(k == 3 && uint8_t(t[at]) == 0xEF);
        const char* src = broken ? "\xEF\xBF\xBD" : t + at;
        int32_t m = broken ? 3 : k;
        if (n + m >= room) break;
        memcpy(out + n, src, size_t(m));
        n += m;
        at += k;
    }
    out[n] = 0;
    return n;
}
