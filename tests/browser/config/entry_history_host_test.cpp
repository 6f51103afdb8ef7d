// Entry histories in the default store: the key a field gets, entries moved to the front and
// dropped past the maximum, the predictor's case-sensitive prefixes, stored bags that are not
// well formed, histories that outlive a stop, and the pruning of the oldest histories.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/widgets/textedit/NqEntryHistory.h"
#include "tests/browser/config/config_fixture.h"

namespace {

std::vector<std::string> texts(const NqStringBag& bag) {
    std::vector<std::string> out;
    NqStringBag::Iterator it(bag);
    int32_t offset = 0, length = 0;
    while (const char* t = it.next(&offset, &length))
        out.emplace_back(t, size_t(length));
    return out;
}

using Texts = std::vector<std::string>;
using History = ConfigSuite;

TEST_F(History, KeysOfFieldsAndContexts) {
    struct Case {
        const char* field;
        const char* context;
        const char* key;
    };
    const Case kCases[] = {
        {"email", "te_gen", "te_gen_email"},   {"email", nullptr, "te_gen_email"},
        {nullptr, "login", "login_default"},   {"", "login", "login_default"},
        {"a.b:c", " ctx", "ctx_a_b_c"},        {"name  ", "web", "web_name"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(NqEntryHistory::MakeKey(c.field, c.context).text(), std::string(c.key))
            << (c.field ? c.field : "<nil>");
    std::string longField(1100, 'x');
    EXPECT_EQ(NqEntryHistory::MakeKey(longField.c_str(), "c").length(), 1023);
}

TEST_F(History, EntriesMoveToTheFrontAndTheOldestGoes) {
    NqEntryHistory* h = new NqEntryHistory("city", nullptr, 10);
    for (const char* t : {"a", "b", "c"})
        ASSERT_TRUE(h->Add(t));
    ASSERT_TRUE(h->Add("a")); // moved to the front, not repeated
    EXPECT_EQ(texts(h->Entries()), (Texts{"a", "c", "b"}));
    for (int32_t i = 0; i < 10; i++)
        ASSERT_TRUE(h->Add(("e" + std::to_string(i)).c_str()));
    Texts want;
    for (int32_t i = 9; i >= 0; i--)
        want.push_back("e" + std::to_string(i));
    EXPECT_EQ(texts(h->Entries()), want); // the eleventh dropped the oldest
    h->Release();
    // What was saved is what a new history of the field reads, also after a stop.
    NqConfigAdminStop();
    NqConfigAdminStart();
    NqEntryHistory* again = new NqEntryHistory("city", "te_gen", 0);
    EXPECT_TRUE(again->IsValid());
    EXPECT_EQ(texts(again->Entries()), want);
    again->Clear();
    EXPECT_EQ(again->Entries().count(), 0);
    EXPECT_EQ(NqConfigGetType("browser:autofill.te_gen_city"), kNqConfigUndefined);
    again->Release();
}

TEST_F(History, PredictionsAreCaseSensitivePrefixes) {
    NqEntryHistory* h = new NqEntryHistory("q", nullptr, 10);
    for (const char* t : {"a", "Abc", "ab", "abc"})
        h->Add(t);
    auto* p = new NqAutofillTextPredictor(h);
    h->Release();
    NqStringBag out;
    p->Predict("ab", 2, &out);
    EXPECT_EQ(texts(out), (Texts{"abc", "ab"}));
    p->Predict("", 0, &out);
    EXPECT_EQ(out.count(), 0);
    p->Predict("abcd", 4, &out);
    EXPECT_EQ(out.count(), 0);
    NqString text("ab");
    int32_t selection = 3;
    p->Complete(&text, &selection);
    EXPECT_EQ(selection, -1);
    EXPECT_STREQ(text.text(), "");
    p->Release();
}

// A stored value is outside input: anything but one whole bag gives an empty history.
TEST_F(History, ABadStoredBagGivesAnEmptyHistory) {
    NqEntryHistory* h = new NqEntryHistory("f", "c", 10);
    h->Add("hi");
    uint8_t stored[64];
    int32_t length = int32_t(sizeof stored);
    ASSERT_TRUE(NqConfigGetBinaryBuf("browser:autofill.c_f.val", stored, &length));
    h->Release();
    // The entry format is the bag's own: the cases change what was stored.
    std::vector<uint8_t> bag(stored, stored + length);
    ASSERT_GT(bag.size(), 8u);
    struct Case {
        const char* what;
        std::vector<uint8_t> value;
        bool valid;
    };
    std::vector<uint8_t> magic = bag, size = bag, count = bag, longer = bag, shorter = bag;
    magic[0] = 'x';
    size[4] = uint8_t(size[4] + 1);
    count[6] = 2;
    longer.push_back(0);
    shorter.pop_back();
    const Case kCases[] = {
        {"as stored", bag, true},      {"wrong magic", magic, false},
        {"size past", size, false},    {"count past", count, false},
        {"bytes behind", longer, false}, {"cut", shorter, false},
        {"header only", {bag.begin(), bag.begin() + 4}, false},
    };
    for (const Case& c : kCases) {
        ASSERT_TRUE(NqConfigSetBinary("browser:autofill.c_f.val", c.value.data(),
                                      int32_t(c.value.size())));
        NqEntryHistory* r = new NqEntryHistory("f", "c", 10);
        EXPECT_EQ(r->IsValid(), c.valid) << c.what;
        EXPECT_EQ(texts(r->Entries()), c.valid ? Texts{"hi"} : Texts{}) << c.what;
        r->Release();
    }
}

// The 31st history prunes the four with the oldest stamps, leaving 27.
TEST_F(History, TheThirtyFirstHistoryPrunesToTwentySeven) {
    for (int32_t i = 0; i < 30; i++) {
        NqEntryHistory* h = new NqEntryHistory(("f" + std::to_string(i)).c_str(), "p", 10);
        h->Add("x");
        h->Release();
        uint32_t stamp = 1000 + uint32_t((i * 7) % 30); // oldest: 0, 13, 26, 9
        std::string key = "browser:autofill.p_f" + std::to_string(i) + ".stamp";
        ASSERT_TRUE(NqConfigSetBinary(key.c_str(), &stamp, 4));
    }
    EXPECT_EQ(NqConfigCountChildren("browser:autofill"), 30);
    NqEntryHistory* last = new NqEntryHistory("last", "p", 10);
    last->Add("y");
    last->Release();
    EXPECT_EQ(NqConfigCountChildren("browser:autofill"), 27);
    for (int32_t gone : {0, 13, 26, 9})
        EXPECT_EQ(NqConfigGetType(("browser:autofill.p_f" + std::to_string(gone)).c_str()),
                  kNqConfigUndefined)
            << gone;
    EXPECT_EQ(NqConfigGetType("browser:autofill.p_last.val"), kNqConfigData);
    NqEntryHistory::DeleteAll();
    EXPECT_EQ(NqConfigGetType("browser:autofill"), kNqConfigUndefined);
}

} // namespace
