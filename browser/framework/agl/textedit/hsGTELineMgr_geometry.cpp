// The line manager's geometry: the line of an offset with its affinity, the caret point of an
// offset and the offset under a point. Caret and hit queries measure one line, with the paint of
// style run 0, justified when the line is.
#include <cstring>

#include "browser/framework/agl/impulse/hsGTextContext.h"
#include "browser/framework/agl/textedit/hsGTextEdit.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap_object.h"

namespace {

constexpr hsGFixed kDefaultCharWidth = 5 << 16;
constexpr int32_t kStackChars = 32;

// A line's characters and their positions: on the stack for short lines, else on the heap
// (given back when the scope ends or an exception passes).
class LineBuffer : public NqStackCleanup {
  public:
    explicit LineBuffer(int32_t count) {
        if (count <= kStackChars) {
            fChars = fSmallChars;
            fPos = fSmallPos;
        } else {
            fHeap = NqOperatorNew(size_t(count) * (sizeof(uint16_t) + sizeof(hsGFixed)) +
                                  sizeof(hsGFixed));
            fPos = static_cast<hsGFixed*>(fHeap);
            fChars = reinterpret_cast<uint16_t*>(fPos + count + 1);
        }
    }
    ~LineBuffer() override {
        if (fHeap) NqOperatorDelete(fHeap);
    }
    uint16_t* fChars;
    hsGFixed* fPos;

  private:
    void* fHeap = nullptr;
    uint16_t fSmallChars[kStackChars];
    hsGFixed fSmallPos[kStackChars + 1];
};

// The paint of style run 0, referenced for a scope.
class RunPaint : public NqStackCleanup {
  public:
    explicit RunPaint(hsGTEData* data) {
        hsGTEStyle* style = data->fRuns.At(0).fStyle;
        if (!style) style = data->fTE->DefaultStyle();
        fPaint = style->GetPaint();
    }
    ~RunPaint() override { fPaint->Release(); }
    hsGAttribute* get() const { return fPaint; }

  private:
    hsGAttribute* fPaint;
};

} // namespace

void hsGTELineMgr::MeasureLine(const hsGTELine& line, const uint16_t* chars, hsGFixed* out,
                               hsGAttribute* paint) {
    int32_t count = line.fLength / 2;
    out[0] = 0;
    if (count <= 0) return;
    int32_t got = paint->GetCharWidths(count * 2, chars, out + 1);
    for (int32_t i = got < 0 ? 0 : got; i < count; i++)
        out[i + 1] = 0;
    for (int32_t i = 0; i < count; i++) {
        if (chars[i] == 10 || chars[i] == 13) out[i + 1] = 0;
        out[i + 1] += out[i];
    }
    if (line.fFlags & kJustified_Flag) {
        hsGTextLayout layout;
        layout.flags = 1;
        layout.alignment = -line.fVisible;
        hsGMatrix identity;
        identity.Reset();
        hsGPoint* p = static_cast<hsGPoint*>(NqOperatorNew(size_t(count) * sizeof(hsGPoint)));
        for (int32_t i = 0; i < count; i++)
            p[i] = hsGPoint{out[i + 1], 0};
        hsGTextContext::ApplyLayout(count, chars, p, layout, identity);
        for (int32_t i = 0; i < count; i++)
            out[i + 1] = p[i].x;
        NqOperatorDelete(p);
    }
}

int32_t hsGTELineMgr::LineOf(int32_t offset, int32_t affinity, hsGFixed* baseline) {
    Layout();
    if (affinity == 0) affinity = fAffinity;
    hsGFixed y = 0;
    int32_t answer = fLineCount ? fLineCount - 1 : 0;
    for (int32_t i = 0; i < fLineCount; i++) {
        hsGTELine line;
        if (!GetLine(i, &line)) break;
        y += fAscent;
        int32_t rem = offset - line.fStart;
        bool last = i == fLineCount - 1;
        if (rem < line.fLength || (rem == line.fLength &&
                                   !(affinity == kNextLine_Affinity && line.fSkip == 0 && !last))) {
            answer = i;
            break;
        }
        if (!last) y += fDescent;
    }
    if (baseline) *baseline = y;
    return answer;
}

int32_t hsGTELineMgr::LineForOffset(int32_t offset, int32_t affinity) {
    return LineOf(offset, affinity, nullptr);
}

void hsGTELineMgr::CaretPoint(int32_t offset, hsGPoint* point, hsGFixed* ascent, hsGFixed* descent,
                              hsGFixed* charWidth, int32_t affinity) {
    Layout();
    hsGTextEdit* te = fData->fTE;
    hsGFixed a = fAscent, d = fDescent, w = kDefaultCharWidth;
    hsGPoint p = {0, 0};
    hsGTELine line;
    hsGFixed baseline = 0;
    int32_t index = fLineCount ? LineOf(offset, affinity, &baseline) : -1;
    if (index < 0 || !GetLine(index, &line) || offset < line.fStart ||
        offset > line.fStart + line.fLength) {
        // No line holds the offset: the metrics of the style there.
        hsGTEStyle* style = te->GetStyleAt(0, 0, nullptr, nullptr);
        hsGFixed top = 0, bottom = 0;
        style->FontMetrics(&top, &bottom);
        p = hsGPoint{0, -top};
        a = -top;
        d = bottom;
    } else {
        p.y = baseline;
        p.x = AlignOffset(index, fWrapWidth, te->GetAlignment());
        int32_t rem = offset - line.fStart;
        if (affinity != 0 && rem == line.fLength) {
            p.x += line.fWidth;
        } else {
            int32_t count = line.fLength / 2;
            LineBuffer buffer(count);
            te->GetText(line.fStart, line.fLength, buffer.fChars);
            RunPaint paint(fData);
            MeasureLine(line, buffer.fChars, buffer.fPos, paint.get());
            int32_t k = rem / 2;
            if (k > count) k = count;
            p.x += buffer.fPos[k];
            if (k < count) w = buffer.fPos[k + 1] - buffer.fPos[k];
            if (affinity == 0) {
                hsGTEStyle* style = fData->fRuns.Pending(offset);
                hsGAttribute* measured = paint.get();
                hsGPoint pa = {0, 0}, pd = {0, 0};
                if (style)
                    style->Paint().MeasureText(0, nullptr, &pa, &pd);
                else
                    measured->MeasureText(0, nullptr, &pa, &pd);
                a = -pa.y;
                d = pd.y;
            }
        }
    }
    if (point) *point = p;
    if (ascent) *ascent = a;
    if (descent) *descent = d;
    if (charWidth) *charWidth = w;
}

int32_t hsGTELineMgr::HitTest(hsGFixed x, hsGFixed y, int32_t* charOffset) {
    Layout();
    if (charOffset) *charOffset = 0;
    if (y < 0 || fLineCount == 0) return 0;
    hsGFixed height = fAscent + fDescent;
    int32_t index = height > 0 ? int32_t(y / height) : 0;
    bool farRight = false;
    if (index >= fLineCount) {
        index = fLineCount - 1;
        farRight = true;
    }
    fAffinity = kNextLine_Affinity;
    hsGTELine line;
    if (!GetLine(index, &line)) return 0;
    int32_t end = line.fStart + line.fLength;
    hsGFixed local = x - AlignOffset(index, fWrapWidth, fData->fTE->GetAlignment());
    if (!farRight && local < line.fWidth) {
        if (line.fLength == 0) {
            if (charOffset) *charOffset = line.fStart;
            return line.fStart;
        }
        int32_t count = line.fLength / 2;
        LineBuffer buffer(count);
        fData->fTE->GetText(line.fStart, line.fLength, buffer.fChars);
        RunPaint paint(fData);
        MeasureLine(line, buffer.fChars, buffer.fPos, paint.get());
        for (int32_t k = 0; k < count; k++) {
            if (buffer.fPos[k + 1] <= local) continue;
            int32_t at = line.fStart + k * 2;
            if (charOffset) *charOffset = at;
            hsGFixed middle = buffer.fPos[k] + (buffer.fPos[k + 1] - buffer.fPos[k]) / 2;
            return local < middle ? at : at + 2;
        }
        if (charOffset) *charOffset = end > line.fStart ? end - 2 : line.fStart;
        return end;
    }
    if (line.fLength > 0) fAffinity = kPrevLine_Affinity;
    if (charOffset) *charOffset = end > line.fStart ? end - 2 : line.fStart;
    return end;
}
