// The connectionless layers: the datagram layer and the connectionless WSP receiver.
#include "browser/engine/framework/wapstack/wdp/wap_cl_layers.h"

#include <cstring>

#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/engine/framework/wapstack/wdp/wap_stack.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr uint8_t kWspReply = 0x04, kWspPush = 0x06;

void indicate(WapLayer* layer, NqMID* primitive) {
    WapStackIndicate(WapStackOf(layer), primitive);
}

void datagram_arrived(WapLayer* layer, const WdpAddress* source, WNetBufH buf) {
    NqMID* h = WapPrimitiveNew();
    WapPrimitive* p = WapPrimitiveLock(h);
    p->code = kWapPrimDatagram;
    p->buffer = ptr_word(buf);
    if (TWNetBuf* b = WNetDeref(buf)) {
        p->value = b->actualDataLen;
        p->pduType = b->actualDataLen ? WNetData(b)[0] : 0;
    }
    if (source) memcpy(p->address, source, sizeof p->address);
    NqMidUnlock(h);
    indicate(layer, h);
}

uint16_t send_down(WapLayer* layer, WNetBufH buf) {
    return WapStackSendDown(layer, buf);
}

void cl_arrived(WapLayer* layer, const WdpAddress* source, WNetBufH buf) {
    TWNetBuf* b = WNetLock(buf);
    WapClPdu pdu{};
    bool ok = b && WapClPduParse(WNetData(b), b->actualDataLen, &pdu);
    int32_t length = b ? b->actualDataLen : 0;
    if (b) WNetUnlock(buf);
    if (!ok) {
        WNetFree(buf);
        return;
    }
    NqMID* h = WapPrimitiveNew();
    WapPrimitive* p = WapPrimitiveLock(h);
    p->code = pdu.type == kWspPush ? kWapPrimClPush : kWapPrimClReply;
    p->tid = pdu.transactionId;
    p->transactionId = pdu.transactionId;
    p->pduType = pdu.type;
    p->status = pdu.status;
    p->buffer = ptr_word(buf);
    p->value = length;
    p->offsets[0] = pdu.contentType;
    p->offsets[1] = pdu.contentTypeLength;
    p->offsets[2] = pdu.headers;
    p->offsets[3] = pdu.headersLength;
    p->offsets[4] = pdu.data;
    p->offsets[5] = pdu.dataLength;
    if (source && pdu.type == kWspPush) memcpy(p->address, source, sizeof p->address);
    NqMidUnlock(h);
    indicate(layer, h);
}

} // namespace

void WapDatagramLayerInit(WapLayer* layer) {
    layer->m_UnitdataArrived = datagram_arrived;
    layer->m_SendUnitData = send_down;
}

void WapClReceiverInit(WapLayer* layer) {
    layer->m_UnitdataArrived = cl_arrived;
    layer->m_SendUnitData = send_down;
}

int32_t WapContentTypeLength(const uint8_t* data, int32_t length) {
    if (!data || length <= 0) return 0;
    uint8_t b = data[0];
    if (b >= 0x80) return 1;
    if (b <= 30) return 1 + b <= length ? 1 + b : 0;
    if (b == 31) {
        uint32_t v = 0;
        int32_t k = UintvarDecode(&v, data + 1, length - 1);
        if (!k || v > uint32_t(length - 1 - k)) return 0;
        return 1 + k + int32_t(v);
    }
    const void* nul = memchr(data, 0, size_t(length));
    return nul ? int32_t(static_cast<const uint8_t*>(nul) - data) + 1 : 0;
}

bool WapClPduParse(const uint8_t* data, int32_t length, WapClPdu* out) {
    *out = WapClPdu{};
    if (!data || length < 2) return false;
    out->transactionId = data[0];
    out->type = data[1];
    int32_t at = 2;
    if (out->type == kWspReply) {
        if (at >= length) return false;
        out->status = data[at++];
    } else if (out->type != kWspPush) {
        return false;
    }
    uint32_t headersLength = 0;
    int32_t k = UintvarDecode(&headersLength, data + at, length - at);
    if (!k) return false;
    at += k;
    if (headersLength > uint32_t(length - at)) return false;
    int32_t ct = WapContentTypeLength(data + at, int32_t(headersLength));
    if (!ct) return false;
    out->contentType = uint16_t(at);
    out->contentTypeLength = uint16_t(ct);
    out->headers = uint16_t(at + ct);
    out->headersLength = uint16_t(int32_t(headersLength) - ct);
    out->data = uint16_t(at + int32_t(headersLength));
    out->dataLength = uint16_t(length - out->data);
    return true;
}
