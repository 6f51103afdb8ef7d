// The device layer's T9 core over our T9 layer: one record, its text and auxiliary buffers, the
// user database of the T9 natives. After a word ends the layer's text is emptied, so it never
// outgrows its buffer; the field keeps the text.
#include "ruda/klvn/devlayer/input/dev_t9_core.h"

#include <cstring>

DevT9Services DevT9Hooks;

namespace {

constexpr uint32_t kTextCapacity = 512;
alignas(8) uint8_t g_record[kT9RecordSize];
uint16_t g_text[kTextCapacity];
alignas(8) uint8_t g_aux[1024];

T9Record* record() {
    return reinterpret_cast<T9Record*>(g_record);
}

uint32_t no_request(T9Record*, T9Request*) {
    return 0;
}

uint32_t no_database(T9Record*, uint32_t, const uint8_t** buffer, uint32_t*) {
    if (buffer) *buffer = nullptr;
    return 0;
}

uint32_t no_chinese(T9Record*, void*) {
    return 58;
}

uint32_t answer(uint32_t status) {
    if (status == kT9StatNone) return 1;
    return status == 1 ? 0 : status;
}

uint16_t lower(uint16_t c) {
    return c >= 'A' && c <= 'Z' ? uint16_t(c + 32) : c;
}

// The digit key (1-9) whose letters hold c, 0 when none does.
uint32_t key_of(uint16_t c) {
    for (uint32_t key = 1; key <= 9; key++) {
        uint16_t letters[16];
        uint32_t n = 0;
        if (T9AWKeyChars(record(), key, 0, letters, 16, &n)) continue;
        for (uint32_t i = 0; i < n; i++)
            if (lower(letters[i]) == lower(c)) return key;
    }
    return 0;
}

bool same_word(const uint16_t* chars, int32_t count) {
    if (t9_u16(record(), kT9OffWordLength) != count) return false;
    const uint16_t* word = g_text + t9_u16(record(), kT9OffWordStart);
    for (int32_t i = 0; i < count; i++)
        if (lower(word[i]) != lower(chars[i])) return false;
    return true;
}

} // namespace

uint32_t DevT9CoreInitAlphabetic(uint16_t t9Language, uint8_t* udb, uint32_t size) {
    T9LdbLoader loader = DevT9Hooks.loader ? DevT9Hooks.loader : no_database;
    uint32_t s =
        T9AWInitialize(record(), g_text, g_aux, kTextCapacity, sizeof g_aux, no_request, loader);
    if (s == kT9StatNone) s = T9AWSetLanguage(record(), t9Language, 0, 0);
    if (s == kT9StatNone && udb) s = T9AWUdbActivate(record(), udb, size, 2, t9Language);
    if (s != kT9StatNone) std::memset(g_record, 0, sizeof g_record);
    return answer(s);
}

uint32_t DevT9CoreInitChinese(int32_t mode, uint8_t*, uint32_t, uint16_t fallback) {
    T9ChineseLoader loader = DevT9Hooks.chineseLoader ? DevT9Hooks.chineseLoader : no_chinese;
    uint32_t s = T9CCInitialize(record(), g_text, g_aux, kTextCapacity, uint32_t(mode), no_request,
                                fallback, loader);
    if (s != kT9StatNone) std::memset(g_record, 0, sizeof g_record);
    return answer(s);
}

void DevT9CoreShutdown() {
    std::memset(g_record, 0, sizeof g_record);
}

bool DevT9CoreReady() {
    return t9_u32(record(), kT9OffMagic) == kT9Magic;
}

uint16_t DevT9CoreLanguage() {
    return DevT9CoreReady() ? uint16_t(t9_u16(record(), kT9OffLanguage) & 0xFF) : 0;
}

uint32_t DevT9CoreKey(uint32_t symbol) {
    if (symbol >= 1 && symbol <= 9 && DevT9CoreKeyCount() >= kDevT9MaxWordSize)
        return kT9StatMaxWord;
    uint32_t s = T9AWKey(record(), symbol);
    if (symbol == kDevT9KeyFlush && s == kT9StatNone) T9AWDeleteAll(record());
    return s;
}

int32_t DevT9CoreKeyCount() {
    return DevT9CoreReady() ? t9_u16(record(), kT9OffKeyCount) : 0;
}

int32_t DevT9CoreCurrentWord(uint16_t* out, int32_t max) {
    if (!DevT9CoreReady()) return 0;
    int32_t length = int16_t(t9_u16(record(), kT9OffWordLength));
    int32_t start = int16_t(t9_u16(record(), kT9OffWordStart));
    if (length <= 0 || start < 0 || start + length > int32_t(kTextCapacity)) return 0;
    for (int32_t i = 0; i < length && i < max; i++)
        out[i] = g_text[start + i];
    return length;
}

int32_t DevT9CoreNextCandidate() {
    if (!DevT9CoreReady() || T9AWNextCandidate(record()) != kT9StatNone) return 0;
    return int16_t(t9_u16(record(), kT9OffWordLength));
}

void DevT9CoreSetWord(const uint16_t* chars, int32_t count) {
    if (!DevT9CoreReady()) return;
    T9AWDeleteAll(record());
    if (count <= 0 || count > kDevT9MaxWordSize) return;
    uint8_t keys[kDevT9MaxWordSize];
    for (int32_t i = 0; i < count; i++)
        if (!(keys[i] = uint8_t(key_of(chars[i])))) return; // not a word of the keys
    for (int32_t i = 0; i < count; i++)
        if (T9AWKey(record(), keys[i]) != kT9StatNone) return;
    for (uint32_t n = t9_u16(record(), kT9OffCandidates); n > 0 && !same_word(chars, count); n--)
        T9AWNextCandidate(record());
}

void DevT9CoreSetContext(const uint16_t* chars, int32_t count) {
    if (!DevT9CoreReady()) return;
    T9AWDeleteAll(record());
    if (count > kDevT9MaxWordSize) {
        chars += count - kDevT9MaxWordSize;
        count = kDevT9MaxWordSize;
    }
    if (count > 0) T9AWInsert(record(), chars, uint32_t(count));
}

void DevT9CoreLearnText(const uint16_t* chars, int32_t count) {
    if (!DevT9CoreReady()) return;
    // Each run of letters is a word for the user database (at most the longest word).
    int32_t start = 0;
    for (int32_t i = 0; i <= count; i++) {
        bool letter = i < count && key_of(chars[i]) != 0;
        if (letter) continue;
        int32_t n = i - start;
        if (n > 0 && n <= kDevT9MaxWordSize) T9AWUdbAdd(record(), chars + start, uint32_t(n));
        start = i + 1;
    }
}
