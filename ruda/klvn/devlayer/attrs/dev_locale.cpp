// The device's locales: the table, the current entry, the locale text the Java side gave, and
// the Accept-Language list made from that text.
#include <cstring>

#include "ruda/klvn/devlayer/dev_attributes.h"
#include "ruda/klvn/devlayer/devlayer.h"

const DevLocaleRecord DevLocaleTable[kDevLocales] = {
    {3, "en_US", "en-US"},  {4, "en_GB", "en-GB"},  {1, "de_DE", "de-DE"},
    {10, "fr_FR", "fr-FR"}, {7, "es_ES", "es-ES"},  {13, "it_IT", "it-IT"},
    {57, "zh_CN", "zh-CN"}, {58, "zh_HK", "zh-HK"}, {59, "zh_TW", "zh-TW"},
};

namespace {

constexpr int32_t kLocaleIdLimit = 60;

char g_locale_text[16];
int32_t g_current;

bool same_ignoring_case(const char* a, const char* b) {
    for (; *a && *b; a++, b++) {
        char x = *a >= 'A' && *a <= 'Z' ? char(*a + 32) : *a;
        char y = *b >= 'A' && *b <= 'Z' ? char(*b + 32) : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

const char* const kEnGbCn[] = {"en", "zh-cn; q=0.8", "zh; q=0.6", "*; q=0.4", nullptr};
const char* const kEnGbTw[] = {"en", "zh-tw; q=0.8", "zh; q=0.6", "*; q=0.4", nullptr};
const char* const kZhTw[] = {"zh-tw", "zh; q=0.8", "en; q=0.6", "*; q=0.4", nullptr};
const char* const kZhCn[] = {"zh-cn", "zh; q=0.8", "en; q=0.6", "*; q=0.4", nullptr};

} // namespace

void DevLocaleSetText(const char* text) {
    if (!text) return;
    std::strncpy(g_locale_text, text, sizeof g_locale_text - 1);
    g_locale_text[sizeof g_locale_text - 1] = '\0';
}

const char* DevLocaleText() {
    return g_locale_text;
}

void DevLocaleSetByName(const char* text) {
    if (!text) return;
    size_t n = std::strlen(text);
    for (int32_t i = 0; i < kDevLocales; i++) {
        if (std::strncmp(DevLocaleTable[i].underscoreForm, text, n) == 0) {
            g_current = i;
            return;
        }
    }
}

const char* DevLocaleGetTag() {
    return DevLocaleTable[g_current].hyphenForm;
}

int32_t DevLocaleIndexOf(int32_t id) {
    if (id >= kLocaleIdLimit) return -1;
    for (int32_t i = kDevLocales - 1; i >= 0; i--)
        if (DevLocaleTable[i].id == id) return i;
    return -1;
}

int32_t DevLocaleCount() {
    return kDevLocales;
}

int32_t DevLocaleIdAt(int32_t index) {
    if (uint32_t(index) > uint32_t(kDevLocales - 1)) return -1;
    return DevLocaleTable[index].id;
}

int32_t DevLocaleGetCurrent(int32_t* index) {
    if (index) *index = g_current;
    return DevLocaleTable[g_current].id;
}

bool DevLocaleSetCurrent(int32_t id) {
    int32_t i = DevLocaleIndexOf(id);
    if (i < 0 || i == g_current) return false;
    g_current = i;
    DevPostLegacyEvent(8, 1);
    return true;
}

int32_t DevLocaleChineseVariant() {
    if (std::strcmp(g_locale_text, "en_GB_CN") == 0) return 57;
    if (std::strcmp(g_locale_text, "en_GB_HK") == 0) return 58;
    if (std::strcmp(g_locale_text, "en_GB_TW") == 0) return 59;
    return -1;
}

bool DevLocaleIsChineseCapable() {
    static const char* const kCapable[] = {"en_GB_CN", "en_GB_HK", "en_GB_TW",
                                           "zh_CN",    "zh_HK",    "zh_TW"};
    for (const char* t : kCapable)
        if (std::strcmp(g_locale_text, t) == 0) return true;
    return false;
}

void DevBuildAcceptLanguages(const char* locale, const char* list[5], char buffer[23]) {
    const char* const* fixed = nullptr;
    if (same_ignoring_case(locale, "en_gb_cn")) fixed = kEnGbCn;
    if (same_ignoring_case(locale, "en_gb_tw")) fixed = kEnGbTw;
    if (same_ignoring_case(locale, "zh_tw")) fixed = kZhTw;
    if (same_ignoring_case(locale, "zh_cn")) fixed = kZhCn;
    if (fixed) {
        for (int i = 0; i < 5; i++)
            list[i] = fixed[i];
        return;
    }
    // Language and country as they stand in "ll_CC..."; a text too short to hold them stands
    // for the current locale's entry.
    const char* from = locale;
    if (std::strlen(from) < 5 || from[2] != '_') from = DevLocaleTable[g_current].underscoreForm;
    char* first = buffer;
    char* second = buffer + 13;
    std::memcpy(first, "xx-XX; q=1.0", 13);
    std::memcpy(second, "xx; q=0.8", 10);
    first[0] = second[0] = from[0];
    first[1] = second[1] = from[1];
    first[3] = from[3];
    first[4] = from[4];
    list[0] = first;
    list[1] = second;
    bool english = (from[0] | 0x20) == 'e' && (from[1] | 0x20) == 'n';
    int i = 2;
    if (!english) list[i++] = "en; q=0.6";
    list[i++] = "*; q=0.4";
    while (i < 5)
        list[i++] = nullptr;
}

const char* const* DevGetAcceptLanguages() {
    static const char* list[5];
    static char buffer[23];
    static bool built;
    if (!built) {
        DevBuildAcceptLanguages(g_locale_text, list, buffer);
        built = true;
    }
    return list;
}

int32_t DevGetExtraHeaders(char*, int32_t) {
    return 0;
}
