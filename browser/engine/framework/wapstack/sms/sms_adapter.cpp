// The SMS adapter's receive path: text form, header, WCMP, single datagrams and concatenated
// segments in the buffer cache, delivery to the stacks and the WCMP answers.
#include <cstring>

#include "browser/engine/framework/net/nq_gsm_sms.h"
#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/engine/framework/wapstack/sms/sms_adapt.h"
#include "browser/engine/framework/wapstack/wap_buf_cache.h"
#include "browser/engine/framework/wapstack/wdp/wap_stack.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "ruda/klvn/devlayer/dev_net.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"

namespace {

constexpr char kTextPrefix[] = "//WD";
constexpr int32_t kTextPrefixLength = 4;
constexpr int32_t kMostText = 400;

uint32_t g_reference;
bool g_single[kWapBufCacheSlots]; // the slot holds an unconcatenated datagram as it came

struct SmsContext {
    SmsWcmpInfo wcmp;
};

// "//WD" and Base64: the decoded bytes replace the window. False when the text is too long.
bool decode_text(TWNetBuf* b) {
    int32_t n = b->actualDataLen - kTextPrefixLength;
    if (n > kMostText) return false;
    uint8_t out[kMostText * 3 / 4 + 1];
    int32_t partial = 0;
    int32_t got = Base64Decode(reinterpret_cast<const char*>(WNetData(b)) + kTextPrefixLength, n,
                               out, int32_t(sizeof out), &partial);
    if (got < 0 || got > b->actualDataLen) return false;
    memcpy(WNetData(b), out, size_t(got));
    b->actualDataLen = uint16_t(got);
    return true;
}

void own_address(int32_t bearerIndex, uint8_t* out) {
    uint8_t own[kDevWdpAddressMax] = {};
    if (DevGetIPAddress(bearerIndex, 0, own) == 0) memcpy(out, own, sizeof own);
}

// type, code, source port, destination port, our address, then the tail.
void send_report(int32_t bearerIndex, uint8_t type, uint8_t code, uint16_t origPort,
                 uint16_t destPort, const WdpAddress* to, const uint8_t* tail, int32_t tailLength) {
    uint8_t own[kWdpAddrBlockSize] = {};
    own_address(bearerIndex, own);
    const auto* mine = reinterpret_cast<const WdpAddress*>(own);
    int32_t addrLen = mine->addrLen <= MAX_WDP_ADDR_LEN ? mine->addrLen : 0;
    uint8_t wcmp[8 + MAX_WDP_ADDR_LEN + 2];
    int32_t n = 0;
    wcmp[n++] = type;
    wcmp[n++] = code;
    wcmp[n++] = uint8_t(origPort >> 8);
    wcmp[n++] = uint8_t(origPort);
    wcmp[n++] = uint8_t(destPort >> 8);
    wcmp[n++] = uint8_t(destPort);
    wcmp[n++] = mine->bearerType;
    wcmp[n++] = uint8_t(addrLen);
    memcpy(wcmp + n, mine->address, size_t(addrLen));
    n += addrLen;
    if (tailLength) memcpy(wcmp + n, tail, size_t(tailLength));
    n += tailLength;
    uint8_t user[sizeof wcmp + 3];
    int32_t length = SmsWrapWcmp(wcmp, n, user, sizeof user);
    if (length) NetGSMSMSHandleWCMP(to, user, length);
}

void keep_key(WapBufSlot& s, const SmsUdhInfo& h, const WdpAddress* source) {
    s.port = h.origPort;
    s.reference = h.reference;
    memset(s.address, 0, sizeof s.address);
    if (source) memcpy(s.address, source, sizeof s.address);
}

} // namespace

void* SmsAdapterOpen(WdpAdapterInstance* wdp) {
    auto* context = static_cast<SmsContext*>(NqMalloc(int32_t(sizeof(SmsContext))));
    if (context) memset(context, 0, sizeof *context);
    NetGSMSMSRegister(wdp);
    return context;
}

void SmsAdapterClose(WdpAdapterInstance* wdp) {
    NetGSMSMSUnregister();
    if (wdp && wdp->context) NqFree(wdp->context);
}

int32_t SmsAdapterSend(WdpAdapterInstance*, uint16_t localPort, const WdpAddress* to, WNetBufH buf,
                       uint16_t) {
    bool sent = to && NetGSMSMSSendDatagram(localPort, to, buf);
    WNetFree(buf);
    return sent ? 0 : -1;
}

void Gsm2NetAnswerWcmp(const SmsWcmpInfo* wcmp) {
    if (wcmp->length < 1 || wcmp->data[0] != kWcmpEchoRequest) return;
    if (!NQ_CHECK_MSG(wcmp->length >= WCMP_ECHO_REPLY_OVERHEAD,
                      "wcmp->data_length >= WCMP_ECHO_REPLY_OVERHEAD"))
        return;
    uint8_t reply[sizeof wcmp->data];
    memcpy(reply, wcmp->data, size_t(wcmp->length));
    reply[0] = kWcmpEchoReply;
    reply[1] = 0;
    uint8_t user[sizeof reply + 3];
    int32_t n = SmsWrapWcmp(reply, wcmp->length, user, sizeof user);
    if (n) NetGSMSMSHandleWCMP(reinterpret_cast<const WdpAddress*>(wcmp->address), user, n);
}

void Gsm2NetUnreachable(int32_t bearerIndex, uint16_t localPort, uint16_t origPort,
                        const WdpAddress* address) {
    send_report(bearerIndex, kWcmpUnreachable, 4, origPort, localPort, address, nullptr, 0);
}

void Gsm2NetTooBig(int32_t bearerIndex, uint16_t localPort, uint16_t origPort,
                   const WdpAddress* address) {
    const uint8_t mtu[2] = {4096 >> 8, 4096 & 0xFF};
    send_report(bearerIndex, kWcmpTooBig, 0, origPort, localPort, address, mtu, 2);
}

int32_t Gsm2NetReceive(int32_t bearerIndex, const WdpAddress* source, WNetBufH buf,
                       SmsWcmpInfo* wcmp) {
    WapBufCache* cache = WapBufCacheInstance();
    TWNetBuf* b = WNetLock(buf);
    if (!b) return 0;
    uint8_t mode = 0;
    if (b->actualDataLen >= kTextPrefixLength &&
        memcmp(WNetData(b), kTextPrefix, kTextPrefixLength) == 0) {
        if (!decode_text(b)) {
            WNetUnlock(buf);
            WNetFree(buf);
            return 0;
        }
        mode = 2;
    }
    SmsUdhInfo h;
    if (SmsUdhParse(WNetData(b), b->actualDataLen, &h) != 0) {
        WNetUnlock(buf);
        WNetFree(buf);
        return 0;
    }
    if (!h.concatenated) h.reference = ((g_reference++ % 0xFFFF) + 1) << 16;
    if (h.wcmp) {
        int32_t n =
            h.wcmpLength < int32_t(sizeof wcmp->data) ? h.wcmpLength : int32_t(sizeof wcmp->data);
        memcpy(wcmp->data, h.wcmp, size_t(n));
        wcmp->length = n;
        wcmp->bearerIndex = bearerIndex;
        wcmp->origPort = h.origPort;
        memset(wcmp->address, 0, sizeof wcmp->address);
        if (source) memcpy(wcmp->address, source, sizeof wcmp->address);
        WNetUnlock(buf);
        WNetFree(buf);
        return 1;
    }
    WapBufKey key{h.reference, h.origPort, h.total, source};
    if (!h.concatenated) {
        int32_t slot = WapBufCacheFind(cache, &key);
        if (slot < 0) {
            WNetUnlock(buf);
            WNetFree(buf);
            Gsm2NetTooBig(bearerIndex, h.destPort, h.origPort, source);
            return 0;
        }
        WNetTrim(b, h.headerLength);
        WNetUnlock(buf);
        WapBufSlot& s = cache->slots[slot];
        WNetFree(s.buffer);
        s.buffer = buf;
        s.size = h.destPort;
        keep_key(s, h, source);
        g_single[slot] = true;
        WapBufCacheComplete(cache, slot);
        return 1;
    }
    bool isNew = false;
    int32_t slot = WapBufCacheGet(cache, &key, &isNew);
    if (slot < 0) {
        WNetUnlock(buf);
        WNetFree(buf);
        Gsm2NetTooBig(bearerIndex, h.destPort, h.origPort, source);
        return 0;
    }
    WapBufSlot& s = cache->slots[slot];
    g_single[slot] = false;
    TWNetBuf* r = WNetLock(s.buffer);
    uint8_t* area = WNetData(r);
    int32_t size = r->totalBufLen - r->dataOffset;
    if (isNew) SmsReassemblyInit(area, size, mode);
    const auto* rec = reinterpret_cast<const SmsReassembly*>(area);
    bool keyed = !isNew && rec->missing != 0xFFFF && rec->reference == h.reference &&
                 rec->origPort == h.origPort;
    int32_t error = SmsReassemblyAdd(area, size, WNetData(b), b->actualDataLen);
    bool done = !error && rec->missing == 0;
    WNetUnlock(s.buffer);
    WNetUnlock(buf);
    WNetFree(buf);
    if (error) {
        if (keyed)
            keep_key(s, h, source);
        else
            WapBufCacheReleasePending(cache, slot);
        return 0;
    }
    keep_key(s, h, source);
    if (done) WapBufCacheComplete(cache, slot);
    return done ? 1 : 0;
}

WNetBufH Gsm2NetTakeComplete(uint16_t* localPort, WdpAddress* address) {
    WapBufCache* cache = WapBufCacheInstance();
    int32_t slot = WapBufCacheFirstComplete(cache);
    if (slot < 0) return nullptr;
    WapBufSlot& s = cache->slots[slot];
    uint16_t origPort = s.port;
    memcpy(address, s.address, sizeof s.address);
    WNetBufH out = nullptr;
    if (g_single[slot]) {
        out = s.buffer;
        s.buffer = nullptr;
        *localPort = s.size;
    } else {
        TWNetBuf* r = WNetLock(s.buffer);
        const uint8_t* area = WNetData(r);
        const auto* rec = reinterpret_cast<const SmsReassembly*>(area);
        out = WNetTryAlloc(0, rec->dataLength);
        if (out) {
            TWNetBuf* o = WNetLock(out);
            uint16_t dest = 0, orig = 0;
            o->actualDataLen =
                uint16_t(SmsReassemblyCopy(area, &dest, &orig, WNetData(o), rec->dataLength));
            WNetUnlock(out);
            *localPort = dest;
            origPort = orig;
        }
        WNetUnlock(s.buffer);
    }
    g_single[slot] = false;
    WapBufCacheReleaseComplete(cache, slot);
    WdpAddrSetPort(address, origPort);
    return out;
}

void SmsAdapterReceive(WdpAdapterInstance* wdp, uint16_t, const WdpAddress* source, WNetBufH buf,
                       uint16_t) {
    if (!wdp) {
        WNetFree(buf);
        return;
    }
    auto* context = static_cast<SmsContext*>(wdp->context);
    SmsWcmpInfo scratch;
    SmsWcmpInfo* wcmp = context ? &context->wcmp : &scratch;
    wcmp->length = 0;
    if (!Gsm2NetReceive(wdp->bearerIndex, source, buf, wcmp)) return;
    if (wcmp->length) {
        Gsm2NetAnswerWcmp(wcmp);
        wcmp->length = 0;
        return;
    }
    uint16_t localPort = 0;
    WdpAddress from{};
    while (WNetBufH datagram = Gsm2NetTakeComplete(&localPort, &from)) {
        uint16_t origPort = WdpAddrPort(&from);
        if (WdpAdapterDeliver(wdp, localPort, &from, datagram, origPort) != 0)
            Gsm2NetUnreachable(wdp->bearerIndex, localPort, origPort, &from);
    }
}
