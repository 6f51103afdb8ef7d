// The text-edit engine's line manager: breaks the engine's UTF-16 text into lines for the text
// rectangle's width (at blanks and line breaks, long words at the width), keeps the line table
// in one movable handle and answers the geometry of editing: the line of an offset, the caret
// point of an offset, the offset under a point. Layout is lazy: a change marks the table dirty
// and the next query lays the text out again. Offsets are byte offsets; x is relative to the
// text rectangle's left, y to its top (the caret point's y is the baseline).
#pragma once

#include <cstdint>

#include "browser/framework/agl/utils/hsGTypes.h"
#include "browser/framework/memory/nq_mid.h"

struct hsGTEData;
class hsGAttribute;

// One line, 16 bytes in the table.
struct hsGTELine {
    hsGFixed fWidth;   // every character's advance, trailing blanks included
    hsGFixed fVisible; // the width without the trailing blanks
    int32_t fStart;    // byte offset of the first character
    uint16_t fLength;  // bytes of the characters, the line break not counted
    uint8_t fSkip;     // bytes of the line break: 0, 2 (CR or LF) or 4 (CR LF)
    uint8_t fFlags;    // bit 0 justified; bits 1-2 the line's alignment + 1 (0 none)
};
static_assert(sizeof(hsGTELine) == 16);

class hsGTELineMgr {
  public:
    enum : uint8_t { kJustified_Flag = 1 };
    enum : int32_t { kBytesPerChar = 2 };
    // Affinity of an offset on a line boundary: 1 the start of the next line, 2 the end of the
    // previous one.
    enum : uint8_t { kNextLine_Affinity = 1, kPrevLine_Affinity = 2 };
    // The most lines a text is laid out into; text beyond them is not shown.
    enum : int32_t { kMaxLines = 65000 };

    explicit hsGTELineMgr(hsGTEData* data);
    ~hsGTELineMgr();
    hsGTELineMgr(const hsGTELineMgr&) = delete;
    hsGTELineMgr& operator=(const hsGTELineMgr&) = delete;

    void Invalidate() { fDirty = 1; }
    bool IsDirty() const { return fDirty != 0; }
    void Layout();
    int32_t CountLines();
    hsGFixed TotalHeight();
    // Bits 1-2 of the line's flags minus 1; -1 for an index beyond the table.
    int32_t LineAlign(int32_t index);
    // Affinity 0: the current caret affinity.
    int32_t LineForOffset(int32_t offset, int32_t affinity);
    // 0 when alignment <= 0, else alignment x (width - the line's visible width).
    hsGFixed AlignOffset(int32_t line, hsGFixed width, hsGFixed alignment);
    // The caret of an offset: its baseline point, the ascent and descent of its line and the
    // advance of the character after it (5 pixels when there is none). Any output may be nil.
    // Affinity 0 chooses the line by the current affinity and takes the metrics of the style at
    // the offset; an explicit affinity (1, 2, or -1: an offset at a line's end stays on that
    // line) takes the manager's metrics.
    void CaretPoint(int32_t offset, hsGPoint* point, hsGFixed* ascent, hsGFixed* descent,
                    hsGFixed* charWidth, int32_t affinity);
    // The caret offset under a point; charOffset the start of the character hit.
    int32_t HitTest(hsGFixed x, hsGFixed y, int32_t* charOffset);
    // Frees the table.
    void Clear();

    // A copy of a line record; false (and *out untouched) beyond the table.
    bool GetLine(int32_t index, hsGTELine* out);
    uint8_t Affinity() const { return fAffinity; }
    void SetAffinity(uint8_t affinity) { fAffinity = affinity; }
    hsGFixed Ascent() const { return fAscent; }
    hsGFixed Descent() const { return fDescent; }
    hsGFixed WrapWidth() const { return fWrapWidth; }

  private:
    struct Measured;
    void Rebuild();
    void Append(const hsGTELine& line);
    // The x positions of a line's characters (count + 1 of them, from 0) with the paint of run
    // 0, justified when the line is; out holds count + 1 entries.
    void MeasureLine(const hsGTELine& line, const uint16_t* chars, hsGFixed* out,
                     hsGAttribute* paint);
    int32_t LineOf(int32_t offset, int32_t affinity, hsGFixed* baseline);

    NqMID* fLinesMID = nullptr;
    hsGTEData* fData;
    hsGFixed fWrapWidth = 0;
    hsGFixed fAscent = 0, fDescent = 0;
    int32_t fCapacity = 0;
    uint16_t fLineCount = 0;
    uint8_t fDirty = 1;
    uint8_t fAffinity = kNextLine_Affinity;
};
