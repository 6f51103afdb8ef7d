// WDP adapters: one instance per device bearer, the IP adapter over the device's datagram calls
// and the SMS adapter over WDP-over-SMS; receiving (after the WAP sink's event 3004) and
// delivery to the stack instance bound to the datagram's port.
#include <cstring>

#include "browser/engine/framework/wapstack/sms/sms_adapt.h"
#include "browser/engine/framework/wapstack/wdp/wap_stack.h"
#include "browser/framework/core/nq_assert.h"
#include "ruda/klvn/devlayer/dev_net.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"

namespace {

struct WdpAdapterKind {
    uint8_t key;
    void (*open)(WdpAdapterInstance* wdp);
    void (*close)(WdpAdapterInstance* wdp);
    void (*arrived)(WdpAdapterInstance* wdp, uint16_t localPort, const WdpAddress* source,
                    WNetBufH buf, uint16_t remotePort);
    int32_t (*send)(WdpAdapterInstance* wdp, uint16_t localPort, const WdpAddress* to, WNetBufH buf,
                    uint16_t remotePort);
    int32_t (*sendReady)(WdpAdapterInstance* wdp);
    void (*reserved)();
    uint16_t (*sessionPort)(WdpAdapterInstance* wdp);
    uint16_t (*pushPort)(WdpAdapterInstance* wdp);
    uint16_t (*headerLength)(WdpAdapterInstance* wdp);
};

void ip_nothing(WdpAdapterInstance*) {}

int32_t ip_send(WdpAdapterInstance* wdp, uint16_t localPort, const WdpAddress* to, WNetBufH buf,
                uint16_t remotePort) {
    int32_t result = -1;
    TWNetBuf* b = WNetLock(buf);
    if (b && to && to->addrLen == 4 && WdpBearerIsIPv4(to->bearerType))
        result = DevSendPDU(wdp->bearerIndex, localPort, remotePort, to->address, WdpAddrPort(to),
                            WNetData(b), b->actualDataLen) == 0
                     ? 0
                     : -1;
    if (b) WNetUnlock(buf);
    WNetFree(buf);
    return result;
}

int32_t ip_send_ready(WdpAdapterInstance* wdp) {
    for (WapStackInstance* si = wdp->stacks; si; si = si->m_pNextSI)
        if (si->first && si->first->m_UnitdataSent) si->first->m_UnitdataSent(si->first);
    return 0;
}

uint16_t ip_session_port(WdpAdapterInstance* wdp) {
    return uint16_t(DevBearerDatagramParam(wdp->bearerIndex));
}

uint16_t zero_port(WdpAdapterInstance*) {
    return 0;
}

void sms_open(WdpAdapterInstance* wdp) {
    wdp->context = SmsAdapterOpen(wdp);
}

void sms_close(WdpAdapterInstance* wdp) {
    SmsAdapterClose(wdp);
    wdp->context = nullptr;
}

int32_t sms_send_ready(WdpAdapterInstance*) {
    return 0;
}

uint16_t sms_session_port(WdpAdapterInstance*) {
    return kWdpSessionPort;
}

uint16_t sms_push_port(WdpAdapterInstance*) {
    return kWdpSmsPushPort;
}

void reserved() {}

const WdpAdapterKind gAdapters[2] = {
    {0, ip_nothing, ip_nothing,
     [](WdpAdapterInstance* wdp, uint16_t localPort, const WdpAddress* source, WNetBufH buf,
        uint16_t remotePort) { WdpAdapterDeliver(wdp, localPort, source, buf, remotePort); },
     ip_send, ip_send_ready, reserved, ip_session_port, zero_port, zero_port},
    {CBearer_GSM_SMS, sms_open, sms_close, SmsAdapterReceive, SmsAdapterSend, sms_send_ready,
     reserved, sms_session_port, sms_push_port, zero_port},
};

WdpAdapterInstance g_instances[CMaxStackInstances];
int32_t gNextFreeInstance;
bool g_started;

int32_t adapter_for(uint8_t bearerType) {
    uint8_t key = WdpBearerIsIPv4(bearerType) ? 0 : bearerType;
    for (int32_t i = 0; i < 2; i++)
        if (gAdapters[i].key == key) return i;
    return -1;
}

const WdpAdapterKind& kind_of(const WdpAdapterInstance* wdp) {
    return gAdapters[wdp->m_AdapterIx];
}

bool known(int32_t ix) {
    return NQ_CHECK_MSG(ix >= 0 && ix < gNextFreeInstance, "ix < gNextFreeInstance");
}

} // namespace

void WdpAdaptersStart() {
    int32_t count = 0;
    const DevBearerRecord* bearers = DevGetBearerList(&count);
    gNextFreeInstance = 0;
    for (int32_t i = 0; bearers && i < count; i++) {
        if (!NQ_CHECK_MSG(gNextFreeInstance < CMaxStackInstances,
                          "gNextFreeInstance < CMaxStackInstances"))
            break;
        int32_t aIx = adapter_for(bearers[i].wdpBearerType);
        // A bearer that no adapter serves gets no instance.
        if (!NQ_CHECK_MSG(aIx != -1, "aIx != -1")) continue;
        WdpAdapterInstance& wdp = g_instances[gNextFreeInstance++];
        wdp = WdpAdapterInstance{};
        wdp.bearerIndex = uint16_t(i);
        wdp.m_AdapterIx = uint16_t(aIx);
        wdp.headerLength = gAdapters[aIx].headerLength(&wdp);
        gAdapters[aIx].open(&wdp);
    }
}

void WdpStackStart() {
    WdpAdaptersStart();
    g_started = true;
}

void WdpStackStop() {
    g_started = false;
    for (int32_t i = 0; i < gNextFreeInstance; i++)
        kind_of(&g_instances[i]).close(&g_instances[i]);
    for (int32_t i = 0; i < gNextFreeInstance; i++)
        while (WapStackInstance* si = g_instances[i].stacks)
            WapStackFree(si);
    gNextFreeInstance = 0;
}

bool WdpStackStarted() {
    return g_started;
}

WdpAdapterInstance* WdpAdapterList(int32_t* count) {
    if (count) *count = gNextFreeInstance;
    return g_instances;
}

WdpAdapterInstance* WdpAdapterFind(int32_t bearerIndex) {
    for (int32_t i = 0; i < gNextFreeInstance; i++)
        if (g_instances[i].bearerIndex == bearerIndex) return &g_instances[i];
    return nullptr;
}

const DevBearerRecord* WdpAdapterBearer(int32_t ix) {
    if (!known(ix)) return nullptr;
    int32_t count = 0;
    const DevBearerRecord* bearers = DevGetBearerList(&count);
    int32_t b = g_instances[ix].bearerIndex;
    return bearers && b < count ? &bearers[b] : nullptr;
}

uint16_t WdpAdapterSessionPort(int32_t ix) {
    return known(ix) ? kind_of(&g_instances[ix]).sessionPort(&g_instances[ix]) : 0;
}

uint16_t WdpAdapterPushPort(int32_t ix) {
    return known(ix) ? kind_of(&g_instances[ix]).pushPort(&g_instances[ix]) : 0;
}

int32_t WdpAdapterOwnAddress(int32_t ix, char* text, int32_t size) {
    if (!known(ix) || !text || size <= 0) return -1;
    uint8_t own[kDevWdpAddressMax] = {};
    text[0] = 0;
    if (DevGetIPAddress(g_instances[ix].bearerIndex, 0, own) != 0) return -1;
    WdpAddress wdp{};
    memcpy(&wdp, own, sizeof own);
    WdpAddrToText(&wdp, text, size < 256 ? size : 256);
    return 0;
}

void WdpAdapterArrived(WdpAdapterInstance* wdp, uint16_t localPort, const WdpAddress* source,
                       WNetBufH buf, uint16_t remotePort) {
    if (!wdp) {
        WNetFree(buf);
        return;
    }
    kind_of(wdp).arrived(wdp, localPort, source, buf, remotePort);
}

void WdpAdapterReceive(int32_t bearerIndex, int32_t remotePort, int32_t localPort) {
    if (!g_started) return;
    WdpAddress source{};
    WNetBufH buf = WNetAlloc(0, 4096);
    TWNetBuf* b = WNetLock(buf);
    uint8_t from[4] = {};
    uint32_t fromPort = 0;
    int32_t length = b->totalBufLen;
    int32_t got =
        DevReceivePDU(bearerIndex, localPort, remotePort, from, &fromPort, WNetData(b), &length);
    if (got != 0 || length <= 0 || length > b->totalBufLen) {
        WNetUnlock(buf);
        WNetFree(buf);
        return;
    }
    WNetSetData(b, 0, length);
    WNetUnlock(buf);
    IPv4HostAddress ip{};
    memcpy(ip.address, from, 4);
    ip.port = uint16_t(fromPort);
    IP2WDP(&ip, &source);
    WdpAdapterInstance* wdp = WdpAdapterFind(bearerIndex);
    if (!NQ_CHECK_MSG(wdp, "wdp")) {
        WNetFree(buf);
        return;
    }
    kind_of(wdp).arrived(wdp, uint16_t(localPort), &source, buf, uint16_t(fromPort));
}

void WdpAdapterSendReady(int32_t bearerIndex) {
    if (!g_started) return;
    if (WdpAdapterInstance* wdp = WdpAdapterFind(bearerIndex)) kind_of(wdp).sendReady(wdp);
}

int32_t WdpAdapterDeliver(WdpAdapterInstance* wdp, uint16_t localPort, const WdpAddress* source,
                          WNetBufH buf, uint16_t remotePort) {
    WapStackInstance* si =
        wdp ? WdpStackFind(wdp->bearerIndex, localPort, source, remotePort) : nullptr;
    if (si && si->first && si->first->m_UnitdataArrived &&
        (si->kind == CPushOnlyStack ||
         WdpAddrEqual(source, reinterpret_cast<const WdpAddress*>(si->peer)))) {
        si->first->m_UnitdataArrived(si->first, source, buf);
        return 0;
    }
    WNetFree(buf);
    return -1;
}

int32_t WdpAdapterSend(WdpAdapterInstance* wdp, uint16_t localPort, const WdpAddress* to,
                       WNetBufH buf, uint16_t remotePort) {
    if (!wdp) {
        WNetFree(buf);
        return -1;
    }
    return kind_of(wdp).send(wdp, localPort, to, buf, remotePort);
}

uint8_t WdpAdapterBearerType(const WdpAdapterInstance* wdp) {
    int32_t count = 0;
    const DevBearerRecord* bearers = DevGetBearerList(&count);
    if (!wdp || !bearers || wdp->bearerIndex >= count) return CBearer_UNKNOWN;
    return bearers[wdp->bearerIndex].wdpBearerType;
}

bool WdpAdapterIsIp(const WdpAdapterInstance* wdp) {
    return wdp && wdp->m_AdapterIx == 0;
}
