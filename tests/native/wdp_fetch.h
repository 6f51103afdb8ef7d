// The WAP stack's datagram adapters over the connection manager, for kernel tests: the suite's
// heap, the stack started, and a connectionless stack on a channel's port that keeps what the
// adapter fetched for it (count, length, first bytes and source).
#pragma once

#include <cstring>

#include "browser/engine/framework/wapstack/wdp/wap_stack.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

struct WdpFetched {
    uint32_t count;
    int32_t length;
    uint8_t data[64];
    WdpAddress from;
};
inline WdpFetched g_wdp_fetched;

inline void wdp_keep(WapStackInstance*, NqMID* primitive, void*) {
    WapPrimitive* p = WapPrimitiveLock(primitive);
    if (p->code == kWapPrimDatagram && p->buffer) {
        NqMID* h = word_ptr<NqMID>(p->buffer);
        TWNetBuf* b = WNetLock(h);
        g_wdp_fetched.length = b->actualDataLen;
        memset(g_wdp_fetched.data, 0, sizeof g_wdp_fetched.data);
        memcpy(g_wdp_fetched.data, WNetData(b),
               b->actualDataLen < sizeof g_wdp_fetched.data ? b->actualDataLen
                                                            : sizeof g_wdp_fetched.data);
        memcpy(&g_wdp_fetched.from, p->address, sizeof g_wdp_fetched.from);
        g_wdp_fetched.count++;
        WNetUnlock(h);
    }
    WapPrimitiveFree(primitive);
}

// A stack on (bearer index, local port) for datagrams from the peer.
inline WapStackInstance* wdp_listen(int32_t bearer, uint16_t port, const uint8_t peer[4],
                                    uint16_t peerPort) {
    static bool started;
    if (!started) {
        started = true;
        if (NqInitObject::IsIdle()) NqInitObject::InitToLevel(NqInitObject::kMemoryManager);
        NqExceptions_Init();
        NqMemoryManager_Init();
        WdpStackStart();
    }
    IPv4HostAddress ip{};
    memcpy(ip.address, peer, 4);
    ip.port = peerPort;
    WdpAddress w{};
    IP2WDP(&ip, &w);
    WapStackInstance* si = WapClStackCreate(WdpAdapterFind(bearer), port, &w, peerPort);
    WapStackSetOwner(si, wdp_keep, nullptr);
    return si;
}
