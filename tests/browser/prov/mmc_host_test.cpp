// Remote management exchanges on a map of the test's (a binary, a bool and a text parameter
// with get and replace): one exchange at a time, the notice by flags, reads as text ("t"/"f"
// for bools, the binary's content type), writes committed, prompts by content type, a declined
// confirmation ending the exchange with -155, and the results of missing names and values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/apps/NqService.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/mmc/nq_mmc.h"
#include "browser/framework/prov/mmc/nq_mmc_prov.h"
#include "browser/framework/prov/param/nq_prov_parammap.h"
#include "browser/framework/prov/param/nq_prov_session.h"
#include "browser/framework/prov/param/nq_prov_ui_event.h"
#include "browser/framework/prov/wapbs/nq_prov_agent_texts.h"
#include "tests/browser/config/config_fixture.h"

namespace {

struct MapDoc {
    std::vector<uint8_t> b{0x03, 0x01, 0x6A, 0x00};
    MapDoc& tag(uint8_t t, bool attrs, bool content) {
        b.push_back(uint8_t(t | (attrs ? 0x80 : 0) | (content ? 0x40 : 0)));
        return *this;
    }
    MapDoc& attr(uint8_t a, const char* text = nullptr) {
        b.push_back(a);
        if (text) {
            b.push_back(0x03);
            for (const char* p = text; *p; p++) b.push_back(uint8_t(*p));
            b.push_back(0);
        }
        return *this;
    }
    MapDoc& end() {
        b.push_back(0x01);
        return *this;
    }
    // param(name, type) with get and replace, its "mmc" pattern the key itself.
    MapDoc& param(const char* name, uint8_t typeToken, const char* pattern) {
        tag(0x08, true, true).attr(0x11, name).attr(typeToken).end();
        tag(0x09, false, true).tag(0x0D, false, false).tag(0x0E, false, false).end();
        tag(0x1A, true, true).attr(0x11, "mmc").end();
        tag(0x1B, true, false).attr(0x24, pattern).end();
        end();
        return end();
    }
};

std::vector<std::string> gUi;
NqProvHandler* gConfirm = nullptr;

bool agent(uint16_t, const char*, NqEvent*, int32_t* result, NqEvent* request) {
    NqProvUIEvent* u = NqProvGetUIEvent(request);
    *result = u != nullptr;
    if (!u) return false;
    int32_t standard = -1;
    const char* text = u->GetPrompt(&standard);
    if (!text && standard >= 0) text = NqProvAgentPromptText(u->GetRequest(), standard);
    gUi.push_back(std::to_string(u->GetRequest()) + " " + (text ? text : ""));
    NqProvHandler* h = u->GetHandler();
    if (h && u->GetRequest() == kNqProvRequestConfirmation && !gConfirm) gConfirm = h;
    else if (h) h->Release();
    return false;
}

int32_t gDoneCode = -1;
void done(uint32_t, int32_t code) {
    gDoneCode = code;
}

class MMCSuite : public ConfigSuite {
  protected:
    void SetUp() override {
        ConfigSuite::SetUp();
        NqSysEvents_Start();
        ASSERT_TRUE(NqService::RegisterProc("provagent", &agent));
        map_.tag(0x05, false, true);
        map_.tag(0x06, true, true).attr(0x06, "phone:test").attr(0x07).end();
        map_.param("blob", 0x18, "phone:test\\.blob");
        map_.param("flag", 0x1A, "phone:test\\.flag");
        map_.param("text", 0x17, "phone:test\\.text");
        map_.end();
        // The boot URL, an object of the management module's vocabulary.
        map_.tag(0x06, true, true).attr(0x06, "browser:boot").attr(0x07).end();
        map_.param("url", 0x17, "browser:boot\\.url");
        map_.end().end();
        maps_[0] = {1001, map_.b.data(), int32_t(map_.b.size())};
        NqProvParamMapSetDocuments(maps_, 1);
        gUi.clear();
        gConfirm = nullptr;
        gDoneCode = -1;
    }
    void TearDown() override {
        if (gConfirm) gConfirm->Release();
        drain();
        delete NqMMCProv::Current();
        NqMMCShutdown();
        drain();
        NqProvParamMapSetDocuments(nullptr, 0);
        NqEventHandler::Unregister("provagent", NqEventHandler::kGlobal_Search);
        NqSysEvents_Stop();
        ConfigSuite::TearDown();
    }
    static std::string read(NqMMCProv* p, const char* name, int16_t* code) {
        NqMMCCommand c;
        c.name = name;
        *code = p->ReadParam(&c);
        EXPECT_EQ(c.result, *code);
        std::string v = c.readValue ? std::string(reinterpret_cast<char*>(c.readValue),
                                                  size_t(c.readLength))
                                    : "";
        if (c.readType[0]) v += std::string(" ") + c.readType;
        NqFree(c.readValue);
        return v;
    }
    static int16_t write(NqMMCProv* p, const char* name, const std::string& value,
                         const char* type = nullptr) {
        NqMMCCommand c;
        c.name = name;
        c.value = reinterpret_cast<const uint8_t*>(value.data());
        c.valueLength = int32_t(value.size());
        c.contentType = type;
        return p->PostDocument(&c);
    }
    MapDoc map_;
    NqProvMapDocument maps_[1];
};

} // namespace

TEST_F(MMCSuite, OneExchangeAtATimeAndItsNoticeByFlags) {
    struct C {
        uint32_t flags;
        const char* notice; // nil: none
    } cases[] = {
        {kNqMMCFlagUpdate, "8 Updating configuration..."},
        {kNqMMCFlagConfigure, "8 Configuring phone..."},
        {kNqMMCFlagUpdate | kNqMMCFlagSilent, nullptr},
    };
    for (const C& c : cases) {
        gUi.clear();
        NqMMCProv* p = NqMMCProv::Create(done, 0, c.flags);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(NqMMCProv::Create(done, 0, c.flags), nullptr); // a second one is refused
        EXPECT_FALSE(NqMMCRequest("http://mmc.example/", false, done, 0, c.flags));
        drain();
        if (c.notice) {
            ASSERT_EQ(gUi.size(), 1u);
            EXPECT_EQ(gUi[0], c.notice);
        } else {
            EXPECT_TRUE(gUi.empty());
        }
        EXPECT_EQ(p->EndSession(), kNqMMCOk);
        p->End(0);
        EXPECT_EQ(gDoneCode, 0);
        EXPECT_EQ(NqMMCProv::Current(), nullptr);
    }
}

TEST_F(MMCSuite, ReadsAsTextAndWritesCommitted) {
    NqMMCProv* p = NqMMCProv::Create(done, 0, kNqMMCFlagUpdate | kNqMMCFlagSilent);
    ASSERT_NE(p, nullptr);
    int16_t code = 0;
    EXPECT_EQ(read(p, "phone:test.flag", &code), "");
    EXPECT_EQ(code, kNqMMCNoValue);
    EXPECT_EQ(write(p, "phone:test.flag", std::string(1, '\0')), kNqMMCOk);
    EXPECT_EQ(write(p, "phone:test.text", "hello"), kNqMMCOk);
    EXPECT_EQ(p->Commit(), kNqMMCOk);
    ASSERT_TRUE(NqConfigSetBinary("phone:test.blob", "\x01\x02\x03", 3)); // no content type
    EXPECT_EQ(read(p, "phone:test.flag", &code), "f");
    EXPECT_EQ(code, kNqMMCOk);
    EXPECT_EQ(read(p, "phone:test.text", &code), std::string("hello\0", 6));
    // A binary value without a content type of its own reads as application/octet-stream.
    EXPECT_EQ(read(p, "phone:test.blob", &code), std::string("\x01\x02\x03 application/octet-stream", 28));
    EXPECT_EQ(write(p, "phone:test.blob", "\x89PNG", "image/png"), kNqMMCOk);
    EXPECT_EQ(read(p, "phone:test.blob", &code), "\x89PNG image/png");
    EXPECT_EQ(write(p, "phone:test.flag", "1"), kNqMMCOk);
    EXPECT_EQ(read(p, "phone:test.flag", &code), "t");
    EXPECT_EQ(read(p, "phone:test.none", &code), "");
    EXPECT_EQ(code, kNqMMCNoParam);
    EXPECT_EQ(read(p, "", &code), "");
    EXPECT_EQ(code, kNqMMCNoName);
    EXPECT_EQ(write(p, nullptr, "x"), kNqMMCNoName);
    p->End(0);
    bool flag = true;
    EXPECT_TRUE(NqConfigGetBool("phone:test.flag", &flag));
    EXPECT_FALSE(flag); // the last write was not committed
}

TEST_F(MMCSuite, PromptsByContentTypeAndADeclinedConfirmation) {
    NqMMCProv* p = NqMMCProv::Create(done, 0, kNqMMCFlagUpdate | kNqMMCFlagSilent);
    ASSERT_NE(p, nullptr);
    auto prompt = [&](bool confirm, const char* type, const std::string& text) {
        NqMMCCommand c;
        c.contentType = type;
        c.value = reinterpret_cast<const uint8_t*>(text.data());
        c.valueLength = int32_t(text.size());
        return confirm ? p->ConfirmPrompt(&c) : p->NotifyPrompt(&c);
    };
    EXPECT_EQ(prompt(true, "image/gif", "GIF89a"), kNqMMCNotText);
    EXPECT_EQ(prompt(false, "image/gif", "GIF89a"), kNqMMCNotText);
    drain();
    EXPECT_TRUE(gUi.empty()); // nothing asked
    EXPECT_EQ(prompt(false, "text/plain", "Settings arrive"), kNqMMCOk);
    EXPECT_EQ(prompt(true, nullptr, "Replace the home page?"), kNqMMCOk);
    drain();
    ASSERT_EQ(gUi.size(), 2u);
    EXPECT_EQ(gUi[0], "8 Settings arrive");
    EXPECT_EQ(gUi[1], "3 Replace the home page?");
    ASSERT_NE(gConfirm, nullptr);
    NqProvHandler* h = gConfirm;
    gConfirm = nullptr;
    h->ConfirmationAnswer(1); // no
    drain();
    EXPECT_EQ(gUi.back(), "8 An error occurred. Phone configuration not changed.");
    EXPECT_EQ(NqMMCProv::Current(), nullptr);
    NqMMCShutdown();
    EXPECT_EQ(gDoneCode, 2);
}

namespace {

// The document handed over in pieces of at most `piece` bytes, as the response brings it.
bool hand_over(NqMMCProv* p, const std::string& doc, size_t piece) {
    for (size_t at = 0; at < doc.size(); at += piece) {
        std::string part = doc.substr(at, piece);
        NqMID* m = NqMidFromBytes(part.data(), int32_t(part.size()), 0);
        bool taken = NqMMCModuleTake(p, m);
        NqMidUnref(m);
        if (!taken) return false;
    }
    return true;
}

std::string boot_url() {
    char* value = nullptr;
    if (!NqConfigGetStringAlloc("browser:boot.url", &value) || !value) return "<none>";
    std::string s = value;
    NqFree(value);
    return s;
}

} // namespace

// A fetched document runs in the management module with its commands on the exchange's
// parameters: a write lands in the mapped parameter and the session's end commits it; an object
// of the module's vocabulary the exchange does not map fails there (the configuration store
// would have taken it), so the run fails; an aborted exchange drops what it gathered.
TEST_F(MMCSuite, AFetchedDocumentRunsOnTheExchangesParameters) {
    const std::string head = "<mmc status-uri=\"http://m.test/status\">";
    const struct {
        const char* name;
        std::string doc;
        bool abort; // the exchange aborted before the run
        bool ran;
        const char* url; // the boot URL afterwards
    } cases[] = {
        {"a read and a write", head +
             "<method name=\"read\" id=\"1\" object=\"browser:boot.url\"/>"
             "<method name=\"write\" id=\"2\" object=\"browser:boot.url\" "
             "value=\"http://new.test/\"/></mmc>",
         false, true, "http://new.test/"},
        {"an unmapped object", head +
             "<method name=\"write\" id=\"1\" object=\"browser:client.id\" "
             "value=\"0102\"/></mmc>",
         false, false, "http://old.test/"},
        {"aborted", head +
             "<method name=\"write\" id=\"1\" object=\"browser:boot.url\" "
             "value=\"http://new.test/\"/></mmc>",
         true, false, "http://old.test/"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(NqConfigSetString("browser:boot.url", "http://old.test/"));
        NqMMCProv* p = NqMMCProv::Create(done, 0, kNqMMCFlagUpdate | kNqMMCFlagSilent);
        ASSERT_NE(p, nullptr) << c.name;
        ASSERT_TRUE(hand_over(p, c.doc, 40)) << c.name;
        if (c.abort) NqMMCAbortExchange(p, kNqMMCDeclined);
        EXPECT_EQ(NqMMCModuleRun(p), c.ran ? 0 : 2) << c.name;
        EXPECT_EQ(MmcGetProvSession(), nullptr) << c.name;
        p->End(c.ran ? 0 : 2);
        drain();
        NqMMCShutdown();
        EXPECT_EQ(gDoneCode, c.ran ? 0 : 2) << c.name;
        EXPECT_EQ(boot_url(), c.url) << c.name;
    }
    EXPECT_FALSE(NqMMCModuleTake(nullptr, nullptr));
}

// A message is shown by the exchange; a confirmation asks the user and the commands after it
// wait: yes runs them (the write lands, the exchange ends well), no aborts the exchange with
// nothing of theirs written.
TEST_F(MMCSuite, CommandsAfterAConfirmationWaitForTheAnswer) {
    const std::string doc =
        "<mmc status-uri=\"http://m.test/status\">"
        "<method name=\"write\" id=\"1\" object=\"browser:display.message\" value=\"Hello\"/>"
        "<method name=\"write\" id=\"2\" object=\"browser:display.confirm\" "
        "value=\"Replace?\"/>"
        "<method name=\"write\" id=\"3\" object=\"browser:boot.url\" "
        "value=\"http://new.test/\"/></mmc>";
    for (bool yes : {true, false}) {
        ASSERT_TRUE(NqConfigSetString("browser:boot.url", "http://old.test/"));
        gUi.clear();
        gDoneCode = -1;
        NqMMCProv* p = NqMMCProv::Create(done, 0, kNqMMCFlagUpdate | kNqMMCFlagSilent);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(hand_over(p, doc, 64));
        EXPECT_EQ(NqMMCModuleRun(p), -1) << yes;
        drain();
        ASSERT_EQ(gUi.size(), 2u) << yes;
        EXPECT_EQ(gUi[0], "8 Hello");
        EXPECT_EQ(gUi[1], "3 Replace?");
        EXPECT_EQ(boot_url(), "http://old.test/") << yes; // not before the answer
        ASSERT_NE(gConfirm, nullptr);
        NqProvHandler* h = gConfirm;
        gConfirm = nullptr;
        h->ConfirmationAnswer(yes ? 0 : 1);
        h->Release();
        drain();
        NqMMCShutdown();
        EXPECT_EQ(gDoneCode, yes ? 0 : 2);
        EXPECT_EQ(boot_url(), yes ? "http://new.test/" : "http://old.test/");
        EXPECT_EQ(MmcGetProvSession(), nullptr);
        EXPECT_EQ(NqMMCProv::Current(), nullptr);
    }
}
