// Push dispatch: the default application, URIs, numeric ids (strict decimal and "0x"
// hexadecimal within 32 bits), refused registrations, continuation data, acknowledgements and
// a transaction dropped unacknowledged (each acknowledgement reaches the push's proxy); the
// collecting listener.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_push.h"
#include "browser/framework/net/nq_net_timer.h"
#include "browser/framework/net/nq_network_event.h"
#include "browser/framework/core/nq_exceptions.h"
#include "tests/browser/net/net_fixture.h"
#include "tests/browser/net/net_layer_fixture.h"
#include "tests/browser/net/recording_proxy.h"

namespace {

// A listener that keeps what reaches it, acknowledging at the end with its result.
class Listener : public NqNetPush {
  public:
    explicit Listener(const char* name) : fName(name) {}
    void onStreamStart(NqNetPushTxn*, int32_t status, MimeHeaderList* headers) override {
        log.push_back(fName + " start " + std::to_string(status));
        MimeHeaderFree(headers);
    }
    void onStreamData(NqNetPushTxn*, NqMID* data) override {
        log.push_back(fName + " data " + std::to_string(NqMidGetSize(data)));
        if (data) NqMidUnref(data);
    }
    void onStreamEnd(NqNetPushTxn* txn) override {
        log.push_back(fName + " end");
        if (fAck >= 0) {
            txn->AddRef(); // ack releases the caller's reference
            txn->ack(fAck);
        }
    }
    std::string fName;
    int32_t fAck = 0;
    static std::vector<std::string> log;
};
std::vector<std::string> Listener::log;

// The pushes come through a recording proxy, which logs the acknowledgements it is given.
class NetPush : public NetSuite {
  protected:
    void SetUp() override {
        NetSuite::SetUp();
        Listener::log.clear();
        NetTimerInit(); // a released proxy waits on the network timer
        ProxyModuleStart();
        fProxy = recording_proxy_new(0);
        ASSERT_NE(fProxy, nullptr);
    }
    void TearDown() override {
        drain();
        ProxyRelease(fProxy);
        ProxyModuleStop();
        NetTimerStop();
        NetSuite::TearDown();
    }
    // The acknowledgements since the last look ("push ID CODE;" each).
    std::string acks() {
        std::string s = recording_proxy_log(fProxy);
        recording_proxy_clear_log(fProxy);
        return s;
    }
    NqNetProxyInstance* fProxy = nullptr;
    // One whole push with the X-Wap-Application-Id text (none: no header); the listener that
    // took it, or "unclaimed".
    std::string push(const char* appId, uint32_t pushID = 1) {
        MimeHeaderList* headers = MimeHeaderNew();
        if (appId) MimeHeaderAdd(headers, "X-Wap-Application-Id", appId);
        NqMID* data = NqMidNew(3);
        int32_t r = NqNetPush::Dispatch(fProxy, pushID, headers, data, true, nullptr);
        drain();
        if (r >= NqNetPush::kNoListener) return "unclaimed";
        std::string who = Listener::log.empty() ? "?" : Listener::log.front();
        Listener::log.clear();
        return who.substr(0, who.find(' '));
    }
};

TEST(PushAppId, StrictDecimalAndHexadecimalWithin32Bits) {
    struct {
        const char* text;
        bool ok;
        uint32_t id;
    } cases[] = {
        {"4", true, 4},
        {"0x4", true, 4},
        {"0X1f", true, 31},
        {"4294967295", true, 0xFFFFFFFFu},
        {"4294967296", false, 0},
        {"0xFFFFFFFF", true, 0xFFFFFFFFu},
        {"0x100000000", false, 0},
        {"0x", false, 0},
        {"", false, 0},
        {"12a", false, 0},
        {"x-wap-application:push.sia", false, 0},
        {"-1", false, 0},
        {" 4", false, 0},
        {"0x0000000004", true, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t id = 99;
        EXPECT_EQ(NqNetPush::ParseAppID(c.text, &id), c.ok);
        if (c.ok) {
            EXPECT_EQ(id, c.id);
        }
    }
}

TEST_F(NetPush, DispatchPicksTheListenerByIdOrUri) {
    // Newest first: the id-0 listener is asked before the URI listener and the id-4 one.
    Listener four("four"), sia("sia"), wml("wml"), zero("zero");
    ASSERT_TRUE(four.SetAppID(4));
    ASSERT_TRUE(sia.SetAppURI("x-wap-application:push.sia"));
    ASSERT_TRUE(wml.SetAppID(NqNetPush::kDefaultAppID));
    ASSERT_TRUE(zero.SetAppID(0));
    struct {
        const char* appId;
        const char* taker;
    } cases[] = {
        {nullptr, "wml"},                      // no id: the id-2 listener
        {"x-wap-application:push.sia", "sia"}, // a URI is no numeric id 0
        {"0x4", "four"},
        {"4", "four"},
        {"0", "zero"},
        {"2", "wml"},
        {"0x100000004", "unclaimed"}, // past 32 bits: no numeric listener
        {"9", "unclaimed"},
        {"x-wap-application:other", "unclaimed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.appId ? c.appId : "(none)");
        EXPECT_EQ(push(c.appId), c.taker);
    }
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(NetPush, TheDefaultUriListenerTakesAPushWithoutId) {
    Listener ua("ua");
    ASSERT_TRUE(ua.SetAppURI(NqNetPush::kDefaultAppURI));
    Listener again("again");
    EXPECT_FALSE(again.SetAppURI(NqNetPush::kDefaultAppURI)); // a second "wml.ua" is refused
    Listener id("id");
    ASSERT_TRUE(id.SetAppID(7));
    EXPECT_FALSE(again.SetAppID(7));
    EXPECT_EQ(push(nullptr), "ua");
}

TEST_F(NetPush, ContinuationDataReachesTheTransactionOfItsPush) {
    Listener l("l");
    ASSERT_TRUE(l.SetAppID(5));
    MimeHeaderList* headers = MimeHeaderNew();
    MimeHeaderAdd(headers, "X-Wap-Application-Id", "5");
    EXPECT_EQ(NqNetPush::Dispatch(fProxy, 9, headers, NqMidNew(2), false, nullptr),
              NqNetPush::kAckPending);
    EXPECT_EQ(NqNetPush::Dispatch(fProxy, 8, nullptr, NqMidNew(4), true, nullptr),
              NqNetPush::kNoTransaction);
    EXPECT_EQ(NqNetPush::Dispatch(fProxy, 9, nullptr, NqMidNew(6), true, nullptr),
              NqNetPush::kAckPending);
    drain();
    EXPECT_EQ(Listener::log,
              (std::vector<std::string>{"l start 200", "l data 2", "l data 6", "l end"}));
    EXPECT_EQ(acks(), "push 9 0;");
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(NetPush, AcknowledgementCodesAndATransactionDroppedUnacknowledged) {
    struct {
        int32_t result;
        const char* calls;
    } cases[] = {{0, "push 1 0;"}, {1, "push 1 4;"}, {2, "push 1 5;"}, {3, "push 1 6;"}};
    for (const auto& c : cases) {
        Listener l("l");
        l.fAck = c.result;
        ASSERT_TRUE(l.SetAppID(3));
        EXPECT_EQ(push("3"), "l");
        EXPECT_EQ(acks(), c.calls);
    }
    EXPECT_EQ(new_asserts(), 0u);
    {
        Listener l("l");
        l.fAck = -1; // never acknowledges
        ASSERT_TRUE(l.SetAppID(3));
        EXPECT_EQ(push("3"), "l");
    }
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_STREQ(DevAssertLast().expression, "!fAckPending");
}

TEST_F(NetPush, AnInvalidNetworkEventIsDroppedNotTakenForAKnownKind) {
    Listener l("l");
    NqNetPushTxn* txn = new NqNetPushTxn(1, nullptr);
    auto* e = new NqNetworkEvent(NqNetworkEvent::kNetTypeEnd, l.getSinkID(), nullptr);
    e->addRefCnt("Txn", txn);
    e->setFast16(6);
    uint32_t dropped = NqNetworkEvent::DroppedCount();
    NqEvent::Post(e);
    drain();
    EXPECT_TRUE(Listener::log.empty());
    EXPECT_EQ(NqNetworkEvent::DroppedCount(), dropped + 1);
    txn->fAckPending = false;
    txn->Release();
}

// A collecting listener that keeps what onPush saw and acknowledges with its result, or throws.
class Collector : public NqNetPushCollector {
  public:
    void onPush(NqNetPushCollectedTxn* txn, MimeHeaderList* headers, NqMID* data) override {
        char* type = nullptr;
        MimeHeaderGetString(headers, MimeHeaderNameToId("Content-Type"), &type);
        fSeen.push_back(std::string(type ? type : "-") + " " + (data ? text_of(data) : "<none>"));
        MimeHeaderFreeString(type);
        if (fThrow) NqThrow(kNqExceptionType, fThrow);
        txn->AddRef();
        txn->ack(0);
    }
    std::vector<std::string> fSeen;
    int32_t fThrow = 0;
};

MimeHeaderList* push_headers(const char* appId, const char* type) {
    MimeHeaderList* headers = MimeHeaderNew();
    MimeHeaderAdd(headers, "X-Wap-Application-Id", appId);
    MimeHeaderAdd(headers, "Content-Type", type);
    return headers;
}

TEST_F(NetPush, ACollectorJoinsThePiecesOfAPushAndAcknowledgesAtItsEnd) {
    Collector c;
    ASSERT_TRUE(c.SetAppID(6));
    // Pieces of two pushes interleaved: each transaction gathers its own.
    EXPECT_EQ(NqNetPush::Dispatch(fProxy, 1, push_headers("6", "text/a"), mid_of("ab"), false,
                                  nullptr),
              NqNetPush::kAckPending);
    EXPECT_EQ(NqNetPush::Dispatch(fProxy, 2, push_headers("6", "text/b"), mid_of("xy"), false,
                                  nullptr),
              NqNetPush::kAckPending);
    NqNetPush::Dispatch(fProxy, 1, nullptr, mid_of("cde"), false, nullptr);
    NqNetPush::Dispatch(fProxy, 2, nullptr, mid_of("z"), true, nullptr);
    NqNetPush::Dispatch(fProxy, 1, nullptr, mid_of("f"), true, nullptr);
    drain();
    // mid_of keeps each text's NUL: the joined blocks hold them too.
    EXPECT_EQ(c.fSeen, (std::vector<std::string>{std::string("text/b xy") + '\0' + "z",
                                                 std::string("text/a ab") + '\0' + "cde" + '\0' +
                                                     "f"}));
    EXPECT_EQ(acks(), "push 2 0;push 1 0;");
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(NetPush, OutOfMemoryInOnPushAcknowledgesWithResultThreeAndGoesOn) {
    Collector c;
    ASSERT_TRUE(c.SetAppID(6));
    c.fThrow = kNqErrOutOfMemory;
    // The framework loop catches what onPush throws on.
    NqNetPush::Dispatch(fProxy, 4, push_headers("6", "text/a"), mid_of("ab"), true, nullptr);
    drain();
    ASSERT_EQ(c.fSeen.size(), 1u);
    EXPECT_EQ(acks(), "push 4 6;"); // result 3: code 6
    EXPECT_EQ(new_asserts(), 0u);
    // Another exception leaves the transaction to its owner: it is dropped unacknowledged.
    c.fThrow = 7;
    NqNetPush::Dispatch(fProxy, 5, push_headers("6", "text/a"), mid_of("ab"), true, nullptr);
    drain();
    EXPECT_EQ(c.fSeen.size(), 2u);
    EXPECT_EQ(acks(), "");
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_STREQ(DevAssertLast().expression, "!fAckPending");
}

} // namespace
