// The text-edit engine's text in other forms: UTF-8 out of a two-byte engine, and characters of
// the other width into and out of either engine; the selection's runs and the changes of their
// paints.
#include <cstring>

#include "browser/framework/agl/textedit/hsGTextEdit.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/text/nq_text.h"

namespace {

// A temporary buffer given back when the scope ends or an exception passes.
class TempBuffer : public NqStackCleanup {
  public:
    explicit TempBuffer(int32_t bytes) : fData(bytes > 0 ? NqTempAlloc(bytes, 4) : nullptr) {}
    ~TempBuffer() override {
        if (fData) NqTempFree(fData);
    }
    void* get() const { return fData; }

  private:
    void* fData;
};

} // namespace

int32_t hsGTextEdit::GetUTF8(int32_t offset, int32_t length, char* dst) {
    if (!NQ_CHECK_MSG(fBytesPerChar == 2 && (length & 1) == 0,
                      "this->BytesPerChar() == 2 && (length & 1) == 0") &&
        fBytesPerChar != 2)
        return 0;
    ClampRange(&offset, &length);
    int32_t units = length / 2;
    if (units <= 0) return 0;
    TempBuffer buffer(length);
    auto* text = static_cast<uint16_t*>(buffer.get());
    fData->fText.Get(offset, length, text);
    int32_t bytes = 0;
    for (int32_t i = 0; i < units; i++) {
        NqUnichar c = text[i];
        int32_t kind = NqUTF16SurrogateKind(text[i]);
        if (kind == 1 && i + 1 < units && NqUTF16SurrogateKind(text[i + 1]) == 2) {
            NqUTF16ToUnichar(text + i, &c);
            i++;
        } else if (kind != 0) {
            c = 0xFFFD;
        }
        char utf8[4];
        int32_t n = NqUnicharToUTF8(c, utf8);
        if (dst) memcpy(dst + bytes, utf8, size_t(n));
        bytes += n;
    }
    return bytes;
}

void hsGTextEdit::InsertWide(int32_t offset, const uint16_t* chars, int32_t count) {
    if (count <= 0 || !chars) return;
    if (fBytesPerChar == 2) {
        InsertText(offset, count * 2, chars);
        return;
    }
    TempBuffer buffer(count);
    auto* narrow = static_cast<uint8_t*>(buffer.get());
    for (int32_t i = 0; i < count; i++)
        narrow[i] = uint8_t(chars[i]);
    InsertText(offset, count, narrow);
}

int32_t hsGTextEdit::GetWide(int32_t offset, int32_t count, uint16_t* dst) {
    if (count <= 0) return 0;
    if (fBytesPerChar == 2) return GetText(offset, count * 2, dst) / 2;
    TempBuffer buffer(count);
    auto* narrow = static_cast<uint8_t*>(buffer.get());
    int32_t n = GetText(offset, count, narrow);
    if (dst)
        for (int32_t i = 0; i < n; i++)
            dst[i] = narrow[i];
    return n;
}

void hsGTextEdit::InsertNarrow(int32_t offset, const uint8_t* chars, int32_t count) {
    if (count <= 0 || !chars) return;
    if (fBytesPerChar == 1) {
        InsertText(offset, count, chars);
        return;
    }
    TempBuffer buffer(count * 2);
    auto* wide = static_cast<uint16_t*>(buffer.get());
    for (int32_t i = 0; i < count; i++)
        wide[i] = chars[i];
    InsertText(offset, count * 2, wide);
}

int32_t hsGTextEdit::GetNarrow(int32_t offset, int32_t count, uint8_t* dst) {
    if (count <= 0) return 0;
    if (fBytesPerChar == 1) return GetText(offset, count, dst);
    TempBuffer buffer(count * 2);
    auto* wide = static_cast<uint16_t*>(buffer.get());
    int32_t n = GetText(offset, count * 2, wide) / 2;
    if (dst)
        for (int32_t i = 0; i < n; i++)
            dst[i] = uint8_t(wide[i]);
    return n;
}

// --- the selection's runs ----------------------------------------------------------------------

hsGTextEdit::RunIter::RunIter(hsGTextEdit* te) : fTE(te) {
    int32_t start;
    int32_t length = te->GetSelectionStart(&start);
    fAt = start;
    fEnd = start + length;
}

bool hsGTextEdit::RunIter::Next(hsGTEStyle** style, int32_t* start, int32_t* length) {
    if (fAt >= fEnd) return false;
    int32_t runStart, runLength;
    hsGTEStyle* s = fTE->GetStyleAt(fAt, fEnd - fAt, &runStart, &runLength);
    int32_t runEnd = runStart + runLength;
    if (runEnd <= fAt) runEnd = fEnd; // a run that holds nothing of the range ends it
    int32_t end = runEnd < fEnd ? runEnd : fEnd;
    if (style) *style = s;
    if (start) *start = fAt;
    if (length) *length = end - fAt;
    fAt = end;
    return true;
}

template <typename Same, typename Change>
void hsGTextEdit::ChangeSelectionRuns(Same same, Change change) {
    RunIter it(this);
    hsGTEStyle* style;
    int32_t start, length;
    while (it.Next(&style, &start, &length)) {
        if (same(style->Paint())) continue;
        hsGTEStyle* clone = style->Clone();
        change(clone->Paint());
        SetStyle(start, length, clone, true);
        delete clone;
    }
}

void hsGTextEdit::SetSelectionShader(hsGShader* shader) {
    ChangeSelectionRuns([&](hsGAttribute& p) { return p.GetShader() == shader; },
                        [&](hsGAttribute& p) { p.SetShader(shader); });
}

void hsGTextEdit::SetSelectionFont(void* font) {
    ChangeSelectionRuns([&](hsGAttribute& p) { return p.GetFont() == font; },
                        [&](hsGAttribute& p) { p.SetFont(font); });
}

void hsGTextEdit::SetSelectionColor(const hsGColor& color) {
    ChangeSelectionRuns([&](hsGAttribute& p) { return p.GetColor() == color; },
                        [&](hsGAttribute& p) { p.SetColor(color); });
}

void hsGTextEdit::SetSelectionMaskFilter(hsGRefObject* filter) {
    ChangeSelectionRuns([&](hsGAttribute& p) { return p.GetMaskFilter() == filter; },
                        [&](hsGAttribute& p) { p.SetMaskFilter(filter); });
}

void hsGTextEdit::SetSelectionColorFilter(hsGRefObject* filter) {
    // The engine's paint carries a colour filter as its attachment.
    ChangeSelectionRuns([&](hsGAttribute& p) { return p.GetAttachment() == filter; },
                        [&](hsGAttribute& p) { p.SetAttachment(filter); });
}
