// The line manager's table and layout: the text broken at blanks and line breaks for the wrap
// width (a word longer than the width broken at the width), CR LF as one break, and justified
// lines spread to the width.
#include <cstring>

#include "browser/framework/agl/textedit/hsGTextEdit.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap_object.h"

namespace {

constexpr int32_t kHeader = 8; // {16-bit count, 16-bit allocated, 32 bits reserved}
// The longest line in characters: its byte length fits the record's 16 bits.
constexpr int32_t kMaxLineChars = 32767;

bool blank(uint16_t c) {
    return c <= 32;
}

// A block of the suite heap given back when the scope ends or an exception passes.
class HeapBlock : public NqStackCleanup {
  public:
    explicit HeapBlock(size_t bytes) : fData(bytes ? NqOperatorNew(bytes) : nullptr) {}
    ~HeapBlock() override {
        if (fData) NqOperatorDelete(fData);
    }
    void* get() const { return fData; }

  private:
    void* fData;
};

// On an exception during layout: the table freed (the dirty flag stays clear).
class TableGuard : public NqStackCleanup {
  public:
    explicit TableGuard(hsGTELineMgr* mgr) : fMgr(mgr) {}
    void Cleanup() override {
        fMgr->Clear();
        NqStackCleanup::Cleanup();
    }

  private:
    hsGTELineMgr* fMgr;
};

// The text locked for a scope.
class TextLock : public NqStackCleanup {
  public:
    explicit TextLock(hsGTextWad* wad) : fWad(wad) { fData = wad->Lock(0, wad->Length()); }
    ~TextLock() override {
        if (fData) fWad->Unlock();
    }
    const uint16_t* chars() const { return reinterpret_cast<const uint16_t*>(fData); }

  private:
    hsGTextWad* fWad;
    uint8_t* fData;
};

} // namespace

hsGTELineMgr::hsGTELineMgr(hsGTEData* data) : fData(data) {}

hsGTELineMgr::~hsGTELineMgr() {
    Clear();
}

void hsGTELineMgr::Clear() {
    if (fLinesMID) NqMidUnref(fLinesMID);
    fLinesMID = nullptr;
    fLineCount = 0;
    fCapacity = 0;
}

void hsGTELineMgr::Layout() {
    if (!fDirty) return;
    fDirty = 0;
    TableGuard guard(this);
    Rebuild();
}

int32_t hsGTELineMgr::CountLines() {
    Layout();
    return fLineCount;
}

hsGFixed hsGTELineMgr::TotalHeight() {
    return CountLines() * (fAscent + fDescent);
}

bool hsGTELineMgr::GetLine(int32_t index, hsGTELine* out) {
    Layout();
    if (unsigned(index) >= fLineCount || !fLinesMID) return false;
    return NqMidRead(fLinesMID, kHeader + index * int32_t(sizeof(hsGTELine)), sizeof(hsGTELine),
                     out) == int32_t(sizeof(hsGTELine));
}

int32_t hsGTELineMgr::LineAlign(int32_t index) {
    hsGTELine line;
    if (!GetLine(index, &line)) return -1;
    return ((line.fFlags >> 1) & 3) - 1;
}

hsGFixed hsGTELineMgr::AlignOffset(int32_t index, hsGFixed width, hsGFixed alignment) {
    if (alignment <= 0) return 0;
    hsGTELine line;
    hsGFixed visible = GetLine(index, &line) ? line.fVisible : 0;
    return nq_math_fixed_mul(alignment, width - visible);
}

void hsGTELineMgr::Append(const hsGTELine& line) {
    if (fLineCount >= fCapacity) {
        int32_t capacity = fCapacity ? fCapacity * 3 / 2 + 1 : 8;
        if (capacity > kMaxLines) capacity = kMaxLines;
        int32_t bytes = kHeader + capacity * int32_t(sizeof(hsGTELine));
        if (!fLinesMID)
            fLinesMID = NqMidAlloc(bytes, 4);
        else
            NqMidResize(fLinesMID, bytes);
        fCapacity = capacity;
    }
    auto* p = static_cast<uint8_t*>(NqMidLock(fLinesMID));
    memcpy(p + kHeader + fLineCount * int32_t(sizeof(hsGTELine)), &line, sizeof line);
    fLineCount++;
    uint16_t header[2] = {fLineCount, uint16_t(fCapacity)};
    memcpy(p, header, sizeof header);
    NqMidUnlock(fLinesMID);
}

void hsGTELineMgr::Rebuild() {
    Clear();
    hsGTextEdit* te = fData->fTE;
    NQ_ASSERT_MSG(te->BytesPerChar() == kBytesPerChar,
                  "fData->fTE->BytesPerChar() == kBytesPerChar");
    hsGTEStyle* style = te->DefaultStyle();
    hsGFixed top = 0, bottom = 0;
    style->FontMetrics(&top, &bottom);
    fAscent = -top;
    fDescent = bottom;
    hsGRect rect;
    te->GetTextRect(&rect);
    fWrapWidth = rect.Width();
    int32_t length = fData->fText.Length();
    if (te->BytesPerChar() != kBytesPerChar || length < 2 || fWrapWidth <= 0) return;
    int32_t n = length / 2;
    TextLock lock(&fData->fText);
    const uint16_t* text = lock.chars();
    if (!text) return;
    HeapBlock widthBlock(size_t(n) * sizeof(hsGFixed));
    auto* adv = static_cast<hsGFixed*>(widthBlock.get());
    hsGAttribute* paint = style->GetPaint();
    int32_t got = paint->GetCharWidths(n * 2, text, adv);
    paint->Release();
    for (int32_t i = got < 0 ? 0 : got; i < n; i++)
        adv[i] = 0;
    bool justify = te->GetAlignment() < 0;
    int32_t i = 0;
    uint8_t lastSkip = 0;
    while (i < n && fLineCount < kMaxLines) {
        int32_t start = i, end = -1, lastBreak = -1;
        hsGFixed w = 0, beforeBreak = 0;
        uint8_t skip = 0;
        int32_t j = i;
        for (; j < n; j++) {
            uint16_t c = text[j];
            if (c == 10 || c == 13) {
                end = j;
                skip = (c == 13 && j + 1 < n && text[j + 1] == 10) ? 4 : 2;
                break;
            }
            if (j - start >= kMaxLineChars) {
                end = j;
                break;
            }
            if (blank(c)) {
                lastBreak = j;
                beforeBreak = w;
            }
            w += adv[j];
            if (w <= fWrapWidth) continue;
            if (blank(c)) {
                // The overflowing blank and every blank after it stay on the line; a line break
                // right after them ends it.
                j++;
                while (j < n && blank(text[j]) && text[j] != 10 && text[j] != 13 &&
                       j - start < kMaxLineChars)
                    w += adv[j++];
                end = j;
                if (j < n && (text[j] == 10 || text[j] == 13))
                    skip = (text[j] == 13 && j + 1 < n && text[j + 1] == 10) ? 4 : 2;
            } else if (lastBreak >= start) {
                end = lastBreak + 1;
                w = beforeBreak + adv[lastBreak];
            } else if (j == start) {
                end = j + 1; // one character wider than the width
            } else {
                end = j;
                w -= adv[j];
            }
            break;
        }
        if (end < 0) end = j;
        hsGFixed visible = w;
        for (int32_t k = end - 1; k >= start && blank(text[k]); k--)
            visible -= adv[k];
        hsGTELine line = {w, visible, start * 2, uint16_t((end - start) * 2), skip, 0};
        int32_t next = end + skip / 2;
        if (justify && skip == 0 && next < n && visible < fWrapWidth) {
            int32_t trailing = 0, blanks = 0;
            for (int32_t k = end - 1; k >= start && blank(text[k]); k--)
                trailing++;
            for (int32_t k = start; k < end; k++)
                blanks += blank(text[k]);
            int32_t gaps = blanks - trailing;
            int32_t over = gaps > 0 ? gaps : end - start - trailing;
            if (over > 0) {
                hsGFixed extra = (fWrapWidth - visible) / over;
                line.fWidth += extra * over;
                line.fVisible += extra * over;
                line.fFlags |= kJustified_Flag;
            }
        }
        Append(line);
        lastSkip = skip;
        i = next;
    }
    if (lastSkip && i >= n && fLineCount < kMaxLines) Append(hsGTELine{0, 0, length & ~1, 0, 2, 0});
}
