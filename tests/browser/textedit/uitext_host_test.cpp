// The browser engine's text-entry fields through a double of the engine's glue: WML format
// masks typed into (literals shown, the maximum kept, case converted through posted character
// events, refusals with their messages), formats a page gets wrong, the plain type, the clear,
// shift and back keys, the input modes, the module's utilities.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/engine/browser/timers/timers.h"
#include "browser/engine/uitext/uitext.h"
#include "browser/engine/uitext/uitext_internal.h"
#include "ruda/arm/cpu.h"
#include "tests/browser/suite_fixture.h"

namespace {

struct Posted {
    int32_t type, code;
};
std::vector<Posted> g_posted;
std::vector<std::pair<int32_t, int32_t>> g_reported;
std::string g_console;

const GlueServices kDouble = {
    [](int32_t key, int32_t result) {
        g_reported.push_back({key, result});
    },
    [](int32_t type, int32_t code, int32_t) {
        g_posted.push_back({type, code});
    },
    nullptr,
    nullptr,
    [](const char* text) { g_console += text; },
};

class UIText : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        GlueSetServices(&kDouble);
        UITextResetGlobals();
        g_posted.clear();
        g_reported.clear();
        g_console.clear();
    }
    void TearDown() override {
        for (GlueMID f : fields_)
            UITextDestroy(f);
        GlueSetServices(nullptr);
        Suite::TearDown();
    }
    GlueMID make(const char* format, int32_t max = 100, uint32_t flags = 0,
                 int32_t type = kUITextFormatType) {
        GlueMID f = UITextCreate(flags, type, format, nullptr, 0, 0, max);
        EXPECT_NE(f, nullptr);
        fields_.push_back(f);
        return f;
    }
    static int32_t key(GlueMID f, int32_t k) {
        UITextEvent e = {kUITextKeyEvent, k};
        return UITextHandleEvent(f, &e);
    }
    // Characters as the engine sends them; a converted character posted back is delivered too.
    static int32_t type(GlueMID f, const char* chars) {
        int32_t last = 0;
        for (const char* c = chars; *c; c++) {
            g_posted.clear();
            UITextEvent e = {kUITextCharEvent, uint8_t(*c)};
            last = UITextHandleEvent(f, &e);
            for (const Posted& p : std::vector<Posted>(g_posted))
                if (p.type == kUITextPostChar) {
                    UITextEvent again = {kUITextCharEvent, p.code};
                    last = UITextHandleEvent(f, &again);
                }
        }
        return last;
    }
    static std::string text(GlueMID f) {
        char buffer[2100];
        UITextGetText(f, buffer, sizeof buffer);
        return buffer;
    }
    static std::string shown(GlueMID f, int32_t* cursor = nullptr) {
        char buffer[2100];
        UITextGetDisplayText(f, buffer, sizeof buffer, cursor);
        return buffer;
    }
    static bool posted_message(int32_t message) {
        for (const Posted& p : g_posted)
            if (p.type == kUITextPostMessage && p.code == message) return true;
        return false;
    }
    std::vector<GlueMID> fields_;
};

TEST_F(UIText, PhoneFormatShowsItsLiteral) {
    GlueMID f = make("NNN\\-NNNN");
    EXPECT_EQ(UITextGetMaxChars(f), 7);
    EXPECT_EQ(UITextGetModeCode(f), 0x56446E75u) << "VDnu: digits at the first position";
    EXPECT_EQ(type(f, "1234567"), 1);
    EXPECT_EQ(text(f), "1234567");
    int32_t cursor = -1;
    EXPECT_EQ(shown(f, &cursor), "123-4567");
    EXPECT_EQ(cursor, 8);
    EXPECT_TRUE(UITextIsFull(f));
    EXPECT_TRUE(UITextIsAcceptable(f));
    EXPECT_EQ(type(f, "8"), 2) << "past the maximum";
    EXPECT_EQ(text(f), "1234567");
    GlueMID partial = make("NNN\\-NNNN");
    type(partial, "12");
    EXPECT_EQ(shown(partial), "12");
    EXPECT_FALSE(UITextIsAcceptable(partial)) << "fewer characters than single elements";
    type(partial, "3");
    EXPECT_EQ(shown(partial), "123-");
}

struct FormatCase {
    const char* name;
    const char* format;
    const char* typed;
    const char* text;
    int32_t maxChars;
};

TEST_F(UIText, FormatsTable) {
    const FormatCase kCases[] = {
        {"3N: at most three digits", "3N", "12345", "123", 3},
        {"*a: non-digits kept in lower case", "*a", "AbC1d", "abcd", 50},
        {"A*a: an upper-case letter, then lower case", "A*a", "hELLO-", "Hello-", 50},
        {"*aA puts a letter after the starred one: *M", "*aA", "Ab1", "Ab1", 50},
        {"an empty format is *M", "", "x1", "x1", 50},
        {"a trailing backslash is *M", "N\\", "ab", "ab", 50},
        {"a count above 999 is *M", "1000N", "ab", "ab", 50},
        {"a count that would overflow is *M", "4294967297N", "ab", "ab", 50},
        {"a count above the field's maximum is *M", "60N", "ab", "ab", 50},
        {"an unknown letter is *M", "2Q", "ab", "ab", 50},
        {"literals alone are *M", "\\-\\-", "ab", "ab", 50},
        {"a broken literal character is *M",
         "\\\xFD"
         "N",
         "ab", "ab", 50},
        {"X: converted to upper case", "XXX", "a1b", "A1B", 3},
        {"n: no letters", "nnn", "1a-", "1-", 3},
    };
    for (const FormatCase& c : kCases) {
        SCOPED_TRACE(c.name);
        GlueMID f = make(c.format, 50);
        type(f, c.typed);
        EXPECT_EQ(text(f), c.text);
        EXPECT_EQ(UITextGetMaxChars(f), c.maxChars);
    }
}

TEST_F(UIText, RefusalsPostTheirMessages) {
    struct {
        const char* format;
        const char* typed;
        int32_t message;
    } kCases[] = {
        {"NNN", "a", kUITextMsgDigitsOnly},
        {"nnn", "x", kUITextMsgDigitsOnly},
        {"AAA", "7", kUITextMsgNoDigits},
        {"aaa", "7", kUITextMsgNoDigits},
    };
    for (auto& c : kCases) {
        SCOPED_TRACE(c.format);
        GlueMID f = make(c.format);
        g_posted.clear();
        UITextEvent e = {kUITextCharEvent, uint8_t(c.typed[0])};
        EXPECT_EQ(UITextHandleEvent(f, &e), 2);
        EXPECT_TRUE(posted_message(c.message));
        EXPECT_EQ(text(f), "");
    }
    // Deleting inside a mixed format is refused; from its end it is not.
    GlueMID f = make("A\\-NN");
    type(f, "a12");
    EXPECT_EQ(text(f), "A12");
    UITextSetCursor(f, 1);
    g_posted.clear();
    EXPECT_EQ(key(f, kUITextKeyClear), 2);
    EXPECT_TRUE(posted_message(kUITextMsgDeleteAtEnd));
    UITextSetCursor(f, 3);
    EXPECT_EQ(key(f, kUITextKeyClear), 1);
    EXPECT_EQ(text(f), "A1");
    // The select key in an all-N field is left to the caller.
    GlueMID digits = make("NNN");
    EXPECT_EQ(key(digits, kUITextKeySelect), 0);
}

TEST_F(UIText, InsertingPastTheMaximumLeavesTheText) {
    GlueMID f = make(nullptr, 3, 0, kUITextPlainType);
    EXPECT_EQ(type(f, "abc"), 1);
    EXPECT_TRUE(UITextIsFull(f));
    EXPECT_EQ(type(f, "d"), 2);
    EXPECT_EQ(key(f, kUITextKeySpace), 2);
    EXPECT_EQ(text(f), "abc");
    EXPECT_FALSE(UITextInsertString(f, "xy", false));
    EXPECT_EQ(text(f), "abc");
    // A creation maximum of -1 is 1024 characters.
    GlueMID big = make("*M", -1);
    EXPECT_EQ(UITextGetMaxChars(big), kUITextMaxChars);
}

TEST_F(UIText, ClearKeyInURLFields) {
    struct {
        const char* name;
        uint32_t flags;
        const char* before;
        const char* after;
    } kCases[] = {
        {"a dotted host keeps up to its last dot", kUITextURL, "http://a.b.c/x", "http://a.b."},
        {"a host without dots keeps http://", kUITextURL, "http://host", "http://"},
        {"a text that is no URL stays whole", kUITextURL, "abcdef\xC3\xA9", "abcdef\xC3\xA9"},
        {"a field that is not a URL field is emptied", 0, "http://a.b", ""},
    };
    for (auto& c : kCases) {
        SCOPED_TRACE(c.name);
        GlueMID f = make(nullptr, 100, c.flags, kUITextPlainType);
        UITextSetText(f, c.before);
        EXPECT_EQ(key(f, kUITextKeyClearAll), 1);
        EXPECT_EQ(text(f), c.after);
        EXPECT_EQ(UITextGetCount(f),
                  int32_t(std::string(c.after).size() -
                          (std::string(c.after).find('\xC3') != std::string::npos)));
        EXPECT_EQ(UITextGetCursor(f), 0);
        EXPECT_EQ(UITextGetShift(f), 0);
    }
}

TEST_F(UIText, ShiftAndBackKeys) {
    GlueMID f = make(nullptr, 20, 0, kUITextPlainType);
    std::vector<int32_t> shifts;
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(key(f, kUITextKeyShift), 1);
        shifts.push_back(UITextGetShift(f));
    }
    EXPECT_EQ(shifts, (std::vector<int32_t>{1, 2, 0}));
    // 224 in an empty field is told to the browser application as not handled.
    EXPECT_EQ(key(f, kUITextKeyClear), 0);
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0], std::make_pair(int32_t(kUITextKeyClear), 0));
    EXPECT_EQ(UITextClearDisposition(f, kUITextKeyClear), 0);
    EXPECT_EQ(UITextClearDisposition(f, kUITextKeyClearAll), 0);
    EXPECT_EQ(UITextClearDisposition(f, 99), -1);
    type(f, "ab\xC3");
    UITextSetText(f, "a\xC3\xA9z");
    EXPECT_EQ(UITextGetCount(f), 3);
    EXPECT_EQ(UITextClearDisposition(f, kUITextKeyClear), 1);
    EXPECT_EQ(key(f, kUITextKeyLeft), 1);
    EXPECT_EQ(key(f, kUITextKeyClear), 1) << "the two-byte character before the cursor";
    EXPECT_EQ(text(f), "az");
    EXPECT_EQ(UITextGetCursor(f), 1);
    EXPECT_EQ(key(f, kUITextKeyRight), 1);
    EXPECT_EQ(key(f, kUITextKeyRight), 1) << "at the end a space is appended";
    EXPECT_EQ(text(f), "az ");
    // Overwrite: the character at the cursor is replaced.
    EXPECT_TRUE(UITextSelectMode(f, "overwrite"));
    UITextSetCursor(f, 0);
    type(f, "Q");
    EXPECT_EQ(text(f), "Qz ");
    EXPECT_TRUE(UITextSelectMode(f, "insert"));
    EXPECT_TRUE(UITextIsInsert(f));
}

TEST_F(UIText, ModesAndTheMissingKeyTables) {
    GlueMID m = make("*M");
    EXPECT_EQ(UITextGetModeCode(m), 0x5644616Cu) << "VDal";
    EXPECT_EQ(UITextGetShift(m), 1) << "capitals at the start of the text";
    // A digit key in the alpha mode would compose from the engine's tables, which this system
    // lacks: refused, and reported.
    EXPECT_EQ(key(m, '2'), 2);
    EXPECT_NE(g_console.find("should not be here - ITS 1088116"), std::string::npos);
    int32_t count = 0;
    const char* names[4];
    UITextListModes(m, &count, 4, nullptr, nullptr, names);
    EXPECT_EQ(count, 3) << "alpha, symbols, numeric; the fourth only in URL fields";
    EXPECT_TRUE(UITextSelectMode(m, "123"));
    EXPECT_EQ(UITextGetModeCode(m), 0x56446E75u);
    // The web-address mode of a field that is not a URL field is refused, the mode kept.
    EXPECT_FALSE(UITextSelectMode(m, TVGetResource(6682)));
    EXPECT_EQ(UITextGetModeCode(m), 0x56446E75u);
    GlueMID url = make("*M", 100, kUITextURL);
    UITextListModes(url, &count, 4, nullptr, nullptr, names);
    EXPECT_EQ(count, 4);
    // Password fields take only the modes marked for them, and show stars.
    GlueMID pw = make("*M", 20, kUITextPassword);
    type(pw, "abc");
    EXPECT_EQ(shown(pw), "***");
    EXPECT_EQ(text(pw), "abc");
    // Sentence capitals after ". ".
    GlueMID s = make("*M");
    type(s, "ok. ");
    EXPECT_EQ(UITextGetShift(s), 1);
    type(s, "x");
    EXPECT_EQ(UITextGetShift(s), 0);
    EXPECT_TRUE(UITextSetTextValidated(s, "anything"));
    GlueMID n = make("NNN");
    UITextSetText(n, "12");
    EXPECT_FALSE(UITextSetTextValidated(n, "1a"));
    EXPECT_EQ(text(n), "12");
}

TEST_F(UIText, GenericFieldAndUtilities) {
    GlueMID g = UITextCreateGeneric(1, 2, 10);
    fields_.push_back(g);
    EXPECT_EQ(UITextGetMaxChars(g), 10);
    EXPECT_TRUE(UITextInsertString(g, "hi", false));
    EXPECT_TRUE(UITextInsertString(g, "you", true));
    EXPECT_EQ(text(g), "hi you");
    UITextSetDisplay(g, 3, 4);
    EXPECT_TRUE(UITextNeedsRedraw(g, true));
    EXPECT_FALSE(UITextNeedsRedraw(g, false));
    UITextSetActive(g, false);
    EXPECT_EQ(type(g, "x"), 0) << "an inactive field handles nothing";
    MemList list;
    MemListInit(&list, 2);
    int a, b, c;
    EXPECT_TRUE(MemListIsEmpty(&list));
    EXPECT_TRUE(MemListAppend(&list, &a));
    EXPECT_TRUE(MemListAppend(&list, &b));
    EXPECT_TRUE(MemListAddUnique(&list, &a));
    EXPECT_TRUE(MemListAddUnique(&list, &c));
    EXPECT_EQ(MemListGetCount(&list), 3);
    EXPECT_EQ(MemListGetItem(&list, 1), &b);
    EXPECT_EQ(MemListGetItem(&list, 5), nullptr);
    EXPECT_EQ(MemListPop(&list), &c);
    EXPECT_EQ(MemListPop(&list), &b);
    EXPECT_EQ(MemListPop(&list), &a);
    EXPECT_EQ(MemListPop(&list), nullptr);
    EXPECT_EQ(list.mid, nullptr) << "freed when popped empty";
    GlueMID h = GlueMemAlloc(4, 0);
    memcpy(GlueMemLock(h), "abcd", 4);
    GlueMemUnlock(h);
    EXPECT_TRUE(MemInsertGap(h, 2, 3));
    EXPECT_FALSE(MemInsertGap(h, 9, 1));
    auto* p = static_cast<char*>(GlueMemLock(h));
    EXPECT_EQ(std::string(p, 2) + std::string(p + 5, 2), "abcd");
    GlueMemUnlock(h);
    GlueMemFree(h);
    EXPECT_EQ(FuguGetActiveTextEntry(), nullptr);
}

// The engine's text input timer (its timer table's function 9) ends the text cycle of the field
// it was started for: the composition is no longer pending and key 192 is posted; a field
// without a pending composition, or in another mode, posts nothing.
TEST_F(UIText, TheTextInputTimerEndsAPendingComposition) {
    GlueMID f = make("*m");
    int16_t mode = int16_t(UITextGetMode(f));
    const struct {
        int16_t mode;
        uint8_t pending;
        bool posts;
    } rows[] = {{kModeAlpha, 1, true}, {kModeAlpha, 0, false}, {kModeNumericIndex, 1, false}};
    for (const auto& r : rows) {
        {
            TextData* td = static_cast<TextData*>(GlueMemLock(f));
            td->mode = r.mode;
            td->cyclePending = r.pending;
            td->modeData.timer = 7;
            td->modeData.lastKey = '2';
            GlueMemUnlock(f);
        }
        g_posted.clear();
        ASSERT_EQ(timerFuncs[9].index, 9);
        timerFuncs[9].func(ptr_word(f), 0);
        const TextData* td = static_cast<const TextData*>(GlueMemLock(f));
        bool pending = td->cyclePending, lastKept = td->modeData.lastKey == '2';
        GlueMemUnlock(f);
        EXPECT_EQ(g_posted.size(), r.posts ? 1u : 0u) << r.mode << " " << int(r.pending);
        if (r.posts && !g_posted.empty()) {
            EXPECT_EQ(g_posted[0].type, kUITextPostKey);
            EXPECT_EQ(g_posted[0].code, kUITextKeyEndCycle);
        }
        EXPECT_EQ(pending, r.pending && !r.posts) << "the composition is still pending";
        EXPECT_EQ(lastKept, !r.posts);
    }
    timerFuncs[9].func(0, 0); // no field: nothing
    EXPECT_TRUE(g_posted.empty());
    TextData* td = static_cast<TextData*>(GlueMemLock(f));
    td->mode = mode; // as the field was made, for its destruction
    td->cyclePending = 0;
    GlueMemUnlock(f);
}

// A field's timer goes on the engine's timer list: started through the glue for the text input
// timer's entry, it ends the field's pending composition when its time has passed on the
// engine's clock, never before; a cancelled one never fires; a kind outside the table starts
// nothing.
uint32_t g_clock = 1000;
uint32_t test_clock() {
    return g_clock;
}

TEST_F(UIText, AFieldsTimerRunsOnTheEngineTimerList) {
    TimerSetClocks(test_clock, nullptr);
    TimerInit();
    TimerReset();
    GlueMID f = make("*m");
    auto pend = [f] {
        TextData* td = static_cast<TextData*>(GlueMemLock(f));
        td->mode = kModeAlpha;
        td->cyclePending = 1;
        GlueMemUnlock(f);
    };
    pend();
    g_posted.clear();
    uint32_t id = GlueTimerStart(9, f, 300);
    ASSERT_NE(id, 0u);
    g_clock += 299;
    TimerFire();
    EXPECT_TRUE(g_posted.empty()) << "fired early";
    g_clock += 1;
    TimerFire();
    ASSERT_EQ(g_posted.size(), 1u);
    EXPECT_EQ(g_posted[0].code, kUITextKeyEndCycle);
    GlueTimerCancel(id); // fired already: nothing
    pend();
    g_posted.clear();
    id = GlueTimerStart(9, f, 50);
    ASSERT_NE(id, 0u);
    GlueTimerCancel(id);
    g_clock += 100;
    TimerFire();
    EXPECT_TRUE(g_posted.empty()) << "a cancelled timer fired";
    EXPECT_EQ(GlueTimerStart(kTimerFuncs, f, 10), 0u);
    EXPECT_EQ(GlueTimerStart(-1, f, 10), 0u);
    EXPECT_EQ(TimerPending(), 0);
    TimerShutdown();
    TimerSetClocks(nullptr, nullptr);
}

} // namespace
