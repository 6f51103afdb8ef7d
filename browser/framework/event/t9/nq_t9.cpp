// The T9 adaptation layer: set-up and language selection of the two field records, keys, and
// the text in and out of the edit buffer in the interface encoding.
#include <cstring>

#include "browser/framework/event/t9/nq_t9.h"
#include "browser/framework/event/t9/nq_t9_state.h"
#include "kits/t9/t9_chinese.h"
#include "ruda/klvn/devlayer/input/dev_t9_core.h"

namespace {

NqT9State g_state;

uint32_t no_request(T9Record*, T9Request*) {
    return 0;
}

uint32_t no_database(T9Record*, uint32_t, const uint8_t** buffer, uint32_t*) {
    if (buffer) *buffer = nullptr;
    return 0;
}

// The handset's language database request callback (the T9 natives' loader).
T9LdbLoader handset_loader() {
    return DevT9Hooks.loader ? DevT9Hooks.loader : no_database;
}

// The core's failures the layer tells apart: full (or a word too long), nothing left, broken.
uint32_t key_status(uint32_t core) {
    switch (core) {
    case kT9StatNone:
        return kNqT9Ok;
    case kT9StatFull:
    case kT9StatMaxWord:
        return kNqT9Full;
    case kT9StatError:
    case kT9StatNoInit:
    case kT9StatNoLdb:
    case kT9StatBadLdb:
    case kT9StatNoLanguage:
        return kNqT9Failed;
    default:
        return kNqT9Ok;
    }
}

int32_t text_length() {
    return int16_t(t9_u16(nq_t9_alpha(), kT9OffLength));
}

// The field's text in the interface encoding, cut at a character to size bytes; the bytes.
int32_t copy_text(void* buffer, int32_t size) {
    int32_t n = text_length();
    if (n > kNqT9BufferChars) n = kNqT9BufferChars;
    const uint16_t* text = g_state.buffers[0];
    int32_t written = 0;
    for (int32_t i = 0; i < n; i++) {
        if (g_state.encoding == kNqT9UTF16) {
            if (written + 2 > size) break;
            memcpy(static_cast<uint8_t*>(buffer) + written, &text[i], 2);
            written += 2;
        } else {
            char utf8[4];
            int32_t k = nq_t9_UTF16ToUTF8(&text[i], 1, utf8);
            if (written + k > size) break;
            memcpy(static_cast<char*>(buffer) + written, utf8, size_t(k));
            written += k;
        }
    }
    return written;
}

// The interface text decoded into the second edit buffer: 0 and the count, or a failure.
uint32_t decode(const void* text, int32_t length, int32_t* count) {
    *count = 0;
    if (g_state.encoding == kNqT9UTF16) {
        int32_t n = length / 2;
        if (n > kNqT9BufferChars) return kNqT9Full;
        memcpy(g_state.buffers[1], text, size_t(n) * 2);
        *count = n;
        return kNqT9Ok;
    }
    int32_t n = 0;
    uint32_t s = nq_t9_UTF8ToUTF16(static_cast<const char*>(text), length, nullptr, 0, &n);
    if (s != kNqT9Ok) return s;
    if (n > kNqT9BufferChars) return kNqT9Full;
    nq_t9_UTF8ToUTF16(static_cast<const char*>(text), length, g_state.buffers[1], kNqT9BufferChars,
                      count);
    return kNqT9Ok;
}

} // namespace

NqT9State& nq_t9_state() {
    return g_state;
}
T9Record* nq_t9_alpha() {
    return reinterpret_cast<T9Record*>(g_state.alpha);
}
T9Record* nq_t9_chinese() {
    return reinterpret_cast<T9Record*>(g_state.chinese);
}
bool nq_t9_ready(const T9Record* r) {
    return t9_u32(r, kT9OffMagic) == kT9Magic;
}

// --- set-up ------------------------------------------------------------------------------------

int32_t nq_t9_SetEncoding(uint16_t encoding) {
    if (encoding != kNqT9UTF16 && encoding != kNqT9UTF8) return 0;
    g_state.encoding = encoding;
    return 1;
}

uint16_t nq_t9_GetEncoding() {
    return g_state.encoding;
}

uint32_t nq_t9_InitAlpha(uint8_t* udb, uint32_t size) {
    g_state.encoding = kNqT9UTF8;
    g_state.enabled = true;
    uint32_t s =
        T9AWInitialize(nq_t9_alpha(), g_state.buffers[0], g_state.alphaAux, kNqT9BufferChars,
                       sizeof g_state.alphaAux, no_request, handset_loader());
    if (s != kT9StatNone) return s;
    g_state.udb = udb;
    g_state.udbSize = size;
    return 0;
}

int32_t nq_t9_InitLanguage(uint16_t language, uint8_t* udb, uint32_t size) {
    uint16_t previous = g_state.language;
    if (nq_t9_InitAlpha(udb, size) != 0) return 0;
    if (nq_t9_SelectLanguage(language)) return 1;
    if (previous && !nq_t9_IsChinese(previous)) nq_t9_SelectLanguage(previous);
    return 0;
}

bool nq_t9_IsChinese(uint16_t language) {
    return (language & 0xFF) == 4;
}

uint16_t nq_t9_GetLanguage() {
    return g_state.language;
}

int32_t nq_t9_InitChinese(uint16_t language, uint8_t* udb, uint32_t size, int32_t rows,
                          const uint16_t* components, int32_t componentCount, NqT9Database first,
                          NqT9Database second) {
    if (rows < 0 || rows >= 10) return 0;
    if (nq_t9_InitAlpha(udb, size) != 0) return 0;
    g_state.databases[0] = first;
    g_state.databases[1] = second;
    g_state.rows = rows;
    g_state.components = components;
    g_state.componentCount = components ? componentCount : 0;
    return nq_t9_SelectLanguage(language);
}

int32_t nq_t9_SelectLanguage(uint16_t language) {
    if (nq_t9_IsChinese(language)) {
        // The Chinese field takes its database at initialisation: the request callback picks the
        // pair by the id's range.
        uint16_t previous = g_state.language;
        g_state.language = language;
        uint32_t s = T9CCInitialize(nq_t9_chinese(), g_state.buffers[0], g_state.chineseAux,
                                    kNqT9BufferChars, uint32_t(g_state.rows), no_request, 0,
                                    nq_t9_chinese_request);
        if (s == kT9StatNone) s = T9CCSetLanguage(nq_t9_chinese(), language, 0, 0);
        if (s == kT9StatNone) s = T9CCOperation(nq_t9_chinese(), 0, 0);
        if (s != kT9StatNone) {
            g_state.language = previous;
            return 0;
        }
        return 1;
    }
    if (!nq_t9_ready(nq_t9_alpha())) return 0;
    uint32_t s = T9AWSetLanguage(nq_t9_alpha(), language, 0, 0);
    if (s != kT9StatNone) return 0;
    if (g_state.udb) T9AWUdbActivate(nq_t9_alpha(), g_state.udb, g_state.udbSize, 2, language);
    g_state.language = language;
    return 1;
}

int32_t nq_t9_Shutdown() {
    memset(g_state.alpha, 0, sizeof g_state.alpha);
    memset(g_state.chinese, 0, sizeof g_state.chinese);
    g_state.language = 0;
    g_state.udb = nullptr;
    g_state.selected = nullptr;
    return 1;
}

void nq_t9_SetEnabled(bool on) {
    g_state.enabled = on;
}

// --- keys --------------------------------------------------------------------------------------

uint32_t nq_t9_HandleKey(uint32_t key) {
    if (nq_t9_IsChinese(g_state.language)) {
        bool ready = nq_t9_ready(nq_t9_chinese());
        bool allowed = (key >= 1 && key <= 12) || key == kNqT9KeyNextChoice ||
                       key == kNqT9KeyNextWord || key == kNqT9KeyClear || key == kNqT9KeySelect ||
                       (key == kNqT9KeyPrevChoice && nq_t9_ChineseModeAllowsPrevious());
        if (key > 22 || !allowed || !ready) return ready ? kNqT9KeyRefused : kNqT9NotReady;
        uint32_t symbol = key == 10               ? 0
                          : key == kNqT9KeyClear  ? 20
                          : key == kNqT9KeySelect ? 127
                                                  : key;
        uint32_t s = T9ChineseSendSymbol(symbol);
        return s == kT9StatNoLanguage ? kNqT9Failed : key_status(s);
    }
    T9Record* r = nq_t9_alpha();
    if (!nq_t9_ready(r)) return kNqT9NotReady;
    uint32_t k = key & ~kNqT9ShiftBit;
    bool shift = key & kNqT9ShiftBit;
    if ((k >= 1 && k <= 12) || k == kNqT9KeyClear || k == kNqT9KeySelect) {
        if (shift) T9AWSetMode(r, kT9ModeShift, 1);
        uint32_t s = k == kNqT9KeyClear    ? T9AWKey(r, 20)
                     : k == kNqT9KeySelect ? T9AWSelect(r)
                                           : T9AWKey(r, k);
        return key_status(s);
    }
    if (shift) return kNqT9KeyRefused;
    if (k == kNqT9KeyNextWord) {
        uint32_t s = T9AWNextCandidate(r);
        return s == kT9StatEmpty ? kNqT9Empty : key_status(s);
    }
    if (k == kNqT9KeyAccept) {
        T9AWFlush(r);
        return kNqT9Ok;
    }
    return kNqT9KeyRefused;
}

// --- text --------------------------------------------------------------------------------------

bool nq_t9_IsComposing() {
    T9Record* r = nq_t9_alpha();
    return nq_t9_ready(r) &&
           (t9_u16(r, kT9OffWordLength) || t9_u16(r, kT9OffKeyCount) || t9_u16(r, kT9OffTapKey));
}

uint32_t nq_t9_GetText(int32_t kind, void* buffer, int32_t* length) {
    T9Record* r = nq_t9_alpha();
    if (!buffer || !length) return kNqT9NoBuffer;
    int32_t size = *length;
    *length = 0;
    if (!nq_t9_ready(r)) return kNqT9NotReady;
    uint32_t s = kT9StatNone;
    switch (kind) {
    case kNqT9CurrentText:
        break;
    case kNqT9NextChoice:
        s = T9AWNextCandidate(r);
        break;
    case kNqT9PrevChoice:
        s = T9AWPreviousCandidate(r);
        break;
    case kNqT9FinalText:
        s = T9AWFlush(r);
        break;
    default:
        return kNqT9Failed;
    }
    if (s == kT9StatEmpty) return kNqT9Empty;
    if (s != kT9StatNone) return key_status(s);
    if (text_length() <= 0) return kNqT9NotReady;
    *length = copy_text(buffer, size);
    return kNqT9Ok;
}

int32_t nq_t9_GetCurrentText(void* buffer, int32_t size) {
    int32_t n = size;
    return nq_t9_GetText(kNqT9CurrentText, buffer, &n) == kNqT9Ok ? n : 0;
}

int32_t nq_t9_GetNextChoice(void* buffer, int32_t size) {
    int32_t n = size;
    return nq_t9_GetText(kNqT9NextChoice, buffer, &n) == kNqT9Ok ? n : 0;
}

uint32_t nq_t9_SetText(const void* text, int32_t length) {
    T9Record* r = nq_t9_alpha();
    if (!nq_t9_ready(r)) return kNqT9NotReady;
    if (!text || length <= 0) return kNqT9Empty;
    // Decoded and measured before the field is touched: a text that does not convert, or one of
    // more than 64 characters, leaves it as it was.
    int32_t count = 0;
    uint32_t s = decode(text, length, &count);
    if (s == kNqT9Full) return kNqT9Full;
    if (s != kNqT9Ok) return kNqT9Failed;
    if (count == 0) return kNqT9Empty;
    T9AWFlush(r);
    T9AWDeleteAll(r);
    if (T9AWInsert(r, g_state.buffers[1], uint32_t(count)) == kT9StatNone) return kNqT9Ok;
    T9AWFlush(r);
    return kNqT9Failed;
}

int32_t nq_t9_InsertText(const void* text, int32_t length) {
    T9Record* r = nq_t9_alpha();
    if (!g_state.enabled || !text || length <= 0 || !nq_t9_ready(r)) return 0;
    // The whole text must convert before a character goes in.
    if (g_state.encoding == kNqT9UTF8 &&
        nq_t9_UTF8ToUTF16(static_cast<const char*>(text), length, nullptr, 0, nullptr) != kNqT9Ok)
        return 0;
    T9AWFlush(r);
    const auto* bytes = static_cast<const uint8_t*>(text);
    int32_t at = 0;
    while (at < length) {
        uint16_t c;
        if (g_state.encoding == kNqT9UTF16) {
            if (at + 2 > length) break;
            memcpy(&c, bytes + at, 2);
            at += 2;
        } else {
            int32_t n = 0;
            int32_t k = 1;
            while (at + k < length && (bytes[at + k] & 0xC0) == 0x80)
                k++;
            nq_t9_UTF8ToUTF16(reinterpret_cast<const char*>(bytes + at), k, &c, 1, &n);
            at += k;
            if (n != 1) continue;
        }
        if (text_length() >= kNqT9BufferChars) {
            // The buffer is full: the word closes and the field keeps the text.
            T9AWFlush(r);
            T9AWDeleteAll(r);
        }
        if (T9AWInsert(r, &c, 1) != kT9StatNone) T9AWFlush(r);
    }
    T9AWFlush(r);
    return 1;
}

void nq_t9_AcceptWord(int32_t kind) {
    T9Record* r = nq_t9_alpha();
    if (!nq_t9_ready(r) || text_length() <= 0) return;
    uint32_t s = kT9StatNone;
    if (kind == 1)
        s = T9AWSelect(r);
    else if (kind == 2)
        s = T9AWTapTimeout(r);
    if (s == kT9StatNone) T9AWFlush(r);
}

uint32_t nq_t9_ClearWord() {
    if (nq_t9_IsComposing()) return kNqT9Busy;
    return nq_t9_ready(nq_t9_alpha()) ? kNqT9Ok : kNqT9NotReady;
}

uint32_t nq_t9_ClearField() {
    if (nq_t9_IsComposing()) return kNqT9Busy;
    if (!nq_t9_ready(nq_t9_alpha())) return kNqT9NotReady;
    T9AWDeleteAll(nq_t9_alpha());
    return kNqT9Ok;
}
