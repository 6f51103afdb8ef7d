// The layer's own Chinese module over a Chinese database (t9_cdb.h): pinyin spellings from the
// digit keys and the characters of the chosen spelling, characters from strokes (6 stands for
// any stroke), pages of nine, and after a chosen character the second characters of its words.
#include "kits/t9/t9_chinese_module.h"

#include <cstring>

#include "kits/t9/t9.h"
#include "kits/t9/t9_chinese.h"

namespace {

constexpr u32 kMaxKeys = 7; // the longest syllable's letters
constexpr u32 kMaxSpellings = 32;
constexpr u8 kAnyStroke = 6;
enum : u32 { kNextPage = 17, kPrevPage = 18, kClearOne = 20, kFlush = 127 };

struct State {
    T9Cdb db;
    bool pinyin = true;
    u8 keys[kT9CdbMaxStrokes];
    u32 key_count = 0;
    u32 spelling = 1; // 1-based
    u32 page = 0;
    u16 context = 0;
};
State g;

u32 key_of_letter(char c) {
    static const char* const kKeys[] = {"abc", "def", "ghi", "jkl", "mno", "pqrs", "tuv", "wxyz"};
    for (u32 k = 0; k < 8; k++)
        if (strchr(kKeys[k], c)) return k + 2;
    return 0;
}

// Whether the syllable's first key_count letters are typed by the keys.
bool typed_by_keys(const char* syllable) {
    for (u32 i = 0; i < g.key_count; i++)
        if (!syllable[i] || key_of_letter(syllable[i]) != g.keys[i]) return false;
    return true;
}

// The spellings of the keys: the distinct beginnings of the syllables the keys type, in the
// order of the syllables. Their number; the first max of them into out (syllable indexes).
u32 spellings(u32* out, u32 max) {
    if (!g.pinyin || g.key_count == 0) return 0;
    u32 n = 0;
    for (u32 s = 0; s < g.db.syllables; s++) {
        const char* letters = t9_cdb_syllable(&g.db, s);
        if (!typed_by_keys(letters)) continue;
        bool seen = false;
        for (u32 t = 0; t < s && !seen; t++) {
            const char* earlier = t9_cdb_syllable(&g.db, t);
            seen = typed_by_keys(earlier) && strncmp(earlier, letters, g.key_count) == 0;
        }
        if (seen) continue;
        if (n < max) out[n] = s;
        n++;
    }
    return n;
}

bool strokes_match(const T9CdbChar& c) {
    if (c.stroke_count < g.key_count) return false;
    const u8* s = g.db.stroke_table + c.strokes;
    for (u32 i = 0; i < g.key_count; i++)
        if (g.keys[i] != kAnyStroke && g.keys[i] != s[i]) return false;
    return true;
}

// Visits the candidates in order until visit answers false.
template <typename F> void each_candidate(F visit) {
    if (g.key_count == 0) {
        if (!g.context) return;
        for (u32 i = 0; i < g.db.words; i++) {
            u16 first, second;
            memcpy(&first, g.db.word_table + 4 * i, 2);
            memcpy(&second, g.db.word_table + 4 * i + 2, 2);
            if (first == g.context && !visit(second)) return;
        }
        return;
    }
    if (!g.pinyin) {
        for (u32 i = 0; i < g.db.chars; i++) {
            T9CdbChar c = t9_cdb_char(&g.db, i);
            if (strokes_match(c) && !visit(c.character)) return;
        }
        return;
    }
    u32 chosen[kMaxSpellings];
    u32 count = spellings(chosen, kMaxSpellings);
    if (g.spelling < 1 || g.spelling > count || g.spelling > kMaxSpellings) return;
    const char* spelling = t9_cdb_syllable(&g.db, chosen[g.spelling - 1]);
    // The characters whose syllable is the spelling itself, then those it begins.
    for (u32 pass = 0; pass < 2; pass++)
        for (u32 i = 0; i < g.db.chars; i++) {
            T9CdbChar c = t9_cdb_char(&g.db, i);
            const char* syllable = t9_cdb_syllable(&g.db, c.syllable);
            if (strncmp(syllable, spelling, g.key_count) != 0) continue;
            if ((syllable[g.key_count] == 0) != (pass == 0)) continue;
            if (!visit(c.character)) return;
        }
}

u32 total() {
    u32 n = 0;
    each_candidate([&](u16) { return ++n, true; });
    return n;
}

void restart() {
    g.spelling = 1;
    g.page = 0;
}

bool has_candidates() {
    bool any = false;
    each_candidate([&](u16) { return any = true, false; });
    return any;
}

u32 send_key(u32 symbol) {
    bool stroke = !g.pinyin;
    if (stroke ? symbol > kAnyStroke : symbol < 2) return kT9StatNoWord;
    if (g.key_count >= (stroke ? kT9CdbMaxStrokes : kMaxKeys)) return kT9StatNoWord;
    g.keys[g.key_count++] = u8(symbol);
    u32 spelling = g.spelling, page = g.page;
    restart();
    if (stroke ? has_candidates() : spellings(nullptr, 0) > 0) return kT9StatNone;
    g.key_count--; // keys that type nothing are not kept
    g.spelling = spelling, g.page = page;
    return kT9StatNoWord;
}

u32 send_symbol(u32 symbol) {
    if (symbol >= 1 && symbol <= 9) return send_key(symbol);
    switch (symbol) {
    case kNextPage:
        if (total() <= (g.page + 1) * kT9ChineseSlots) return kT9StatNoWord;
        g.page++;
        return kT9StatNone;
    case kPrevPage:
        if (g.page == 0) return kT9StatNoWord;
        g.page--;
        return kT9StatNone;
    case kClearOne:
        if (g.key_count == 0) return kT9StatEmpty;
        g.key_count--;
        restart();
        return kT9StatNone;
    case kFlush:
        g.key_count = 0;
        restart();
        return kT9StatNone;
    default:
        return 16; // a bad symbol
    }
}

bool in_database(u16 character) {
    for (u32 i = 0; i < g.db.chars; i++)
        if (t9_cdb_char(&g.db, i).character == character) return true;
    return false;
}

const T9ChineseModule kModule = {
    send_symbol,
    [](u32 pinyin) {
        g.pinyin = pinyin == 1;
        g.key_count = 0;
        restart();
    },
    [] {
        g.key_count = 0;
        restart();
    },
    []() -> u32 { return g.key_count; },
    [](u8* out, u32 max) -> u32 {
        if (g.pinyin) return 0;
        u32 n = g.key_count < max ? g.key_count : max;
        memcpy(out, g.keys, n);
        return n;
    },
    [](u16*, u32*) { return false; }, // no partial characters
    [](u16) { return false; },        // no reserved characters
    [](u16 out[kT9ChineseSlots]) {
        u32 at = 0, first = g.page * kT9ChineseSlots;
        each_candidate([&](u16 c) {
            if (at >= first) out[at - first] = c;
            return ++at < first + kT9ChineseSlots;
        });
    },
    []() -> u32 {
        u32 n = total(), first = g.page * kT9ChineseSlots;
        return n <= first ? 0 : n - first < kT9ChineseSlots ? n - first : kT9ChineseSlots;
    },
    []() { return g.page > 0; },
    []() { return total() > (g.page + 1) * kT9ChineseSlots; },
    [](u16* out, u32 max) -> u32 {
        u32 chosen[kMaxSpellings];
        u32 count = spellings(chosen, kMaxSpellings), n = 0;
        for (u32 s = 0; s < count && s < kMaxSpellings; s++) {
            if (s && n < max) out[n++] = ' ';
            const char* letters = t9_cdb_syllable(&g.db, chosen[s]);
            for (u32 i = 0; i < g.key_count && n < max; i++)
                out[n++] = u16(letters[i]);
        }
        return n;
    },
    []() -> u32 { return g.pinyin && g.key_count ? g.spelling : 0; },
    []() -> u32 {
        u32 n = spellings(nullptr, 0);
        return n < kMaxSpellings ? n : kMaxSpellings;
    },
    [](u32 index) {
        u32 n = spellings(nullptr, 0);
        if (index >= 1 && index <= n && index <= kMaxSpellings) g.spelling = index, g.page = 0;
    },
    [](u16 character) -> u32 {
        g.page = 0;
        if (!character) {
            g.context = 0;
            return kT9StatNone;
        }
        g.key_count = 0;
        restart();
        g.context = in_database(character) ? character : 0;
        return g.context ? kT9StatNone : kT9StatNoWord;
    },
    [] { g.page = 0; },
    [] {
        g.key_count = 0;
        restart();
    },
};

} // namespace

void T9ChineseUseDatabase(const T9Cdb* db) {
    g = State();
    g.db = *db;
    T9ChineseInstall(&kModule);
}
