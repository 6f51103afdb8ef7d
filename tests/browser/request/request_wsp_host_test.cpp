// WSP replies on the request road over a recording proxy: the messages an agent hands the
// manager (events 72, 120 and 81, with WSP status octets, content types and headers as a gateway
// encodes them) become the running action's response, whole or group by group; messages for an
// action that is not running are only freed.
#include <gtest/gtest.h>

#include <string>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/request/request_wsp.h"
#include "browser/engine/framework/wsp/nags_reply.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "tests/browser/request/request_fixture.h"

namespace {

std::string& heard() {
    static std::string s;
    return s;
}

std::string text(NqMID* m) {
    if (!m) return "";
    const char* p = static_cast<const char*>(NqMidGetPtr(m));
    return std::string(p, size_t(NqMidGetSize(m)));
}

std::string header(NqMID* list, int32_t id) {
    NqMID* v = MimeHeaderGet(list, id);
    std::string s = v ? text(v).c_str() : "-";
    NqMidUnref(v);
    return s;
}

bool gRefuseHeaders;

int32_t on_headers(NqMID*, int32_t status, NqMID* headers) {
    heard() += "headers " + std::to_string(status);
    if (status >= 100)
        heard() += " " + header(headers, kHeaderContentType) + " cc=" + header(headers, 10);
    heard() += ";";
    return gRefuseHeaders ? 0 : 1;
}
int32_t on_data(NqMID*, NqMID* data) {
    heard() += "data " + text(data) + ";";
    return 1;
}
void on_end(NqMID*, int32_t status) {
    heard() += "end " + std::to_string(status) + ";";
}
// Pieces under four bytes that are not the last wait for more.
const RequestStreamTable kStream = {on_headers, on_data, on_end, 4};

int gCancels;
void count_cancel(NqNetProxyInstance*, NqMID*) {
    gCancels++;
}

// A gateway's reply parts: text/vnd.wap.wml (0x88), Cache-Control (0x88) no-cache (0x80).
const uint8_t kContentType[] = {0x88};
const uint8_t kHeaders[] = {0x88, 0x80};

// A message as an agent makes it: content type, headers, then the data.
NqMID* message(NqMID* action, uint8_t type, uint8_t status, const std::string& data,
               int32_t total = -1, bool withHead = true) {
    std::string bytes;
    uint16_t offsets[6] = {};
    if (withHead) {
        bytes.append(reinterpret_cast<const char*>(kContentType), sizeof kContentType);
        offsets[1] = sizeof kContentType;
        offsets[2] = uint16_t(bytes.size());
        bytes.append(reinterpret_cast<const char*>(kHeaders), sizeof kHeaders);
        offsets[3] = sizeof kHeaders;
    }
    offsets[4] = uint16_t(bytes.size());
    bytes += data;
    offsets[5] = uint16_t(data.size());
    return NagsReplyNew(action, type, status, total, reinterpret_cast<const uint8_t*>(bytes.data()),
                        int32_t(bytes.size()), offsets);
}

class WspReplies : public RequestSuite {
  protected:
    void SetUp() override {
        RequestSuite::SetUp();
        heard().clear();
        gRefuseHeaders = false;
        gCancels = 0;
        ReqManStart();
        methods_ = kRecMethods;
        methods_.CancelRequest = count_cancel;
        proxy_ = rec_proxy(0, kProxyConnected);
        proxy_->fMethods = &methods_;
    }
    void TearDown() override {
        if (action_) RequestRelease(action_);
        drain();
        ReqManStop();
        RequestSuite::TearDown();
    }
    // A running action on the proxy with the stream consumer.
    void begin() {
        RequestAction r = record("http://a.test/deck.wml", 'w', proxy_, true);
        r.stream = ptr_word(&kStream);
        action_ = RequestStart(&r);
        drain();
        ASSERT_TRUE(RequestIsRunning(action_));
    }
    // Hands the message on as the manager's network event and says whether it was freed.
    bool hand(int32_t code, NqMID* m) {
        NqMidRef(m);
        ReqManHandleEvent(code, m);
        drain();
        bool freed = NqMidGetRefs(m) == 1;
        NqMidUnref(m);
        return freed;
    }
    NqNetProxyMethods methods_;
    NqNetProxyInstance* proxy_ = nullptr;
    NqMID* action_ = nullptr;
};

TEST_F(WspReplies, AWholeReplyIsTheResponseWithItsStatusHeadersAndBody) {
    const struct {
        uint8_t wsp;
        const char* heard;
    } rows[] = {
        {0x20, "headers 200 text/vnd.wap.wml cc=No-Cache;data <wml/>;end 200;"},
        {0x44, "headers 404 text/vnd.wap.wml cc=No-Cache;data <wml/>;end 404;"},
        {0x60, "headers 500 text/vnd.wap.wml cc=No-Cache;data <wml/>;end 500;"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.wsp);
        heard().clear();
        begin();
        EXPECT_TRUE(hand(72, message(action_, kNagsReplyWhole, row.wsp, "<wml/>")));
        EXPECT_EQ(heard(), row.heard);
        EXPECT_FALSE(RequestIsRunning(action_));
        RequestRelease(action_);
        action_ = nullptr;
        drain();
    }
    EXPECT_EQ(gCancels, 0);
}

TEST_F(WspReplies, GroupsJoinWhileTheConsumerAsksForMore) {
    begin();
    EXPECT_TRUE(hand(120, message(action_, kNagsReplyFirst, 0x20, "ab", 40)));
    EXPECT_EQ(heard(), "headers 200 text/vnd.wap.wml cc=No-Cache;");
    EXPECT_TRUE(hand(120, message(action_, kNagsReplyMiddle, 0, "c", -1, false)));
    EXPECT_EQ(heard(), "headers 200 text/vnd.wap.wml cc=No-Cache;");
    EXPECT_TRUE(hand(120, message(action_, kNagsReplyMiddle, 0, "defg", -1, false)));
    EXPECT_TRUE(hand(120, message(action_, kNagsReplyLast, 0, "h", -1, false)));
    EXPECT_EQ(heard(), "headers 200 text/vnd.wap.wml cc=No-Cache;data abcdefg;data h;end 200;");
    EXPECT_FALSE(RequestIsRunning(action_));
    // A group after the end belongs to no running action: only freed.
    heard().clear();
    EXPECT_TRUE(hand(120, message(action_, kNagsReplyLast, 0, "late", -1, false)));
    EXPECT_TRUE(hand(72, message(action_, kNagsReplyWhole, 0x20, "late")));
    EXPECT_EQ(heard(), "");
    EXPECT_EQ(gCancels, 0);
}

TEST_F(WspReplies, ARefusedStartCancelsAtTheProxyAndLaterGroupsAreDropped) {
    begin();
    gRefuseHeaders = true;
    EXPECT_TRUE(hand(120, message(action_, kNagsReplyFirst, 0x20, "ab")));
    EXPECT_EQ(gCancels, 1);
    EXPECT_FALSE(RequestIsRunning(action_));
    heard().clear();
    EXPECT_TRUE(hand(120, message(action_, kNagsReplyMiddle, 0, "cd", -1, false)));
    EXPECT_EQ(heard(), "");
}

TEST_F(WspReplies, AFailureEndsTheRunningActionWithItsCode) {
    begin();
    RequestWspFailure(action_, 18);
    drain();
    EXPECT_EQ(heard(), "headers 18;end 18;");
    heard().clear();
    RequestWspFailure(action_, 18); // no longer running
    RequestWspFailure(nullptr, 1);
    EXPECT_EQ(heard(), "");
}

TEST_F(WspReplies, AGroupOfAnotherTypeIsReportedAndFreed) {
    begin();
    uint32_t asserts = DevAssertCount();
    EXPECT_TRUE(hand(120, message(action_, kNagsReplyWhole, 0x20, "x")));
    EXPECT_EQ(DevAssertCount(), asserts + 1);
    EXPECT_STREQ(DevAssertLast().expression, "msgType == CAppMidSegRcvd || msgType == CAppSegEnd");
    EXPECT_TRUE(RequestIsRunning(action_));
    EXPECT_EQ(heard(), "");
}

class WspReplyReader : public NetSuite {};

TEST_F(WspReplyReader, TheLengthIsTheTotalLessTheEncodedHeaders) {
    const struct {
        int32_t total;
        int32_t length;
    } rows[] = {{40, 37}, {3, 0}, {2, -1}, {-1, -1}}; // the data starts at octet 3
    for (const auto& row : rows) {
        SCOPED_TRACE(row.total);
        NqMID* m = message(nullptr, kNagsReplyFirst, 0x22, "xy", row.total);
        int32_t status, length;
        NqMID *headers, *body;
        ASSERT_TRUE(RequestWspDecodeReply(m, &status, &headers, &body, &length));
        EXPECT_EQ(status, 202);
        EXPECT_EQ(length, row.length);
        EXPECT_EQ(text(body), "xy");
        EXPECT_EQ(header(headers, kHeaderContentType), "text/vnd.wap.wml");
        MimeHeaderFree(headers);
        NqMidUnref(body);
        NqMidUnref(m);
    }
    // Bytes that are not a message give nothing.
    NqMID* bad = NqMidFromChars("short", 5, 4);
    int32_t status = 1, length = 1;
    NqMID* headers = bad;
    NqMID* body = bad;
    EXPECT_FALSE(RequestWspDecodeReply(bad, &status, &headers, &body, &length));
    EXPECT_EQ(headers, nullptr);
    EXPECT_EQ(body, nullptr);
    EXPECT_EQ(length, -1);
    NqMidUnref(bad);
}

} // namespace
