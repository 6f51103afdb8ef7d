// The WTAI library through the device layer's recorder: parameter lists and %-escapes, the
// number and tone rules, result variables, the phone book, the user's consent before every
// page and script request, and the phone glue's home page and service URLs.
#include <string>
#include <vector>

#include "browser/engine/browser/dialog/nav_dialog.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/browser/wtai/wtai.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/glue/tv_phone.h"
#include "browser/framework/apps/NqService.h"
#include "ruda/klvn/devlayer/devlayer_standin.h"
#include "browser/framework/prov/config/nq_config.h"
#include "tests/browser/engine/engine_fixture.h"

namespace {

std::string& phone() {
    static std::string s;
    return s;
}

void record(const char* line) {
    phone() += std::string(line) + ";";
}

std::string& dialogs() {
    static std::string s;
    return s;
}

void opened(uint32_t kind, const char* text) {
    if (kind) dialogs() += std::to_string(kind) + " " + text + ";";
}

// The results the library reports, by their codes.
std::string& results() {
    static std::string s;
    return s;
}

void result(WtaiFunction, int32_t code) {
    results() += std::to_string(code);
}

class Wtai : public EngineSuite {
  protected:
    void SetUp() override {
        EngineSuite::SetUp();
        phone().clear();
        dialogs().clear();
        dev_standin_set_phone_printer(record);
        dev_standin_set_phone_refuses(0);
        glue_standin_set_dialog_hook(opened);
        results().clear();
        WtaiSetResultListener(result);
    }
    void TearDown() override {
        DialogCloseActive();
        DialogStateReset();
        if (vars_) GlueMemRelease(vars_);
        dev_standin_set_phone_printer(nullptr);
        dev_standin_set_phone_refuses(0);
        glue_standin_set_dialog_hook(nullptr);
        WtaiSetResultListener(nullptr);
        EngineSuite::TearDown();
    }
    std::string var(const char* name) {
        const char* v = VarsFindValueAny(vars_, name);
        return v ? v : "<unset>";
    }
    NqMID* vars_ = nullptr;
};

TEST_F(Wtai, ParameterListsDecodeEscapesAndRefuseWhatTheyDoNotAllow) {
    static const struct {
        const char* rest;
        int32_t count;
        const char* first; // null: the parse fails
        const char* second;
    } kCases[] = {
        {";%31%32%33", 1, "123", nullptr}, {";%2b49%2B30", 1, "+49+30", nullptr},
        {";12!r", 1, "12!r", nullptr},     {";123;Bob", 2, "123", "Bob"},
        {";%00", 1, nullptr, nullptr},                                   // an escape of 0
        {";%4", 1, nullptr, nullptr},                                    // one digit
        {";%zz", 1, nullptr, nullptr},                                   // not hexadecimal
        {";12 3", 1, nullptr, nullptr},                                  // a blank
        {";1\"2", 1, nullptr, nullptr},    {"123", 1, nullptr, nullptr}, // no ';'
        {";1;2", 1, nullptr, nullptr},                                   // text after the last one
        {";123", 2, nullptr, nullptr},                                   // one parameter short
    };
    for (const auto& c : kCases) {
        NqMID* out[2] = {reinterpret_cast<NqMID*>(1), reinterpret_cast<NqMID*>(1)};
        bool ok = WtaiParseParams(c.rest, c.count, out);
        EXPECT_EQ(ok, c.first != nullptr) << c.rest;
        if (!ok) {
            EXPECT_EQ(out[0], nullptr) << c.rest;
            if (c.count == 2) {
                EXPECT_EQ(out[1], nullptr) << c.rest;
            }
            continue;
        }
        EXPECT_EQ(mid_text(out[0]), c.first) << c.rest;
        GlueMemRelease(out[0]);
        if (c.count == 2) {
            EXPECT_EQ(mid_text(out[1]), c.second) << c.rest;
            GlueMemRelease(out[1]);
        }
    }
}

TEST_F(Wtai, NumbersAndTonesFollowTheirRules) {
    EXPECT_FALSE(WtaiNumberValid("+1"));
    EXPECT_TRUE(WtaiNumberValid("+12"));
    EXPECT_TRUE(WtaiNumberValid(""));
    EXPECT_FALSE(WtaiNumberValid("12+3"));
    EXPECT_FALSE(WtaiNumberValid("++12"));
    EXPECT_EQ(WtaiSendDtmf("12E"), kWtaiInvalid);
    EXPECT_EQ(WtaiSendDtmf("1 2"), kWtaiInvalid);
    EXPECT_EQ(WtaiMakeCall("+1"), kWtaiInvalid);
    EXPECT_EQ(phone(), "") << "nothing reaches the phone for a bad value";
    EXPECT_EQ(WtaiSendDtmf("09#*ABCD"), kWtaiOk);
    EXPECT_EQ(WtaiMakeCall("+12"), kWtaiOk);
    EXPECT_EQ(phone(), "dtmf 09#*ABCD;call +12;");
    dev_standin_set_phone_refuses(1);
    EXPECT_EQ(WtaiSendDtmf("1"), kWtaiDtmfRefused);
}

TEST_F(Wtai, TheMakeCallResultVariableIsEmptyOnSuccessAndMinusOneWhenRefused) {
    EXPECT_EQ(WtaiUrlMakeCall(";%31%32%33!r", &vars_), kWtaiOk);
    EXPECT_EQ(var("r"), "");
    EXPECT_EQ(phone(), "call 123;");
    dev_standin_set_phone_refuses(1);
    EXPECT_EQ(WtaiUrlMakeCall(";123!r", &vars_), kWtaiFailed);
    EXPECT_EQ(var("r"), "-1");
    EXPECT_EQ(WtaiUrlMakeCall(";1%002!r", &vars_), kWtaiInvalid) << "an escape of 0";
    EXPECT_EQ(var("r"), "-1") << "a failed parse names no variable";
}

TEST_F(Wtai, AddEntryNeedsTwoParametersAndWritesThroughThePhoneBook) {
    EXPECT_EQ(WtaiUrlAddPhoneBookEntry(";123!r", &vars_), kWtaiInvalid);
    EXPECT_EQ(var("r"), "<unset>");
    EXPECT_EQ(phone(), "");
    EXPECT_EQ(WtaiUrlAddPhoneBookEntry(";+4930;Bob%20B!r", &vars_), kWtaiOk);
    EXPECT_EQ(var("r"), "");
    EXPECT_EQ(phone(), "book open;book write +4930 Bob B;book close;");
    EXPECT_EQ(WtaiUrlAddPhoneBookEntry(";+4;Bob", &vars_), kWtaiInvalid);
}

TEST_F(Wtai, APagesRequestAsksFirstAndOnlyAYesReachesThePhone) {
    NqMID* ctx = NavContextCreateCurrent();
    ASSERT_NE(ctx, nullptr);
    struct Case {
        const char* url;
        int32_t answer;
        const char* dialog;
        const char* phone;
        const char* result;
    } cases[] = {
        {"wtai://wp/mc;123!r", 1, "Call 123?", "call 123;", "0"},
        {"wtai://wp/mc;123!r", 0, "Call 123?", "", "-1"},
        {"wtai://wp/sd;12%23!r", 1, "Send tones 12#?", "dtmf 12#;", "0"},
        {"wtai://wp/ap;555;Ann!r", 1, "Add Ann 555 to the phone book?",
         "book open;book write 555 Ann;book close;", "0"},
        {"tel:+4930123", 1, "Call +4930123?", "call +4930123;", "0"},
        {"tel:+4930123", 0, "Call +4930123?", "", "-1"},
    };
    for (const Case& c : cases) {
        phone().clear();
        dialogs().clear();
        NavSetVariable(ctx, "r", "unset");
        EXPECT_EQ(WtaiUrlDispatch(ctx, c.url), kWtaiOk) << c.url;
        EXPECT_EQ(dialogs(), std::to_string(kWtaiConfirmDialog) + " " + c.dialog + ";") << c.url;
        EXPECT_EQ(phone(), "") << c.url << ": nothing before the answer";
        ASSERT_TRUE(DialogComplete(c.answer, nullptr, 0)) << c.url;
        EXPECT_EQ(phone(), c.phone) << c.url;
        EXPECT_EQ(results(), c.result) << c.url << " answered " << c.answer;
        results().clear();
    }
    phone().clear();
    dialogs().clear();
    EXPECT_EQ(WtaiUrlDispatch(ctx, "wtai://wp/sd;1E"), kWtaiInvalid);
    EXPECT_EQ(dialogs(), "") << "a bad request is not asked about";
    EXPECT_EQ(results(), "-200");
}

TEST_F(Wtai, AScriptsCallIsAskedAboutAndItsResultComesWithTheAnswer) {
    static std::string done;
    done.clear();
    WtaiDone record = [](uint32_t user, const WtaiRequest*, int32_t result) {
        done += std::to_string(user) + " " + std::to_string(result) + ";";
    };
    EXPECT_EQ(WtaiScriptRequest(kWtaiMakeCall, "+1", nullptr, 1, record), kWtaiInvalid);
    EXPECT_EQ(dialogs(), "");
    EXPECT_EQ(done, "") << "a bad request answers at once";
    EXPECT_EQ(WtaiScriptRequest(kWtaiMakeCall, "777", nullptr, 2, record), kWtaiOk);
    EXPECT_EQ(dialogs(), std::to_string(kWtaiConfirmDialog) + " Call 777?;");
    EXPECT_EQ(phone(), "");
    EXPECT_EQ(done, "") << "nothing is answered while the user is asked";
    ASSERT_TRUE(DialogComplete(1, nullptr, 0));
    EXPECT_EQ(phone(), "call 777;");
    EXPECT_EQ(done, "2 0;");
    phone().clear();
    EXPECT_EQ(WtaiScriptRequest(kWtaiAddEntry, "555", "Ann", 3, record), kWtaiOk);
    ASSERT_TRUE(DialogComplete(0, nullptr, 0));
    EXPECT_EQ(phone(), "") << "a no writes nothing";
    EXPECT_EQ(done, "2 0;3 -1;");
}

TEST_F(Wtai, TheHomeUrlIsTheDevicesWithoutAnApplicationOrProxyHomePage) {
    int32_t length = 0;
    TVPhoneGetHomeUrl(nullptr, &length);
    EXPECT_EQ(length, 12);
    char buffer[12];
    TVPhoneGetHomeUrl(buffer, &length);
    EXPECT_STREQ(buffer, "device:home");
    // The browser's own home page: the stored one, else the phone's default.
    NqConfigAdminStart();
    ASSERT_TRUE(NqConfigSetString("phone:homepage", "http://phone.test/"));
    TVPhoneGetHomeUrl(nullptr, &length);
    EXPECT_EQ(length, 19);
    ASSERT_TRUE(NqConfigSetString("browser:homepage", "http://own.test/"));
    TVPhoneGetHomeUrl(nullptr, &length);
    EXPECT_EQ(length, 17);
    char own[17];
    TVPhoneGetHomeUrl(own, &length);
    EXPECT_STREQ(own, "http://own.test/");
    NqConfigDelete("browser:homepage");
    NqConfigDelete("phone:homepage");
    NqConfigAdminStop();
}

std::vector<std::string>& offered() {
    static std::vector<std::string> s;
    return s;
}

bool take(uint16_t, const char* path, NqEvent*, int32_t* result, NqEvent*) {
    offered().push_back(path ? path : "-");
    *result = 1;
    return false;
}

TEST_F(Wtai, ServiceUrlsReachTheServicesButWtaiAndTelNever) {
    static bool registered = NqService::RegisterProc("bookmarks", take) &&
                             NqService::RegisterProc("wtai", take) &&
                             NqService::RegisterProc("tel", take);
    ASSERT_TRUE(registered);
    offered().clear();
    int32_t out = -1;
    EXPECT_EQ(TVPhoneOpenServiceUrl("device:home/bookmark/3", 0, &out), 1);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(offered(), std::vector<std::string>{"/3"});
    offered().clear();
    EXPECT_EQ(TVPhoneOpenServiceUrl("wtai://wp/mc;123", 0, &out), 0);
    EXPECT_EQ(TVPhoneOpenServiceUrl("tel:123", 0, &out), 0);
    EXPECT_EQ(TVPhoneOpenServiceUrl("internal:home", 0, &out), 0);
    EXPECT_TRUE(offered().empty());
}

} // namespace
