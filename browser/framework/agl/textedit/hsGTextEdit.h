// The text-edit engine: the text of a multi-line edit field (one or two bytes a character), its
// selection and caret with their affinity, the style runs with a pending style, the line layout
// (hsGTELineMgr) and the drawing of text, selection and caret onto a graphics-engine device. It
// knows nothing of keys, input modes, limits or masking: the text edit view and its formatters
// call it. Geometry is 16.16 fixed point; offsets and counts are byte offsets into the text,
// clamped to the text and, in a two-byte engine, to whole characters.
#pragma once

#include <cstdint>

#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGRefObject.h"
#include "browser/framework/agl/textedit/hsGTELineMgr.h"
#include "browser/framework/agl/utils/hsGTypes.h"
#include "browser/framework/memory/nq_heap_object.h"
#include "browser/framework/memory/nq_mid.h"

class hsGDevice;
class hsPath;
class hsGTextEdit;

// A run's look: one engine paint.
class hsGTEStyle : public NqHeapObject {
  public:
    hsGTEStyle() = default;
    explicit hsGTEStyle(const hsGAttribute& paint) : fPaint(paint) {}
    virtual ~hsGTEStyle() = default;
    hsGTEStyle(const hsGTEStyle&) = delete;
    hsGTEStyle& operator=(const hsGTEStyle&) = delete;
    // The embedded paint with a reference for the caller, who releases it.
    virtual hsGAttribute* GetPaint();
    virtual hsGTEStyle* Clone() const;
    // Typeface, size, colour, shader, mask filter, flags, encoding and spacing (none = default).
    virtual bool Equals(const hsGTEStyle* other) const;
    // The top (negative) and bottom of the paint's font.
    virtual void FontMetrics(hsGFixed* top, hsGFixed* bottom);
    hsGAttribute& Paint() { return fPaint; }

  protected:
    hsGAttribute fPaint;
};

// Draws the caret and the selection. The default painter inverts what lies beneath (exclusive-or
// with white); the coloured painter draws with a colour of its own.
class hsGTECaretPainter : public hsGRefObject {
  public:
    hsGTECaretPainter();
    ~hsGTECaretPainter() override;
    virtual void DrawCaret(hsGDevice* device, const hsGPoint& from, const hsGPoint& to);
    virtual void DrawSelectionRect(hsGDevice* device, const hsGRect& rect);
    virtual void DrawSelectionPath(hsGDevice* device, const hsPath& path);

  protected:
    explicit hsGTECaretPainter(bool invert);
    hsGAttribute fPaint;
};

class hsGTEColorCaretPainter : public hsGTECaretPainter {
  public:
    hsGTEColorCaretPainter();
    hsGColor GetColor() const { return fPaint.GetColor(); }
    void SetColor(const hsGColor& c) { fPaint.SetColor(c); }

  private:
    hsGAttribute fSecond;
};

// The text bytes in one movable handle (none while empty).
class hsGTextWad {
  public:
    hsGTextWad() = default;
    ~hsGTextWad() { Clear(); }
    hsGTextWad(const hsGTextWad&) = delete;
    hsGTextWad& operator=(const hsGTextWad&) = delete;
    int32_t Length() const { return fMID ? NqMidGetSize(fMID) : 0; }
    void Clear();
    int32_t Get(int32_t offset, int32_t count, void* dst) const;
    // Offset limited to the length; src nil leaves the gap's bytes unset.
    void Insert(int32_t offset, int32_t count, const void* src);
    int32_t Delete(int32_t offset, int32_t count);
    void Clamp(int32_t* offset, int32_t* count) const;
    // A pointer to the offset, the handle locked until Unlock.
    uint8_t* Lock(int32_t offset, int32_t length);
    void Unlock();

  private:
    NqMID* fMID = nullptr;
};

// Style runs: {style (nil: the default style), byte length}, never empty, and one pending style
// for an offset (what an empty selection chose, applied to the next insertion there).
struct hsGTERun {
    hsGTEStyle* fStyle;
    int32_t fLength;
};

class hsGTERunList {
  public:
    hsGTERunList();
    ~hsGTERunList();
    hsGTERunList(const hsGTERunList&) = delete;
    hsGTERunList& operator=(const hsGTERunList&) = delete;
    int32_t Count() const { return fCount; }
    const hsGTERun& At(int32_t i) const { return fRuns[i]; }
    // The run holding offset o: with n = 0 the first run whose end is at or after o (a boundary
    // belongs to the earlier run), with n > 0 the first whose end is after o. *start its first
    // byte; *touched the runs the range (o, n) touches.
    int32_t Find(int32_t o, int32_t n, int32_t* start, int32_t* touched) const;
    void Inserted(int32_t o, int32_t n); // the text grew by n bytes at o
    void Remove(int32_t o, int32_t n);
    // A run {style (owned now), n} at o, splitting the run there.
    int32_t InsertRun(int32_t o, int32_t n, hsGTEStyle* style);
    void Merge(int32_t index);
    void SetPending(int32_t offset, hsGTEStyle* style); // owned now; nil drops it
    hsGTEStyle* Pending(int32_t offset) const {
        return fPending && fPendingOffset == offset ? fPending : nullptr;
    }
    bool HasPending() const { return fPending != nullptr; }
    void Reset();

  private:
    void InsertAt(int32_t index, const hsGTERun& run);
    void RemoveAt(int32_t index);
    hsGTERun* fRuns = nullptr;
    int32_t fCount = 0, fCapacity = 0;
    hsGTEStyle* fPending = nullptr;
    int32_t fPendingOffset = 0;
};

struct hsGTESpacing {
    hsGFixed fMinimum;    // >= 0
    hsGFixed fMultiplier; // >= 0, 16.16
    hsGFixed fExtra;
};

// The engine's data record.
struct hsGTEData : NqHeapObject {
    struct Override {
        int32_t fKey;
        uint8_t fCombine;
        hsGTESpacing fSpacing;
    };
    explicit hsGTEData(hsGTextEdit* te) : fTE(te), fLines(this) {}
    ~hsGTEData();
    hsGTextEdit* fTE;
    hsGTextWad fText;
    hsGTERunList fRuns;
    hsGTELineMgr fLines;
    int32_t fAnchor = 0, fEnd = 0;
    Override* fOverrides = nullptr;
    int32_t fOverrideCount = 0, fOverrideCapacity = 0;
};

class hsGTextEdit : public NqHeapObject {
  public:
    enum : uint32_t { kNoClip_Flag = 1, kAlignValue_Flag = 2 };
    // MoveCaret directions and its extend flag.
    enum : int32_t {
        kNone_Move = 0,
        kBack_Move = 1,
        kForward_Move = 2,
        kLineUp_Move = 3,
        kLineDown_Move = 4,
        kDeleteBack_Move = 5
    };
    enum : uint32_t { kExtend_MoveFlag = 8 };
    static constexpr hsGFixed kJustified = -1;

    explicit hsGTextEdit(bool wide);
    virtual ~hsGTextEdit();
    hsGTextEdit(const hsGTextEdit&) = delete;
    hsGTextEdit& operator=(const hsGTextEdit&) = delete;

    virtual void SetFlags(uint32_t flags);
    virtual void Draw(hsGDevice* device);
    virtual void DrawCaret(hsGDevice* device, bool block);
    virtual void SetCaretPainter(hsGTECaretPainter* painter);
    virtual bool MoveCaret(int32_t direction, uint32_t flags);
    virtual void TypeChar(uint16_t ch);
    virtual int32_t GetText(int32_t offset, int32_t count, void* dst);
    virtual void InsertText(int32_t offset, int32_t count, const void* src);
    virtual int32_t DeleteText(int32_t offset, int32_t count);
    virtual void SetDefaultStyle(const hsGTEStyle* style);
    virtual hsGTEStyle* GetStyleAt(int32_t offset, int32_t length, int32_t* runStart,
                                   int32_t* runLength);
    virtual int32_t SetStyle(int32_t offset, int32_t count, const hsGTEStyle* style, bool merge);
    virtual void StyleChanged(const hsGTEStyle* style);
    virtual void SetLineSpacing(const hsGTESpacing* spacing);
    virtual void SetLineSpacingFor(int32_t key, const hsGTESpacing* spacing, bool combine);
    virtual void ClearLineSpacings();
    virtual void SetFrame(const hsGRect& rect);
    virtual void SetTextRect(const hsGRect& rect);
    virtual void SetAlignment(hsGFixed alignment);
    virtual int32_t GetSelectionStart(int32_t* start);
    virtual int32_t GetSelection(int32_t* anchor, int32_t* end);
    virtual int32_t SetSelection(int32_t anchor, int32_t end);
    virtual bool FindWord(int32_t offset, int32_t* start, int32_t* end);
    virtual int32_t CountLines();
    virtual int32_t GetLineInfo(int32_t index, int32_t* start, hsGPoint* point, hsGFixed* width);
    virtual int32_t LineForOffset(int32_t offset, int32_t affinity);
    virtual int32_t GetSelectedLines(int32_t* count);
    virtual void SetCaretLine(int32_t index, int32_t affinity);
    virtual int32_t Length();
    virtual void InvalidateLayout();
    virtual void AdjustLineHeight(int32_t key, hsGFixed* top, hsGFixed* height);
    virtual void DrawText(hsGDevice* device, const void* text, int32_t count, hsGFixed x,
                          hsGFixed y, hsGAttribute* paint);
    virtual void DrawRun(int32_t count, const void* text, const hsGPoint& point, hsGTEStyle* style,
                         hsGDevice* device, bool lastLine, int32_t lineAlign);

    int32_t BytesPerChar() const { return fBytesPerChar; }
    uint32_t GetFlags() const { return fFlags; }
    hsGFixed GetAlignment() const { return fAlignment; }
    void GetFrame(hsGRect* out) const { *out = fFrame; }
    void GetTextRect(hsGRect* out) const { *out = fTextRect; }
    const hsGTESpacing& GetLineSpacing() const { return fSpacing; }
    // The line's alignment value, or flag bit 1 when the line has none.
    int32_t GetLineAlign(int32_t index);
    // Two-byte engine: the text as UTF-8 (pairs of surrogates as one character, a lone half as
    // U+FFFD); dst nil counts. The UTF-8 byte count.
    int32_t GetUTF8(int32_t offset, int32_t length, char* dst);
    // Bridges: 16-bit characters into and out of a one-byte engine (truncated), 8-bit ones into
    // and out of a two-byte engine (widened); counts are characters.
    void InsertWide(int32_t offset, const uint16_t* chars, int32_t count);
    int32_t GetWide(int32_t offset, int32_t count, uint16_t* dst);
    void InsertNarrow(int32_t offset, const uint8_t* chars, int32_t count);
    int32_t GetNarrow(int32_t offset, int32_t count, uint8_t* dst);
    // The caret's rectangle as DrawCaret would draw it (a line one pixel wide unless block).
    void GetCaretRect(hsGRect* out, bool block);
    // The selection outline's path and bounding box; false without a selection.
    bool GetSelectionOutline(hsPath* path, hsGRect* bounds);
    hsGTEStyle* DefaultStyle() const { return fDefaultStyle; }
    hsGTEData* Data() const { return fData; }
    hsGTELineMgr& Lines() { return fData->fLines; }

    // The offset limited to the text and, in a two-byte engine, down to a character's start.
    int32_t ClampOffset(int32_t offset);
    // The offset as ClampOffset, the count limited to what follows it and to whole characters.
    void ClampRange(int32_t* offset, int32_t* count);

    // Selection runs: each run of the selection (style, start, length) clipped to it.
    class RunIter {
      public:
        explicit RunIter(hsGTextEdit* te);
        bool Next(hsGTEStyle** style, int32_t* start, int32_t* length);

      private:
        hsGTextEdit* fTE;
        int32_t fAt, fEnd;
    };
    // For every run of the selection whose paint lacks the value, a changed clone by SetStyle
    // (merging); a nil value clears it.
    void SetSelectionShader(hsGShader* shader);
    void SetSelectionFont(void* font);
    void SetSelectionColor(const hsGColor& color);
    void SetSelectionMaskFilter(hsGRefObject* filter);
    void SetSelectionColorFilter(hsGRefObject* filter);

  private:
    template <typename Same, typename Change> void ChangeSelectionRuns(Same same, Change change);
    void Dirty() { fData->fLines.Invalidate(); }
    uint16_t CharAt(int32_t offset); // the two-byte character starting at an even offset
    void CaretMetrics(int32_t offset, int32_t affinity, hsGPoint* point, hsGFixed* ascent,
                      hsGFixed* descent, hsGFixed* width);

    uint32_t fFlags = 0;
    uint8_t fBytesPerChar;
    hsGFixed fAlignment = 0;
    hsGTESpacing fSpacing = {0, 0x10000, 0};
    hsGRect fFrame = {0x10000, 0x10000, -0x10000, -0x10000};
    hsGRect fTextRect = {0, 0, 0, 0};
    hsGTEStyle* fDefaultStyle;
    hsGTECaretPainter* fCaretPainter;
    hsGTEData* fData;
};
