// The ten stack instances: creation by kind, binding to an adapter instance and ports, the
// lookup of the stack a datagram is for, sending down through the adapter and primitives up to
// the owner.
#include "browser/engine/framework/wapstack/wdp/wap_stack.h"

#include <cstring>

#include "browser/engine/framework/wapstack/wdp/wap_cl_layers.h"
#include "browser/engine/framework/wapstack/wsp/wsp_session.h"
#include "browser/engine/framework/wapstack/wtls/wtls_layer.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"

namespace {

WapStackInstance g_stacks[CMaxStackInstances];
int32_t g_count;
int32_t g_primitives;

uint16_t instance_send(WapLayer* layer, WNetBufH buf) {
    auto* si = reinterpret_cast<WapStackInstance*>(layer);
    int32_t r = WdpAdapterSend(si->m_WdpAdapterCtxt, si->localPort,
                               reinterpret_cast<const WdpAddress*>(si->peer), buf, si->remotePort);
    if (r == 0) return kWapSuccess;
    if (r == -2) return kWapSendDeferred;
    return kWapSendFailed;
}

uint16_t instance_header_len(WapLayer* layer) {
    auto* si = reinterpret_cast<WapStackInstance*>(layer);
    if (!NQ_CHECK_MSG(si->m_WdpAdapterCtxt != nullptr, "wdpctxt != NULL")) return 0;
    return si->m_WdpAdapterCtxt->headerLength;
}

void bind(WapStackInstance* si, WdpAdapterInstance* wdp, uint16_t localPort, uint16_t remotePort) {
    si->localPort = localPort;
    si->remotePort = remotePort;
    si->m_WdpAdapterCtxt = wdp;
    NQ_ASSERT(si->m_pNextSI == nullptr);
    if (wdp) {
        si->m_pNextSI = wdp->stacks;
        wdp->stacks = si;
    }
}

void unbind(WapStackInstance* si) {
    if (WdpAdapterInstance* wdp = si->m_WdpAdapterCtxt) {
        WapStackInstance** p = &wdp->stacks;
        while (*p && *p != si)
            p = &(*p)->m_pNextSI;
        if (*p) *p = si->m_pNextSI;
    }
    si->m_pNextSI = nullptr;
    si->m_WdpAdapterCtxt = nullptr;
    si->localPort = 0;
    si->remotePort = 0xFFFF;
}

void set_peer(WapStackInstance* si, const WdpAddress* peer) {
    memset(si->peer, 0, sizeof si->peer);
    if (peer) memcpy(si->peer, peer, sizeof si->peer);
}

WapStackInstance* take_slot(int32_t kind) {
    for (int32_t i = 0; i < CMaxStackInstances; i++) {
        WapStackInstance* si = &g_stacks[i];
        if (si->block) continue;
        if (i >= g_count) g_count = i + 1;
        *si = WapStackInstance{};
        si->kind = kind;
        si->remotePort = 0xFFFF;
        si->layer.m_SendUnitData = instance_send;
        si->layer.m_GetHeaderLen = instance_header_len;
        return si;
    }
    return nullptr;
}

// The connectionless stacks: one layer object above the instance.
WapStackInstance* create_connectionless(WdpAdapterInstance* wdp, uint16_t localPort,
                                        const WdpAddress* peer, uint16_t remotePort, int32_t kind) {
    WapStackInstance* si = take_slot(kind);
    if (!si) return nullptr;
    si->block = NqMidNew(int32_t(sizeof(WapLayer)));
    auto* layer = static_cast<WapLayer*>(NqMidLock(si->block));
    memset(layer, 0, sizeof *layer);
    if (kind == CPushOnlyStack)
        WapClReceiverInit(layer);
    else
        WapDatagramLayerInit(layer);
    layer->dgramscb = &si->layer;
    si->layer.upl = layer;
    si->first = si->last = layer;
    set_peer(si, peer);
    bind(si, wdp, localPort, remotePort);
    return si;
}

// The session stack's block: the WSP client first, the WTP layer behind it; a secure stack's
// block goes on with its secure layer.
struct SessionBlock {
    WspClient wsp;
    WtpLayer wtp;
};
struct SecureBlock {
    SessionBlock session;
    WtlsStackLayer wtls;
};

// Configures the session's layers from the bearer's row; the TID counter kept when asked.
void configure(WapStackInstance* si, bool keepTid) {
    auto* block = static_cast<SessionBlock*>(NqMidGetPtr(si->block));
    const WapStackConfig* row = WapStackConfigFind(WdpAdapterBearerType(si->m_WdpAdapterCtxt));
    if (!NQ_CHECK_MSG(row != nullptr, "wapcfg != NULL")) row = WapStackConfigFind(CBearer_IPv4);
    WtpTidCounter tids = block->wtp.tids;
    WtpConfig config;
    memcpy(&config, row->wtp, sizeof config);
    block->wtp.layer.dgramscb = &si->layer;
    WtpInit(&block->wtp, &config, si->kind, &kWspWtpOps, &block->wsp);
    if (keepTid) block->wtp.tids = tids;
    block->wsp.si = si;
    block->wsp.wtp = &block->wtp;
    WspClientInit(&block->wsp, row->wsp);
    si->layer.upl = &block->wtp.layer;
    si->first = &block->wtp.layer;
    si->last = &block->wtp.layer;
    si->wsp = &block->wsp;
    si->wtp = &block->wtp;
    if (si->kind == CSecureWapStack) {
        // The secure layer between the transactions and the datagrams.
        WtlsStackLayer* wtls = &reinterpret_cast<SecureBlock*>(block)->wtls;
        WtlsStackLayerInit(wtls, si, &block->wtp.layer, row->wtls);
        block->wtp.layer.dgramscb = &wtls->layer;
        si->layer.upl = &wtls->layer;
        si->first = &wtls->layer;
        si->wtls = wtls;
    }
}

// The secure connectionless stack's block: the datagram layer above its secure layer.
struct SecureClBlock {
    WapLayer datagrams;
    WtlsStackLayer wtls;
};

void close_layers(WapStackInstance* si) {
    // A session's open transactions are aborted (234); the connectionless layers hold nothing.
    if ((si->kind == CNonSecureWapStack || si->kind == CSecureWapStack) && si->block)
        WtpAbortAll(&static_cast<SessionBlock*>(NqMidGetPtr(si->block))->wtp, 234, true);
    if ((si->kind == CSecureWapStack || si->kind == CSecureClStack) && si->wtls) {
        WtlsStackLayerClose(static_cast<WtlsStackLayer*>(si->wtls));
        si->wtls = nullptr;
    }
}

} // namespace

WapStackInstance* WapStackCreate(WdpAdapterInstance* wdp, uint16_t localPort,
                                 const WdpAddress* peer, uint16_t remotePort, int32_t kind) {
    if (!NQ_CHECK_MSG(kind >= CSecureWapStack && kind <= CPushOnlyStack,
                      "kind >= CSecureWapStack && kind <= CPushOnlyStack"))
        return nullptr;
    if (kind == CPushOnlyStack)
        return create_connectionless(wdp, localPort, peer, remotePort, kind);
    WapStackInstance* si = take_slot(kind);
    if (!si) return nullptr;
    size_t size = kind == CSecureWapStack ? sizeof(SecureBlock) : sizeof(SessionBlock);
    si->block = NqMidNew(int32_t(size));
    memset(NqMidLock(si->block), 0, size);
    set_peer(si, peer);
    bind(si, wdp, localPort, remotePort);
    configure(si, false);
    return si;
}

WapStackInstance* WapClStackCreate(WdpAdapterInstance* wdp, uint16_t localPort,
                                   const WdpAddress* peer, uint16_t remotePort) {
    return create_connectionless(wdp, localPort, peer, remotePort, CClPullStack);
}

WapStackInstance* WapSecureClStackCreate(WdpAdapterInstance* wdp, uint16_t localPort,
                                         const WdpAddress* peer, uint16_t remotePort) {
    if (!NQ_CHECK_MSG(wdp != nullptr, "wdpctxt != NULL")) return nullptr;
    WapStackInstance* si = take_slot(CSecureClStack);
    if (!si) return nullptr;
    si->block = NqMidNew(int32_t(sizeof(SecureClBlock)));
    auto* block = static_cast<SecureClBlock*>(NqMidLock(si->block));
    memset(block, 0, sizeof *block);
    set_peer(si, peer);
    bind(si, wdp, localPort, remotePort);
    const WapStackConfig* row = WapStackConfigFind(WdpAdapterBearerType(wdp));
    if (!NQ_CHECK_MSG(row != nullptr, "wapcfg != NULL")) row = WapStackConfigFind(CBearer_IPv4);
    // Datagrams go down through the secure layer, which sends its records through the instance.
    WapDatagramLayerInit(&block->datagrams);
    WtlsStackLayerInit(&block->wtls, si, &block->datagrams, row->wtls);
    block->datagrams.dgramscb = &block->wtls.layer;
    si->layer.upl = &block->wtls.layer;
    si->first = &block->wtls.layer;
    si->last = &block->datagrams;
    si->wtls = &block->wtls;
    return si;
}

void WapStackReconfigure(WapStackInstance* si, const WdpAddress* peer) {
    if (!si || !NQ_CHECK_MSG(si->m_WdpAdapterCtxt != nullptr, "si->m_WdpAdapterCtxt != NULL"))
        return;
    close_layers(si);
    if (si->kind == CNonSecureWapStack || si->kind == CSecureWapStack) {
        set_peer(si, peer);
        configure(si, true);
    }
    if (si->kind == CClPullStack || si->kind == CSecureClStack) set_peer(si, peer);
}

void WapStackRebind(WapStackInstance* si, WdpAdapterInstance* wdp, uint16_t localPort,
                    const WdpAddress* peer, uint16_t remotePort) {
    if (!si) return;
    WapStackReconfigure(si, peer);
    unbind(si);
    bind(si, wdp, localPort, remotePort);
}

void WapStackFree(WapStackInstance* si) {
    if (!si || si < g_stacks || si >= g_stacks + g_count || !si->block) return;
    close_layers(si);
    unbind(si);
    NqMidUnlock(si->block);
    NqMidUnref(si->block);
    si->block = nullptr;
    si->first = si->last = nullptr;
    si->kind = 0;
}

WapStackInstance* WdpStackFind(int32_t bearerIndex, uint16_t localPort, const WdpAddress* source,
                               uint16_t remotePort) {
    auto match = [&](WdpAdapterInstance* wdp) -> WapStackInstance* {
        for (WapStackInstance* si = wdp ? wdp->stacks : nullptr; si; si = si->m_pNextSI) {
            if (si->localPort != localPort) continue;
            if (si->kind == CPushOnlyStack) return si;
            if (source && remotePort == si->remotePort &&
                WdpAddrEqual(source, reinterpret_cast<const WdpAddress*>(si->peer)))
                return si;
        }
        return nullptr;
    };
    WdpAdapterInstance* own = WdpAdapterFind(bearerIndex);
    if (WapStackInstance* si = match(own)) return si;
    if (localPort != kWdpPushPort) return nullptr;
    int32_t count = 0;
    WdpAdapterInstance* all = WdpAdapterList(&count);
    for (int32_t i = 0; i < count; i++)
        if (&all[i] != own)
            if (WapStackInstance* si = match(&all[i])) return si;
    return nullptr;
}

void WapStackSetOwner(WapStackInstance* si,
                      void (*owner)(WapStackInstance* si, NqMID* primitive, void* user),
                      void* user) {
    if (!si) return;
    si->owner = owner;
    si->ownerData = user;
}

void WapStackStartTransaction(WapStackInstance* si) {
    if (!si || !si->m_WdpAdapterCtxt) return;
    DevStartTransaction(si->m_WdpAdapterCtxt->bearerIndex, si->remotePort,
                        WdpAdapterIsIp(si->m_WdpAdapterCtxt) ? si->localPort : 0);
}

void WapStackEndTransaction(WapStackInstance* si) {
    if (!si || !si->m_WdpAdapterCtxt) return;
    DevEndTransaction(si->m_WdpAdapterCtxt->bearerIndex, si->remotePort,
                      WdpAdapterIsIp(si->m_WdpAdapterCtxt) ? si->localPort : 0);
}

uint16_t WapStackSendDown(WapLayer* layer, WNetBufH buf) {
    WapLayer* below = layer ? layer->dgramscb : nullptr;
    if (!NQ_CHECK_MSG(below && below->m_SendUnitData != nullptr,
                      "dgramscb->m_SendUnitData != NULL")) {
        WNetFree(buf);
        return kWapSendFailed;
    }
    return below->m_SendUnitData(below, buf);
}

uint16_t WapStackHeaderLen(WapLayer* layer) {
    WapLayer* below = layer ? layer->dgramscb : nullptr;
    if (!NQ_CHECK_MSG(below && below->m_GetHeaderLen != nullptr,
                      "dgramscb->m_GetHeaderLen != NULL"))
        return 0;
    return below->m_GetHeaderLen(below);
}

WapStackInstance* WapStackOf(WapLayer* layer) {
    while (layer && layer->dgramscb)
        layer = layer->dgramscb;
    for (WapStackInstance& si : g_stacks)
        if (layer == &si.layer) return &si;
    return nullptr;
}

void WapStackIndicate(WapStackInstance* si, NqMID* primitive) {
    if (si && si->owner)
        si->owner(si, primitive, si->ownerData);
    else
        WapPrimitiveFree(primitive);
}

int32_t WapStackCount() {
    int32_t n = 0;
    for (const WapStackInstance& si : g_stacks)
        n += si.kind != 0;
    return n;
}

NqMID* WapPrimitiveNew() {
    NqMID* h = NqMidNew(int32_t(sizeof(WapPrimitive)));
    auto* p = static_cast<WapPrimitive*>(NqMidLock(h));
    memset(p, 0, sizeof *p);
    p->reason = 0xFFFF;
    p->handle = 0xFFFF;
    NqMidUnlock(h);
    g_primitives++;
    return h;
}

WapPrimitive* WapPrimitiveLock(NqMID* primitive) {
    return static_cast<WapPrimitive*>(NqMidLock(primitive));
}

void WapPrimitiveFree(NqMID* primitive) {
    if (!primitive) return;
    while (NqMidGetLocks(primitive) > 0)
        NqMidUnlock(primitive);
    auto* p = static_cast<WapPrimitive*>(NqMidGetPtr(primitive));
    if (p && p->buffer) WNetFree(word_ptr<NqMID>(p->buffer));
    g_primitives--;
    NqMidUnref(primitive);
}

int32_t WapPrimitiveLiveCount() {
    return g_primitives;
}
