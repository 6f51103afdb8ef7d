// The engine's built-in decks, compiled at build time by tools/deckc from the WML files of this
// folder, looked up by resource number: the common table, behind the table of the language.
#include "browser/engine/browser/tasks/tasks.h"

namespace {

struct Deck {
    int32_t id;
    int32_t size;
    const uint8_t* data;
};

const Deck kDecks[] = {
#include "builtin_decks.inc"
};

} // namespace

// The language table of the engine (browser/engine/browser/tasks/resource_sets.cpp), when the
// program links the engine's texts; without them only the decks answer.
extern const uint8_t* BrowserFindLanguageResource(int32_t id, int32_t* size) __attribute__((weak));

const uint8_t* BrowserFindResource(int32_t id, int32_t* size) {
    if (BrowserFindLanguageResource)
        if (const uint8_t* found = BrowserFindLanguageResource(id, size)) return found;
    int32_t lo = 0, hi = int32_t(sizeof kDecks / sizeof kDecks[0]) - 1;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        if (kDecks[mid].id == id) {
            if (size) *size = kDecks[mid].size;
            return kDecks[mid].data;
        }
        if (kDecks[mid].id < id) lo = mid + 1;
        else hi = mid - 1;
    }
    if (size) *size = 0;
    return nullptr;
}

int32_t BrowserInternalDeckId(const char* url) {
    static const struct {
        const char* prefix;
        int32_t id;
    } kPages[] = {
        {"internal:error-noresp", 20483}, {"internal:error-text", 20483},
        {"internal:syserr-text", 20483},  {"internal:encryption", 20483},
        {"internal:apperr-text", 20482},  {"internal:e2e-expired", 20541},
        {"internal:loop", 20519},         {"internal:set-repost", 26625},
        {"internal:security-prompt", 20560},
    };
    if (!url) return 0;
    for (const auto& p : kPages) {
        int32_t n = 0;
        while (p.prefix[n])
            n++;
        int32_t i = 0;
        while (i < n && url[i] == p.prefix[i])
            i++;
        if (i == n && (url[n] == 0 || url[n] == '#')) return p.id;
    }
    return 0;
}
