// Chinese entry of our T9 layer: the calls the Chinese inputer makes (pinyin from key sequences,
// characters from strokes, nine candidates a page, association after a chosen character). The
// calls go to the Chinese module installed with T9ChineseInstall: the layer's own over a Chinese
// database (T9CCInitialize installs it when its loader hands over one, t9_chinese_module.h) or
// one of the caller's. Without a module nothing is entered (no keys, no candidates) and every
// symbol is answered kT9StatNoLanguage.
#pragma once

#include "ruda/port/types.h"

constexpr u32 kT9ChineseSlots = 9;
constexpr u16 kT9ChineseEmptySlot = 32;

// The operations of a Chinese module; each call below forwards to one of them.
struct T9ChineseModule {
    u32 (*sendSymbol)(u32 symbol); // 0-9 keys, 17 next page, 18 previous, 20 clear, 127 flush
    void (*setMode)(u32 pinyin);   // 0 strokes, 1 pinyin
    void (*strokeSetup)();
    u32 (*keyCount)();
    u32 (*strokes)(u8* out, u32 max); // stroke numbers 1-6; their count
    bool (*partial)(u16* character, u32* position);
    bool (*inRange)(u16 character); // the module's reserved character range
    void (*candidates)(u16 out[kT9ChineseSlots]);
    u32 (*candidateCount)();
    bool (*hasPrevPage)();
    bool (*hasNextPage)();
    u32 (*spellings)(u16* out, u32 max); // separated by blanks; units written
    u32 (*spellingIndex)();              // 1-based
    u32 (*spellingCount)();
    void (*setSpelling)(u32 index);
    u32 (*setContext)(u16 character); // 0 when taken
    void (*resetPage)();
    void (*clearKeys)();
};

// Null goes back to no module.
void T9ChineseInstall(const T9ChineseModule* module);

u32 T9ChineseSendSymbol(u32 symbol);
void T9SetChineseMode(u32 pinyin);
void T9StrokeSetup();
u32 T9ChineseKeyCount();
u32 T9ChineseStrokes(u8* out, u32 max);
bool T9ChinesePartial(u16* character, u32* position);
bool T9ChineseInRange(u16 character);
void T9ChineseCandidates(u16 out[kT9ChineseSlots]);
u32 T9ChineseCandidateCount();
bool T9ChineseHasPrevPage();
bool T9ChineseHasNextPage();
u32 T9ChineseSpellings(u16* out, u32 max);
u32 T9ChineseSpellingIndex();
u32 T9ChineseSpellingCount();
void T9ChineseSetSpelling(u32 index);
u32 T9ChineseSetContext(u16 character);
void T9ChineseResetPage();
void T9ChineseClearKeys();
