// The status map's cases, the messages they name, and the header-list parameter's references.
#include <gtest/gtest.h>

#include <cstring>

#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_status.h"
#include "browser/framework/net/nq_network_event.h"
#include "tests/browser/net/net_layer_fixture.h"

namespace {

class NetStatus : public NetSuite {};

std::string text_of(NqMID* mid) {
    if (!mid) return "(none)";
    std::string s(static_cast<const char*>(NqMidLock(mid)));
    NqMidUnlock(mid);
    NqMidUnref(mid);
    return s;
}

TEST_F(NetStatus, StatusesMapToTheirMessages) {
    struct {
        int32_t status;
        int32_t id;
        const char* text;
        uint32_t asserts;
    } cases[] = {
        {404, 7, "HTTP Error: 404 Not Found", 0},
        {406, 9, "HTTP Error: 406 Not Acceptable", 0},
        {400, 3, "HTTP Error: 400 Bad Request", 0},
        {417, 20, "HTTP Error: 417 Expectation Failed", 0},
        {505, 26, "HTTP Error: 505 HTTP Version", 0},
        {304, 1, "HTTP Error: 304 Not Modified", 0},
        {200, 30, "Network error", 0}, // not in the map
        {4, 30, "Network error", 0},
        {1, 30, "Network error", 0},
        {43, 62, "Item not found", 0},
        {25, 31, "Request canceled", 0},
        {1000, 0, nullptr, 0}, // the last entry: no message
        {0x8000 | (1 << 16), 769, "No GSM service.  Network settings may be incorrect.", 0},
        {0x8000 | (19 << 16), 787, "GSM error, need PIN unlock key #2", 0},
        {0x8000 | (255 << 16), 1023, nullptr, 0},
        {0x8000 | (256 << 16), 30, "Network error", 1}, // past the device range: refused
        {1001, 30, "Network error", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(NqNetStatusResID(c.status), c.id);
        EXPECT_EQ(new_asserts(), c.asserts);
        EXPECT_EQ(text_of(NqNetStatusMessage(c.status)), c.text ? c.text : "(none)");
        new_asserts();
    }
    EXPECT_TRUE(NqNetStatusInMap(1000));
    EXPECT_FALSE(NqNetStatusInMap(1001));
}

TEST_F(NetStatus, AHeaderListParameterHoldsOneReferencePerEventCopy) {
    MimeHeaderList* list = MimeHeaderNew();
    ASSERT_TRUE(MimeHeaderAdd(list, "Content-Type", "text/plain"));
    auto* first = new NqNetworkEvent(NqNetworkEvent::kNetTypeStart, 200, list, 0, nullptr);
    EXPECT_EQ(MimeHeaderRefs(list), 2);
    auto* copy = new NqEvent(*first);
    EXPECT_EQ(MimeHeaderRefs(list), 3);
    MimeHeaderList* read = nullptr;
    ASSERT_TRUE(NqMimeGetHeaderParam(copy, "header", &read));
    EXPECT_EQ(read, list);
    char* type = nullptr;
    EXPECT_EQ(MimeHeaderGetString(read, MimeHeaderNameToId("Content-Type"), &type), 1);
    EXPECT_STREQ(type, "text/plain");
    MimeHeaderFreeString(type);
    EXPECT_FALSE(NqMimeGetHeaderParam(copy, "other", &read));
    delete first;
    EXPECT_EQ(MimeHeaderRefs(list), 2);
    delete copy;
    EXPECT_EQ(MimeHeaderRefs(list), 1);
    MimeHeaderFree(list);
    EXPECT_EQ(new_asserts(), 0u);
}

// A reference-counted stand-in for a request or proxy object.
class Obj : public NqRefCnt {};

TEST_F(NetStatus, NetworkEventValidity) {
    Obj request;
    NqMID* data = NqMidNew(4);
    struct {
        const char* what;
        NqEvent* event;
        bool valid;
    } cases[] = {
        {"start", new NqNetworkEvent(NqNetworkEvent::kNetTypeStart, 200, nullptr, 0, nullptr),
         true},
        {"start with status 0",
         new NqNetworkEvent(NqNetworkEvent::kNetTypeStart, 0, nullptr, 0, nullptr), false},
        {"data", new NqNetworkEvent(NqNetworkEvent::kNetTypeData, data, 0, nullptr), true},
        {"data without data", new NqNetworkEvent(NqNetworkEvent::kNetTypeData, nullptr, 0, nullptr),
         false},
        {"end without r", new NqNetworkEvent(NqNetworkEvent::kNetTypeEnd, 0, nullptr), true},
        {"interrupt without r", new NqNetworkEvent(NqNetworkEvent::kNetTypeInterrupt, 0, nullptr),
         false},
        {"interrupt", new NqNetworkEvent(NqNetworkEvent::kNetTypeInterrupt, 0, &request), true},
        {"error", new NqNetworkEvent(NqNetworkEvent::kNetTypeError, 404, nullptr, data, 0, nullptr),
         true},
        {"proxy", new NqNetworkEvent(NqNetworkEvent::kNetTypeProxy, &request, 3, 0), true},
        {"kind 6", new NqNetworkEvent(NqNetworkEvent::kNetTypeEnd, 0, nullptr), false},
        {"not a network event", new NqEvent(kCustom_NqEvent, 0), false},
    };
    cases[9].event->setFast16(6);
    new_asserts(); // the constructors' reports (status 0)
    uint32_t dropped = NqNetworkEvent::DroppedCount();
    uint32_t invalid_network = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NqNetworkEvent::IsValid(c.event), c.valid);
        EXPECT_EQ(NqNetworkEvent::Checked(c.event) != nullptr, c.valid);
        if (!c.valid && c.event->getType() == kNetwork_NqEvent) invalid_network++;
        delete c.event;
    }
    EXPECT_EQ(NqNetworkEvent::DroppedCount() - dropped, invalid_network);
    NqMidUnref(data);
    EXPECT_EQ(request.RefCount(), 1);
}

} // namespace
