// What the callers of the request road hand to a start: the start takes the record's URL,
// headers, Referer and body over and the action's end releases them, so a caller that let its
// own references go after a start released them twice. Run on the real request manager; the
// handle checks count every release of a handle already freed.
#include <gtest/gtest.h>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/services/browser_services.h"
#include "tests/browser/request/request_fixture.h"

namespace {

class CallerReferences : public RequestSuite {
  protected:
    void SetUp() override {
        RequestSuite::SetUp();
        ReqManStart();
        new_asserts();
    }
    void TearDown() override {
        stop();
        RequestSuite::TearDown();
    }
    // Stops the manager and its sink: every action still held ends and is freed.
    void stop() {
        if (stopped_) return;
        stopped_ = true;
        drain();
        ReqManStop();
        ReqManSinkStop();
        drain();
    }
    bool stopped_ = false;
};

// The provisioning boot fetch of a trusted handset: its URL (read from the settings) goes to
// the request, which fails here (no proxy is provisioned) and releases it at its end.
TEST_F(CallerReferences, TheProvisioningBootFetchGivesItsUrlToTheRequest) {
    ASSERT_TRUE(ReqManGetAvailable());
    BrowserSetProvisioningTrusted(1);
    const char url[] = "http://boot.test/prov";
    BrowserConfigSet("browser:boot.url", url, int32_t(sizeof url), 0);
    ASSERT_EQ(BrowserProvisioningTrusted(), 1);
    NqMID* set = BrowserConfigGet("browser:boot.url");
    ASSERT_NE(set, nullptr);
    EXPECT_STREQ(static_cast<const char*>(NqMidGetPtr(set)), url);
    NqMidUnref(set);
    BrowserProvisioningBoot();
    drain();
    wait(10);
    stop(); // the request still waits for a proxy: it ends with the manager
    EXPECT_EQ(new_asserts(), 0u) << "a handle released after the request freed it";
    EXPECT_TRUE(NqMidIntegrityCheck());
}

} // namespace
