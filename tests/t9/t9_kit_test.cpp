// Our T9 layer on the host: candidates of key sequences against the lists that
// expect_candidates.py computes on its own from the word lists, the user and context databases,
// the cursor's status numbers, the text buffer's limits, multi-tap, and damaged language
// databases.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kits/t9/t9.h"
#include "kits/t9/t9_ldb.h"

namespace {

// Every buffer the layer keeps an address of lies below 4 GB (static data of a non-PIE test).
alignas(8) u8 g_ldb[1 << 20];
u32 g_ldb_size;
alignas(8) u8 g_bad[1 << 20];
u32 g_bad_size;
const u8* g_loader_buffer;
u32 g_loader_size;
alignas(8) u8 g_record[kT9RecordSize];
alignas(8) u8 g_aux[1024];
u16 g_text[4096];
alignas(8) u8 g_udb[kT9UdbSize];
alignas(8) u8 g_cdb[kT9CdbSize];

u32 loader(T9Record*, u32, const u8** buffer, u32* word) {
    if (word) *word = 0;
    *buffer = g_loader_buffer;
    return g_loader_size & 0xFFFF;
}

// The multi-tap cycle of a key, as the natives' handler gives it.
u32 handler(T9Record* r, T9Request* q) {
    if (q->kind != 2) return 0;
    u16 list[16];
    u32 n = 0;
    if (q->sub_kind == 10)
        list[0] = ' ', list[1] = '0', n = 2;
    else if (q->sub_kind <= 9)
        T9AWKeyChars(r, q->sub_kind, 1, list, 16, &n);
    if (!n) return 0;
    if (q->character == 27) {
        q->character = list[0];
        return 0;
    }
    for (u32 i = 0; i < n; i++)
        if (list[i] == q->character) {
            q->character = list[(i + 1) % n];
            break;
        }
    return 0;
}

u16 field(u32 offset) {
    return t9_u16(reinterpret_cast<T9Record*>(g_record), offset);
}

std::u16string to16(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

class T9Kit : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        FILE* f = fopen(T9_LDB, "rb");
        ASSERT_NE(f, nullptr) << T9_LDB;
        g_ldb_size = u32(fread(g_ldb, 1, sizeof g_ldb, f));
        fclose(f);
    }

    void SetUp() override {
        memset(g_udb, 0, sizeof g_udb);
        memset(g_cdb, 0, sizeof g_cdb);
        Init(4096);
    }

    void Init(u32 capacity) {
        g_loader_buffer = g_ldb;
        g_loader_size = g_ldb_size;
        ASSERT_EQ(T9AWInitialize(r(), g_text, g_aux, capacity, sizeof g_aux, handler, loader), 0u);
        ASSERT_EQ(T9AWSetLanguage(r(), 9, 0, 0), 0u);
        ASSERT_EQ(T9AWUdbActivate(r(), g_udb, sizeof g_udb, 2, 9), 0u);
        ASSERT_EQ(T9AWCdbActivate(r(), g_cdb, sizeof g_cdb, 9), 0u);
    }

    static T9Record* r() { return reinterpret_cast<T9Record*>(g_record); }

    static u32 Keys(const std::string& digits) {
        u32 status = 0;
        for (char c : digits) {
            status = T9AWKey(r(), c == '0' ? 10 : u32(c - '0'));
            if (status) return status;
        }
        return status;
    }

    static std::string Text() {
        std::string s;
        for (u32 i = 0; i < field(kT9OffLength); i++)
            s += char(g_text[i]);
        return s;
    }

    static std::string Word() {
        return Text().substr(field(kT9OffWordStart), field(kT9OffWordLength));
    }

    static std::vector<std::string> Candidates() {
        std::vector<std::string> all;
        for (u32 i = 0; i < field(kT9OffCandidates); i++) {
            EXPECT_EQ(T9AWSetCandidate(r(), i), 0u);
            all.push_back(Word());
        }
        return all;
    }

    static void Insert(const std::string& s) {
        std::u16string w = to16(s);
        ASSERT_EQ(T9AWInsert(r(), reinterpret_cast<const u16*>(w.data()), u32(w.size())), 0u);
    }

    static u32 AddWord(const std::string& s) {
        std::u16string w = to16(s);
        return T9AWUdbAdd(r(), reinterpret_cast<const u16*>(w.data()), u32(w.size()));
    }

    static u16 Counter(const u8* db, u32 at) { return u16(db[at] | db[at + 1] << 8); }
};

TEST_F(T9Kit, CandidatesFollowTheIndependentList) {
    std::ifstream in(T9_EXPECTED);
    ASSERT_TRUE(in) << T9_EXPECTED;
    std::string line;
    u32 sequences = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string keys, w;
        words >> keys;
        std::vector<std::string> want;
        while (words >> w)
            if (w != "~") want.push_back(w);
        if (want.size() > 64) want.resize(64);
        ASSERT_EQ(T9AWDeleteAll(r()), 0u);
        if (want.empty()) { // not even a longer word begins with these keys
            EXPECT_EQ(Keys(keys), kT9StatNoWord) << keys;
            continue;
        }
        ASSERT_EQ(Keys(keys), 0u) << keys;
        EXPECT_EQ(Candidates(), want) << keys;
        sequences++;
    }
    EXPECT_GT(sequences, 1000u);
    EXPECT_EQ(field(kT9OffLdbWords), 20000u + 8u); // the words and key 1's punctuation
}

TEST_F(T9Kit, NextAndPreviousCycleAndSpaceEndsTheWord) {
    ASSERT_EQ(Keys("4663"), 0u);
    EXPECT_EQ(Word(), "good");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_record + kT9OffWord8)), "good");
    EXPECT_EQ(T9AWNextCandidate(r()), 0u);
    EXPECT_EQ(Word(), "home");
    EXPECT_EQ(T9AWPreviousCandidate(r()), 0u);
    EXPECT_EQ(T9AWPreviousCandidate(r()), 0u); // wraps to the last
    EXPECT_EQ(Word(), "hoof");
    EXPECT_EQ(T9AWKey(r(), 10), 0u);
    EXPECT_EQ(Text(), "hoof ");
    EXPECT_EQ(field(kT9OffWordLength), 0u);
    EXPECT_EQ(T9AWNextCandidate(r()), kT9StatEmpty);
    ASSERT_EQ(Keys("43556"), 0u);
    EXPECT_EQ(Text(), "hoof hello");
    EXPECT_EQ(T9AWKey(r(), 20), 0u); // clear drops the word's last key
    EXPECT_EQ(Text(), "hoof hell");
    EXPECT_EQ(field(kT9OffCursor), 9u);
}

TEST_F(T9Kit, UserWordsComeFirstAndAreCounted) {
    EXPECT_EQ(AddWord("veltra"), 0u);
    EXPECT_EQ(Counter(g_udb, 4), 1u);
    EXPECT_EQ(AddWord("veltra"), 0u); // known already: nothing changes
    EXPECT_EQ(Counter(g_udb, 4), 1u);
    EXPECT_EQ(AddWord("hone"), 0u); // a word of 4663 the database does not have
    EXPECT_EQ(Counter(g_udb, 4), 2u);
    ASSERT_EQ(Keys("835872"), 0u);
    EXPECT_EQ(Word(), "veltra");
    EXPECT_EQ(field(kT9OffFlags) & 1, 1u);
    T9AWFlush(r());
    ASSERT_EQ(Keys("4663"), 0u);
    std::vector<std::string> want = {"hone", "good", "home", "gone", "hood", "goof", "hoof"};
    EXPECT_EQ(Candidates(), want);

    struct Bad {
        std::string word;
        u32 status;
    } bad[] = {{"a", kT9StatBadWord},
               {"", kT9StatBadWord},
               {"ab1", kT9StatBadWord},
               {std::string(65, 'a'), kT9StatMaxWord}};
    for (const Bad& b : bad)
        EXPECT_EQ(AddWord(b.word), b.status) << b.word;
    EXPECT_EQ(AddWord(std::string(64, 'a')), 0u);
    EXPECT_EQ(Counter(g_udb, 4), 3u);

    T9AWUdbActivate(r(), nullptr, 0, 0, 9);
    EXPECT_EQ(AddWord("veltra"), kT9StatNoUdb);
    EXPECT_EQ(T9AWUdbActivate(r(), g_udb, 20000, 2, 9), kT9StatDbSize);
}

TEST_F(T9Kit, AFullUserDatabaseDropsItsOldestWords) {
    // Words of 10 letters from a counter in base 26: 21 bytes each, so 20464 bytes hold 974.
    auto word = [](u32 n) {
        std::string w(10, 'a');
        for (int i = 9; i >= 0; i--, n /= 26)
            w[i] = char('a' + n % 26);
        return w;
    };
    for (u32 n = 0; n < 1000; n++)
        ASSERT_EQ(AddWord(word(n)), 0u) << n;
    EXPECT_EQ(Counter(g_udb, 4), 1000u);
    EXPECT_EQ(Counter(g_udb, 6), 974u);
    // Activated again as read from a file: still whole, the newest word found, the oldest not.
    ASSERT_EQ(T9AWUdbActivate(r(), g_udb, sizeof g_udb, 2, 9), 0u);
    EXPECT_EQ(Counter(g_udb, 6), 974u);
    auto keys_of = [](const std::string& w) {
        static const char* groups[] = {"abc", "def", "ghi", "jkl", "mno", "pqrs", "tuv", "wxyz"};
        std::string k;
        for (char c : w)
            for (int g = 0; g < 8; g++)
                if (strchr(groups[g], c)) k += char('2' + g);
        return k;
    };
    ASSERT_EQ(Keys(keys_of(word(999))), 0u);
    std::vector<std::string> got = Candidates();
    EXPECT_EQ(got.front(), word(999));
    T9AWFlush(r());
    T9AWDeleteAll(r());
    ASSERT_EQ(Keys(keys_of(word(0))), 0u);
    for (const std::string& w : Candidates())
        EXPECT_NE(w, word(0));
}

TEST_F(T9Kit, DamagedUserAndContextDatabasesStartEmpty) {
    ASSERT_EQ(AddWord("veltra"), 0u);
    g_udb[8] = 0xFF; // bytes used beyond the buffer
    g_udb[9] = 0xFF;
    ASSERT_EQ(T9AWUdbActivate(r(), g_udb, sizeof g_udb, 2, 9), 0u);
    for (u8 b : g_udb)
        ASSERT_EQ(b, 0);
    g_cdb[4] = 20; // a pair that runs past the bytes used
    g_cdb[8] = 60;
    g_cdb[6] = 1;
    ASSERT_EQ(T9AWCdbActivate(r(), g_cdb, sizeof g_cdb, 9), 0u);
    for (u8 b : g_cdb)
        ASSERT_EQ(b, 0);
}

TEST_F(T9Kit, ContextPairsPutTheFollowingWordFirst) {
    Insert("i ");
    ASSERT_EQ(Keys("4663"), 0u);
    ASSERT_EQ(T9AWNextCandidate(r()), 0u);
    EXPECT_EQ(Word(), "home");
    ASSERT_EQ(T9AWSelect(r()), 0u);
    EXPECT_EQ(Counter(g_cdb, 2), 1u);
    EXPECT_EQ(T9AWSelect(r()), kT9StatEmpty); // nothing to select: nothing learnt
    EXPECT_EQ(Counter(g_cdb, 2), 1u);
    Insert(" i ");
    ASSERT_EQ(Keys("4663"), 0u);
    EXPECT_EQ(Word(), "home");
    ASSERT_EQ(T9AWSelect(r()), 0u); // the newest pair again: no change
    EXPECT_EQ(Counter(g_cdb, 2), 1u);
    EXPECT_EQ(Text(), "i home i home");
    Insert(" a ");
    ASSERT_EQ(Keys("4663"), 0u);
    EXPECT_EQ(Word(), "good"); // another word before: the plain order
}

TEST_F(T9Kit, CursorMovesAnswerTheirStatus) {
    struct Move {
        u32 from, type;
        s32 count;
        u32 status, to;
    } moves[] = {
        {3, 0, 2, 0, 1},
        {3, 0, 3, 0, 0},
        {3, 0, 4, kT9StatBeginBuffer, 0},
        {3, 1, 2, 0, 5},
        {3, 1, 3, kT9StatEndBuffer, 5},
        {3, 2, 4, 0, 4},
        {3, 2, 6, kT9StatEndBuffer, 5},
        {0, 2, 0, kT9StatBeginBuffer, 0},
        {3, 2, 0, 0, 0},
        {3, 3, 1, 0, 4},
        {3, 3, 6, kT9StatBeginBuffer, 0},
        {5, 3, 0, kT9StatEndBuffer, 5},
        {3, 3, 0, 0, 5},
        {3, 4, 0, kT9StatError, 3},
        {3, 0, -1, kT9StatError, 3},
    };
    Insert("hello");
    for (const Move& m : moves) {
        ASSERT_EQ(T9AWCursor(r(), 2, s32(m.from)), 0u);
        EXPECT_EQ(T9AWCursor(r(), m.type, m.count), m.status)
            << m.from << " " << m.type << " " << m.count;
        EXPECT_EQ(field(kT9OffCursor), m.to) << m.from << " " << m.type << " " << m.count;
    }
    ASSERT_EQ(T9AWCursor(r(), 2, 2), 0u);
    Insert("XY");
    EXPECT_EQ(Text(), "heXYllo");
    EXPECT_EQ(field(kT9OffCursor), 4u);
}

TEST_F(T9Kit, TheTextBufferKeepsItsCapacity) {
    Init(8);
    Insert("abcdef");
    std::u16string more = u"xyz";
    EXPECT_EQ(T9AWInsert(r(), reinterpret_cast<const u16*>(more.data()), 3), kT9StatFull);
    EXPECT_EQ(Text(), "abcdef");
    EXPECT_EQ(Keys("22"), 0u);               // "ca" fits
    EXPECT_EQ(T9AWKey(r(), 2), kT9StatFull); // a third letter would not
    EXPECT_EQ(Text(), "abcdefca");
    EXPECT_EQ(T9AWDeleteAll(r()), 0u);
    EXPECT_EQ(field(kT9OffLength), 0u);
    EXPECT_EQ(field(kT9OffCursor), 0u);
    EXPECT_EQ(g_text[0], 0u);
    Insert("abcd");
    EXPECT_EQ(T9AWClear(r(), 2), 0u);
    EXPECT_EQ(field(kT9OffLength), 0u);
    EXPECT_EQ(g_text[1], 0u);
    EXPECT_EQ(g_text[2], u16('c')); // only the first two cleared
}

TEST_F(T9Kit, MultiTapCyclesThroughTheRequestHandler) {
    ASSERT_EQ(T9AWSetMode(r(), kT9ModeMultiTap, 1), 0u);
    ASSERT_EQ(T9AWKey(r(), 2), 0u);
    EXPECT_EQ(Text(), "a");
    for (const char* want : {"b", "c", "2", "a"}) {
        ASSERT_EQ(T9AWKey(r(), 2), 0u);
        EXPECT_EQ(Text(), want);
    }
    ASSERT_EQ(T9AWKey(r(), 3), 0u); // another key takes the pending character
    EXPECT_EQ(Text(), "ad");
    EXPECT_EQ(field(kT9OffKeyTextCount), 4u); // key 3's "def3"
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(g_record + kT9OffKeyText), 4),
              u"def3");
    EXPECT_EQ(T9AWTapTimeout(r()), 0u);
    ASSERT_EQ(T9AWKey(r(), 3), 0u);
    EXPECT_EQ(Text(), "add");
    ASSERT_EQ(T9AWKey(r(), 10), 0u);
    ASSERT_EQ(T9AWKey(r(), 10), 0u);
    EXPECT_EQ(Text(), "add0");
    ASSERT_EQ(T9AWKey(r(), 11), 0u); // no characters: nothing typed
    EXPECT_EQ(Text(), "add0");
    u16 chars[10];
    u32 n = 0;
    EXPECT_EQ(T9AWKeyChars(r(), 7, 0, chars, 10, &n), 0u);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(chars), n), u"pqrs");
    EXPECT_EQ(T9AWKeyChars(r(), 7, 1, chars, 3, &n), 0u); // clipped to the room given
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(chars), n), u"pqr");
}

// A damaged database is refused by the check and by the language selection, and the language
// that was active stays.
TEST_F(T9Kit, DamagedLanguageDatabasesAreRefused) {
    T9Ldb view;
    ASSERT_EQ(T9LdbCheck(g_ldb, g_ldb_size, &view), 0u);
    auto put32 = [](u8* at, u32 v) { memcpy(at, &v, 4); };
    auto reseal = [&](u8* db, u32 size) { put32(db + 12, t9_crc32(db + 16, size - 16)); };
    struct Damage {
        const char* what;
        void (*apply)(u8* db, u32* size);
        bool reseal;
    } damages[] = {
        {"cut by one byte", [](u8*, u32* s) { *s -= 1; }, false},
        {"cut to its header", [](u8*, u32* s) { *s = 32; }, false},
        {"cut short of a header", [](u8*, u32* s) { *s = 20; }, false},
        {"cut by 64 KB",
         [](u8* d, u32* s) {
             *s -= 65536;
             u32 v = *s;
             memcpy(d + 8, &v, 4);
         },
         true},
        {"a byte changed", [](u8* d, u32* s) { d[*s - 3] ^= 1; }, false},
        {"another magic", [](u8* d, u32*) { d[0] = 'X'; }, true},
        {"another version", [](u8* d, u32*) { d[4] = 2; }, true},
        {"one word more counted", [](u8* d, u32*) { d[16]++; }, true},
        {"a letter on no key", [](u8* d, u32* s) { d[*s - 20] = '#'; }, true},
        {"a word longer than the list",
         [](u8* d, u32*) {
             u32 at;
             memcpy(&at, d + 24, 4);
             d[at] = 64;
         },
         true},
        {"a word of no letters",
         [](u8* d, u32*) {
             u32 at;
             memcpy(&at, d + 24, 4);
             d[at] = 0;
         },
         true},
        {"a key of 17 letters", [](u8* d, u32*) { d[32] = 17; }, true},
        {"a letter on two keys",
         [](u8* d, u32*) {
             d[33] = 'a';
             d[34] = 0;
         },
         true},
        {"the list outside the file", [](u8* d, u32*) { d[27] = 0x7F; }, true},
    };
    for (const Damage& d : damages) {
        memcpy(g_bad, g_ldb, g_ldb_size);
        g_bad_size = g_ldb_size;
        d.apply(g_bad, &g_bad_size);
        if (d.reseal) reseal(g_bad, g_bad_size);
        EXPECT_EQ(T9LdbCheck(g_bad, g_bad_size, &view), kT9StatBadLdb) << d.what;
        g_loader_buffer = g_bad;
        g_loader_size = g_bad_size;
        EXPECT_EQ(T9AWSetLanguage(r(), 9, 0, 0), kT9StatBadLdb) << d.what;
        EXPECT_EQ(t9_u32(r(), kT9OffLdb), ptr_word(g_ldb)) << d.what;
    }
    g_loader_size = 0;
    EXPECT_EQ(T9AWSetLanguage(r(), 9, 0, 0), kT9StatNoLdb);
    g_loader_buffer = g_ldb;
    g_loader_size = g_ldb_size;
    EXPECT_EQ(T9AWSetLanguage(r(), 10, 0, 0), kT9StatBadLdb); // a database of another language
    EXPECT_EQ(field(kT9OffLanguage), 0x109u);
    ASSERT_EQ(Keys("4663"), 0u);
    EXPECT_EQ(Word(), "good");
}

TEST_F(T9Kit, NothingRunsOnARecordNotInitialised) {
    alignas(8) static u8 blank[kT9RecordSize];
    T9Record* b = reinterpret_cast<T9Record*>(blank);
    EXPECT_EQ(T9AWKey(b, 2), kT9StatNoInit);
    EXPECT_EQ(T9AWSetLanguage(b, 9, 0, 0), kT9StatNoInit);
    EXPECT_EQ(T9AWInsert(b, nullptr, 0), kT9StatNoInit);
    EXPECT_EQ(T9AWInitialize(b, g_text, g_aux, 4096, 16, handler, loader), kT9StatError);
}

} // namespace
