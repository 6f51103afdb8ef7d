// The script bridge: call texts and access rules as tables, then units built from the bytecode
// format run on the engine's top context through a host that records fetches and dialogs.
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/browser/dialog/nav_dialog.h"
#include "browser/engine/browser/script/script_bridge.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/wmlsvm/wmlsvm.h"
#include "tests/browser/engine/engine_fixture.h"
#include "tests/browser/engine/script/script_unit.h"
#include "ruda/klvn/devlayer/devlayer_standin.h"

namespace {

using namespace op;

struct Recorded {
    std::vector<std::string> fetches; // URL and Accept
    std::vector<std::string> dialogs; // deck, message, ok, cancel
    std::vector<int32_t> ended;
    std::vector<uint8_t> unitReply; // answered at once to a unit fetch, when not empty
};
Recorded* gRec;

void host_fetch(NqMID*, const char* url, const char* accept) {
    gRec->fetches.push_back(std::string(url) + " " + accept);
    if (!gRec->unitReply.empty() && !std::string(accept).compare("application/vnd.wap.wmlscriptc"))
        NavScriptOnReply(accept, gRec->unitReply.data(), int32_t(gRec->unitReply.size()));
}

void host_dialog(NqMID*, int32_t deck, NqMID* vars) {
    auto v = [&](const char* n) {
        const char* s = VarsFindValueAny(vars, n);
        return std::string(s ? s : "-");
    };
    gRec->dialogs.push_back(std::to_string(deck) + " " + v("message") + " " + v("ok") + " " +
                            v("cancel"));
}

void host_ended(NqMID*, int32_t status) {
    gRec->ended.push_back(status);
}

const ScriptHost kHost{host_fetch, host_dialog, nullptr, nullptr, nullptr, host_ended};

class ScriptBridge : public RunningEngine {
  protected:
    Recorded rec;

    void SetUp() override {
        RunningEngine::SetUp();
        gRec = &rec;
        NavScriptSetHost(&kHost);
        set_page("http://a.example/deck.wml");
        clear_log();
    }
    void TearDown() override {
        if (NavScriptRunning()) NavScriptEnd(1);
        NavScriptSetHost(nullptr);
        EXPECT_EQ(VMHeapLargestFree(), 4048) << "every machine given back";
        RunningEngine::TearDown();
        gRec = nullptr;
    }
    // The calling page on the top context: a built-in deck applied as a page of that URL (the
    // context's variables live with its document).
    void set_page(const char* url) {
        if (!url) return;
        int32_t n = 0;
        const uint8_t* deck = BrowserFindResource(20519, &n);
        ASSERT_NE(deck, nullptr);
        NavTaskRecord r;
        std::memset(&r, 0, sizeof r);
        r.document.document.entityMID = ptr_word(GlueMemNewFromBytes(deck, n));
        r.document.document.responseUriMID = ptr_word(text_mid(url));
        r.document.document.type = 10;
        r.request[0] = ptr_word(text_mid(url));
        r.historyDelta = 1;
        NavApplyResult(current(), &r);
        NavTaskRecordRelease(&r);
        drain();
    }
    std::string var(const char* name) {
        NavContext* c = NavContextLock(current());
        NqMID* vars = word_ptr<NqMID>(c->slave.currentVarsMID);
        NavContextUnlock(current());
        const char* v = VarsFindValueAny(vars, name);
        return v ? v : "<unset>";
    }
    // Steps until the script waits or ends (at most limit steps).
    int32_t run(int32_t limit = 5000) {
        int32_t n = 0;
        while (n < limit && !NavScriptStep())
            n++;
        return n;
    }
    int32_t start(TestUnit& u, const char* call, const char* url = "http://a.example/s.wmlsc") {
        unit = u.bytes();
        return NavScriptStart(current(), url, unit.data(), int32_t(unit.size()), call);
    }
    std::vector<uint8_t> unit;
};

// Calls a one-parameter function that sets "r" to its argument through WMLBrowser.setVar (so
// strings, integers and booleans show as their text).
TestUnit echo_unit() {
    TestUnit u;
    int32_t r = u.add("r");
    u.functions.push_back(
        {"f",
         1,
         0,
         {kLoadConst, uint8_t(r), kLoadVar, 0, uint8_t(kCallLibS | 1), 4, kPop, kReturnEs}});
    u.functions.push_back(
        {"g",
         2,
         0,
         {kLoadConst, uint8_t(r), kLoadVar, 1, uint8_t(kCallLibS | 1), 4, kPop, kReturnEs}});
    return u;
}

TEST_F(ScriptBridge, CallTextsSplitUnescapeAndCountTheirArguments) {
    const struct {
        const char* call;
        int32_t status;
        const char* r; // the value the function received
    } cases[] = {
        {"f()", kScriptErrCall, "<unset>"}, // one parameter, an empty list
        {"f( )", kScriptErrCall, "<unset>"},
        {"f('a,b')", 0, "a,b"}, // a ',' inside quotes
        {"f( 'a, b' ) ", 0, "a, b"},
        {"f(1)", 0, "1"},
        {"f(true)", 0, "true"},
        {"f(hello)", 0, "hello"}, // no literal: a string
        {"f(%27x%27)", 0, "x"},   // unescaped, then read as a literal
        {"f(a%2Cb)", 0, "a,b"},   // an escaped ',' is no separator
        {"g(1,'a')", 0, "a"},
        {"g('a,b')", kScriptErrCall, "<unset>"}, // one argument for two parameters
        {"f(1,2)", kScriptErrCall, "<unset>"},
        {"f", kScriptErrCall, "<unset>"},
        {"f(1", kScriptErrCall, "<unset>"},
        {"f(1) x", kScriptErrCall, "<unset>"},
        {nullptr, kScriptErrCall, "<unset>"},
        {"nothere(1)", kVMErrFunction, "<unset>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call ? c.call : "(none)");
        NavSetVariable(current(), "r", "");
        NavContext* ctx = NavContextLock(current());
        ctx->slave.currentVarsMID = ctx->slave.currentVarsMID; // the list stays the context's
        NavContextUnlock(current());
        rec.dialogs.clear();
        TestUnit u = echo_unit();
        EXPECT_EQ(start(u, c.call), c.status);
        run();
        EXPECT_FALSE(NavScriptRunning());
        std::string got = var("r");
        EXPECT_EQ(got.empty() ? std::string("<unset>") : got, c.r);
        if (c.status) {
            ASSERT_EQ(rec.dialogs.size(), 1u) << "a call that cannot be made shows the alert";
            EXPECT_EQ(rec.dialogs[0], "20499 System error - -");
        }
    }
}

TEST(ScriptAccess, DomainsOnDotsAndPathsOnSlashes) {
    const struct {
        const char *domain, *path, *url;
        bool allowed;
    } cases[] = {
        {"example.com", "/", "http://www.example.com/x", true},
        {"example.com", "/", "http://example.com", true},
        {"EXAMPLE.com", "/", "http://example.COM/", true},
        {"ample.com", "/", "http://example.com/", false},
        {"example.com", "/", "http://example.com.evil/", false},
        {"example.com", "/a", "http://example.com/a", true},
        {"example.com", "/a", "http://example.com/a/b", true},
        {"example.com", "/a", "http://example.com/ab", false},
        {"example.com", "/a/", "http://example.com/a/b", true},
        {"example.com", "/a", "http://example.com/", false},
        {"example.com", "/", "not a url", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NavAccessMatches(c.domain, c.path, c.url), c.allowed)
            << c.domain << " " << c.path << " " << c.url;
}

TEST_F(ScriptBridge, AccessPragmasAreCheckedAgainstTheCallingPage) {
    const struct {
        const char *domain, *path, *page;
        int32_t status;
    } cases[] = {
        {"", "", "http://b.example/p.wml", 0}, // no pragmas: open
        {"other.example", "", "http://a.example/p.wml", kScriptErrAccess},
        {"a.example", "", "http://www.a.example/p.wml", 0},
        {"", "/cgi", "http://a.example/p.wml", kScriptErrAccess}, // domain: the unit's host
        {"", "/cgi", "http://a.example/cgi/p.wml", 0},
        {"", "cgi", "http://a.example/cgi/p.wml", 0}, // relative to the unit's URL
        {"", "cgi", "http://b.example/cgi/p.wml", kScriptErrAccess},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.domain) + " " + c.path + " " + c.page);
        set_page(c.page);
        TestUnit u = echo_unit();
        u.domain = c.domain;
        u.path = c.path;
        EXPECT_EQ(start(u, "f(1)"), c.status);
        run();
        EXPECT_TRUE(rec.fetches.empty());
    }
}

TEST_F(ScriptBridge, SetVarRefusesControlBytesButTabsAndLineEnds) {
    const struct {
        const char* value;
        const char* stored;
    } cases[] = {
        {"plain", "plain"},
        {"a\tb\nc\rd", "a\tb\nc\rd"},
        {"a\x01"
         "b",
         "<unset>"},
        {"\x1f", "<unset>"},
    };
    for (const auto& c : cases) {
        TestUnit u;
        int32_t name = u.add("v"), value = u.add(c.value), ok = u.add("ok");
        // ok = setVar("v", value); setVar("ok", ok)
        u.functions.push_back({"s",
                               0,
                               1,
                               {kLoadConst, uint8_t(name), kLoadConst, uint8_t(value),
                                uint8_t(kCallLibS | 1), 4, kStoreVar, 0, kLoadConst, uint8_t(ok),
                                kLoadVar, 0, uint8_t(kCallLibS | 1), 4, kPop, kReturnEs}});
        NavSetVariable(current(), "v", "");
        ASSERT_EQ(start(u, "s()"), 0);
        run();
        std::string got = var("v");
        EXPECT_EQ(got.empty() ? "<unset>" : got, c.stored);
        EXPECT_EQ(var("ok"), std::string(c.stored) == "<unset>" ? "false" : "true");
    }
}

// load(t): setVar("r", URL.loadString("text.txt", t)).
TestUnit load_unit() {
    TestUnit u;
    int32_t url = u.add("text.txt"), r = u.add("r");
    u.functions.push_back({"load",
                           1,
                           0,
                           {kLoadConst, uint8_t(r), kLoadConst, uint8_t(url), kLoadVar, 0, kCallLib,
                            13, 3, uint8_t(kCallLibS | 1), 4, kPop, kReturnEs}});
    return u;
}

TEST_F(ScriptBridge, LoadStringTypes) {
    const struct {
        const char* type;
        const char* accept; // the fetch's, "" for none
    } cases[] = {
        {"'text/plain'", "text/plain"},
        {"''", "text/plain"},
        {"'text/x-vcard'", "text/x-vcard"},
        {"'text/'", ""},
        {"'text/plain,text/html'", ""},
        {"'text/a/b'", ""},
        {"'image/png'", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        rec.fetches.clear();
        NavSetVariable(current(), "r", "");
        TestUnit u = load_unit();
        ASSERT_EQ(start(u, (std::string("load(") + c.type + ")").c_str()), 0);
        run();
        if (!c.accept[0]) {
            EXPECT_TRUE(rec.fetches.empty());
            EXPECT_FALSE(NavScriptRunning());
            EXPECT_EQ(var("r"), "") << "invalid is no value setVar takes";
            continue;
        }
        ASSERT_EQ(rec.fetches.size(), 1u);
        EXPECT_EQ(rec.fetches[0], std::string("http://a.example/text.txt ") + c.accept);
        EXPECT_TRUE(NavScriptRunning()) << "the script waits for the string";
        const char body[] = "hello";
        NavScriptOnReply(c.accept, reinterpret_cast<const uint8_t*>(body), 5);
        run();
        EXPECT_EQ(var("r"), "hello");
    }
}

TEST_F(ScriptBridge, LoadStringAnswersTheStatusOfAFailureAndInvalidForAHugeString) {
    TestUnit u = load_unit();
    ASSERT_EQ(start(u, "load('text/plain')"), 0);
    run();
    NavScriptOnError(0);
    run();
    EXPECT_EQ(var("r"), "404");
    u = load_unit();
    ASSERT_EQ(start(u, "load('text/plain')"), 0);
    run();
    const char html[] = "<p/>";
    NavScriptOnReply("text/html", reinterpret_cast<const uint8_t*>(html), 4);
    run();
    EXPECT_EQ(var("r"), "406") << "another type than asked";
    u = load_unit();
    NavSetVariable(current(), "r", "");
    ASSERT_EQ(start(u, "load('text/plain')"), 0);
    run();
    std::string big(5000, 'x'); // more than the whole script heap
    NavScriptOnReply("text/plain", reinterpret_cast<const uint8_t*>(big.data()),
                     int32_t(big.size()));
    run();
    EXPECT_FALSE(NavScriptRunning());
    EXPECT_EQ(var("r"), "") << "answered invalid";
    ASSERT_EQ(rec.ended.size(), 3u);
    EXPECT_EQ(rec.ended[2], 0);
}

TEST_F(ScriptBridge, ConfirmOpensItsDeckAndTheAnswerReachesTheScript) {
    for (const char* answer :
         {"internal:WMLS:dialog-confirm-input+Y", "internal:WMLS:dialog-confirm-input+N"}) {
        TestUnit u;
        int32_t m = u.add("Sure?"), e = u.add(""), c = u.add("c");
        u.functions.push_back(
            {"ask",
             0,
             0,
             {kLoadConst, uint8_t(c), kLoadConst, uint8_t(m), kLoadConst, uint8_t(e), kLoadConst,
              uint8_t(e), uint8_t(kCallLibS | 1), 5, uint8_t(kCallLibS | 1), 4, kPop, kReturnEs}});
        rec.dialogs.clear();
        ASSERT_EQ(start(u, "ask()"), 0);
        run();
        ASSERT_EQ(rec.dialogs.size(), 1u);
        EXPECT_EQ(rec.dialogs[0], "20501 Sure? OK Cancel") << "empty labels are OK and Cancel";
        EXPECT_TRUE(NavScriptDialogOpen());
        EXPECT_EQ(run(), 0) << "nothing runs while the dialog is open";
        EXPECT_TRUE(NavScriptDialogUrl(answer));
        run();
        EXPECT_EQ(var("c"), answer[sizeof "internal:WMLS:dialog-confirm-input+" - 1] == 'Y'
                                ? "true"
                                : "false");
    }
    EXPECT_FALSE(NavScriptDialogUrl("internal:WMLS:other"));
}

// WTAI.makeCall (library 512) asks the user: the script waits for the answer and goes on with
// the call's result (success the empty string, a refusal -1); a bad number answers at once.
TEST_F(ScriptBridge, AWtaiCallWaitsForTheUsersAnswerAndGetsItsResult) {
    static std::string calls;
    dev_standin_set_phone_printer([](const char* line) { calls += std::string(line) + ";"; });
    static const struct {
        const char* number;
        int32_t answer; // -1: no dialog expected
        const char* call;
        const char* result;
    } kCases[] = {{"777", 1, "call 777;", ""}, {"777", 0, "", "-1"}, {"+1", -1, "", "<unset>"}};
    for (const auto& c : kCases) {
        TestUnit u;
        std::string name = "r" + std::to_string(&c - kCases); // a variable of the case's own
        int32_t r = u.add(name), n = u.add(c.number);
        u.functions.push_back({"call",
                               0,
                               0,
                               {kLoadConst, uint8_t(r), kLoadConst, uint8_t(n), kCallLibW, 0, 0x02,
                                0x00, uint8_t(kCallLibS | 1), 4, kPop, kReturnEs}});
        calls.clear();
        rec.ended.clear();
        ASSERT_EQ(start(u, "call()"), 0) << c.number;
        run();
        if (c.answer >= 0) {
            EXPECT_TRUE(NavScriptRunning()) << "the script waits for the answer";
            EXPECT_EQ(run(), 0) << "nothing runs while the user is asked";
            EXPECT_EQ(var(name.c_str()), "<unset>") << "no result before the answer";
            EXPECT_EQ(calls, "");
            ASSERT_TRUE(DialogComplete(c.answer, nullptr, 0));
            run();
        } else {
            EXPECT_FALSE(DialogComplete(1, nullptr, 0)) << "a bad number is not asked about";
        }
        EXPECT_EQ(calls, c.call) << c.number << " " << c.answer;
        if (c.answer >= 0) {
            EXPECT_EQ(var(name.c_str()), c.result) << c.number << " " << c.answer;
        }
        EXPECT_FALSE(NavScriptRunning());
        EXPECT_EQ(rec.ended, std::vector<int32_t>{0}) << c.number << " " << c.answer;
    }
    dev_standin_set_phone_printer(nullptr);
}

TEST_F(ScriptBridge, GoIsCarriedOutWhenTheScriptEndsAndNotAfterAnAbort) {
    for (bool abort : {false, true}) {
        TestUnit u;
        int32_t url = u.add("#two");
        std::vector<uint8_t> code{kLoadConst, uint8_t(url), uint8_t(kCallLibS | 2), 4, kPop};
        if (abort)
            code.insert(code.end(), {kLoadConst, uint8_t(url), kCallLib, 11, 0}); // Lang.abort
        code.push_back(kReturnEs);
        u.functions.push_back({"f", 0, 0, code});
        clear_log();
        ASSERT_EQ(start(u, "f()"), 0);
        run();
        EXPECT_FALSE(NavScriptRunning());
        bool went = log().find("NavTaskStart 6 http://a.example/deck.wml#two") != std::string::npos;
        EXPECT_EQ(went, !abort) << log();
        EXPECT_EQ(rec.ended.back(), abort ? kVMAbort : 0);
    }
}

TEST_F(ScriptBridge, AChainOfUnitsEndsAtFour) {
    // c() returns the result of c() in c.wmlsc: every level calls the next one.
    TestUnit u;
    int32_t url = u.add("c.wmlsc"), name = u.add("c");
    u.functions.push_back({"c", 0, 0, {kCallUrl, uint8_t(url), uint8_t(name), 0, kReturn}});
    rec.unitReply = u.bytes();
    ASSERT_EQ(start(u, "c()", "http://a.example/c.wmlsc"), 0);
    run();
    EXPECT_EQ(rec.fetches.size(), 3u) << "units 2 to 4 fetched, a fifth refused";
    ASSERT_EQ(rec.ended.size(), 1u);
    EXPECT_EQ(rec.ended[0], kScriptErrChain);
}

TEST_F(ScriptBridge, ACalledUnitReturnsItsResultToTheCaller) {
    TestUnit callee;
    int32_t hi = callee.add("hi ");
    callee.functions.push_back(
        {"g", 1, 0, {kLoadConst, uint8_t(hi), kLoadVar, 0, 0x20 /* ADD */, kReturn}});
    rec.unitReply = callee.bytes();
    TestUnit u;
    int32_t url = u.add("lib.wmlsc"), name = u.add("g"), r = u.add("r"), arg = u.add("you");
    u.functions.push_back(
        {"f",
         0,
         0,
         {kLoadConst, uint8_t(r), kLoadConst, uint8_t(arg), kCallUrl, uint8_t(url), uint8_t(name),
          1, uint8_t(kCallLibS | 1), 4, kPop, kReturnEs}});
    ASSERT_EQ(start(u, "f()"), 0);
    run();
    ASSERT_EQ(rec.fetches.size(), 1u);
    EXPECT_EQ(rec.fetches[0], "http://a.example/lib.wmlsc application/vnd.wap.wmlscriptc");
    EXPECT_EQ(var("r"), "hi you");
    ASSERT_EQ(rec.ended.size(), 1u);
    EXPECT_EQ(rec.ended[0], 0);
}

TEST_F(ScriptBridge, AbortAndExitInACalledUnitEndEveryUnit) {
    const struct {
        uint8_t lang; // Lang.exit (10) or Lang.abort (11)
        int32_t status;
        bool went;
    } cases[] = {{10, kVMExit, true}, {11, kVMAbort, false}};
    for (const auto& c : cases) {
        TestUnit callee;
        int32_t why = callee.add("why");
        callee.functions.push_back(
            {"g", 0, 0, {kLoadConst, uint8_t(why), kCallLib, c.lang, 0, kReturnEs}});
        rec.unitReply = callee.bytes();
        // go("#two"); lib.wmlsc#g(); setVar("after", "yes")
        TestUnit u;
        int32_t url = u.add("lib.wmlsc"), name = u.add("g"), two = u.add("#two"),
                after = u.add("after");
        u.functions.push_back(
            {"f",
             0,
             0,
             {kLoadConst, uint8_t(two), uint8_t(kCallLibS | 2), 4, kPop, kCallUrl, uint8_t(url),
              uint8_t(name), 0, kPop, kLoadConst, uint8_t(after), kLoadConst, uint8_t(after),
              uint8_t(kCallLibS | 1), 4, kPop, kReturnEs}});
        clear_log();
        rec.ended.clear();
        ASSERT_EQ(start(u, "f()"), 0);
        run();
        EXPECT_FALSE(NavScriptRunning());
        ASSERT_EQ(rec.ended.size(), 1u);
        EXPECT_EQ(rec.ended[0], c.status);
        EXPECT_EQ(var("after"), "<unset>") << "the calling unit ran no further";
        EXPECT_EQ(log().find("NavTaskStart 6") != std::string::npos, c.went) << log();
    }
}

TEST_F(ScriptBridge, AScriptThatNeverEndsIsStoppedAfterTheSliceLimit) {
    TestUnit u;
    u.functions.push_back({"loop", 0, 0, {kJumpBackS}});
    ASSERT_EQ(start(u, "loop()"), 0);
    int32_t steps = run(kScriptSliceLimit * 2);
    EXPECT_EQ(steps, kScriptSliceLimit + 1);
    EXPECT_FALSE(NavScriptRunning());
    ASSERT_EQ(rec.ended.size(), 1u);
    EXPECT_EQ(rec.ended[0], kScriptErrSlices);
    ASSERT_EQ(rec.dialogs.size(), 1u);
    EXPECT_EQ(rec.dialogs[0], "20499 System error - -");
    // A key now and then keeps a long script going.
    ASSERT_EQ(start(u, "loop()"), 0);
    for (int i = 0; i < 3; i++) {
        run(kScriptSliceLimit - 1);
        NavScriptNoteKey();
    }
    EXPECT_TRUE(NavScriptRunning());
}

} // namespace
