// The character tables of the text module, generated at build time from the Unicode Character
// Database (gen_unicode_tables.py). Every table is sorted by its first column.
#pragma once

#include <cstdint>

struct NqU16Pair {
    uint16_t fKey;
    uint16_t fValue;
};
struct NqDecomposition {
    uint32_t fCode;
    uint32_t fFirst;
    uint32_t fSecond; // 0 for a single code point
};
struct NqCombiningClass {
    uint32_t fCode;
    uint8_t fClass;
};
struct NqCaseFolding {
    uint32_t fCode; // several consecutive rows when the folding has several code points
    uint32_t fFolded;
};
struct NqLineBreakRange {
    uint16_t fFirst;
    uint16_t fLast;
    uint8_t fClass;
};
struct NqCollationElement {
    uint32_t fCode; // several consecutive rows form an expansion
    uint16_t fPrimary;
    uint16_t fSecondary;
    uint8_t fTertiary;
};

extern const NqU16Pair kNqUpperToLower[], kNqTitleToLower[], kNqLowerToUpper[], kNqExtraLetters[],
    kNqSpaceSeparators[], kNqDecimalDigits[];
extern const int32_t kNqUpperToLowerCount, kNqTitleToLowerCount, kNqLowerToUpperCount,
    kNqExtraLettersCount, kNqSpaceSeparatorsCount, kNqDecimalDigitsCount;
extern const NqDecomposition kNqDecompositions[];
extern const int32_t kNqDecompositionsCount;
extern const NqCombiningClass kNqCombiningClasses[];
extern const int32_t kNqCombiningClassesCount;
extern const NqCaseFolding kNqCaseFoldings[];
extern const int32_t kNqCaseFoldingsCount;
extern const NqLineBreakRange kNqLineBreakRanges[];
extern const int32_t kNqLineBreakRangesCount;
extern const NqCollationElement kNqCollationElements[];
extern const int32_t kNqCollationElementsCount;
