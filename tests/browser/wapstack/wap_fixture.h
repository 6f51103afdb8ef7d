// The WAP stack on the framework core: the buffer cache and the adapters started, an owner
// that keeps every primitive a stack reports, and counts of buffers and primitives that must be
// back to zero at the end of each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/engine/framework/net/nq_gsm_sms.h"
#include "browser/engine/framework/wapstack/wap_buf_cache.h"
#include "browser/engine/framework/wapstack/wdp/wap_stack.h"
#include "ruda/arm/cpu.h"
#include "ruda/klvn/devlayer/devlayer_host_wdp.h"
#include "tests/browser/sms/sms_sent.h"
#include "tests/browser/suite_fixture.h"

struct Reported {
    uint8_t code;
    uint16_t tid;
    uint16_t reason;
    std::string data; // the carried buffer's window
    WdpAddress from;
    uint16_t offsets[6];
    WapStackInstance* si;
};

inline std::vector<Reported> g_reported;

inline void keep_primitive(WapStackInstance* si, NqMID* primitive, void*) {
    WapPrimitive* p = WapPrimitiveLock(primitive);
    Reported r{};
    r.code = p->code;
    r.tid = p->tid;
    r.reason = p->reason;
    r.si = si;
    memcpy(&r.from, p->address, sizeof r.from);
    memcpy(r.offsets, p->offsets, sizeof r.offsets);
    if (p->buffer) {
        NqMID* h = word_ptr<NqMID>(p->buffer);
        TWNetBuf* b = WNetLock(h);
        r.data.assign(reinterpret_cast<const char*>(WNetData(b)), b->actualDataLen);
        WNetUnlock(h);
    }
    g_reported.push_back(r);
    WapPrimitiveFree(primitive);
}

inline WNetBufH buffer_of(const std::string& bytes, int32_t headRoom = 0) {
    return WNetFromBytes(headRoom, bytes.data(), int32_t(bytes.size()));
}

inline WdpAddress ipv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port) {
    IPv4HostAddress ip{{a, b, c, d}, port};
    WdpAddress w{};
    IP2WDP(&ip, &w);
    return w;
}

inline WdpAddress gsm(const char* digits, uint16_t port, int32_t ton = 1, int32_t npi = 1) {
    GsmAddress g{};
    g.typeOfNumber = ton;
    g.numberingPlan = npi;
    strncpy(g.digits, digits, sizeof g.digits - 1);
    g.port = port;
    WdpAddress w{};
    GSM2WDP(CBearer_GSM_SMS, &g, &w);
    return w;
}

// Device bearers: 0 GPRS, 1 CSD, 2 SMS.
constexpr int32_t kGprs = 0, kSms = 2;

class WapStack : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        g_reported.clear();
        sms_capture_start();
        DevHostWdpReset();
        WapBufferCacheCreate(44, 170);
        WdpStackStart();
    }
    void TearDown() override {
        WdpStackStop();
        WapBufCacheStop(WapBufCacheInstance());
        DevHostWdpReset();
        g_reported.clear();
        sms_capture_stop();
        EXPECT_EQ(WapStackCount(), 0);
        EXPECT_EQ(WNetLiveCount(), 0) << "buffers lost";
        EXPECT_EQ(WapPrimitiveLiveCount(), 0) << "primitives lost";
        Suite::TearDown();
    }
    static WdpAdapterInstance* adapter(int32_t bearer) { return WdpAdapterFind(bearer); }
};
