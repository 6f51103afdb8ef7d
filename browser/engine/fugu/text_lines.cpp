// Line operations on a display text: its break list gives where each line ends, its spacing
// records the space above and below the first, middle and last lines.
#include "browser/engine/fugu/text_lines.h"

#include <cstring>

namespace {

constexpr int32_t kGap = 2; // between two lines

int32_t line_start(const DispText* dt, int32_t line) {
    DispTextBreak b;
    return line > 0 && DispTextGetBreak(dt, line - 1, &b) ? b.end : 0;
}

int32_t line_height(const DispText* dt) {
    return dt->lineHeight > 0 ? dt->lineHeight : 0;
}

// The height a line takes with its spacing.
int32_t pitch(const DispText* dt, int32_t line) {
    DispTextSpacing s = DispTextLineSpacing(dt, line, 0);
    return line_height(dt) + s.above + s.below;
}

} // namespace

int32_t TextLineOfOffset(const DispText* dt, int32_t offset) {
    if (!dt || dt->m_numBreaks <= 0) return 0;
    for (int32_t i = 0; i < dt->m_numBreaks; i++) {
        DispTextBreak b;
        if (DispTextGetBreak(dt, i, &b) && offset < b.end) return i;
    }
    return dt->m_numBreaks - 1;
}

bool TextOffsetAtY(const DispText* dt, int32_t y, int32_t* offset) {
    if (!dt || !offset) return false;
    int32_t bottom = 0;
    for (int32_t i = 0; i < dt->m_numBreaks; i++) {
        bottom += pitch(dt, i);
        if (bottom >= y) {
            *offset = line_start(dt, i);
            return true;
        }
        bottom += kGap;
    }
    return false;
}

int32_t TextLineY(const DispText* dt, int32_t offset, int32_t singleRow) {
    if (!dt) return 0;
    int32_t line = TextLineOfOffset(dt, offset);
    int32_t above = DispTextLineSpacing(dt, line, singleRow).above;
    if (singleRow) return above;
    int32_t y = 0;
    for (int32_t k = 0; k < line; k++)
        y += pitch(dt, k) + kGap;
    return y + above;
}

bool TextSkipNewlines(const char* text, int32_t* offset, int32_t key) {
    if (!text || !offset || *offset < 0) return false;
    int32_t n = int32_t(strlen(text)), o = *offset;
    if (o > n) return false;
    auto is_break = [](char c) { return c == '\n' || c == '\r'; };
    if (key == 233) {
        while (o < n && is_break(text[o]))
            o++;
        if (o >= n) return false;
    } else if (key == 232) {
        while (o > 0 && o < n && is_break(text[o]))
            o--;
        if (o >= n || is_break(text[o])) return false;
    } else {
        return false;
    }
    *offset = o;
    return true;
}
