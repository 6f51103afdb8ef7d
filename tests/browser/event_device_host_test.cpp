// Legacy device events, held keys, the key action helper, the framework timers and the system
// notifications.
#include <gtest/gtest.h>

#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_key_helper.h"
#include "browser/framework/event/nq_legacy_events.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/event/nq_timer.h"
#include "tests/browser/event_fixture.h"

namespace {

class DeviceSuite : public EventSuite {
  protected:
    void SetUp() override {
        EventSuite::SetUp();
        NqSysEvents_Start();
        gDevLegacyEventsEnabled = 1;
        for (int i = 0; i < 4; i++)
            sinks_[i] = new LogSink;
        NqEvent::SetReceiver(kFrontApp_Receiver, sinks_[0]->getSinkID());
        NqEvent::SetReceiver(kWdpSms_Receiver, sinks_[1]->getSinkID());
        NqEvent::SetReceiver(kInternet_Receiver, sinks_[2]->getSinkID());
        NqEvent::SetReceiver(kNetworkEvent_Receiver, sinks_[3]->getSinkID());
    }
    void TearDown() override {
        drain();
        for (LogSink* s : sinks_)
            s->Release();
        gDevLegacyEventsEnabled = 0;
        NqSysEvents_Stop();
        NqTimer_SetClock(nullptr);
        EventSuite::TearDown();
    }
    uint32_t id(int i) { return sinks_[i]->getSinkID(); }
    LogSink* sinks_[4];
};

// --- legacy events ----------------------------------------------------------------------------

TEST_F(DeviceSuite, LegacyCodesReachTheirReceivers) {
    struct {
        int32_t code;
        int receiver; // -1: nothing posted
    } cases[] = {{6, 3},  {27, 3}, {28, 3}, {49, 3}, {10, 1}, {15, 1}, {17, 1}, {19, 1},
                 {44, 1}, {45, 1}, {21, 2}, {22, 2}, {23, 2}, {75, 2}, {3, -1}, {76, -1},
                 {-1, -1}, {1000, -1}};
    for (auto& c : cases) {
        deliveries().clear();
        uint32_t before = DevAssertCount();
        int32_t r = DevPostLegacyEvent(c.code, 0x12345678);
        drain();
        if (c.receiver < 0) {
            EXPECT_EQ(r, -1) << c.code;
            EXPECT_TRUE(deliveries().empty()) << c.code;
            EXPECT_EQ(DevAssertCount(), before + 1) << c.code;
            continue;
        }
        EXPECT_EQ(r, 0) << c.code;
        ASSERT_EQ(deliveries().size(), 1u) << c.code;
        EXPECT_EQ(deliveries()[0].sink, id(c.receiver)) << c.code;
        EXPECT_EQ(deliveries()[0].type, kCustom_NqEvent);
        EXPECT_EQ(deliveries()[0].fast16, c.code);
        EXPECT_EQ(deliveries()[0].fast32, 0x12345678u);
    }
    new_asserts();
}

TEST_F(DeviceSuite, LegacyEventsBeforeRunLevelZeroPostNothing) {
    gDevLegacyEventsEnabled = 0;
    EXPECT_EQ(DevPostLegacyEvent(1, 53), -1);
    EXPECT_EQ(DevPostLegacyEvent(6, 0), -1);
    EXPECT_EQ(gMsgCount, 0);
    EXPECT_EQ(NqEvent_HeldKeyCount(), 0);
}

TEST_F(DeviceSuite, UnicodeAndClickEvents) {
    EXPECT_EQ(DevPostLegacyEvent(2, 0x4E2D), 0);
    // State 1, x 100, y 200 in bits 25-24, 23-12 and 11-0.
    EXPECT_EQ(DevPostLegacyEvent(14, 1 << 24 | 100 << 12 | 200), 0);
    EXPECT_EQ(DevPostLegacyEvent(14, 3 << 24 | 0xFFF << 12 | 0xFFF), 0);
    NqEvent* e;
    NqEventQueue& q = NqEvent_SystemQueue()->queue();
    ASSERT_TRUE(q.Take(&e));
    EXPECT_EQ(e->getType(), kUnicode_NqEvent);
    EXPECT_EQ(e->getSinkID(), id(0));
    EXPECT_EQ(NqUnicodeEvent::GetChar(e), 0x4E2Du);
    delete e;
    ASSERT_TRUE(q.Take(&e));
    NqClickEvent* c = NqClickEvent::Cast(e);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getState(), 1);
    EXPECT_EQ(c->getX(), 100 << 16);
    EXPECT_EQ(c->getY(), 200 << 16);
    delete e;
    ASSERT_TRUE(q.Take(&e));
    EXPECT_EQ(NqClickEvent::Cast(e)->getState(), 3);
    EXPECT_EQ(NqClickEvent::Cast(e)->getX(), 0xFFF << 16);
    delete e;
}

std::vector<uint16_t> keys_for(uint32_t sink, uint16_t type) {
    std::vector<uint16_t> k;
    for (const Delivery& d : deliveries())
        if (d.sink == sink && d.type == type) k.push_back(d.fast16);
    return k;
}

TEST_F(DeviceSuite, KeyUpReachesTheSinkThatGotTheKeyDown) {
    EXPECT_EQ(DevPostLegacyEvent(1, 5), 0);
    NqEvent::SetReceiver(kFrontApp_Receiver, id(1)); // the front application changes
    EXPECT_EQ(DevPostLegacyEvent(43, 5), 0);
    drain();
    EXPECT_EQ(keys_for(id(0), kKey_NqEvent), std::vector<uint16_t>{5});
    EXPECT_EQ(keys_for(id(0), kKeyUp_NqEvent), std::vector<uint16_t>{5});
    EXPECT_TRUE(deliveries().size() == 2);
    EXPECT_EQ(NqEvent_HeldKeyCount(), 0);
}

TEST_F(DeviceSuite, SecondKeyDownReleasesTheFirstReceiver) {
    DevPostLegacyEvent(1, 7);
    NqEvent::SetReceiver(kFrontApp_Receiver, id(1));
    DevPostLegacyEvent(1, 7);
    DevPostLegacyEvent(43, 7);
    drain();
    ASSERT_EQ(deliveries().size(), 4u);
    uint32_t order[4][2] = {{id(0), kKey_NqEvent},
                            {id(0), kKeyUp_NqEvent},
                            {id(1), kKey_NqEvent},
                            {id(1), kKeyUp_NqEvent}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(deliveries()[size_t(i)].sink, order[i][0]) << i;
        EXPECT_EQ(deliveries()[size_t(i)].type, order[i][1]) << i;
    }
}

TEST_F(DeviceSuite, SixteenKeysAreHeldAndTheSeventeenthIsDropped) {
    for (int k = 1; k <= 17; k++)
        DevPostLegacyEvent(1, 100 + k);
    EXPECT_EQ(NqEvent_HeldKeyCount(), 16);
    DevPostLegacyEvent(43, 117); // the dropped key's up: nothing
    for (int k = 1; k <= 16; k++)
        DevPostLegacyEvent(43, 100 + k);
    drain();
    EXPECT_EQ(keys_for(id(0), kKey_NqEvent).size(), 16u);
    std::vector<uint16_t> ups = keys_for(id(0), kKeyUp_NqEvent);
    EXPECT_EQ(ups.size(), 16u);
    for (uint16_t u : ups)
        EXPECT_NE(u, 117);
    EXPECT_EQ(NqEvent_HeldKeyCount(), 0);
}

TEST_F(DeviceSuite, KeyNormalisationAndJavaKeys) {
    EXPECT_EQ(DevMapJavaKey(27), 229);
    EXPECT_EQ(DevMapJavaKey(8), 229);
    DevPostLegacyEvent(1, DevMapJavaKey(27));
    DevPostLegacyEvent(43, DevMapJavaKey(8));
    drain();
    EXPECT_EQ(keys_for(id(0), kKey_NqEvent), std::vector<uint16_t>{224});
    EXPECT_EQ(keys_for(id(0), kKeyUp_NqEvent), std::vector<uint16_t>{224});
    struct {
        int64_t java;
        int32_t key;
    } cases[] = {{37, 232},  {38, 210},  {39, 233}, {40, 211}, {48, 48},   {57, 57},
                 {112, 212}, {114, 244}, {115, 213}, {118, 208}, {121, 225}, {151, 42},
                 {520, 35},  {57504, 192}, {16, 0},  {20, 0},   {57459, 0},  {47, -1},
                 {58, -1},   {-27, -1},  {27 + (int64_t(1) << 32), -1}, {INT64_MIN, -1}};
    for (auto& c : cases)
        EXPECT_EQ(DevMapJavaKey(c.java), c.key) << c.java;
    // A consumed key (0) posts nothing; a key beyond 16 bits is refused.
    deliveries().clear();
    EXPECT_EQ(DevPostLegacyEvent(1, 0), 0);
    EXPECT_EQ(DevPostLegacyEvent(1, 0x10005), -1);
    EXPECT_EQ(DevPostLegacyEvent(43, -1), -1);
    drain();
    EXPECT_TRUE(deliveries().empty());
    EXPECT_EQ(new_asserts(), 0u);
}

// --- the key helper ---------------------------------------------------------------------------

struct Action {
    uint16_t key, action;
    int32_t kind;
};
std::vector<Action> g_actions;
bool g_first_answer = true;
bool act(uint16_t key, uint16_t action, int32_t kind, uint32_t context) {
    EXPECT_EQ(context, 0xC0FFEEu);
    g_actions.push_back({key, action, kind});
    return kind == 0 ? g_first_answer : true;
}

TEST_F(DeviceSuite, KeyHelperShortAndLongActions) {
    static const NqKeyRange ranges[] = {
        {48, 57, 1, 2, 3},   // digits: first press, short and long
        {210, 213, 0, 4, 0}, // arrows: short only, on every repeat
        {0, 0, 0, 0, 0},
    };
    NqKeyHandlerHelper h;
    NqKeyHandlerHelper::Init(&h, ranges, act, 0xC0FFEE);
    auto down = [&](uint16_t k, uint8_t state, uint16_t repeat) {
        NqKeyEvent e(k, 0, state, 0, repeat);
        return NqKeyHandlerHelper::HandleEvent(&h, &e);
    };
    auto up = [&](uint16_t k) {
        NqKeyUpEvent e(k, 0);
        return NqKeyHandlerHelper::HandleEvent(&h, &e);
    };
    auto kinds = [&] {
        std::vector<int> k;
        for (Action& a : g_actions)
            k.push_back(a.kind * 10 + a.action);
        g_actions.clear();
        return k;
    };
    // A tap of a key with a long action: first press, then the short action on release.
    g_actions.clear();
    EXPECT_TRUE(down(50, 0, 0));
    EXPECT_TRUE(down(50, 0, 1)); // an ordinary repeat waits for the decision
    EXPECT_TRUE(up(50));
    EXPECT_EQ(kinds(), (std::vector<int>{1, 12}));
    // Held long: the long action once, no short action on release.
    EXPECT_TRUE(down(51, 0, 0));
    EXPECT_TRUE(down(51, 1, 1));
    EXPECT_TRUE(down(51, 1, 2));
    EXPECT_TRUE(up(51));
    EXPECT_EQ(kinds(), (std::vector<int>{1, 23}));
    // A key without a long action: the short action on every repeat, none on release.
    EXPECT_TRUE(down(210, 0, 0));
    EXPECT_TRUE(down(210, 0, 1));
    EXPECT_TRUE(down(210, 0, 2));
    EXPECT_TRUE(up(210));
    EXPECT_EQ(kinds(), (std::vector<int>{14, 14}));
    // Other keys while one is tracked, keys outside the table, and a refused first press.
    EXPECT_TRUE(down(52, 0, 0));
    EXPECT_FALSE(down(53, 0, 0));
    EXPECT_FALSE(up(53));
    EXPECT_FALSE(down(53, 0, 1));
    EXPECT_TRUE(up(52));
    kinds();
    EXPECT_FALSE(down(99, 0, 0));
    EXPECT_FALSE(up(99));
    g_first_answer = false;
    EXPECT_FALSE(down(54, 0, 0));
    EXPECT_FALSE(up(54)); // not tracked
    g_first_answer = true;
    EXPECT_EQ(kinds(), (std::vector<int>{1}));
    NqEvent other(kCmd_NqEvent, 0);
    EXPECT_FALSE(NqKeyHandlerHelper::HandleEvent(&h, &other));
    EXPECT_EQ(new_asserts(), 0u);
}

// --- timers -----------------------------------------------------------------------------------

uint32_t g_now;
uint32_t test_clock() {
    return g_now;
}

TEST_F(DeviceSuite, TimersFireInDueOrder) {
    NqTimer_SetClock(test_clock);
    g_now = 1000;
    uint32_t next = 77;
    EXPECT_FALSE(NqTimer_NextDue(&next)); // none pending
    EXPECT_EQ(next, 77u);
    uint32_t a = NqEvent::PostDelayed(numbered(kTimer_NqEvent, id(0), 1), 50);
    uint32_t b = NqEvent::PostDelayed(numbered(kTimer_NqEvent, id(0), 2), 10);
    uint32_t c = NqEvent::PostDelayed(numbered(kTimer_NqEvent, id(0), 3), 50);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    EXPECT_EQ(c, 3u);
    ASSERT_TRUE(NqTimer_NextDue(&next));
    EXPECT_EQ(next, 10u); // the earliest, though posted second
    g_now = 1009;
    EXPECT_FALSE(NqTimer_FireDue());
    g_now = 1010;
    EXPECT_TRUE(NqTimer_FireDue());
    EXPECT_EQ(gMsgCount, 1);
    g_now = 1020;
    EXPECT_EQ(NqTimer_Remaining(a), 30u);
    EXPECT_EQ(NqTimer_Remaining(99), 0u);
    ASSERT_TRUE(NqTimer_NextDue(&next));
    EXPECT_EQ(next, 30u);
    g_now = 1060;
    ASSERT_TRUE(NqTimer_NextDue(&next));
    EXPECT_EQ(next, 0u); // overdue counts as due now
    EXPECT_EQ(DevPostLegacyEvent(25, 0), 0); // the device timer's tick
    drain();
    EXPECT_FALSE(NqTimer_NextDue(&next));
    EXPECT_EQ(results(), (std::vector<std::pair<uint32_t, int32_t>>{{2, 0}, {1, 0}, {3, 0}}));
    EXPECT_FALSE(NqTimer_Cancel(a)); // fired already
    EXPECT_EQ(NqTimer_Count(), 0);
}

TEST_F(DeviceSuite, TimersAcrossTheMillisecondWrap) {
    NqTimer_SetClock(test_clock);
    g_now = 0xFFFFFFF0u;
    NqEvent::PostDelayed(numbered(kTimer_NqEvent, id(0), 1), 40); // due at 0x18
    NqEvent::PostDelayed(numbered(kTimer_NqEvent, id(0), 2), 8);  // due at 0xFFFFFFF8
    uint32_t late = NqEvent::PostDelayed(numbered(kTimer_NqEvent, id(0), 3), 0x20); // 0x10
    EXPECT_FALSE(NqTimer_FireDue());
    EXPECT_EQ(NqTimer_Remaining(late), 0x20u);
    g_now = 0xFFFFFFF8u;
    EXPECT_TRUE(NqTimer_FireDue());
    EXPECT_EQ(gMsgCount, 1);
    g_now = 0x8; // wrapped: nothing else due yet
    EXPECT_FALSE(NqTimer_FireDue());
    EXPECT_EQ(NqTimer_Remaining(late), 8u);
    uint32_t next = 0;
    ASSERT_TRUE(NqTimer_NextDue(&next));
    EXPECT_EQ(next, 8u);
    g_now = 0x18;
    EXPECT_TRUE(NqTimer_FireDue());
    drain();
    EXPECT_EQ(results(), (std::vector<std::pair<uint32_t, int32_t>>{{2, 0}, {3, 0}, {1, 0}}));
}

TEST_F(DeviceSuite, DelaysOfZeroOrLessPostAtOnceAndCancelDeletesSilently) {
    NqTimer_SetClock(test_clock);
    g_now = 500;
    EXPECT_EQ(NqEvent::PostDelayed(numbered(kTimer_NqEvent, id(0), 1), 0), 0u);
    EXPECT_EQ(NqEvent::PostDelayed(numbered(kTimer_NqEvent, id(0), 2), -5), 0u);
    EXPECT_EQ(gMsgCount, 2);
    EXPECT_EQ(NqTimer_Count(), 0);
    uint32_t t = NqEvent::PostDelayed(numbered(kTimer_NqEvent, id(0), 3), 100);
    EXPECT_TRUE(NqEvent::CancelDelayed(t));
    EXPECT_FALSE(NqEvent::CancelDelayed(t));
    EXPECT_EQ(NqEvent::GetRemainingDelay(t), 0u);
    uint32_t u = NqEvent::PostTimer(20, id(1));
    EXPECT_NE(u, 0u);
    g_now = 520;
    drain();
    EXPECT_EQ(results(), (std::vector<std::pair<uint32_t, int32_t>>{{1, 0}, {2, 0}}));
    NqTimer_FireDue();
    drain();
    EXPECT_EQ(keys_for(id(1), kTimer_NqEvent).size(), 1u);
    // A timer to a context without a queue fires and is reported 2.
    NqEvent::PostDelayed(numbered(kTimer_NqEvent, 9u << 27 | 1, 4), 5);
    g_now = 530;
    NqTimer_FireDue();
    EXPECT_EQ(results().back(), std::make_pair(4u, 2));
    // Stopped timers take nothing; the pending ones go without post results.
    NqEvent::PostDelayed(numbered(kTimer_NqEvent, id(0), 5), 100);
    size_t reported = results().size();
    NqTimer_Stop();
    EXPECT_EQ(NqEvent::PostDelayed(numbered(kTimer_NqEvent, id(0), 6), 10), 0u);
    EXPECT_EQ(results().size(), reported);
    NqTimer_Start();
    EXPECT_EQ(new_asserts(), 0u);
}

// --- system notifications ---------------------------------------------------------------------

TEST_F(DeviceSuite, CapabilityChangesGiveChangeBits) {
    NqSysEvents_Subscribe(id(2), nullptr); // a plain listener
    struct {
        uint32_t caps, bits;
        int reset; // -1: no network-reset value
    } cases[] = {{0, 3, 32}, {2, 8, -1}, {1, 1, -1}, {4, 2, 32}, {7, 11, 32}, {6, 10, 32}};
    for (auto& c : cases) {
        deliveries().clear();
        NqSysEvents_NotifyCapsChange(c.caps);
        drain();
        ASSERT_EQ(deliveries().size(), 1u) << c.caps;
        EXPECT_EQ(deliveries()[0].type, kSysNotify_NqEvent);
        EXPECT_EQ(deliveries()[0].fast32, c.bits) << c.caps;
        if (c.reset >= 0) {
            EXPECT_EQ(deliveries()[0].fast16, c.reset) << c.caps;
        }
    }
    EXPECT_EQ(new_asserts(), 0u);
    deliveries().clear();
    NqSysEvents_NotifyCapsChange(8); // outside the mask: reported, contributes nothing
    drain();
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_TRUE(deliveries().empty());
    // Legacy 8 posts to the WDP sink and then tells the capability change.
    deliveries().clear();
    EXPECT_EQ(DevPostLegacyEvent(8, 2), 0);
    drain();
    ASSERT_EQ(deliveries().size(), 2u);
    EXPECT_EQ(deliveries()[0].sink, id(1));
    EXPECT_EQ(deliveries()[1].sink, id(2));
    EXPECT_EQ(deliveries()[1].fast32, 8u);
    // Legacy 40: a network reset with its value.
    deliveries().clear();
    EXPECT_EQ(DevPostLegacyEvent(40, 0x30007), 0);
    drain();
    ASSERT_EQ(deliveries().size(), 1u);
    EXPECT_EQ(deliveries()[0].fast32, 2u);
    EXPECT_EQ(deliveries()[0].fast16, 7);
    EXPECT_TRUE(NqSysEvents_Unsubscribe(id(2)));
    EXPECT_FALSE(NqSysEvents_Unsubscribe(id(2)));
}

TEST_F(DeviceSuite, SubscriptionsByMaskAndCategory) {
    NqSysSubscription images = {NqSysNotifyEvent::kFlashCategory_ChangeBit, "images"};
    NqSysSubscription all = {0x3F, nullptr};
    NqSysEvents_Subscribe(id(0), &images);
    NqSysEvents_Subscribe(id(1), &all);
    NqSysEvents_Subscribe(id(2), nullptr);
    auto broadcast = [&](uint32_t bits, const char* cat) {
        deliveries().clear();
        NqSysNotifyEvent n(bits, 0);
        if (cat) n.SetCategory(cat);
        NqSysEvents_Broadcast(&n);
        drain();
        std::vector<uint32_t> got;
        for (const Delivery& d : deliveries())
            got.push_back(d.sink);
        return got;
    };
    // Flash category "IMAGES": the images subscriber (case ignored) and the catch-all, never a
    // plain listener.
    EXPECT_EQ(broadcast(0x10, "IMAGES"), (std::vector<uint32_t>{id(0), id(1)}));
    EXPECT_EQ(broadcast(0x10, "audio"), (std::vector<uint32_t>{id(1)}));
    EXPECT_EQ(broadcast(0x10, nullptr), (std::vector<uint32_t>{id(0), id(1)}));
    EXPECT_EQ(broadcast(0x02, nullptr), (std::vector<uint32_t>{id(2), id(1)}));
    // A new subscription of a known sink replaces its mask and category.
    NqSysSubscription audio = {0x12, "audio"};
    NqSysEvents_Subscribe(id(0), &audio);
    EXPECT_EQ(broadcast(0x10, "audio"), (std::vector<uint32_t>{id(0), id(1)}));
    EXPECT_EQ(broadcast(0x10, "images"), (std::vector<uint32_t>{id(1)}));
    // A plain listener that subscribes is no longer a plain listener, and back.
    NqSysEvents_Subscribe(id(2), &audio);
    EXPECT_EQ(broadcast(0x01, nullptr), (std::vector<uint32_t>{id(1)}));
    NqSysEvents_Subscribe(id(2), nullptr);
    EXPECT_EQ(broadcast(0x01, nullptr), (std::vector<uint32_t>{id(2), id(1)}));
    EXPECT_TRUE(NqSysEvents_Unsubscribe(id(0)));
    EXPECT_EQ(broadcast(0x02, nullptr), (std::vector<uint32_t>{id(2), id(1)}));
    EXPECT_EQ(NqEvent::GetReceiver(kSysListener_Receiver) != 0, true);
    // The notification's accessors.
    NqSysNotifyEvent n(0x7F, 0);
    EXPECT_EQ(n.getBits(), 0x3Fu);
    n.SetSyncML(9);
    EXPECT_EQ(n.GetSyncML(), 9);
    EXPECT_EQ(NqSysNotifyEvent::GetBits(&n), 0x3Fu);
    NqCmdEvent other(1, 0, 0);
    EXPECT_EQ(NqSysNotifyEvent::GetBits(&other), 0u);
    EXPECT_EQ(NqSysNotifyEvent::Cast(&other), nullptr);
    EXPECT_EQ(new_asserts(), 0u);
    NqSysNotifyEvent plain(1, 0);
    plain.SetCategory("x"); // without the category bit: refused
    EXPECT_EQ(plain.GetCategory(), nullptr);
    EXPECT_EQ(new_asserts(), 1u);
}

} // namespace
