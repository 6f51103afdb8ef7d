// Selection, clipboard and find in page over the text drawables of a draw list.
#include "browser/engine/fugu/clip.h"

#include <cstring>
#include <utility>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/drawlist_visible.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/text_lines.h"
#include "browser/engine/fugu/text_run.h"
#include "browser/engine/uitext/uitext_glue.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "ruda/klvn/devlayer/dev_attributes.h"

namespace {

constexpr uint32_t kKeySelectPressed = 212 | 0x80000000u;
constexpr uint32_t kKeyBackPressed = 213 | 0x80000000u;

const char* text_of(const Drawable* d) {
    if (!d || !d->text) return nullptr;
    const char* t = static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(d->text)));
    if (!t || !*t || !strcmp(t, " ")) return nullptr; // no text
    return t;
}

const char* item_text(DrawList* list, int32_t i, uint32_t kind) {
    Drawable* d = DrawListLockItem(list, i);
    return d && d->type == kind ? text_of(d) : nullptr;
}

uint32_t mode_kind(DrawList* list) {
    return list->clip.strings ? kKindText : kKindInput;
}

// Whether the run's display text holds the drawable's text byte for byte (its offsets are the
// drawable's then).
bool same_text(const DispText* dt, const char* t) {
    uint32_t m = DispTextGetText(dt);
    const char* r = m ? static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(m))) : nullptr;
    return r && !strcmp(r, t);
}

// The first offset of the first line of a text run that reaches the view's top (0 when the
// drawable starts in the view or has no lines of its own); false when all its lines lie above
// the view.
bool first_visible_offset(DrawList* list, int32_t index, const char* t, int32_t* offset) {
    *offset = 0;
    Drawable* d = DrawListLockItem(list, index);
    if (!d) return false;
    const DispText* dt = TextRunDispText(d);
    int32_t below = list->scrollY - d->y; // the view's top from the drawable's
    bool ok = true;
    if (below > 0 && dt && dt->m_numBreaks > 0 && same_text(dt, t)) {
        // Where layout placed the run's lines, else the display text's own line pitch.
        int32_t lines = TextRunLineCount(d), x = 0, y = 0;
        if (lines > 0) {
            ok = false;
            for (int32_t k = 0; k < lines && !ok; k++) {
                DispTextBreak b;
                if (TextRunLineAt(d, k, &x, &y, nullptr, 0) < 0 ||
                    y + dt->lineHeight <= list->scrollY)
                    continue;
                *offset = k > 0 && DispTextGetBreak(dt, k - 1, &b) ? b.end : 0;
                ok = true;
            }
        } else {
            ok = TextOffsetAtY(dt, below, offset);
        }
    }
    DrawListUnlockItem(list, index);
    return ok;
}

void refuse() {
    GlueReportKeyHandled(48, 0);
}

void invalidate(DrawList* list) {
    DrawListPaint(list, -1, -1, nullptr, 1);
}

// Brings the point of a match or of a moved selection end into the view.
void show_point(DrawList* list, int32_t index, int32_t offset) {
    int16_t y = 0, distance = 0;
    if (index < 0 || !ClipPointOffscreen(list, index, offset, &y, &distance)) return;
    int32_t top = int32_t(list->scrollY) + distance;
    const int32_t most = int32_t(list->pageHeight) - list->height;
    if (top > most) top = most;
    if (top < 0) top = 0;
    if (top == list->scrollY) return;
    list->scrollY = int16_t(top);
    DrawListUpdateVisible(list);
    UIRequestRepaint();
}

bool before(int32_t ai, int32_t ao, int32_t bi, int32_t bo) {
    return ai < bi || (ai == bi && ao < bo);
}

uint8_t upper(uint8_t c) {
    return c >= 'a' && c <= 'z' ? uint8_t(c - 'a' + 'A') : c;
}

// A match of find (its bytes) at p: single-byte characters without case, others exactly.
bool match_at(const char* p, const char* find) {
    while (*find) {
        int32_t a = TVTextCharLength(p), b = TVTextCharLength(find);
        if (!*p || a != b) return false;
        if (a == 1) {
            if (upper(uint8_t(*p)) != upper(uint8_t(*find))) return false;
        } else if (memcmp(p, find, size_t(a))) {
            return false;
        }
        p += a;
        find += b;
    }
    return true;
}

} // namespace

void ClipStateInit(DrawList* list) {
    if (!list) return;
    memset(&list->clip, 0, sizeof list->clip);
    list->clip.firstFound[0] = list->clip.firstFound[1] = -1;
    list->clip.selStart[0] = list->clip.selStart[1] = -1;
    list->clip.selEnd[0] = list->clip.selEnd[1] = -1;
    list->clip.strings = 1;
}

void ClipStateRelease(DrawList* list) {
    if (list && list->clip.find) GlueMemRelease(word_ptr<NqMID>(list->clip.find));
    if (list) list->clip.find = 0;
}

void ClipSetSelection(DrawList* list, int32_t index, int32_t offset, int32_t length) {
    list->clip.selStart[0] = list->clip.selEnd[0] = int16_t(index);
    list->clip.selStart[1] = list->clip.selEnd[1] = int16_t(offset);
    list->clip.startCharLen = list->clip.endCharLen = uint16_t(length);
    invalidate(list);
}

int32_t ClipCopyText(DrawList* list, char* buffer) {
    auto& c = list->clip;
    if (c.selStart[0] < 0 || c.selEnd[0] < 0) {
        if (buffer) buffer[0] = 0;
        return 1;
    }
    int32_t si = c.selStart[0], so = c.selStart[1], ei = c.selEnd[0], eo = c.selEnd[1];
    int32_t endLen = c.endCharLen;
    if (before(ei, eo, si, so)) {
        int32_t ti = si, to = so;
        si = ei, so = eo, ei = ti, eo = to;
        endLen = c.startCharLen;
    }
    uint32_t kind = mode_kind(list);
    int32_t total = 0;
    for (int32_t i = si; i <= ei && i < list->count; i++) {
        const char* t = item_text(list, i, kind);
        if (!t) continue;
        int32_t n = int32_t(strlen(t));
        int32_t from = i == si ? so : 0;
        int32_t to = i == ei ? eo + endLen : n;
        if (from > n) from = n;
        if (to > n) to = n;
        if (to < from) to = from;
        if (buffer) memcpy(buffer + total, t + from, size_t(to - from));
        total += to - from;
    }
    if (buffer) buffer[total] = 0;
    return total + 1;
}

bool ClipBegin(DrawList* list, int32_t onlyCheck) {
    if (!list) return false;
    if (!onlyCheck) {
        list->clip.state = 1;
        list->clip.strings = 1;
        list->clip.clipMax = DevClipMaxLength();
    }
    int32_t start = list->focus >= 0 ? list->focus : 0;
    for (int32_t pass = 0; pass < 2; pass++) {
        for (int32_t i = pass ? 0 : start; i < list->count; i++) {
            const char* t = item_text(list, i, kKindText);
            if (!t) continue;
            if (onlyCheck) return true;
            // The first line in the view (any character on the second pass), off line breaks.
            int32_t off = 0;
            if (!pass && !first_visible_offset(list, i, t, &off)) continue;
            if (!t[off]) {
                off = int32_t(strlen(t)) - 1; // the text's end: back over line breaks
                if (off < 0 || !TextSkipNewlines(t, &off, 232)) continue;
            } else if ((t[off] == '\n' || t[off] == '\r') && !TextSkipNewlines(t, &off, 233)) {
                continue;
            }
            ClipSetSelection(list, i, off, TVTextCharLength(t + off));
            show_point(list, i, off);
            return true;
        }
    }
    if (!onlyCheck) {
        refuse();
        list->clip.state = 0;
    }
    return false;
}

void ClipMarkStart(DrawList* list) {
    auto& c = list->clip;
    if (c.selStart[0] < 0) {
        refuse();
        return;
    }
    int32_t a = ClipCopyText(list, nullptr);
    if (c.state == 1) {
        // Choosing the start: the start character alone is selected, whatever the clipboard
        // takes (a copy now copies that character).
        c.selLength = a;
    } else if (DevClipMaxLength() < a) {
        // More than the clipboard takes: the end goes back onto the start.
        c.selEnd[0] = c.selStart[0];
        c.selEnd[1] = c.selStart[1];
        c.endCharLen = c.startCharLen;
    } else {
        c.selLength = a;
    }
    c.state = 2;
}

bool ClipExtend(DrawList* list, int32_t forward) {
    auto& c = list->clip;
    if (c.state != 2 || c.selEnd[0] < 0) return false;
    int16_t oldEnd[2] = {c.selEnd[0], c.selEnd[1]};
    uint16_t oldLen = c.endCharLen, oldStartLen = c.startCharLen;
    uint32_t kind = mode_kind(list);
    int32_t i = c.selEnd[0], o = c.selEnd[1];
    const char* t = item_text(list, i, kind);
    bool moved = false;
    if (t && forward) {
        int32_t next = o + TVTextCharLength(t + o);
        if (t[next]) {
            o = next;
            moved = true;
        } else {
            for (int32_t j = i + 1; j < list->count && !moved; j++)
                if (item_text(list, j, kind)) i = j, o = 0, moved = true;
        }
    } else if (t) {
        if (o > 0) {
            o = int32_t(TVTextPrevChar(t, t + o) - t);
            moved = true;
        } else {
            for (int32_t j = i - 1; j >= 0 && !moved; j--)
                if (const char* p = item_text(list, j, kind)) {
                    i = j;
                    o = int32_t(TVTextPrevChar(p, p + strlen(p)) - p);
                    moved = true;
                }
        }
    }
    if (!moved) return false;
    const char* now = item_text(list, i, kind);
    c.selEnd[0] = int16_t(i);
    c.selEnd[1] = int16_t(o);
    c.endCharLen = uint16_t(TVTextCharLength(now + o));
    if (before(i, o, c.selStart[0], c.selStart[1])) c.startCharLen = c.endCharLen;
    int32_t a = ClipCopyText(list, nullptr);
    if (a > c.clipMax) {
        c.selEnd[0] = oldEnd[0];
        c.selEnd[1] = oldEnd[1];
        c.endCharLen = oldLen;
        c.startCharLen = oldStartLen;
        refuse();
        return false;
    }
    c.selLength = a;
    show_point(list, i, o);
    invalidate(list);
    return true;
}

void ClipEnd(DrawList* list) {
    auto& c = list->clip;
    c.selStart[0] = c.selEnd[0] = -1;
    c.state = 0;
    if (c.firstFound[0] >= 0 && c.firstFound[0] < list->count) list->focus = c.firstFound[0];
    BrowserPostEvent(100, 0);
    invalidate(list);
}

void ClipCopy(DrawList* list) {
    auto& c = list->clip;
    if (c.state != 2 || c.selLength <= 0) {
        refuse();
        return;
    }
    NqMID* m = GlueMemAlloc(c.selLength, 0);
    if (m) {
        char* p = static_cast<char*>(GlueMemLock(m));
        ClipCopyText(list, p);
        DevClipSetText(p, c.selLength);
        GlueMemUnlock(m);
        GlueMemRelease(m);
    }
    ClipEnd(list);
}

void ClipPaste(DrawList*) {
    if (!FuguGetActiveTextEntry()) return; // no inline entry in this system
}

bool FindText(DrawList* list, const char* text, int32_t cont, int32_t forward) {
    if (!list) return false;
    auto& c = list->clip;
    uint32_t previous = c.find;
    bool changed = false;
    if (text && *text) {
        const char* old =
            previous ? static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(previous))) : nullptr;
        changed = !old || strcmp(old, text) != 0;
        NqMID* m = GlueMemNewFromBytes(text, int32_t(strlen(text)) + 1);
        if (!m) return false;
        c.find = ptr_word(m);
    } else if (!c.find) {
        c.state = 0;
        return false;
    }
    NqMID* findMid = word_ptr<NqMID>(c.find);
    NqMidLock(findMid);
    const char* find = static_cast<const char*>(NqMidGetPtr(findMid));
    int32_t flen = int32_t(strlen(find));
    int32_t n = list->count;
    int32_t startIndex = forward ? 0 : n - 1, startOffset = -1;
    bool wrap = false;
    if (cont && c.selStart[0] >= 0 && !changed) {
        startIndex = c.selStart[0];
        startOffset = c.selStart[1];
        wrap = true;
    } else {
        c.firstFound[0] = c.firstFound[1] = -1;
    }
    int32_t fi = -1, fo = -1;
    // Steps from the start to the end of the list, then (wrapping) from the other end to the
    // start.
    for (int32_t round = 0; round < (wrap ? 2 : 1) && fi < 0; round++) {
        for (int32_t k = 0; fi < 0; k++) {
            int32_t i =
                forward ? (round ? k : startIndex + k) : (round ? n - 1 - k : startIndex - k);
            if (i < 0 || i >= n || (round && (forward ? i > startIndex : i < startIndex))) break;
            const char* t = item_text(list, i, kKindText);
            if (!t) continue;
            int32_t len = int32_t(strlen(t));
            bool first = round == 0 && k == 0 && startOffset >= 0;
            int32_t o;
            if (forward) {
                o = first ? startOffset + TVTextCharLength(t + startOffset) : 0;
                for (; o + flen <= len && fi < 0; o += TVTextCharLength(t + o))
                    if (match_at(t + o, find)) fi = i, fo = o;
            } else {
                o = first ? int32_t(TVTextPrevChar(t, t + startOffset) - t) -
                                (startOffset == 0 ? 1 : 0)
                          : int32_t(TVTextPrevChar(t, t + len) - t);
                for (; o >= 0 && fi < 0; o = o ? int32_t(TVTextPrevChar(t, t + o) - t) : -1)
                    if (o + flen <= len && match_at(t + o, find)) fi = i, fo = o;
            }
            // A wrapped search ends at the drawable it started in.
            if (round && i == startIndex) break;
        }
    }
    bool found = fi >= 0;
    if (found) {
        bool again = fi == c.firstFound[0] && fo == c.firstFound[1];
        if (c.state == 4 || c.firstFound[0] < 0) {
            c.firstFound[0] = int16_t(fi);
            c.firstFound[1] = int16_t(fo);
        }
        if (again) {
            c.state = 4;
            refuse();
        } else {
            show_point(list, fi, fo);
            ClipSetSelection(list, fi, fo, flen);
            c.state = 3;
        }
        NqMidUnlock(findMid);
        if (previous && previous != c.find) GlueMemRelease(word_ptr<NqMID>(previous));
        return !again;
    }
    NqMidUnlock(findMid);
    if (previous != c.find) {
        GlueMemRelease(findMid);
        c.find = previous;
    }
    c.state = 0;
    refuse();
    ClipEnd(list);
    return false;
}

bool ClipPointOffscreen(DrawList* list, int32_t index, int32_t offset, int16_t* y,
                        int16_t* distance) {
    *y = 0;
    *distance = 0;
    if (!list || index < 0) return true;
    Drawable* d = DrawListLockItem(list, index);
    if (!d) return true;
    int32_t top = d->y;
    int32_t lineHeight = d->lineCount > 1 ? d->height / d->lineCount : d->height;
    // A text run broken into lines: the line that holds the offset, where layout placed it.
    const DispText* dt = TextRunDispText(d);
    const char* t = text_of(d);
    if (dt && t && dt->m_numBreaks > 0 && dt->lineHeight > 0 && same_text(dt, t)) {
        int32_t line = TextLineOfOffset(dt, offset), x = 0, ly = 0;
        if (TextRunLineAt(d, line, &x, &ly, nullptr, 0) >= 0)
            top = ly;
        else
            top = d->y + TextLineY(dt, offset, 0);
        DispTextSpacing s = DispTextLineSpacing(dt, line, 0);
        lineHeight = dt->lineHeight + s.above + s.below;
    }
    DrawListUnlockItem(list, index);
    *y = int16_t(top);
    if (top < list->scrollY) {
        *distance = int16_t(top - list->scrollY);
        return true;
    }
    if (top + lineHeight > list->scrollY + list->height) {
        *distance = int16_t(top + lineHeight - (list->scrollY + list->height));
        return true;
    }
    return false;
}

void ClipLineSpan(DrawList* list, int32_t index, int32_t* from, int32_t* to) {
    *from = *to = -1;
    if (!list) return;
    const auto& c = list->clip;
    if (c.selStart[0] < 0 || c.selEnd[0] < 0) return;
    int32_t ai = c.selStart[0], ao = c.selStart[1], bi = c.selEnd[0], bo = c.selEnd[1];
    if (before(bi, bo, ai, ao)) {
        std::swap(ai, bi);
        std::swap(ao, bo);
    }
    if (index < ai || index > bi) return;
    const char* t = item_text(list, index, mode_kind(list));
    if (!t) return;
    int32_t n = int32_t(strlen(t));
    auto end_of = [t, n](int32_t o) {
        if (o < 0) o = 0;
        if (o >= n) return n;
        return o + TVTextCharLength(t + o);
    };
    if (index > ai && index < bi) {
        *from = 0;
        *to = n;
    } else if (ai == bi) {
        *from = ao < n ? ao : n;
        *to = end_of(bo);
    } else if (index == ai) {
        *from = ao < n ? ao : n;
        *to = n;
    } else {
        *from = 0;
        *to = end_of(bo);
    }
}

bool ClipHandleEvent(DrawList* list, const BrowserEvent* event) {
    if (!list || !event) return false;
    if (event->type == 13) {
        switch (event->code) {
        case 16:
            ClipBegin(list, 0);
            return true;
        case 17:
            ClipMarkStart(list);
            return true;
        case 18:
            ClipCopy(list);
            return true;
        case 19:
            ClipEnd(list);
            return true;
        case 32:
            ClipPaste(list);
            return true;
        default:
            return event->code >= 20 && event->code <= 31;
        }
    }
    if (event->type == 118) {
        NqMID* m = word_ptr<NqMID>(event->code);
        const char* t = m ? static_cast<const char*>(GlueMemLock(m)) : nullptr;
        FindText(list, t, 1, 1);
        if (m) {
            GlueMemUnlock(m);
            GlueMemRelease(m);
        }
        return true;
    }
    if (event->type != 1) return false;
    uint32_t key = event->code;
    bool pressed = key & 0x80000000u;
    uint32_t code = key & 0xFF;
    switch (list->clip.state) {
    case 1:
        if (key == kKeySelectPressed)
            ClipMarkStart(list);
        else if (key == kKeyBackPressed)
            ClipEnd(list);
        return true;
    case 2:
        if (key == kKeySelectPressed)
            ClipCopy(list);
        else if (key == kKeyBackPressed)
            ClipEnd(list);
        else if (pressed && code != 212 && code != 213)
            ClipExtend(list, code == 0xD3 || code == 0xE9);
        return true;
    case 3:
    case 4:
        if (key == kKeySelectPressed)
            FindText(list, nullptr, 1, 1);
        else if (key == kKeyBackPressed)
            ClipEnd(list);
        return true;
    default:
        return false;
    }
}
