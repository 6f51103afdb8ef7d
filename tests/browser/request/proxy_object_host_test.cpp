// Proxy objects: the delayed destruction of the last reference, destruction at once while the
// module stops, listeners called at once and removable during a walk.
#include <gtest/gtest.h>

#include "tests/browser/request/request_fixture.h"

namespace {

class ProxyObjects : public RequestSuite {};

std::string g_heard;
void hear(NqNetProxyInstance*, int32_t state, void* data) {
    g_heard += static_cast<const char*>(data);
    g_heard += char('0' + state);
    g_heard += ' ';
}
void hear_and_leave(NqNetProxyInstance* p, int32_t state, void* data) {
    hear(p, state, data);
    if (state == kProxyConnected) ProxyRemoveStatusCallback(p, hear_and_leave, data);
}

TEST_F(ProxyObjects, TheLastReleaseParksTheObjectForThirtySeconds) {
    NqNetProxyInstance* p = rec_proxy(0, kProxyBearerUp);
    g_heard.clear();
    ProxyAddStatusCallback(p, hear, const_cast<char*>("l"));
    EXPECT_EQ(g_heard, "l4 "); // at once, with the current state
    ProxyRelease(p);
    EXPECT_EQ(ProxyGetRefCount(p), 1);
    wait(29999);
    EXPECT_EQ(rec(p)->destroyed, 0);
    ProxyAddRef(p); // takes over the timer's reference: the same object, count still 1
    EXPECT_EQ(ProxyGetRefCount(p), 1);
    EXPECT_EQ(p->fDestroyTimer, 0u);
    wait(60000);
    EXPECT_EQ(rec(p)->destroyed, 0);
    ProxyAddRef(p);
    ProxyRelease(p);
    EXPECT_EQ(ProxyGetRefCount(p), 1);
    EXPECT_EQ(p->fDestroyTimer, 0u); // not the last
    ProxyRelease(p);
    wait(29999);
    EXPECT_EQ(rec(p)->destroyed, 0);
    g_heard.clear();
    wait(1);
    EXPECT_EQ(rec(p)->destroyed, 1);
    EXPECT_EQ(g_heard, "l0 "); // the listeners hear state 0 first
    EXPECT_EQ(ProxyGetRefCount(p), 0);
}

TEST_F(ProxyObjects, ReleasingWhileTheModuleStopsDestroysAtOnce) {
    NqNetProxyInstance* p = rec_proxy(0, kProxyConnected);
    NqNetProxyInstance* q = rec_proxy(1, kProxyConnected);
    ProxyAddRef(q);
    ProxyRelease(p); // parked
    ProxyModuleStop();
    EXPECT_EQ(rec(p)->destroyed, 1);
    EXPECT_EQ(rec(q)->destroyed, 1); // still referenced: stop destroys it anyway
    ProxyModuleStart();
    EXPECT_TRUE(ProxyForEach([](NqNetProxyInstance*, void*) { return false; }, nullptr));
}

TEST_F(ProxyObjects, AListenerRemovingItselfDuringAWalkLeavesTheOthersCalledOnce) {
    NqNetProxyInstance* p = rec_proxy(0, kProxyIdle);
    ProxyAddStatusCallback(p, hear, const_cast<char*>("a"));
    ProxyAddStatusCallback(p, hear_and_leave, const_cast<char*>("b"));
    ProxyAddStatusCallback(p, hear, const_cast<char*>("c"));
    g_heard.clear();
    set_state(p, kProxyConnected); // from the last to the first
    EXPECT_EQ(g_heard, "c5 b5 a5 ");
    g_heard.clear();
    set_state(p, kProxyBearerUp);
    EXPECT_EQ(g_heard, "c4 a4 ");
    EXPECT_TRUE(ProxyRemoveStatusCallback(p, hear, const_cast<char*>("c")));
    EXPECT_FALSE(ProxyRemoveStatusCallback(p, hear, const_cast<char*>("c")));
    EXPECT_TRUE(ProxyRemoveStatusCallback(p, hear, const_cast<char*>("a")));
    EXPECT_EQ(p->fCallbacks, nullptr); // the empty array is freed
    g_heard.clear();
    set_state(p, kProxyIdle);
    EXPECT_EQ(g_heard, "");
}

TEST_F(ProxyObjects, ParametersLiveUnderTheProxysPathAndTheCriteriaBlockIsIndexNine) {
    NqNetProxyInstance* p = rec_proxy(0, kProxyConnected);
    p->fPath = NqMidFromCString("browser:pxlogical..0.pxphysical..1", 4);
    EXPECT_TRUE(ProxySetParam(p, 3, "alice"));
    char text[16] = {};
    int32_t length = sizeof text;
    ASSERT_TRUE(ProxyGetParam(p, 3, text, &length));
    EXPECT_STREQ(text, "alice");
    length = sizeof text;
    ASSERT_TRUE(NqConfigGetStringBuf("browser:pxlogical..0.pxphysical..1.username", text, &length));
    EXPECT_STREQ(text, "alice");
    NqMID* value = nullptr;
    EXPECT_FALSE(ProxyGetParamMID(p, 5, &value)); // named, not stored
    EXPECT_FALSE(ProxySetParam(p, 7, "t"));       // no name: no store key
    // Index 9: the criteria block of a selection's proxy only, cut to the buffer.
    length = sizeof text;
    EXPECT_FALSE(ProxyGetParam(p, 9, text, &length));
    p->fKind = 1;
    p->fCriteria = NqMidFromBytes("0123456789", 10, 4);
    length = 4;
    ASSERT_TRUE(ProxyGetParam(p, 9, text, &length));
    EXPECT_EQ(length, 10);
    EXPECT_EQ(std::string(text, 4), "0123");
    ASSERT_TRUE(ProxyGetParamMID(p, 9, &value));
    EXPECT_EQ(std::string(static_cast<char*>(NqMidGetPtr(value)), 10), "0123456789");
    EXPECT_NE(value, p->fCriteria);
    NqMidUnref(value);
    uint32_t asserts = DevAssertCount();
    length = sizeof text;
    EXPECT_FALSE(ProxyGetParam(p, 14, text, &length));
    EXPECT_STREQ(DevAssertLast().expression, "param < NQ_ARRAY_COUNT(gParamNames)");
    EXPECT_EQ(DevAssertCount(), asserts + 1);
}

} // namespace
