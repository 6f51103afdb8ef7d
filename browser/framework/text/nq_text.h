// UTF-8 and UTF-16 coding, character counting and stepping, character classes, case mapping,
// canonical decomposition and case folding. All suite text is UTF-8; code points are signed
// 32-bit values.
#pragma once

#include <cstdint>

using NqUnichar = int32_t;

enum : int32_t {
    kNqLastCodepoint = 0x10FFFF,
    kNqUTF8MaxLength = 4,
    kNqMaxUnicharValueForUTF16 = 0x10FFFF,
    kNqReplacementChar = 0xFFFD,
};

// Coding. Decoding trusts its input's structure as the suite's own text; bounded decoding never
// reads at or past its stop.
int32_t NqUnicharToUTF8(NqUnichar cp, char* out); // 1-4 bytes
int32_t NqUnicharUTF8Length(NqUnichar cp);
NqUnichar NqUTF8ToUnichar(const char** cursor);
int32_t NqUTF8DecodeBounded(const char* start, const char* stop, NqUnichar* out);
int32_t NqCountUTF8Bytes(const char* lead); // the length the lead byte announces
int32_t NqCountUTF8Chars(const char* text, int32_t bytes);
int32_t NqUCS2ToUTF8(const uint16_t* units, int32_t count, char* out);
int32_t NqUTF8ToUCS2(const char* text, int32_t bytes, uint16_t* out);
bool NqUTF8Next(const char** cursor, const char* end, NqUnichar* out);
bool NqUTF8Prev(const char** cursor, const char* start, NqUnichar* out);
int32_t NqUTF8PrefixLength(const char* text, int32_t limit);
int32_t NqUnicharToUTF16(NqUnichar cp, uint16_t* out);
int32_t NqUTF16ToUnichar(const uint16_t* units, NqUnichar* out);
int32_t NqUTF16SurrogateKind(uint16_t unit); // 0 none, 1 high, 2 low

// Classes and case.
bool NqUnicharIsUpper(NqUnichar cp);
bool NqUnicharIsLower(NqUnichar cp);
bool NqUnicharIsAlpha(NqUnichar cp);
bool NqUnicharIsSpace(NqUnichar cp);
bool NqUnicharIsDigit(NqUnichar cp);
bool NqUTF8IsUpper(const char* text);
bool NqUTF8IsLower(const char* text);
bool NqUTF8IsAlpha(const char* text);
bool NqUTF8IsSpace(const char* text);
bool NqUTF8IsDigit(const char* text);
bool NqIsAsciiHexDigit(int32_t c);
bool NqUTF8IsAsciiHexDigit(const char* text);
NqUnichar NqUnicharToLower(NqUnichar cp);
NqUnichar NqUnicharToUpper(NqUnichar cp);
int32_t NqUTF8ToLower(const char* text, int32_t bytes, char* out);
int32_t NqUTF8ToUpper(const char* text, int32_t bytes, char* out);
int32_t NqUTF8CompareNoCase(const char* a, const char* b);

// Normalisation and folding: new heap strings (NqFree), trimmed to size when trim is set.
int32_t NqUnicharCombiningClass(NqUnichar cp);
char* NqUTF8Decompose(const char* text, bool trim);
char* NqUTF8CaseFold(const char* text, bool trim);
bool NqUTF8CanonicalEqual(const char* a, const char* b);
bool NqUTF8EqualNoCase(const char* a, const char* b);

// Line-break classes (0-20 the pair-table classes; 100 and above resolved first).
int32_t NqUnicharLineBreakClass(NqUnichar cp);

// Line breaking by the pair-table method. Classes of 105 and above (the ones without a row of
// their own, and every code point outside the ranges) break as AL.
enum : int32_t {
    kNqLineBreakAL = 11,
    kNqLineBreakCM = 19,
    kNqLineBreakBK = 100,
    kNqLineBreakCR = 101,
    kNqLineBreakLF = 102,
    kNqLineBreakNL = 103,
    kNqLineBreakSP = 104,
    kNqLineBreakDefault = 109,
};
enum : int32_t {
    kNqLineBreakProhibited = 0,
    kNqLineBreakDirect = 1,
    kNqLineBreakIndirect = 2,
    kNqLineBreakCombiningIndirect = 3,
};
int32_t NqLineBreakPairAction(int32_t before, int32_t after);

// Decodes the character at *cursor (never reading at or past end) and advances the cursor.
using NqLineBreakReader = NqUnichar (*)(const void* text, int32_t* cursor, int32_t end);
// Mode 1 finds opportunities and mandatory breaks, any other mode mandatory breaks only. The
// result is the offset just after the first mandatory break, else the last opportunity, else end.
int32_t NqLineBreakFind(const void* text, int32_t start, int32_t end, int32_t mode,
                        NqLineBreakReader reader);
int32_t NqUTF8LineBreakFind(const char* text, int32_t start, int32_t end, int32_t mode); // bytes
int32_t NqUTF16LineBreakFind(const uint16_t* text, int32_t start, int32_t end,
                             int32_t mode); // units

// The incremental form for text layout, fed one code point at a time.
struct NqLineBreakState {
    int32_t fKind;        // 0 none, 1 opportunity, 2 mandatory
    int32_t fDistance;    // characters back from the current position to the last break
    int32_t fLastClass;   // class of the last character fed
    int32_t fClassBefore; // the last class fed that was not a space
    bool fSpaces;

    void init();
    int32_t feed(NqUnichar cp); // 0, 1 (opportunity) or 2 (mandatory break)
    int32_t result() const;     // the distance to the last break, 0 when none
};

// Collation by sort keys (default collation element weights; code points outside the table get
// implicit weights). A sort key is a handle the caller releases with NqMidDelete.
struct NqMID;
NqMID* NqUTF8SortKey(const char* text);
int32_t NqSortKeyCompare(NqMID* a, NqMID* b); // <0, 0, >0; on a tie the shorter key first
int32_t NqUTF8Collate(const char* a, const char* b);
int32_t NqUTF8CollateNoCase(const char* a, const char* b);
// Stable sorts by sort key: the strings in place, or an index array of count entries.
void NqUTF8SortStrings(const char** strings, int32_t count);
void NqUTF8SortIndexes(const char* const* strings, int32_t count, int32_t* indexes);
