// The browser settings on uidemo's host loop: the tree of the pack with one row per key, the
// scroll step and homepage conversions, the current proxy written and announced only when it
// changes, and a choice stored in the configuration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "browser/apps/browsersettings/NaBrowserSettingsApp.h"
#include "browser/apps/browsersettings/NaCertificateSetting.h"
#include "browser/apps/browsersettings/NaCurrentCertSetting.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/widgets/NqTextView.h"
#include "browser/apps/browsersettings/NaHomepageSetting.h"
#include "browser/apps/browsersettings/NaProxyListSetting.h"
#include "browser/apps/common/NqCommonDialog.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/engine/framework/netwap/wsp_proxy.h"
#include "browser/engine/framework/wapstack/wdp_address.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/apps/common/NqJustifyLayout.h"
#include "browser/apps/settings/NaSettingList.h"
#include "browser/apps/settings/NaSettingOptions.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/security/nq_security.h"
#include "browser/framework/security/nq_x509.h"
#include "browser/framework/view/menu/NqMenuView.h"
#include "browser/framework/view/widget/NqViewLayout.h"
#include "browser/framework/widgets/NqRadioGroupWidget.h"
#include "tests/browser/view/view_fixture.h"

namespace {

class Notified : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        if (NqSysNotifyEvent* n = NqSysNotifyEvent::Cast(e)) resets.push_back(n->GetNetworkReset());
        return true;
    }
    std::vector<int32_t> resets;
};

class BrowserSettings : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        NqJustifyLayout::RegisterFactory();
    }
    void TearDown() override {
        app_ = nullptr;
        NqJustifyLayout::UnregisterFactory();
        ViewSuite::TearDown();
    }
    void launch() {
        app_ = new NaBrowserSettingsApp;
        uidemo::harness_launch(app_);
        uidemo::harness_run(0);
    }
    void request(const char* url) {
        NqServiceEvent* r =
            new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, app_->getSinkID());
        r->setURL(url);
        NqEvent::Post(r);
        uidemo::harness_run(50);
    }
    std::string valueOf(const char* name) {
        NaSettingElement* e = app_->getRoot()->find(name);
        NqString s;
        return e && e->getValueText(&s) ? s.text() : "-";
    }
    NaBrowserSettingsApp* app_ = nullptr;
};

TEST_F(BrowserSettings, TreeKeysAndConversions) {
    const char* const keys[] = {
        "browser:disable.images",    "browser:disable.sound", "browser:disable.objects",
        "browser:homepage",          "ui:font.text-size",     "browser:text.wrap",
        "ui:entry.cycletime",        "browser:scroll.pixels", "browser:http.timeout",
        "browser:ui.SecurityPrompt", "auth:enabled",          "browser:cookie.mode",
        "browser:http.referer",      "browser:disable.title"};
    for (const char* k : keys)
        NqConfigSetString(k, "");
    ASSERT_TRUE(NqConfigSetInt("browser:scroll.pixels", 5));
    ASSERT_TRUE(NqConfigSetString("browser:text.wrap", "word"));
    launch();
    request("bsettings:");
    ASSERT_NE(app_->getRoot(), nullptr);
    EXPECT_STREQ(app_->getTitle(), "Settings");
    for (const char* k : keys) {
        SCOPED_TRACE(k);
        EXPECT_NE(app_->getRoot()->find(k), nullptr);
    }
    auto* look = static_cast<NaSettingList*>(app_->getRoot()->find("lookandfeel"));
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->getSource()->getRowCount(), 6);
    EXPECT_EQ(valueOf("browser:scroll.pixels"), "Single line") << "5 is no step of its own";
    EXPECT_EQ(valueOf("browser:text.wrap"), "Word Boundaries");
    NqConfigSetInt("browser:scroll.pixels", -2);
    EXPECT_EQ(valueOf("browser:scroll.pixels"), "Whole page");

    // Writing a choice stores its own form.
    NaSettingsStore* store = app_->getStore();
    ASSERT_TRUE(store->setString("browser:scroll.pixels", "halfpage"));
    int32_t step = 0;
    ASSERT_TRUE(NqConfigGetInt("browser:scroll.pixels", &step));
    EXPECT_EQ(step, -1);
    EXPECT_EQ(new_asserts(), 0u);
}

// The text entry speed is the option whose own key holds the current text.
TEST_F(BrowserSettings, TextEntrySpeedFollowsTheCurrentText) {
    if (!NqConfigSetString("ui:entry.cycletime.fast", "300"))
        GTEST_SKIP() << "no store owns the ui: keys in this build";
    ASSERT_TRUE(NqConfigSetString("ui:entry.cycletime.medium", "600"));
    ASSERT_TRUE(NqConfigSetString("ui:entry.cycletime.current", "300"));
    launch();
    request("bsettings:");
    EXPECT_EQ(valueOf("ui:entry.cycletime"), "Fast");
    ASSERT_TRUE(app_->getStore()->setString("ui:entry.cycletime", "medium"));
    NqString current;
    ASSERT_TRUE(NqConfigGetNqString("ui:entry.cycletime.current", &current));
    EXPECT_STREQ(current.text(), "600");
}

TEST_F(BrowserSettings, HomepageFallsBackToThePhones) {
    NqConfigDelete("browser:homepage");
    ASSERT_TRUE(NqConfigSetString("phone:homepage", "http://phone.example/"));
    launch();
    request("bsettings:browser:homepage");
    auto* page = static_cast<NaSettingDetails*>(app_->getCurrent());
    ASSERT_STREQ(page->getName(), "browser:homepage");
    std::vector<std::string> shown;
    for (int32_t i = 0; i < page->detailCount(); i++) {
        NqString v;
        shown.push_back(page->readValue(page->detail(i), &v) ? v.text() : "-");
    }
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], "http://phone.example/") << "no homepage of its own";
    EXPECT_EQ(shown[2], "-") << "the free text has no value";
    ASSERT_TRUE(NqConfigSetString("browser:homepage", "http://mine.example/"));
    NqString home;
    ASSERT_TRUE(app_->getStore()->getString("browser:homepage", &home));
    EXPECT_STREQ(home.text(), "http://mine.example/");
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(BrowserSettings, TheCurrentProxyIsAnnouncedOnlyWhenItChanges) {
    ASSERT_TRUE(NqConfigSetString("phone:proxy.current", "1"));
    launch();
    NqSetCurrAppCtx(0);
    Notified* heard = new Notified;
    NqSysEvents_Subscribe(heard->getSinkID(), nullptr);
    NaSettingsStore* store = app_->getStore();
    ASSERT_TRUE(store->setString("phone:proxy.current", "1"));
    uidemo::harness_run(50);
    EXPECT_TRUE(heard->resets.empty()) << "the current proxy chosen again";
    ASSERT_TRUE(store->setString("phone:proxy.current", "2"));
    uidemo::harness_run(50);
    EXPECT_EQ(heard->resets, std::vector<int32_t>{NaBrowserSettingsValueStore::kNetworkResetCode});
    NqString current;
    ASSERT_TRUE(NqConfigGetNqString("phone:proxy.current", &current));
    EXPECT_STREQ(current.text(), "2");
    NqSysEvents_Unsubscribe(heard->getSinkID());
    heard->Release();
}

TEST_F(BrowserSettings, ChoosingAnImageOptionStoresIt) {
    ASSERT_TRUE(NqConfigSetString("browser:disable.images", "0"));
    launch();
    request("bsettings:browser:disable.images");
    auto* images = static_cast<NaSettingOptions*>(app_->getCurrent());
    ASSERT_STREQ(images->getName(), "browser:disable.images");
    ASSERT_NE(images->getGroup(), nullptr);
    EXPECT_EQ(images->getGroup()->getSelected(), 0);
    images->getGroup()->setSelected(1);
    images->act();
    NqString stored;
    ASSERT_TRUE(NqConfigGetNqString("browser:disable.images", &stored));
    EXPECT_STREQ(stored.text(), "1");
    EXPECT_EQ(valueOf("browser:disable.images"), "Don't show images");
    EXPECT_EQ(new_asserts(), 0u);
}

// The keys of an option page: the select key on a focused choice chooses it, as its digit does.
TEST_F(BrowserSettings, SelectAndDigitsChooseAnOption) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        const char* stored;
    } cases[] = {
        {"digit 2", {'2'}, "1"},
        {"down, select", {211, 244}, "1"},
    };
    auto press = [](uint16_t k) {
        uidemo::harness_key(k, true);
        uidemo::harness_key(k, false);
        uidemo::harness_run(50);
    };
    launch();
    request("bsettings:multimedia");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(NqConfigSetString("browser:disable.images", "0"));
        press(244); // opens the first row, Images
        ASSERT_NE(app_->getCurrent(), nullptr);
        ASSERT_STREQ(app_->getCurrent()->getName(), "browser:disable.images");
        for (uint16_t k : c.keys)
            press(k);
        NqString stored;
        ASSERT_TRUE(NqConfigGetNqString("browser:disable.images", &stored));
        EXPECT_STREQ(stored.text(), c.stored);
        EXPECT_STREQ(app_->getCurrent()->getName(), "multimedia") << "the choice closes the page";
    }
    EXPECT_EQ(new_asserts(), 0u);
}

// The proxy list: one row per configured proxy with an address, in index order, shown by its
// address; the current one checked; choosing it again writes and announces nothing, another
// writes its index and announces the change.
TEST_F(BrowserSettings, TheProxyListShowsTheProxiesByAddressAndChoosesByIndex) {
    struct Proxy {
        int index;
        uint8_t ip[4]; // 0.0.0.0: no address stored
    } proxies[] = {{2, {192, 168, 1, 9}}, {0, {10, 0, 0, 1}}, {1, {0, 0, 0, 0}}};
    for (const Proxy& p : proxies) {
        char key[64];
        snprintf(key, sizeof key, "phone:proxy..%d.name", p.index);
        ASSERT_TRUE(NqConfigSetString(key, "wap"));
        snprintf(key, sizeof key, "phone:proxy..%d.address..0.wdp", p.index);
        NqConfigDelete(key);
        if (!p.ip[0]) continue;
        IPv4HostAddress ip = {{p.ip[0], p.ip[1], p.ip[2], p.ip[3]}, 9201};
        WdpAddress wdp;
        IP2WDP(&ip, &wdp);
        char text[128];
        ASSERT_TRUE(WspAddressToText(&wdp, text, int32_t(sizeof text)));
        ASSERT_TRUE(NqConfigSetString(key, text));
    }
    ASSERT_TRUE(NqConfigSetString("phone:proxy.current", "2"));
    launch();
    request("bsettings:phone:proxy.current");
    auto* list = static_cast<NaSettingOptions*>(app_->getCurrent());
    ASSERT_NE(list, nullptr);
    ASSERT_STREQ(list->getName(), "phone:proxy.current");
    std::vector<std::string> rows;
    for (int32_t i = 0; i < list->optionCount(); i++)
        rows.push_back(std::string(list->option(i)->value.text()) + " " +
                       list->option(i)->title.text());
    EXPECT_EQ(rows, (std::vector<std::string>{"0 10.0.0.1", "2 192.168.1.9"}));
    ASSERT_NE(list->getGroup(), nullptr);
    EXPECT_EQ(list->getGroup()->getSelected(), 1) << "the current proxy is checked";

    // The listener lives in the system's context; the choices are made in the settings'.
    int32_t appCtx = NqGetCurrAppCtx();
    NqSetCurrAppCtx(0);
    Notified* heard = new Notified;
    NqSysEvents_Subscribe(heard->getSinkID(), nullptr);
    NqSetCurrAppCtx(appCtx);
    // The current one chosen again, then another (the page's quit waits for the loop): one
    // announcement, for the second.
    list->act();
    list->getGroup()->setSelected(0);
    list->act();
    uidemo::harness_run(50);
    EXPECT_EQ(heard->resets, std::vector<int32_t>{NaBrowserSettingsValueStore::kNetworkResetCode});
    NqString current;
    ASSERT_TRUE(NqConfigGetNqString("phone:proxy.current", &current));
    EXPECT_STREQ(current.text(), "0");
    NqSysEvents_Unsubscribe(heard->getSinkID());
    heard->Release();

    NqString label;
    ASSERT_TRUE(NaProxyListSetting::Label(NaProxyListSetting::kNumbered, 3, &label));
    EXPECT_STREQ(label.text(), "Proxy 3");
    EXPECT_EQ(new_asserts(), 0u);
}

// The homepage page's "Default" soft key asks first; Yes copies the phone's default into the
// browser's homepage, No leaves it.
TEST_F(BrowserSettings, DefaultSetsThePhonesHomepageAfterYes) {
    struct Case {
        int32_t response;
        const char* homepage;
    } cases[] = {{NqCommonDialog::kNegative, "http://mine.example/"},
                 {NqCommonDialog::kPositive, "http://default.example/"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.response);
        ASSERT_TRUE(NqConfigSetString("browser:homepage", "http://mine.example/"));
        ASSERT_TRUE(NqConfigSetString("phone:homepage.user.default", "http://default.example/"));
        launch();
        request("bsettings:browser:homepage");
        NaSettingElement* page = app_->getCurrent();
        ASSERT_NE(page, nullptr);
        ASSERT_STREQ(page->getName(), "browser:homepage");
        std::vector<std::string> labels;
        for (NqSKItem* i = page->getView()->getSoftKeys()->first(); i; i = i->fNext)
            labels.push_back(i->getLabel() ? i->getLabel() : "");
        EXPECT_NE(std::find(labels.begin(), labels.end(), "Default"), labels.end());
        NqEvent::Post(new NqCmdEvent(NaHomepageSetting::kDefaultCommand, 0, app_->getSinkID()));
        uidemo::harness_run(50);
        NqString home;
        ASSERT_TRUE(NqConfigGetNqString("browser:homepage", &home));
        EXPECT_STREQ(home.text(), "http://mine.example/") << "nothing before the answer";
        NqEvent* answer = NqCommonDialog::NewEvent(c.response, app_->getSinkID());
        answer->addInt(NaSettingElement::kDialogParam, NaHomepageSetting::kDialogMarker);
        NqEvent::Post(answer);
        uidemo::harness_run(50);
        ASSERT_TRUE(NqConfigGetNqString("browser:homepage", &home));
        EXPECT_STREQ(home.text(), c.homepage);
        EXPECT_EQ(app_->getCurrent(), page) << "the page stays open";
        NqApplication::requestQuit(app_, true, false);
        uidemo::harness_run(50);
    }
}

// Without a secure connection the current certificates page says so.
TEST_F(BrowserSettings, NoCurrentCertificateWithoutASecureConnection) {
    launch();
    request("bsettings:currentcerts");
    auto* current = static_cast<NaCurrentCertSetting*>(app_->getCurrent());
    ASSERT_NE(current, nullptr);
    ASSERT_STREQ(current->getName(), "currentcerts");
    EXPECT_EQ(current->getMenu(), nullptr);
    ASSERT_NE(current->getView(), nullptr);
    auto* message = static_cast<NqTextView*>(current->getView()->findByName("message", nullptr));
    ASSERT_NE(message, nullptr);
    NqString text;
    message->getText(&text);
    EXPECT_STREQ(text.text(), "This session was not established using a certificate");
    // The WTLS root list is the same page over the trusted WTLS certificates, of which this
    // system keeps none: an empty list, not the notice.
    NqRODom dom;
    const char tree[] = "<setting type=\"rootcerts-wtls\" name=\"wtls\" label=\"WTLS\"/>";
    ASSERT_TRUE(dom.parseText(tree, int32_t(sizeof tree - 1), nullptr, true));
    NaSettingElement* wtls = app_->createElement(&dom, dom.getRootNode());
    ASSERT_NE(wtls, nullptr);
    app_->Open(wtls);
    uidemo::harness_run(50);
    ASSERT_EQ(app_->getCurrent(), wtls);
    auto* roots = static_cast<NaCurrentCertSetting*>(wtls);
    ASSERT_NE(roots->getMenu(), nullptr);
    EXPECT_EQ(roots->getSource()->getRowCount(), 0);
    app_->Pop();
    uidemo::harness_run(50);
    wtls->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

// Two roots made by openssl req -x509, one without a common name: listed by CN, else by
// organisation; Disable moves one to the store's disabled list (what the next handshake sees)
// and Enable brings it back.
TEST_F(BrowserSettings, RootCertificatesAreListedByNameAndSwitchedInTheStore) {
    char dir[] = "/tmp/bsettings_certs.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string d = dir;
    const char* const subjects[] = {"/C=DE/O=Alpha Org/CN=Alpha Root", "/C=DE/O=Beta Trust"};
    std::vector<std::string> ders;
    for (int i = 0; i < 2; i++) {
        std::string der = d + "/root" + std::to_string(i) + ".der";
        std::string cmd = "openssl req -x509 -newkey rsa:1024 -nodes -days 30 -keyout " + d +
                          "/key" + std::to_string(i) + ".pem -outform DER -out " + der +
                          " -subj '" + subjects[i] + "' >/dev/null 2>&1";
        if (system(cmd.c_str()) != 0) GTEST_SKIP() << "openssl cannot make the roots";
        FILE* f = fopen(der.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::string bytes;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            bytes.append(buf, n);
        fclose(f);
        ders.push_back(bytes);
    }
    std::string rm = "rm -rf " + d;
    ASSERT_EQ(system(rm.c_str()), 0);
    NqSecurity_Start();
    for (int i = 0; i < 2; i++) {
        std::string key = "phone:tls.x509.rootcert.." + std::to_string(i);
        ASSERT_TRUE(NqConfigSetBinary(key.c_str(), ders[size_t(i)].data(),
                                      int32_t(ders[size_t(i)].size())));
    }
    NqSecurityReclaim(0, 1, nullptr); // the next acquire reads the roots just stored
    launch();
    request("bsettings:rootcerts");
    auto* list = static_cast<NaCertificateSetting*>(app_->getCurrent());
    ASSERT_NE(list, nullptr);
    ASSERT_STREQ(list->getName(), "rootcerts");
    auto rows = [&]() {
        std::map<std::string, std::string> got;
        NaRootCertSource* src = list->getSource();
        for (int32_t r = 0; r < src->getRowCount(); r++) {
            NqString name, state;
            src->getString(&name, 0, r);
            src->getString(&state, 1, r);
            got[name.text()] = state.text();
        }
        return got;
    };
    auto row_of = [&](const char* name) {
        for (int32_t r = 0; r < list->getSource()->getRowCount(); r++)
            if (!strcmp(list->getSource()->nameAt(r), name)) return r;
        return int32_t(-1);
    };
    std::map<std::string, std::string> got = rows();
    EXPECT_EQ(got["Alpha Root"], "Enabled") << "by its common name";
    EXPECT_EQ(got["Beta Trust"], "Enabled") << "by its organisation";
    int32_t beta = row_of("Beta Trust");
    ASSERT_GE(beta, 0);
    list->getMenu()->setSelection(beta);
    EXPECT_TRUE(list->setSelectedEnabled(false));
    EXPECT_EQ(rows()["Beta Trust"], "Disabled");
    EXPECT_EQ(rows()["Alpha Root"], "Enabled");
    // The store itself refuses it now: only the disabled list holds it.
    NqX509Store* store = AcquireGlobalRootStore();
    NqX509* disabled[8];
    int32_t n = NqSecurityGetCerts(store, disabled, 8, kNqCertsDisabled);
    ASSERT_EQ(n, 1);
    NqMID* subject = disabled[0]->GetSubject();
    ASSERT_NE(subject, nullptr);
    NqString name;
    NaRootCertSource::NameOf(static_cast<const char*>(NqMidGetPtr(subject)), &name);
    NqMidDelete(subject);
    EXPECT_STREQ(name.text(), "Beta Trust");
    NqSecurityReleaseRootStore();
    beta = row_of("Beta Trust");
    list->getMenu()->setSelection(beta);
    EXPECT_TRUE(list->setSelectedEnabled(true));
    EXPECT_EQ(rows()["Beta Trust"], "Enabled");
    // A secure page whose chain is the root store's certificates: the current certificates
    // list the two by the same names and keep their details.
    NaCurrentCertSetting::SetChainSource(TVGetTlsRootCerts);
    request("bsettings:currentcerts");
    auto* current = static_cast<NaCurrentCertSetting*>(app_->getCurrent());
    ASSERT_NE(current, nullptr);
    ASSERT_STREQ(current->getName(), "currentcerts");
    ASSERT_NE(current->getMenu(), nullptr);
    std::vector<std::string> names;
    for (int32_t r = 0; r < current->getSource()->getRowCount(); r++) {
        NqString name;
        EXPECT_TRUE(current->getSource()->getString(&name, 0, r));
        names.push_back(name.text());
        EXPECT_NE(std::string(current->getSource()->detailsAt(r)).find("Subject:\n"),
                  std::string::npos);
    }
    for (const char* want : {"Alpha Root", "Beta Trust"})
        EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;
    NaCurrentCertSetting::SetChainSource(nullptr);
    NqApplication::requestQuit(app_, true, false);
    uidemo::harness_run(50);
    for (int i = 0; i < 2; i++)
        NqConfigDelete(("phone:tls.x509.rootcert.." + std::to_string(i)).c_str());
    NqSecurity_Stop();
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
