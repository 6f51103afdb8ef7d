// The device's fixed answers: key and soft-key intents, the symbol picker text, the clipboard,
// alert and resource hooks, the download overrides and the names of configuration values.
#include <cstring>

#include "ruda/klvn/devlayer/dev_attributes.h"

namespace {

struct KeyIntents {
    uint16_t key;
    const uint8_t* intents;
};

constexpr uint8_t k208[] = {23, 24, 0};
constexpr uint8_t k224[] = {3, 1, 2, 10, 5, 6, 0};
constexpr uint8_t k225[] = {14, 9, 0};
constexpr uint8_t k229[] = {1, 3, 2, 10, 5, 6, 0};
constexpr uint8_t k230[] = {13, 0};
constexpr uint8_t k231[] = {6, 5, 0};
constexpr uint8_t k232[] = {1, 2, 10, 0};
constexpr uint8_t k233[] = {18, 12, 22, 21, 19, 0};
constexpr uint8_t k244[] = {18, 12, 22, 21, 19, 23, 8, 7, 0};

constexpr KeyIntents kKeyIntents[] = {
    {208, k208}, {224, k224}, {225, k225}, {229, k229}, {230, k230},
    {231, k231}, {232, k232}, {233, k233}, {244, k244},
};

constexpr DevSoftKeyIntent kSoftKeyIntents[kDevSoftKeyIntents] = {
    {0, 255}, {3, 6}, {2, 8},  {2, 10}, {0, 22}, {2, 12}, {2, 11}, {0, 19}, {0, 18},
    {2, 13},  {2, 7}, {2, 7},  {0, 3},  {2, 14}, {0, 15}, {0, 9},  {2, 16}, {0, 20},
    {0, 0},   {0, 5}, {0, 21}, {0, 4},  {0, 1},  {0, 17}, {3, 2},
};

// The symbol picker text, copied in once: at most the 50 bytes a long-press text holds.
constexpr uint32_t kSymbolPickerMax = 50;
uint8_t g_symbol_picker_text[kSymbolPickerMax + 1];
const uint8_t* g_symbol_picker;

// The two steps the device takes over: it keeps no content of a Java download and has nothing
// to object to.
int32_t store_nothing(void*, void*) {
    return 0;
}
int32_t succeed(void*, void*) {
    return 0;
}
constexpr DevDownloadOverrides kJavaDownloads = {
    {nullptr, nullptr, nullptr, nullptr, store_nothing, nullptr, succeed, nullptr, nullptr}};

} // namespace

const uint8_t* DevGetKeyIntents(int32_t key) {
    for (const KeyIntents& k : kKeyIntents)
        if (k.key == key) return k.intents;
    return nullptr;
}

const DevSoftKeyIntent* DevGetSoftKeyIntentInfo(int32_t* count) {
    if (count) *count = kDevSoftKeyIntents;
    return kSoftKeyIntents;
}

uint32_t DevSymbolPickerLength(const uint8_t* text, int32_t length) {
    if (!text || length <= 0) return 0;
    uint32_t n = 0;
    while (n < uint32_t(length) && n <= kSymbolPickerMax && text[n])
        n++;
    if (n <= kSymbolPickerMax) return n;
    // Cut before the UTF-8 character that the limit would split (text[50] exists here).
    n = kSymbolPickerMax;
    while (n > 0 && (text[n] & 0xC0) == 0x80)
        n--;
    return n;
}

void DevSetSymbolPickerText(const uint8_t* text, int32_t length) {
    if (g_symbol_picker || !text || length < 0) return;
    uint32_t n = DevSymbolPickerLength(text, length);
    std::memcpy(g_symbol_picker_text, text, n);
    g_symbol_picker_text[n] = 0;
    g_symbol_picker = g_symbol_picker_text;
}

const uint8_t* DevGetSymbolPickerText() {
    return g_symbol_picker;
}

int32_t DevClipGetText(char*, int32_t) {
    return 0;
}
int32_t DevClipPending() {
    return 0;
}
int32_t DevClipMaxLength() {
    return 0;
}
void DevClipSetText(const char*, int32_t) {}
int32_t DevClipPutText(int32_t kind, const char*, int32_t) {
    return kind;
}
uint16_t DevAlertShow(int32_t, const char*, void*) {
    return 0;
}
void DevAlertHide(uint16_t) {}
void* DevGetResources(const void*) {
    return nullptr;
}

const DevDownloadOverrides* DevGetDownloadOverrides(void*, int32_t kind, const char* mimeType) {
    if (kind != 3 || !mimeType) return nullptr;
    static constexpr char kJava[] = "application/java";
    for (size_t i = 0; i < sizeof kJava - 1; i++) {
        char c = mimeType[i];
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
        if (c != kJava[i]) return nullptr; // also at the end of a shorter type
    }
    return &kJavaDownloads;
}

int32_t DevDownloadConfirmWanted() {
    return 1;
}
int32_t DevDownloadVerdict() {
    return 0;
}
int32_t DevDownloadPassThrough(int32_t value) {
    return value;
}

const char* DevConfigStatusName(int32_t status) {
    static const char* const kNames[] = {"OK",           "Undefined",     "InvalidOffset",
                                         "AccessDenied", "InvalidFormat", "NoMemory",
                                         "StatusError"};
    if (status < 0 || status > 6) return "Bad NqConfigStatus value";
    return kNames[status];
}

int32_t DevGetConfigDBSuffix(char* buffer, int32_t size) {
    if (buffer && size > 0) buffer[0] = '\0';
    return 1;
}

const char* DevConfigTypeName(int32_t type) {
    static const char* const kNames[] = {"Int", "String", "Data", "Internal", "Undefined"};
    if (type < 0 || type > 4) return "Bad NqConfigType value";
    return kNames[type];
}
