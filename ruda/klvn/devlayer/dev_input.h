// What the suite's text inputers ask of the device: the multi-tap key maps, and the languages of
// the predictive (T9) input.
#pragma once

#include <cstdint>

// One key of a multi-tap map. Press types: 0 characters, 2 the symbol picker, 3 no characters;
// long-press types: 0 characters, 6 no characters.
struct DevKeyMapEntry {
    uint16_t keyCode; // '0'..'9', '*', '#'; 0 ends the map
    uint8_t pressType;
    uint8_t longPressType;
    const char* pressText;     // up to 10 characters, the symbol picker text itself, or null
    const char* longPressText; // up to 50 characters, or null
};
enum : uint8_t { kDevKeyChars = 0, kDevKeySymbolPicker = 2, kDevKeyNoChars = 3, kDevKeyNoLong = 6 };
constexpr int32_t kDevKeyMapKeys = 12;
constexpr int32_t kDevKeyMapCount = 5;
constexpr int32_t kDevKeyPressSize = 11;
constexpr int32_t kDevKeyLongSize = 51;

// The map for a text field's input hint (0..4) and the inputer's input mode: mode 2 picks the
// digit maps. The maps are built on the first call and kept.
const DevKeyMapEntry* DevGetKeyMap(uint32_t hint, int32_t inputMode);

// The T9 language of a suite language: the last of the table's 62 slots that names it, the
// default (slot 4's, 9) when none does.
struct DevT9Language {
    int32_t suiteLanguage;
    uint16_t t9Language;
};
constexpr int32_t kDevT9Languages = 62;
extern const DevT9Language DevT9LanguageTable[kDevT9Languages];
constexpr uint16_t kDevT9DefaultLanguage = 9;
uint16_t DevT9LanguageOf(int32_t suiteLanguage);

// Selects and initialises the T9 core for a suite language: 1 on success, else the T9 status.
int32_t DevT9SetLanguage(int32_t suiteLanguage);
void DevT9Shutdown();
// The handset option "longpress-clear" of "t9input": "word" (true) makes a long press of clear
// remove the composed word, "all" hands it to the inputer base's clear.
void DevT9SetLongPressClearsWord(bool on);
bool DevT9LongPressClearsWord();
