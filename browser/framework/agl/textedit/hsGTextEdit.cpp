// The text-edit engine: construction, the text and its clamping, styles and their runs, line
// spacing, frame, text rectangle, alignment, the selection and the line queries.
#include <cstring>

#include "browser/framework/agl/textedit/hsGTextEdit.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"

hsGTEData::~hsGTEData() {
    if (fOverrides) NqOperatorDelete(fOverrides);
}

hsGTextEdit::hsGTextEdit(bool wide) : fBytesPerChar(wide ? 2 : 1) {
    fData = new hsGTEData(this);
    fDefaultStyle = new hsGTEStyle();
    if (wide) fDefaultStyle->Paint().SetTextEncoding(hsGAttribute::kUnicodeEncoding);
    fCaretPainter = new hsGTECaretPainter();
}

hsGTextEdit::~hsGTextEdit() {
    if (fCaretPainter) fCaretPainter->Release();
    delete fDefaultStyle;
    delete fData;
}

// --- clamping ----------------------------------------------------------------------------------

int32_t hsGTextEdit::ClampOffset(int32_t offset) {
    int32_t length = fData->fText.Length();
    if (offset < 0) offset = 0;
    if (offset > length) offset = length;
    if (fBytesPerChar == 2) offset &= ~1;
    return offset;
}

void hsGTextEdit::ClampRange(int32_t* offset, int32_t* count) {
    *offset = ClampOffset(*offset);
    int32_t room = fData->fText.Length() - *offset;
    if (*count < 0) *count = 0;
    if (*count > room) *count = room;
    if (fBytesPerChar == 2) *count &= ~1;
}

uint16_t hsGTextEdit::CharAt(int32_t offset) {
    uint8_t b[2] = {0, 0};
    if (fData->fText.Get(offset, fBytesPerChar, b) != fBytesPerChar) return 0;
    if (fBytesPerChar == 1) return b[0];
    uint16_t c;
    memcpy(&c, b, 2);
    return c;
}

// --- text --------------------------------------------------------------------------------------

void hsGTextEdit::SetFlags(uint32_t flags) {
    fFlags = flags;
}

void hsGTextEdit::SetCaretPainter(hsGTECaretPainter* painter) {
    hsGRefAssign(&fCaretPainter, painter);
}

int32_t hsGTextEdit::Length() {
    return fData->fText.Length();
}

int32_t hsGTextEdit::GetText(int32_t offset, int32_t count, void* dst) {
    ClampRange(&offset, &count);
    if (count <= 0) return 0;
    return fData->fText.Get(offset, count, dst);
}

void hsGTextEdit::InsertText(int32_t offset, int32_t count, const void* src) {
    offset = ClampOffset(offset);
    if (fBytesPerChar == 2) count &= ~1;
    if (count <= 0) return;
    // The text stays addressable by 32-bit offsets with room to spare.
    if (count > 0x3FFFFFFF - fData->fText.Length()) return;
    Dirty();
    fData->fText.Insert(offset, count, src);
    fData->fRuns.Inserted(offset, count);
}

int32_t hsGTextEdit::DeleteText(int32_t offset, int32_t count) {
    ClampRange(&offset, &count);
    if (count <= 0) return 0;
    if (offset == 0) SetDefaultStyle(GetStyleAt(0, count, nullptr, nullptr));
    Dirty();
    fData->fRuns.Remove(offset, count);
    fData->fRuns.Merge(0);
    return fData->fText.Delete(offset, count);
}

void hsGTextEdit::TypeChar(uint16_t ch) {
    if (ch < 32 && ch != 13) return;
    int32_t lo;
    int32_t length = GetSelectionStart(&lo);
    if (length) DeleteText(lo, length);
    uint8_t bytes[2];
    if (fBytesPerChar == 2)
        memcpy(bytes, &ch, 2);
    else
        bytes[0] = uint8_t(ch);
    InsertText(lo, fBytesPerChar, bytes);
    int32_t at = lo + fBytesPerChar;
    fData->fAnchor = fData->fEnd = at;
    fData->fRuns.SetPending(0, nullptr);
    fData->fLines.SetAffinity(ch == 13 ? hsGTELineMgr::kNextLine_Affinity
                                       : hsGTELineMgr::kPrevLine_Affinity);
}

// --- styles ------------------------------------------------------------------------------------

void hsGTextEdit::SetDefaultStyle(const hsGTEStyle* style) {
    if (!style || style == fDefaultStyle || fDefaultStyle->Equals(style)) return;
    hsGTEStyle* clone = style->Clone();
    if (fBytesPerChar == 2) clone->Paint().SetTextEncoding(hsGAttribute::kUnicodeEncoding);
    delete fDefaultStyle;
    fDefaultStyle = clone;
    Dirty();
}

hsGTEStyle* hsGTextEdit::GetStyleAt(int32_t offset, int32_t length, int32_t* runStart,
                                    int32_t* runLength) {
    ClampRange(&offset, &length);
    hsGTERunList& runs = fData->fRuns;
    if (length == 0) {
        if (hsGTEStyle* pending = runs.Pending(offset)) {
            if (runStart) *runStart = offset;
            if (runLength) *runLength = 0;
            return pending;
        }
    }
    int32_t start;
    int32_t index = runs.Find(offset, length, &start, nullptr);
    if (runStart) *runStart = start;
    if (runLength) *runLength = runs.At(index).fLength;
    hsGTEStyle* style = runs.At(index).fStyle;
    NQ_ASSERT_MSG(index < runs.Count(), "run");
    return style ? style : fDefaultStyle;
}

int32_t hsGTextEdit::SetStyle(int32_t offset, int32_t count, const hsGTEStyle* style, bool merge) {
    ClampRange(&offset, &count);
    if (!style) style = fDefaultStyle;
    hsGTEStyle* clone = style->Clone();
    if (fBytesPerChar == 2) clone->Paint().SetTextEncoding(hsGAttribute::kUnicodeEncoding);
    if (count == 0) {
        fData->fRuns.SetPending(offset, clone);
        return 0;
    }
    Dirty();
    hsGTERunList& runs = fData->fRuns;
    runs.Remove(offset, count);
    int32_t index = runs.InsertRun(offset, count, clone);
    if (merge) runs.Merge(index);
    return count;
}

void hsGTextEdit::StyleChanged(const hsGTEStyle* style) {
    if (style) Dirty();
}

// --- line spacing ------------------------------------------------------------------------------

namespace {

hsGTESpacing sanitised(const hsGTESpacing& s) {
    return hsGTESpacing{s.fMinimum < 0 ? 0 : s.fMinimum, s.fMultiplier < 0 ? 0 : s.fMultiplier,
                        s.fExtra};
}

} // namespace

void hsGTextEdit::SetLineSpacing(const hsGTESpacing* spacing) {
    fSpacing = spacing ? sanitised(*spacing) : hsGTESpacing{0, 0x10000, 0};
    Dirty();
}

void hsGTextEdit::SetLineSpacingFor(int32_t key, const hsGTESpacing* spacing, bool combine) {
    hsGTEData& d = *fData;
    int32_t i = 0;
    while (i < d.fOverrideCount && d.fOverrides[i].fKey != key)
        i++;
    if (!spacing) {
        if (i < d.fOverrideCount) {
            memmove(d.fOverrides + i, d.fOverrides + i + 1,
                    size_t(d.fOverrideCount - i - 1) * sizeof(hsGTEData::Override));
            d.fOverrideCount--;
        }
        Dirty();
        return;
    }
    if (i == d.fOverrideCount) {
        if (d.fOverrideCount + 1 > d.fOverrideCapacity) {
            int32_t capacity = (d.fOverrideCount + 1) * 3 / 2 + 1;
            auto* grown = static_cast<hsGTEData::Override*>(
                NqOperatorNew(size_t(capacity) * sizeof(hsGTEData::Override)));
            if (d.fOverrides) {
                memcpy(grown, d.fOverrides, size_t(d.fOverrideCount) * sizeof(hsGTEData::Override));
                NqOperatorDelete(d.fOverrides);
            }
            d.fOverrides = grown;
            d.fOverrideCapacity = capacity;
        }
        d.fOverrideCount++;
    }
    d.fOverrides[i] = hsGTEData::Override{key, uint8_t(combine ? 1 : 0), sanitised(*spacing)};
    Dirty();
}

void hsGTextEdit::ClearLineSpacings() {
    hsGTEData& d = *fData;
    if (!d.fOverrideCount) return;
    NqOperatorDelete(d.fOverrides);
    d.fOverrides = nullptr;
    d.fOverrideCount = d.fOverrideCapacity = 0;
    Dirty();
}

void hsGTextEdit::AdjustLineHeight(int32_t key, hsGFixed* top, hsGFixed* height) {
    hsGTESpacing s = fSpacing;
    hsGTEData& d = *fData;
    for (int32_t i = 0; i < d.fOverrideCount; i++) {
        if (d.fOverrides[i].fKey != key) continue;
        const hsGTESpacing& o = d.fOverrides[i].fSpacing;
        if (d.fOverrides[i].fCombine)
            s = hsGTESpacing{o.fMinimum > s.fMinimum ? o.fMinimum : s.fMinimum,
                             nq_math_fixed_mul(o.fMultiplier, s.fMultiplier), o.fExtra + s.fExtra};
        else
            s = o;
        break;
    }
    hsGFixed oldBottom = *top + *height;
    hsGFixed bottom = nq_math_fixed_mul(oldBottom, s.fMultiplier) + s.fExtra;
    if (bottom < s.fMinimum) bottom = s.fMinimum;
    if (bottom < *top) {
        *top = bottom;
        *height = 0;
    } else {
        *height = bottom - *top;
    }
}

// --- geometry ----------------------------------------------------------------------------------

void hsGTextEdit::SetFrame(const hsGRect& rect) {
    fFrame = rect;
}

void hsGTextEdit::SetTextRect(const hsGRect& rect) {
    if (rect.Width() != fTextRect.Width()) Dirty();
    fTextRect = rect;
}

void hsGTextEdit::SetAlignment(hsGFixed alignment) {
    if ((alignment < 0) != (fAlignment < 0)) Dirty();
    fAlignment = alignment;
}

void hsGTextEdit::InvalidateLayout() {
    Dirty();
}

// --- selection ---------------------------------------------------------------------------------

int32_t hsGTextEdit::GetSelectionStart(int32_t* start) {
    int32_t a = ClampOffset(fData->fAnchor), e = ClampOffset(fData->fEnd);
    if (start) *start = a < e ? a : e;
    return a < e ? e - a : a - e;
}

int32_t hsGTextEdit::GetSelection(int32_t* anchor, int32_t* end) {
    int32_t a = ClampOffset(fData->fAnchor), e = ClampOffset(fData->fEnd);
    if (anchor) *anchor = a;
    if (end) *end = e;
    return a < e ? e - a : a - e;
}

int32_t hsGTextEdit::SetSelection(int32_t anchor, int32_t end) {
    anchor = ClampOffset(anchor);
    end = ClampOffset(end);
    if (anchor != fData->fAnchor || end != fData->fEnd) fData->fRuns.SetPending(0, nullptr);
    fData->fAnchor = anchor;
    fData->fEnd = end;
    return anchor < end ? end - anchor : anchor - end;
}

// --- lines -------------------------------------------------------------------------------------

int32_t hsGTextEdit::CountLines() {
    return fData->fLines.CountLines();
}

int32_t hsGTextEdit::LineForOffset(int32_t offset, int32_t affinity) {
    return fData->fLines.LineForOffset(ClampOffset(offset), affinity);
}

int32_t hsGTextEdit::GetLineInfo(int32_t index, int32_t* start, hsGPoint* point, hsGFixed* width) {
    hsGTELineMgr& lines = fData->fLines;
    int32_t count = lines.CountLines();
    hsGTELine line;
    if (count > 0 &&
        NQ_CHECK_MSG(unsigned(index) < unsigned(count), "(unsigned)index < fLineCount") &&
        lines.GetLine(index, &line)) {
        if (start) *start = line.fStart;
        if (point)
            *point = hsGPoint{
                fTextRect.left + lines.AlignOffset(index, fTextRect.Width(), fAlignment),
                fTextRect.top + index * (lines.Ascent() + lines.Descent()) + lines.Ascent()};
        if (width) *width = line.fWidth;
        return line.fLength;
    }
    hsGFixed top = 0;
    GetStyleAt(0, 0, nullptr, nullptr)->FontMetrics(&top, nullptr);
    if (start) *start = 0;
    if (point)
        *point =
            hsGPoint{fTextRect.left +
                         (fAlignment > 0 ? nq_math_fixed_mul(fAlignment, fTextRect.Width()) : 0),
                     fTextRect.top - top};
    if (width) *width = 0;
    return 0;
}

int32_t hsGTextEdit::GetLineAlign(int32_t index) {
    int32_t a = fData->fLines.LineAlign(index);
    return a >= 0 ? a : (fFlags & kAlignValue_Flag) ? 1 : 0;
}

int32_t hsGTextEdit::GetSelectedLines(int32_t* count) {
    int32_t start;
    int32_t length = GetSelectionStart(&start);
    if (length) {
        int32_t first = LineForOffset(start, hsGTELineMgr::kNextLine_Affinity);
        int32_t last = LineForOffset(start + length, hsGTELineMgr::kPrevLine_Affinity);
        if (count) *count = last - first + 1;
        return first;
    }
    if (count) *count = 0;
    int32_t end;
    GetSelection(nullptr, &end);
    return LineForOffset(end, 0);
}

void hsGTextEdit::SetCaretLine(int32_t index, int32_t affinity) {
    int32_t count = CountLines();
    if (index >= count) index = count - 1;
    if (index < 0) index = 0;
    fData->fLines.SetAffinity(uint8_t(affinity == hsGTELineMgr::kPrevLine_Affinity
                                          ? hsGTELineMgr::kPrevLine_Affinity
                                          : hsGTELineMgr::kNextLine_Affinity));
    hsGTELine line;
    int32_t at = 0;
    if (fData->fLines.GetLine(index, &line))
        at =
            affinity == hsGTELineMgr::kPrevLine_Affinity ? line.fStart + line.fLength : line.fStart;
    SetSelection(at, at);
}
