// Line breaking and the ellipsis fit, character by character with the paint's measurer.
#include "browser/framework/graphics/NqTextLineBreak.h"

#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/text/nq_text.h"

namespace {

bool is_space(NqUnichar c) {
    return c == 32 || c == 9 || c == 10 || c == 12 || c == 13;
}

bool is_terminator(NqUnichar c) {
    return c == 10 || c == 13;
}

// One decoded character of the text: where it starts, its byte length and its width.
struct Char {
    int32_t at, bytes;
    NqUnichar code;
    hsGFixed width;
};

// Decodes the character at byte offset at (never past the end); false at the end.
bool char_at(const char* text, int32_t length, int32_t at, NqUnichar* code, int32_t* bytes) {
    if (at >= length) return false;
    NqUnichar c = 0;
    int32_t n = NqUTF8DecodeBounded(text + at, text + length, &c);
    if (n <= 0) n = 1, c = 0xFFFD;
    *code = c;
    *bytes = n;
    return true;
}

// The characters of a text measured once each, so that a width taken back is the width added.
class CharList : public NqStackCleanup {
  public:
    CharList(const char* text, int32_t length, NqTextMeasurer& m) {
        fChars = new Char[size_t(length) + 1];
        for (int32_t at = 0; at < length;) {
            Char& c = fChars[fCount];
            c.at = at;
            char_at(text, length, at, &c.code, &c.bytes);
            c.width = m.measureUnichar(c.code);
            at += c.bytes;
            fCount++;
        }
    }
    ~CharList() override { delete[] fChars; }
    const Char& operator[](int32_t i) const { return fChars[i]; }
    int32_t count() const { return fCount; }

  private:
    Char* fChars = nullptr;
    int32_t fCount = 0;
};

} // namespace

void NqTextLineBreak(const char* text, int32_t length, const NqPaint& paint, hsGFixed limit,
                     uint32_t flags, NqLineBreakInfo* info) {
    if (!NQ_CHECK_MSG(info != nullptr, "info")) return;
    std::memset(info, 0, sizeof *info);
    if (!NQ_CHECK_MSG(length >= 0, "(S32)length >= 0") ||
        !NQ_CHECK_MSG(length == 0 || text != nullptr, "length == 0 || textStart != nil") ||
        !NQ_CHECK_MSG(limit >= 0, "limitX >= 0") || length == 0)
        return;
    NqTextMeasurer measurer(paint);
    CharList chars(text, length, measurer);
    int32_t n = chars.count();
    // 1. The raw fit.
    int32_t fit = 0;
    hsGFixed sum = 0;
    while (fit < n) {
        const Char& c = chars[fit];
        if (is_terminator(c.code)) break;
        if (int64_t(sum) + c.width > limit) {
            if (fit == 0 && (flags & kNqLineBreakAtLeastOneChar) && !is_space(c.code)) {
                sum += c.width;
                fit = 1;
            }
            break;
        }
        sum += c.width;
        fit++;
    }
    auto bytes_to = [&](int32_t i) { return i < n ? chars[i].at : length; };
    auto width_of = [&](int32_t from, int32_t to) {
        hsGFixed w = 0;
        for (int32_t i = from; i < to; i++)
            w += chars[i].width;
        return w;
    };
    info->fitBytes = bytes_to(fit);
    info->fitChars = fit;
    info->fitWidth = sum;
    // 2. The break and the skip after it.
    int32_t brk = fit, next = fit;
    if (fit < n) {
        NqUnichar stop = chars[fit].code;
        if (is_terminator(stop)) {
            next = fit + 1;
            if (stop == 13 && next < n && chars[next].code == 10) next++;
        } else if (is_space(stop)) {
            next = fit;
            while (next < n && is_space(chars[next].code))
                next++;
        } else {
            int32_t back = fit;
            while (back > 0 && !is_space(chars[back - 1].code))
                back--;
            if (back > 0) brk = next = back;
        }
    }
    // 3. White space at the end of the line moves into the skip.
    while (brk > 0 && is_space(chars[brk - 1].code) && !is_terminator(chars[brk - 1].code))
        brk--;
    info->lineBytes = bytes_to(brk);
    info->lineChars = brk;
    info->lineWidth = width_of(0, brk);
    info->skipBytes = bytes_to(next) - info->lineBytes;
    info->skipChars = next - brk;
    info->skipWidth = width_of(brk, next);
}

int32_t NqTextFitEllipsis(const char* text, int32_t length, const NqPaint& paint, hsGFixed width,
                          hsGFixed* ellipsisOffset, hsGFixed* totalWidth) {
    hsGFixed offset = 0, total = 0;
    int32_t result = 0;
    if (text && length > 0) {
        NqTextMeasurer measurer(paint);
        CharList chars(text, length, measurer);
        int32_t n = chars.count(), fit = 0;
        hsGFixed sum = 0;
        while (fit < n && int64_t(sum) + chars[fit].width <= width)
            sum += chars[fit++].width;
        if (fit == n) {
            total = sum;
            result = length;
        } else {
            hsGFixed dots = paint.measureText("...", 3);
            if (width < dots) {
                total = dots;
            } else {
                // At least the character that overflowed is gone; remove more until the dots fit.
                while (fit > 0 && int64_t(sum) + dots > width)
                    sum -= chars[--fit].width;
                while (fit > 0 && chars[fit - 1].code == 32)
                    sum -= chars[--fit].width;
                offset = sum;
                total = sum + dots;
                result = fit < n ? chars[fit].at : length;
            }
        }
    }
    if (ellipsisOffset) *ellipsisOffset = offset;
    if (totalWidth) *totalWidth = total;
    return result;
}
