// The HTTP request object on the framework's queue, its response fed by the test as the request
// layer gives it: the events each response posts, the states they leave, the error body's cap,
// the dialogs of the default error handling, abort and retry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_dialog.h"
#include "tests/browser/net/net_fixture.h"
#include "tests/browser/net/net_layer_fixture.h"

namespace {

std::string bytes_of(NqMID* m) {
    if (!m) return "";
    const char* p = static_cast<const char*>(NqMidLock(m));
    std::string s(p, size_t(NqMidGetSize(m)));
    NqMidUnlock(m);
    return s;
}

NqMID* block(const std::string& s) {
    NqMID* m = NqMidNew(int32_t(s.size()));
    memcpy(NqMidLock(m), s.data(), s.size());
    NqMidUnlock(m);
    return m;
}

// Writes down what the owner's side receives; errors also go to the default handling when
// asked.
class Recorder : public NqHTTPRequest {
  public:
    std::vector<std::string> got;
    bool defaultErrors = false;
    void onStart(int32_t status, MimeHeaderList* h) override {
        got.push_back("start " + std::to_string(status) + (h ? " headers" : ""));
        if (h) MimeHeaderFree(h);
    }
    void onData(NqMID* d) override {
        got.push_back("data " + std::to_string(NqMidGetSize(d)));
        NqMidUnref(d);
    }
    void onEnd() override { got.push_back("end"); }
    void onInterrupt() override { got.push_back("interrupt"); }
    void onError(int32_t status, MimeHeaderList* h, NqMID* d) override {
        std::string body = bytes_of(d);
        got.push_back("error " + std::to_string(status) + (h ? " headers " : " ") +
                      std::to_string(body.size()));
        lastBody = body;
        if (defaultErrors) return NqHTTPRequest::onError(status, h, d);
        if (h) MimeHeaderFree(h);
        if (d) NqMidUnref(d);
    }
    std::string lastBody;
};

MimeHeaderList* headers(std::vector<std::pair<const char*, const char*>> list) {
    MimeHeaderList* h = MimeHeaderNew();
    for (auto& [name, value] : list)
        EXPECT_TRUE(MimeHeaderAdd(h, name, value));
    return h;
}

class HttpRequestSuite : public NetSuite {
  protected:
    void SetUp() override {
        NetSuite::SetUp();
        r = new Recorder;
    }
    void TearDown() override {
        r->Abort();
        r->Release();
        NetSuite::TearDown();
    }
    // A response as the request layer gives it: start, the body in pieces, the end.
    void respond(int32_t status, MimeHeaderList* h, const std::vector<std::string>& pieces,
                 int32_t endStatus) {
        r->responseStart(status, h);
        if (h) MimeHeaderFree(h);
        for (const std::string& p : pieces) {
            NqMID* m = block(p);
            r->responseData(m);
            NqMidUnref(m);
        }
        r->responseEnd(endStatus);
        drain();
    }
    Recorder* r = nullptr;
};

} // namespace

// Each response: the events the owner gets and the state it is left in.
TEST_F(HttpRequestSuite, ResponsesPostTheirEventsAndLeaveTheirStates) {
    const std::string big(5000, 'e');
    const struct Case {
        const char* name;
        int32_t status;
        std::vector<std::string> pieces;
        int32_t endStatus;
        std::vector<std::string> events;
        int32_t state;
    } cases[] = {
        {"200 with data", 200, {"ab", "cde"}, 200, {"start 200", "data 2", "data 3", "end"},
         NqHTTPRequest::kStateDone},
        {"204 without data", 204, {}, 204, {"start 204", "end"}, NqHTTPRequest::kStateDone},
        // A partial response: no start event, the state as it was until data comes.
        {"206", 206, {"xy"}, 206, {"data 2", "end"}, NqHTTPRequest::kStateDone},
        // An error status: one error event after the end, the body capped, no data events.
        {"404 over the cap", 404, {big, big}, 404, {"error 404 4096"},
         NqHTTPRequest::kStateError},
        {"404 under the cap", 404, {"not ", "here"}, 404, {"error 404 8"},
         NqHTTPRequest::kStateError},
        {"300 ends done", 300, {"choose"}, 300, {"error 300 6"}, NqHTTPRequest::kStateDone},
        // A success whose end reports a failure (the connection cut): an error without headers.
        {"200 cut", 200, {"abc"}, 6, {"start 200", "data 3", "error 6 0"},
         NqHTTPRequest::kStateError},
        // The high bit of a status is not part of the comparison (the start gives all 16 bits).
        {"0x8000 | 200", 0x8000 | 200, {}, 200, {"start 32968", "end"},
         NqHTTPRequest::kStateDone},
    };
    for (const Case& c : cases) {
        r->Abort();
        r->got.clear();
        r->responseStart(c.status, nullptr);
        if (c.status == 206) {
            EXPECT_EQ(r->state(), NqHTTPRequest::kStateIdle) << c.name;
        }
        for (const std::string& p : c.pieces) {
            NqMID* m = block(p);
            r->responseData(m);
            NqMidUnref(m);
        }
        r->responseEnd(c.endStatus);
        drain();
        EXPECT_EQ(r->got, c.events) << c.name;
        EXPECT_EQ(r->state(), c.state) << c.name;
    }
    // The headers travel with the start and with the error event.
    r->Abort();
    r->got.clear();
    respond(200, headers({{"Content-Type", "text/plain"}}), {"x"}, 200);
    EXPECT_EQ(r->got, (std::vector<std::string>{"start 200 headers", "data 1", "end"}));
    r->Abort();
    r->got.clear();
    respond(404, headers({{"Content-Type", "text/plain"}}), {"x"}, 404);
    EXPECT_EQ(r->got, (std::vector<std::string>{"error 404 headers 1"}));
    EXPECT_EQ(r->lastBody, "x");
}

// The error body keeps the first 4096 bytes when they come in pieces that straddle the cap.
TEST_F(HttpRequestSuite, ErrorBodyKeepsTheFirstBytes) {
    std::vector<std::string> pieces;
    std::string sent;
    for (int i = 0; i < 9; i++) {
        pieces.push_back(std::string(1000, char('a' + i)));
        sent += pieces.back();
    }
    respond(500, nullptr, pieces, 500);
    ASSERT_EQ(r->got, (std::vector<std::string>{"error 500 4096"}));
    EXPECT_EQ(r->lastBody, sent.substr(0, 4096));
}

// Default handling: 401 and 407 open the authentication dialog titled by whether the request
// already carried credentials; without a challenge, the error dialog; 25 (cancelled) none.
TEST_F(HttpRequestSuite, DefaultErrorsOpenTheirDialogs) {
    r->defaultErrors = true;
    const struct {
        int32_t status;
        std::vector<std::pair<const char*, const char*>> headers;
        int32_t title; // 0: the error dialog, -1: none
        int32_t kind;
    } cases[] = {
        {401, {{"WWW-Authenticate", "Basic realm=\"Intranet\""}}, 86, NqNetDialog::kAuthentication},
        {401,
         {{"WWW-Authenticate", "Basic realm=\"Intranet\""}, {"Authorization", "Basic eDp5"}},
         87,
         NqNetDialog::kAuthentication},
        {407, {{"Proxy-Authenticate", "Basic realm=gw"}}, 84, NqNetDialog::kAuthentication},
        {407,
         {{"Proxy-Authenticate", "Basic realm=gw"}, {"Proxy-Authorization", "Basic eDp5"}},
         85,
         NqNetDialog::kAuthentication},
        {401, {}, 0, NqNetDialog::kMessage},                // no challenge: the error dialog
        {401, {{"WWW-Authenticate", "Basic"}}, 0, NqNetDialog::kMessage}, // one without a realm
        {404, {}, 0, NqNetDialog::kMessage},
        {500, {}, 0, NqNetDialog::kMessage},
        {300, {}, 0, NqNetDialog::kMessage},
        {NqHTTPRequest::kCancelled, {}, -1, 0},
    };
    for (const auto& c : cases) {
        r->Abort();
        respond(c.status, headers(c.headers), {}, c.status);
        if (c.title < 0) {
            EXPECT_EQ(r->dialog(), nullptr) << c.status;
            EXPECT_EQ(r->state(), NqHTTPRequest::kStateDone) << c.status;
            continue;
        }
        ASSERT_NE(r->dialog(), nullptr) << c.status;
        EXPECT_EQ(r->dialog()->kind(), c.kind) << c.status;
        EXPECT_EQ(r->dialogTitle(), c.title) << c.status << " " << c.headers.size();
    }
    r->Abort();
    EXPECT_EQ(r->dialog(), nullptr);
}

// Abort returns to idle and drops what the stopped response had queued; starting again and
// retrying need an action.
TEST_F(HttpRequestSuite, AbortDropsQueuedEvents) {
    r->responseStart(200, nullptr);
    NqMID* m = block("data");
    r->responseData(m);
    NqMidUnref(m);
    EXPECT_EQ(r->state(), NqHTTPRequest::kStateData);
    r->Abort(true);
    EXPECT_EQ(r->state(), NqHTTPRequest::kStateIdle);
    drain();
    EXPECT_TRUE(r->got.empty()) << r->got[0];
    // A retry without an action is reported and changes nothing.
    new_asserts();
    r->Retry();
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_EQ(r->state(), NqHTTPRequest::kStateIdle);
    // A URL the request layer cannot reach: the error comes as an event after the start.
    EXPECT_TRUE(r->Get("ftp://nowhere/", 2048, nullptr));
    drain();
    EXPECT_EQ(r->got, (std::vector<std::string>{"error 1 0"}));
    EXPECT_EQ(r->state(), NqHTTPRequest::kStateError);
    // Retry sends the same action again: the same error once more.
    r->got.clear();
    r->Retry();
    drain();
    EXPECT_EQ(r->got, (std::vector<std::string>{"error 1 0"}));
    // A block size of 0 is reported and 1024 used.
    r->got.clear();
    EXPECT_TRUE(r->Get("ftp://nowhere/", 0, nullptr));
    EXPECT_EQ(new_asserts(), 1u);
    drain();
    EXPECT_EQ(r->got, (std::vector<std::string>{"error 1 0"}));
}
