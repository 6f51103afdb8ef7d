// What the suite asks of the device besides files and networking: the locales and the languages
// the user reads, soft-key and key intents, the download overrides, the clipboard, alert and
// resource hooks, and the names of configuration statuses and types for logs.
#pragma once

#include <cstdint>

// Locales.
struct DevLocaleRecord {
    int32_t id;
    const char* underscoreForm;
    const char* hyphenForm;
};
constexpr int32_t kDevLocales = 9;
extern const DevLocaleRecord DevLocaleTable[kDevLocales];

// The locale text the Java side gave last (at most 15 characters kept), "" until then.
void DevLocaleSetText(const char* text);
const char* DevLocaleText();
void DevLocaleSetByName(const char* text);
const char* DevLocaleGetTag();
int32_t DevLocaleIndexOf(int32_t id);
int32_t DevLocaleCount();
int32_t DevLocaleIdAt(int32_t index);
int32_t DevLocaleGetCurrent(int32_t* index);
bool DevLocaleSetCurrent(int32_t id); // announces the change (legacy device event 8)
int32_t DevLocaleChineseVariant();
bool DevLocaleIsChineseCapable();

// The Accept-Language list: up to five entries ending with null, built once from the locale text.
const char* const* DevGetAcceptLanguages();
// The list for a locale text, built into the caller's list and buffer (23 bytes).
void DevBuildAcceptLanguages(const char* locale, const char* list[5], char buffer[23]);
int32_t DevGetExtraHeaders(char* buffer, int32_t capacity);

// Soft keys: the intents a key may trigger (a 0-terminated byte text, or null), and the
// placement and rank of each of the 25 intents.
struct DevSoftKeyIntent {
    uint8_t placement;
    uint8_t rank;
};
constexpr int32_t kDevSoftKeyIntents = 25;
const uint8_t* DevGetKeyIntents(int32_t key);
const DevSoftKeyIntent* DevGetSoftKeyIntentInfo(int32_t* count);

// The symbol picker text the Java side gave (once), or null. The text ends at its first 0 byte or
// after length bytes and is kept as a copy of at most 50 bytes, cut at a UTF-8 character start.
void DevSetSymbolPickerText(const uint8_t* text, int32_t length);
uint32_t DevSymbolPickerLength(const uint8_t* text, int32_t length); // the bytes a copy keeps
const uint8_t* DevGetSymbolPickerText();

// Clipboard, alert and resource hooks: the clipboard stays empty and refuses text.
int32_t DevClipGetText(char* buffer, int32_t size);
int32_t DevClipPending();
int32_t DevClipMaxLength();
void DevClipSetText(const char* text, int32_t length);
int32_t DevClipPutText(int32_t kind, const char* text, int32_t length);
uint16_t DevAlertShow(int32_t kind, const char* text, void* alert);
void DevAlertHide(uint16_t id);
void* DevGetResources(const void* descriptor);

// Download overrides: nine steps of the descriptor download handler, filled where the device
// takes a step over (the fifth, storing the content, and the seventh).
using DevDownloadStep = int32_t (*)(void* handler, void* argument);
struct DevDownloadOverrides {
    DevDownloadStep steps[9];
};
const DevDownloadOverrides* DevGetDownloadOverrides(void* handler, int32_t kind,
                                                    const char* mimeType);
int32_t DevDownloadConfirmWanted();
int32_t DevDownloadVerdict();
int32_t DevDownloadPassThrough(int32_t value);

// Names of configuration statuses and types for logs.
const char* DevConfigStatusName(int32_t status);
const char* DevConfigTypeName(int32_t type);
// The text that ends the configuration database's name (empty on this handset) into buffer
// when it fits (size bytes): the size it needs with its NUL.
int32_t DevGetConfigDBSuffix(char* buffer, int32_t size);
