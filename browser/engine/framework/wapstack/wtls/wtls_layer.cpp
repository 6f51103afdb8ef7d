// The secure layer on a stack instance: datagrams from below go through the connection's record
// layer, delivered application data goes up as a new buffer, data from above goes out as
// application data records, and the connection's results become the stack's primitives.
#include "browser/engine/framework/wapstack/wtls/wtls_layer.h"

#include <cstring>

#include "browser/engine/framework/wapstack/wnet_buf.h"
#include "kits/crypto/crypto_kit.h"
#include "browser/framework/net/nq_net_timer.h"
#include "ruda/arm/cpu.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

WtlsStackLayer* of(WapLayer* layer) { return reinterpret_cast<WtlsStackLayer*>(layer); }

void arrived(WapLayer* layer, const WdpAddress* source, WNetBufH buf) {
    WtlsStackLayer* l = of(layer);
    TWNetBuf* b = WNetLock(buf);
    if (b) {
        l->source = source;
        WtlsUnitdataArrived(&l->conn, WNetData(b), b->actualDataLen);
        l->source = nullptr;
        WNetUnlock(buf);
    }
    WNetFree(buf);
}

void sent(WapLayer* layer) {
    WapLayer* up = layer->upl;
    if (up && up->m_UnitdataSent) up->m_UnitdataSent(up);
}

uint16_t send_unit(WapLayer* layer, WNetBufH buf) {
    WtlsStackLayer* l = of(layer);
    TWNetBuf* b = WNetLock(buf);
    int32_t r = b ? WtlsSendAppData(&l->conn, WNetData(b), b->actualDataLen) : kWtlsNoErr;
    if (b) WNetUnlock(buf);
    WNetFree(buf);
    return r == kWtlsErrSendLater ? kWapSendDeferred : kWapSuccess;
}

uint16_t header_len(WapLayer* layer) { return uint16_t(WapStackHeaderLen(layer) + kWtlsFullHeader); }

int32_t env_send(void* owner, const uint8_t* data, int32_t len) {
    WtlsStackLayer* l = static_cast<WtlsStackLayer*>(owner);
    WNetBufH nb = WNetFromBytes(WapStackHeaderLen(&l->layer), data, len);
    if (!nb) return -1;
    uint16_t r = WapStackSendDown(&l->layer, nb);
    return r == kWapSuccess ? 0 : r == kWapSendDeferred ? kWtlsErrSendLater : -1;
}

uint32_t env_now(void*) { return DevGetTimeOfDay(); }

void env_deliver(void* owner, const uint8_t* data, int32_t len) {
    WtlsStackLayer* l = static_cast<WtlsStackLayer*>(owner);
    WapLayer* up = l->layer.upl;
    if (!up || !up->m_UnitdataArrived) return;
    WNetBufH nb = WNetFromBytes(0, data, len);
    if (nb) up->m_UnitdataArrived(up, l->source, nb);
}

void timer_fired(void* data) {
    WtlsStackLayer* l = static_cast<WtlsStackLayer*>(data);
    l->timer = 0;
    WtlsTimerExpired(&l->conn);
}

void env_timer(void* owner, int32_t seconds) {
    WtlsStackLayer* l = static_cast<WtlsStackLayer*>(owner);
    if (l->timer) NetTimerCancel(l->timer);
    l->timer = seconds > 0 ? NetTimerStart(seconds * 1000, timer_fired, l) : 0;
}

void env_primitive(void* owner, int32_t code, int32_t value, const uint8_t* data, int32_t len) {
    WtlsStackLayer* l = static_cast<WtlsStackLayer*>(owner);
    // Progress of the key exchange is not reported up.
    if (code == kWtlsPrimKeyInit || code == kWtlsPrimEncrypt) return;
    if (code == kWtlsPrimPreMaster && !data) return;
    NqMID* h = WapPrimitiveNew();
    WapPrimitive* p = WapPrimitiveLock(h);
    if (!p) {
        WapPrimitiveFree(h);
        return;
    }
    p->code = uint8_t(code);
    p->reason = uint16_t(value);
    if (code == kWtlsPrimSession) {
        uint8_t record[kWtlsSessionRecordSize];
        WtlsSessionToRecord(&l->conn.session, record);
        WNetBufH nb = WNetFromBytes(0, record, kWtlsSessionRecordSize);
        CryptoClear(record, sizeof record);
        if (nb) p->buffer = ptr_word(nb);
    } else if (data && len > 0) {
        // The server certificate, for the proxy to keep.
        if (WNetBufH nb = WNetFromBytes(0, data, len)) p->buffer = ptr_word(nb);
    }
    WapStackIndicate(l->si, h);
}

} // namespace

void WtlsSessionToRecord(const WtlsSession* s, uint8_t out[kWtlsSessionRecordSize]) {
    memset(out, 0, kWtlsSessionRecordSize);
    out[0] = s->bulk;
    out[4] = s->mac;
    memcpy(out + 8, s->master, 20);
    out[28] = s->idLen > 8 ? 8 : s->idLen;
    memcpy(out + 29, s->id, out[28]);
    memcpy(out + 44, s->extra, 12);
}

bool WtlsSessionFromRecord(const uint8_t in[kWtlsSessionRecordSize], WtlsSession* s) {
    *s = WtlsSession{};
    if (in[28] == 0 || in[28] > 8 || !WtlsFindBulk(in[0]) || !WtlsFindMac(in[4])) return false;
    s->connectionEnd = 2;
    s->bulk = in[0];
    s->mac = in[4];
    memcpy(s->master, in + 8, 20);
    s->idLen = in[28];
    memcpy(s->id, in + 29, s->idLen);
    memcpy(s->extra, in + 44, 12);
    s->valid = true;
    return true;
}

void WtlsStackLayerInit(WtlsStackLayer* l, WapStackInstance* si, WapLayer* above,
                        const uint16_t config[14]) {
    l->si = si;
    l->source = nullptr;
    l->layer.dgramscb = &si->layer;
    l->layer.upl = above;
    l->layer.m_UnitdataArrived = arrived;
    l->layer.m_UnitdataSent = sent;
    l->layer.m_SendUnitData = send_unit;
    l->layer.m_GetHeaderLen = header_len;
    WtlsEnv env{};
    env.owner = l;
    env.send = env_send;
    env.now = env_now;
    env.deliver = env_deliver;
    env.primitive = env_primitive;
    env.timer = env_timer;
    l->timer = 0;
    WtlsConfig c{};
    c.lastInterval = config[0];
    memcpy(c.intervals, config + 1, sizeof c.intervals);
    c.maxCount = config[11];
    c.keyRefresh = config[12];
    WtlsConnInit(&l->conn, &env, &c);
}

void WtlsStackLayerClose(WtlsStackLayer* l) {
    if (l->si) WtlsConnClose(&l->conn);
    if (l->timer) NetTimerCancel(l->timer);
    l->timer = 0;
    l->si = nullptr;
}

WtlsConn* WtlsStackConn(WapStackInstance* si) {
    if (!si || !si->wtls || (si->kind != CSecureWapStack && si->kind != CSecureClStack))
        return nullptr;
    return &static_cast<WtlsStackLayer*>(si->wtls)->conn;
}
