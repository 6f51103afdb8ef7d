// The T9 adaptation layer: a procedural layer between the suite's predictive inputers and our
// T9 core (kits/t9). It owns the core's two field records (alphabetic and Chinese) with a
// 64-character edit buffer, converts text between the interface encoding (UTF-8, or 16-bit
// units) and the core's 16-bit units, filters keys, loads language data through the handset's
// T9 services and answers small status codes of its own. Static state; no lock (its callers run
// on the suite's thread).
#pragma once

#include <cstdint>

// Status codes.
enum : uint32_t {
    kNqT9Ok = 0,
    kNqT9NotReady = 1,
    kNqT9Failed = 2,       // the core refused (or the text did not convert)
    kNqT9Full = 4,         // the buffer cannot take it (more than 64 characters)
    kNqT9NoTextYet = 7,    // no text
    kNqT9Empty = 8,        // no word or no more choices ("T9ERR_EMPTY")
    kNqT9NotReadyText = 9, // not ready for text
    kNqT9KeyRefused = 16,
    kNqT9BadText = 26, // a UTF-8 sequence above U+FFFF, or malformed
    kNqT9NoBuffer = 33,
    kNqT9Busy = 64, // a word is being composed or pending
};
constexpr int32_t kNqT9BufferChars = 64;
// Encodings of the interface.
enum : uint16_t { kNqT9UTF16 = 1, kNqT9UTF8 = 2 };
// Keys beside the keypad's 1-12: shift bit, next and previous choice, next word, clear, select,
// accept.
enum : uint32_t {
    kNqT9ShiftBit = 0x80,
    kNqT9KeyNextChoice = 17,
    kNqT9KeyPrevChoice = 18,
    kNqT9KeyNextWord = 20,
    kNqT9KeyClear = 21,
    kNqT9KeySelect = 22,
    kNqT9KeyAccept = 127,
};
// GetText kinds.
enum : int32_t {
    kNqT9CurrentText = 0,
    kNqT9NextChoice = 2,
    kNqT9PrevChoice = 3,
    kNqT9FinalText = 4
};

// Text conversion. UTF-16 to UTF-8: n units, the bytes written (dst nil counts). UTF-8 to
// UTF-16: 0 with *count units (at most max written when dst is given; kNqT9Full past it), or
// kNqT9BadText for a sequence above U+FFFF or a malformed one (nothing counted).
int32_t nq_t9_UTF16ToUTF8(const uint16_t* src, int32_t n, char* dst);
uint32_t nq_t9_UTF8ToUTF16(const char* src, int32_t bytes, uint16_t* dst, int32_t max,
                           int32_t* count);
// The produced length, 0 on failure.
int32_t nq_t9_UTF8ToUTF16Length(const char* src, int32_t bytes, uint16_t* dst, int32_t max);
// The interface length of n units: 2n in encoding 1, their UTF-8 bytes in encoding 2.
int32_t nq_t9_InterfaceLength(const uint16_t* units, int32_t n);

// Set-up. Each answers 1 on success.
int32_t nq_t9_SetEncoding(uint16_t encoding);
uint16_t nq_t9_GetEncoding();
// The user database buffer (our core's: kT9UdbSize bytes) is activated for the language; the
// language database comes from the handset's loader. InitAlpha answers 0 on success or the
// core's initialisation failure.
uint32_t nq_t9_InitAlpha(uint8_t* udb, uint32_t size);
int32_t nq_t9_InitLanguage(uint16_t language, uint8_t* udb, uint32_t size);
struct NqT9Database {
    const uint8_t* data;
    uint32_t size;
};
// Chinese: candidate rows below 10; a component table kept for the core; the databases of ids
// 0x100-0x1FF and 0x200-0x2FF.
int32_t nq_t9_InitChinese(uint16_t language, uint8_t* udb, uint32_t size, int32_t rows,
                          const uint16_t* components, int32_t componentCount, NqT9Database first,
                          NqT9Database second);
int32_t nq_t9_SelectLanguage(uint16_t language);
uint16_t nq_t9_GetLanguage();
bool nq_t9_IsChinese(uint16_t language);
int32_t nq_t9_Shutdown();

// Keys and text (text and lengths in the interface encoding, lengths in bytes).
uint32_t nq_t9_HandleKey(uint32_t key);
// *length: the buffer's size in, the bytes written out (cut at a character).
uint32_t nq_t9_GetText(int32_t kind, void* buffer, int32_t* length);
int32_t nq_t9_GetCurrentText(void* buffer, int32_t size);
int32_t nq_t9_GetNextChoice(void* buffer, int32_t size);
uint32_t nq_t9_SetText(const void* text, int32_t length);
int32_t nq_t9_InsertText(const void* text, int32_t length);
// 1 and 2: the core's accept-and-learn and its pending multi-tap character, each followed by the
// plain accept; any other kind the plain accept alone. Nothing for an empty text.
void nq_t9_AcceptWord(int32_t kind);
uint32_t nq_t9_ClearWord();
uint32_t nq_t9_ClearField();
bool nq_t9_IsComposing();
void nq_t9_SetEnabled(bool on);

// Chinese pass-throughs: the core's statuses as 16 bits.
uint16_t nq_t9_ChineseCandidateCount();
// The page's candidates (9, blanks for empty slots).
void nq_t9_ChineseCandidates(uint16_t out[9]);
uint16_t nq_t9_ChineseSelectCandidate(int32_t index);
int32_t nq_t9_ChineseSpellings(uint16_t* out, int32_t max);
int32_t nq_t9_ChineseSpellingIndex();
void nq_t9_ChineseSetSpelling(int32_t index);
bool nq_t9_ChineseHasNextPage();
bool nq_t9_ChineseHasPrevPage();
bool nq_t9_ChineseInRange(uint16_t code);
void nq_t9_ChineseSetMode(bool pinyin);
bool nq_t9_ChineseModeAllowsPrevious();
