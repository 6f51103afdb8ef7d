// Display texts: a run of page text (UTF-8 in an engine handle) with the list of its line
// breaks, broken against the line width and the floats of a draw list; and the engine's string
// record with its operations. Offsets and lengths are 16-bit byte counts: a text longer than
// 32767 bytes is cut at a character start before it is broken.
#pragma once

#include <cstdint>

#include "browser/engine/fugu/drawlist.h"

struct LayoutState;

// The engine's string: one handle whose size is the length plus one, the last byte NUL.
struct VdString {
    uint32_t strMID; // 0: no text
};

struct DispTextBreak {
    int16_t end;         // where the line ends (exclusive); the next line starts there
    int16_t leftIndent;  // width of the left floats beside the line
    int16_t rightIndent; // width of the right floats beside the line
    int16_t width;       // measured width of the line's text
};
static_assert(sizeof(DispTextBreak) == 8);

struct DispTextSpacing {
    int16_t above, below;
};

struct DispText {
    VdString str;
    int16_t m_numBreaks; // lines
    uint16_t pad;
    uint32_t breaksMID; // m_numBreaks DispTextBreak entries (at least one entry of room)
    DispTextSpacing firstSpacing, middleSpacing, lastSpacing;
    int16_t hyphenPos;  // where a hyphen may go when more text is appended, -1 none
    int16_t lineHeight; // from the first line broken, -1 until then
    uint8_t hasSpacing;
    uint8_t pad2[3];
};
static_assert(sizeof(DispText) == 32);

constexpr int32_t kDispTextMaxBytes = 32767;
constexpr int32_t kBreakWindow = 100;
constexpr int32_t kTabStop = 6;

// The text style flags the breaker tests: text inside an image or object box, an input's
// text, preformatted text (TextAttr::flags; the font word's keep-space bit counts as
// preformatted).
enum : uint32_t {
    kStyleLink = 0x4, kStyleBoxText = 0x40, kStyleInput = 0x80, kStylePre = 0x400,
    kStyleKeepSpace = kStyleBoxText | kStyleInput | kStylePre,
};
uint32_t DispTextStyleFlags(const TextAttr* style);

// --- characters --------------------------------------------------------------------------------
// The bytes of the character at p with `room` bytes left: 1 to 4 for a well-formed sequence, 1
// for a broken one (a lead without its continuations, a lone continuation, an over-long form,
// a surrogate or a value past U+10FFFF), 0 when room is 0. *cp: the code point, U+FFFD broken.
int32_t VdCharLength(const char* p, int32_t room, uint32_t* cp);
// The start of the character before byte `at` (0 at 0).
int32_t VdCharStartBefore(const char* text, int32_t at);

// --- strings -----------------------------------------------------------------------------------
void VdStringSetMID(VdString* str, uint32_t mid);
int16_t VdStringLength(const VdString* str);
bool VdStringIsEmpty(const VdString* str);
// Address of byte `offset`: null without text; an offset beyond the text answers its end (the
// NUL), never an address past the handle.
char* VdStringAt(const VdString* str, int32_t offset);
// Byte `n` with byteMode, else n characters from the start (stopping at the end).
char* VdStringAtIndex(const VdString* str, int32_t n, int32_t byteMode);
uint32_t VdStringCopyFrom(const VdString* str, int32_t offset); // new tracked handle or 0
void VdStringTruncate(VdString* str, int32_t pos);
void VdStringDeleteHead(VdString* str, int32_t n);
// Removes the leading white space when allowed, x is 0 and the style keeps no spaces.
void VdStringTrimLeadingSpace(VdString* str, int32_t x, const TextAttr* style, int32_t allowed);
void VdStringInsert(VdString* str, const char* text, int32_t pos);
void VdStringAppendMID(VdString* str, uint32_t mid);
void VdStringAppend(VdString* str, const char* text);
// Every TAB to spaces up to the next stop (every 6 bytes from the last CR or LF); same handle.
uint32_t VdStringExpandTabs(uint32_t mid);

// --- display texts -----------------------------------------------------------------------------
void DispTextInit(DispText* dt, const char* text);
void DispTextInitMID(DispText* dt, uint32_t mid);
uint32_t DispTextGetText(const DispText* dt);
uint32_t DispTextCopyText(const DispText* dt);
void DispTextFreeText(DispText* dt);
void DispTextFree(DispText* dt);
int16_t DispTextHeight(const DispText* dt, int16_t lineHeight, int32_t singleRow);
int16_t DispTextLastLine(const DispText* dt);
// Entry `line` (0 .. m_numBreaks - 1) copied out; false outside.
bool DispTextGetBreak(const DispText* dt, int32_t line, DispTextBreak* out);
// False when the list cannot grow (it stays as it was).
bool DispTextAddBreak(DispText* dt, int16_t end, int16_t leftIndent, int16_t rightIndent,
                      int16_t width, int16_t height);
int32_t DispTextFindNewline(const DispText* dt, const char* text, int32_t n);
DispTextSpacing DispTextLineSpacing(const DispText* dt, int32_t line, int32_t singleRow);

// The frame a text is broken in.
struct DispTextFrame {
    DrawList* list;           // floats (none: no floats)
    const LayoutState* state; // the edges the floats are measured from
    int16_t width;            // the line box width
    const TextAttr* style;
    int16_t indent;    // added to every line's left edge
    int16_t maxHeight; // 0 none
    uint8_t hyphen, singleRow, trim, trimAppend;
};
struct DispTextSize {
    int16_t width, height;
};
// Breaks the text into lines from *x on the line at *y (optionally appending `append` to a text
// whose last line continues). Out: *x after the text, *y the top of its last line, size.
// Returns the first line's width (0 for no lines).
int16_t DispTextBreakLines(DispText* dt, const DispTextFrame* frame, int16_t* x, int16_t* y,
                           DispTextSize* size, const char* append);
// Replaces the text by newMID (taken over) and re-breaks from the character that holds the
// first differing byte.
int16_t DispTextReplace(DispText* dt, const DispTextFrame* frame, int16_t* x, int16_t* y,
                        DispTextSize* size, uint32_t newMID);
// The byte count from `from` to the next break opportunity inside [from, end): -1 none (the
// segment ends at end), 0 at every position in character-wrap mode.
int32_t DispTextNextBreak(const char* text, int32_t from, int32_t end, int32_t wordWrap);

// The measuring the breaker uses: the glue's TVDrawMeasureText unless a host installs another
// (null puts it back).
typedef void (*DispTextMeasureFn)(const char* text, int32_t length, const TextAttr* style,
                                  int16_t* width, int16_t* ascent, int16_t* descent);
void DispTextSetMeasure(DispTextMeasureFn measure);
void DispTextMeasure(const char* text, int32_t length, const TextAttr* style, int16_t* width,
                     int16_t* ascent, int16_t* descent);
// A line's bytes for drawing, broken sequences as U+FFFD and the line end left out: into out
// (room bytes, NUL-terminated), the length written.
int32_t DispTextLineForDrawing(const DispText* dt, int32_t line, char* out, int32_t room);

// --- value lists (value_list.cpp) --------------------------------------------------------------
// Lists of ";"-separated items in handles (their strings end at the first NUL or the handle's
// end). True when the list has an item equal byte for byte to the value; 0 when either is none.
int32_t VarListContains(uint32_t listMID, uint32_t valueMID);
// The variable named by nameMID: by name in the variable list `context` when index is 0, else
// the index-th entry (from 1) of the list `list` when it has that name. *found 1 when it
// exists; the answer is VarListContains of its value and the value (0 without one of them).
int32_t VarValueContains(uint32_t context, uint32_t list, uint32_t nameMID, uint32_t valueMID,
                         int32_t* found, int32_t index);
// The variable (found as above) keeps its name with an empty value; the list to keep.
struct NqMID;
NqMID* VarRemove(uint32_t nameMID, NqMID* list, int32_t index);
// Writes "t" at byte pos of an option flag string when pos lies inside the handle.
void OptionMarkSelected(int32_t pos, uint32_t flagsMID);
