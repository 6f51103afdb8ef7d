// The engine's resource tables: the table of the suite's language, chosen once and kept until
// the language changes, in front of the common table of built-in decks (decks/, which asks this
// table first). This build carries the texts of one language; the choice follows the locale
// names as they come, so a table added to the list is chosen by the same rule.
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/glue/tv_glue.h"

namespace {

struct LanguageTable {
    const char* locale;
    const uint8_t* (*find)(int32_t id, int32_t* size);
};

const LanguageTable kTables[] = {
    {"en", TVResourceData},
};
constexpr int32_t kTableCount = int32_t(sizeof kTables / sizeof kTables[0]);

int32_t gChosen = -1; // none chosen yet

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

int32_t choose() {
    const char* names[kTableCount];
    for (int32_t i = 0; i < kTableCount; i++)
        names[i] = kTables[i].locale;
    return BrowserChooseResourceTable(TVGetLocaleName(), names, kTableCount);
}

} // namespace

int32_t BrowserResourceLocaleMatches(const char* name, const char* language) {
    if (!name || !language) return 0;
    int32_t i = 0;
    for (; language[i] && language[i] != ' ' && language[i] != ';'; i++)
        if (lower(name[i]) != lower(language[i])) return 0; // also the name's end
    return name[i] == 0 || name[i] == '-' ? 1 : 0;
}

int32_t BrowserChooseResourceTable(const char* language, const char* const* names, int32_t count) {
    for (int32_t i = 0; i < count; i++)
        if (BrowserResourceLocaleMatches(names[i], language)) return i;
    return 0;
}

const uint8_t* BrowserFindLanguageResource(int32_t id, int32_t* size) {
    if (gChosen < 0) gChosen = choose();
    return kTables[gChosen].find(id, size);
}

const char* BrowserResourceTableName() {
    return gChosen < 0 ? "" : kTables[gChosen].locale;
}

void BrowserResetResources() {
    gChosen = -1;
}

void NavSelectResources() {
    gChosen = choose();
}

void NavResetResourceSet() {
    BrowserResetResources();
}
