// The device layer's T9 core: one T9 record of our T9 layer (kits/t9) with its text, kept for
// the predictive inputers, and the services of the T9 natives it needs (the user database
// buffer, the language database loaders), which the natives install at start-up.
#pragma once

#include <cstdint>

#include "kits/t9/t9.h"

struct DevT9Services {
    // The shared user database buffer of kT9UdbSize bytes (loaded from its file, or zeroed):
    // 0 when *buffer holds it, else 1.
    uint32_t (*openUserDatabase)(uint8_t** buffer);
    void (*freeUserDatabase)();
    T9LdbLoader loader;
    T9ChineseLoader chineseLoader;
};
extern DevT9Services DevT9Hooks;

// Status numbers the inputer tells apart (the layer's, t9.h).
enum : uint32_t { kDevT9KeyFlush = 127, kDevT9KeyClear = 20, kDevT9ErrEmpty = 8 };
constexpr int32_t kDevT9MaxWordSize = 64;

// Initialisation answers 1 on success, else a failure status (never 1).
uint32_t DevT9CoreInitAlphabetic(uint16_t t9Language, uint8_t* udb, uint32_t size);
uint32_t DevT9CoreInitChinese(int32_t mode, uint8_t* db, uint32_t size, uint16_t fallback);
void DevT9CoreShutdown();
bool DevT9CoreReady();
uint16_t DevT9CoreLanguage(); // the active database's language, 0 when none

// A key symbol (1-9 the digit keys, 20 clear, 127 flush): the layer's status, 0 on success.
uint32_t DevT9CoreKey(uint32_t symbol);
int32_t DevT9CoreKeyCount(); // keys of the current word
// The current word's characters (at most max copied); its length.
int32_t DevT9CoreCurrentWord(uint16_t* out, int32_t max);
int32_t DevT9CoreNextCandidate(); // the next candidate's length, 0 when there is none
// The word to edit, typed again on its keys and its candidate chosen; the text before the cursor.
void DevT9CoreSetWord(const uint16_t* chars, int32_t count);
void DevT9CoreSetContext(const uint16_t* chars, int32_t count);
// Teaches the user database the words of a text (runs of letters).
void DevT9CoreLearnText(const uint16_t* chars, int32_t count);
