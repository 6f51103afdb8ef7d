// The WTP layer: transactions, timers, sending and the received PDUs.
#include "browser/engine/framework/wapstack/wtp/wtp_layer.h"

#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_timer.h"

namespace {

constexpr uint32_t kNullTimerId = 0;
constexpr uint8_t kProvider = 0, kUser = 1;
constexpr uint16_t kDirection = 0x8000;
constexpr int32_t kGroupTimerSeconds = 10;

void fired(void* data);

// Transactions.

void unlink_busy(WtpLayer* wtp, WtpTxn* t) {
    int16_t* p = &wtp->busyList;
    while (*p != -1 && *p != int16_t(t->index))
        p = &wtp->txns[*p].next;
    if (*p != -1) *p = t->next;
    t->next = -1;
}

void stop_timer(WtpTxn* t) {
    NetTimerCancel(t->timer);
    t->timer = kNullTimerId;
    t->deferred = 0;
}

void free_packets(WtpTxn* t) {
    if (!t->packets) return;
    for (int32_t i = 0; i < kWtpMostPackets; i++)
        WNetFree(t->packets[i]);
    NqFree(t->packets);
    t->packets = nullptr;
    t->packetCount = 0;
}

void release(WtpLayer* wtp, WtpTxn* t) {
    if (t->state == kWtpFree) return;
    stop_timer(t);
    WNetFree(t->ack);
    WNetFree(t->invoke);
    WNetFree(t->nack);
    t->ack = t->invoke = t->nack = nullptr;
    free_packets(t);
    if (t->body) NqMidUnref(t->body);
    t->body = nullptr;
    NQ_ASSERT(t->timer == kNullTimerId);
    unlink_busy(wtp, t);
    t->state = kWtpFree;
    t->next = wtp->freeList;
    wtp->freeList = int16_t(t->index);
    if (wtp->busyList == -1 && wtp->ops.idle) wtp->ops.idle(wtp->user);
}

WtpTxn* take(WtpLayer* wtp) {
    if (wtp->freeList == -1) {
        // The earliest taken of those only answering retransmissions makes room.
        WtpTxn* last = nullptr;
        for (int16_t i = wtp->busyList; i != -1; i = wtp->txns[i].next)
            if (wtp->txns[i].state == kWtpWaitTimeout) last = &wtp->txns[i];
        if (!last) return nullptr;
        auto idle = wtp->ops.idle;
        wtp->ops.idle = nullptr; // not idle: the slot is taken again at once
        release(wtp, last);
        wtp->ops.idle = idle;
    }
    WtpTxn* t = &wtp->txns[wtp->freeList];
    wtp->freeList = t->next;
    uint16_t index = t->index;
    *t = WtpTxn{};
    t->layer = wtp;
    t->index = index;
    t->next = wtp->busyList;
    wtp->busyList = int16_t(index);
    t->state = kWtpResultWait;
    return t;
}

WtpTxn* by_handle(WtpLayer* wtp, uint16_t handle) {
    if (handle >= CMaxPendingTxns || wtp->txns[handle].state == kWtpFree) return nullptr;
    return &wtp->txns[handle];
}

bool packets_array(WtpTxn* t) {
    if (t->packets) return true;
    t->packets = static_cast<WNetBufH*>(NqMalloc(int32_t(sizeof(WNetBufH)) * kWtpMostPackets));
    if (!t->packets) return false;
    memset(t->packets, 0, sizeof(WNetBufH) * kWtpMostPackets);
    return true;
}

// Timers.

uint16_t retry_seconds(const WtpLayer* wtp, int32_t k) {
    int32_t last = wtp->config.lastR < 10 ? wtp->config.lastR : 9;
    return wtp->config.r[k < last ? k : last];
}

uint32_t retry_sum(const WtpLayer* wtp) {
    uint32_t sum = 0;
    for (int32_t k = 0; k <= wtp->config.maxRetransmissions; k++)
        sum += retry_seconds(wtp, k);
    return sum;
}

void start_timer(WtpTxn* t, uint32_t seconds) {
    stop_timer(t);
    NQ_ASSERT_MSG(seconds != 0, "rinterval != 0");
    t->timer = NetTimerStart(int32_t(seconds * 1000), fired, t);
}

// Sending.

WNetBufH new_pdu(WtpLayer* wtp, int32_t length) {
    WNetBufH h = WNetTryAlloc(WapStackHeaderLen(&wtp->layer), length);
    if (!h) return nullptr;
    TWNetBuf* b = WNetLock(h);
    b->actualDataLen = uint16_t(length);
    memset(WNetData(b), 0, size_t(length));
    WNetUnlock(h);
    return h;
}

uint8_t* bytes(WNetBufH h) {
    return WNetData(WNetDeref(h));
}

// Sends a copy of a stored PDU (RID set when asked); the stored one stays as it is.
uint16_t send_copy(WtpTxn* t, WNetBufH stored, bool rid, uint32_t nextSeconds) {
    WNetBufH copy = WNetCopy(stored);
    if (!copy) return kWtpNoMemory;
    if (rid) bytes(copy)[0] |= 1;
    uint16_t r = WapStackSendDown(&t->layer->layer, copy);
    if (r == kWapSendDeferred && nextSeconds) t->deferred = nextSeconds;
    return r;
}

void send_abort(WtpLayer* wtp, uint16_t tid, uint8_t type, uint8_t reason) {
    WNetBufH h = new_pdu(wtp, 4);
    if (!h) return;
    uint8_t* p = bytes(h);
    p[0] = uint8_t(kWtpAbort << 3 | type);
    p[1] = uint8_t(tid >> 8);
    p[2] = uint8_t(tid);
    p[3] = reason;
    WapStackSendDown(&wtp->layer, h);
}

// The largest group the handset takes, told in the Ack at the end of each group it received.
constexpr uint16_t kWtpReceiveGroupSize = 4096;

// An Ack of the transaction: Tve/Tok, and a PSN TPI when given (psn >= 0); at the end of a group
// also an Option TPI with the Maximum Group Size the handset takes (option 4, 16 bits).
WNetBufH make_ack(WtpLayer* wtp, uint16_t tid, bool tok, int32_t psn, bool groupSize = false) {
    groupSize = groupSize && psn >= 0;
    WNetBufH h = new_pdu(wtp, psn < 0 ? 3 : groupSize ? 9 : 5);
    if (!h) return nullptr;
    uint8_t* p = bytes(h);
    p[0] = uint8_t((psn >= 0 ? 0x80 : 0) | kWtpAck << 3 | (tok ? 4 : 0));
    p[1] = uint8_t(tid >> 8);
    p[2] = uint8_t(tid);
    if (psn >= 0) {
        p[3] = uint8_t((groupSize ? 0x80 : 0) | 3 << 3 | 1); // PSN TPI, one byte
        p[4] = uint8_t(psn);
    }
    if (groupSize) {
        p[5] = 2 << 3 | 3; // Option TPI, three bytes: the option and its value
        p[6] = 4;          // Maximum Group Size
        p[7] = uint8_t(kWtpReceiveGroupSize >> 8);
        p[8] = uint8_t(kWtpReceiveGroupSize);
    }
    return h;
}

void store_and_send_ack(WtpTxn* t, int32_t psn) {
    WNetFree(t->ack);
    t->ack = make_ack(t->layer, t->tid, false, psn);
    if (t->ack) send_copy(t, t->ack, false, 0);
}

// The peer's TPIs a PDU of the transaction carried that could not be read, kept (at most three)
// for the Error TPIs of the final Ack.
void keep_unknown(WtpTxn* t, const WtpPdu& pdu) {
    for (int32_t i = 0; i < pdu.unknownCount && t->unknownCount < 3; i++) {
        const WtpTpiUnknown& u = pdu.unknown[i];
        bool known = false; // a retransmitted packet names the same one again
        for (int32_t k = 0; k < t->unknownCount; k++)
            known = known || (t->unknown[k].identity == u.identity &&
                              t->unknown[k].kind == u.kind && t->unknown[k].extra == u.extra);
        if (!known) t->unknown[t->unknownCount++] = u;
    }
}

// The final Ack: the Ack header, then the TPIs, each but the last with CON set: the PSN of the
// last packet (psn >= 0), the Info TPI (short form up to 3 bytes, else the long form with a
// length byte) and one Error TPI per unread TPI of the peer (error code in the high half of
// the first byte, the TPI's identity in the low half, the parameter behind it for an unknown
// parameter).
WNetBufH make_final_ack(WtpTxn* t, int32_t psn, const uint8_t* info, int32_t infoLength) {
    if (!info || infoLength <= 0 || infoLength > 255) infoLength = 0;
    int32_t length = 3 + (psn >= 0 ? 2 : 0);
    if (infoLength) length += (infoLength <= 3 ? 1 : 2) + infoLength;
    for (int32_t i = 0; i < t->unknownCount; i++)
        length += t->unknown[i].kind == 2 ? 3 : 2;
    WNetBufH h = new_pdu(t->layer, length);
    if (!h) return nullptr;
    uint8_t* p = bytes(h);
    p[0] = uint8_t((length > 3 ? 0x80 : 0) | kWtpAck << 3);
    p[1] = uint8_t(t->tid >> 8);
    p[2] = uint8_t(t->tid);
    int32_t at = 3;
    uint8_t* previous = nullptr; // the TPI whose CON bit the next one sets
    auto tpi = [&](uint8_t first) {
        if (previous) *previous |= 0x80;
        previous = p + at;
        p[at++] = first;
    };
    if (psn >= 0) {
        tpi(3 << 3 | 1);
        p[at++] = uint8_t(psn);
    }
    if (infoLength) {
        if (infoLength <= 3) {
            tpi(uint8_t(1 << 3 | infoLength));
        } else {
            tpi(1 << 3 | 4);
            p[at++] = uint8_t(infoLength);
        }
        memcpy(p + at, info, size_t(infoLength));
        at += infoLength;
    }
    for (int32_t i = 0; i < t->unknownCount; i++) {
        const WtpTpiUnknown& u = t->unknown[i];
        tpi(uint8_t(u.kind == 2 ? 2 : 1));
        p[at++] = uint8_t(u.kind << 4 | (u.identity & 0xF));
        if (u.kind == 2) p[at++] = u.extra;
    }
    return h;
}

void abort_up(WtpLayer* wtp, WtpTxn* t, uint8_t type, uint8_t reason, bool tell) {
    send_abort(wtp, t->tid, type, reason);
    uint16_t handle = t->index;
    release(wtp, t);
    if (tell && wtp->ops.abortInd) wtp->ops.abortInd(wtp->user, handle, reason);
}

// Reassembly.

WNetBufH join(WtpTxn* t, int32_t from, int32_t to) {
    int32_t total = 0;
    for (int32_t i = from; i <= to; i++)
        total += WNetDeref(t->packets[i])->actualDataLen;
    WNetBufH out = WNetTryAlloc(0, total);
    if (!out) return nullptr;
    TWNetBuf* o = WNetLock(out);
    uint8_t* p = WNetData(o);
    for (int32_t i = from; i <= to; i++) {
        TWNetBuf* b = WNetDeref(t->packets[i]);
        memcpy(p, WNetData(b), b->actualDataLen);
        p += b->actualDataLen;
        WNetFree(t->packets[i]);
        t->packets[i] = nullptr;
    }
    o->actualDataLen = uint16_t(total);
    WNetUnlock(out);
    return out;
}

void deliver(WtpLayer* wtp, WtpTxn* t, WNetBufH buf, int32_t position) {
    TWNetBuf* b = WNetDeref(buf);
    int32_t length = b ? b->actualDataLen : 0;
    t->totalSize += uint32_t(length);
    uint16_t handle = t->index;
    bool last = position == 0 || position == 3;
    if (!t->server) {
        if (last) {
            if (t->up) {
                t->state = kWtpResultRespWait;
                t->ackExpirations = 0;
                start_timer(t, wtp->config.a);
            } else {
                store_and_send_ack(t, -1);
                t->state = kWtpWaitTimeout;
                start_timer(t, wtp->config.w);
            }
        }
        if (wtp->ops.resultInd)
            wtp->ops.resultInd(wtp->user, handle, buf, position, length);
        else
            WNetFree(buf);
        return;
    }
    if (last && t->up) {
        t->state = kWtpInvokeRespWait;
        t->ackExpirations = 0;
        start_timer(t, wtp->config.a);
    }
    if (wtp->ops.invokeInd)
        wtp->ops.invokeInd(wtp->user, handle, t->tclass, buf, position, length);
    else
        WNetFree(buf);
    if (last && !t->up && t->state != kWtpFree) {
        store_and_send_ack(t, t->packets ? t->highestPsn : -1);
        t->state = kWtpWaitTimeout;
        start_timer(t, wtp->config.w);
    }
}

// The group [groupStart, end] when it is whole: Ack and delivery. Missing packets: a NACK.
void group_end(WtpLayer* wtp, WtpTxn* t, int32_t end, bool ttr) {
    uint8_t missing[kWtpMostPackets];
    int32_t n = 0;
    for (int32_t i = t->groupStart; i <= end; i++)
        if (!t->packets[i]) missing[n++] = uint8_t(i);
    if (n) {
        WNetFree(t->nack);
        t->nack = new_pdu(wtp, 4 + n);
        if (t->nack) {
            uint8_t* p = bytes(t->nack);
            p[0] = kWtpNack << 3;
            p[1] = uint8_t(t->tid >> 8);
            p[2] = uint8_t(t->tid);
            p[3] = uint8_t(n);
            memcpy(p + 4, missing, size_t(n));
            send_copy(t, t->nack, false, 0);
        }
        start_timer(t, kGroupTimerSeconds);
        return;
    }
    WNetFree(t->nack);
    t->nack = nullptr;
    // Packets beyond the group's end are dropped.
    for (int32_t i = end + 1; i < kWtpMostPackets; i++) {
        WNetFree(t->packets[i]);
        t->packets[i] = nullptr;
    }
    int32_t start = t->groupStart;
    int32_t position = ttr ? (start == 0 ? 0 : 3) : (start == 0 ? 1 : 2);
    t->highestPsn = end;
    if (!ttr || !t->up || t->server) {
        WNetFree(t->ack);
        t->ack = make_ack(wtp, t->tid, false, end, true);
        if (!ttr && t->ack) send_copy(t, t->ack, false, 0);
    }
    WNetBufH whole = join(t, start, end);
    if (!whole) {
        abort_up(wtp, t, kProvider, 7, true);
        return;
    }
    t->groupStart = end + 1;
    stop_timer(t);
    if (!ttr) start_timer(t, kGroupTimerSeconds);
    deliver(wtp, t, whole, position);
}

// A packet of a segmented message (its header stripped: buf holds the payload).
void add_packet(WtpLayer* wtp, WtpTxn* t, int32_t psn, WNetBufH buf, bool gtr, bool ttr, bool rid) {
    if (psn == 255 && !ttr) {
        WNetFree(buf);
        abort_up(wtp, t, kProvider, 9, true);
        return;
    }
    if (!packets_array(t)) {
        WNetFree(buf);
        abort_up(wtp, t, kProvider, 7, true);
        return;
    }
    if (psn < t->groupStart || t->packets[psn]) {
        WNetFree(buf);
        if (rid) {
            if (t->nack)
                send_copy(t, t->nack, true, 0);
            else if (t->ack)
                send_copy(t, t->ack, true, 0);
        }
        return;
    }
    if ((gtr || ttr) && t->ttrSeen) {
        WNetFree(buf);
        abort_up(wtp, t, kProvider, 1, true);
        return;
    }
    // More than the peer's announced Total Message Size: the message is not what it said.
    t->receivedBytes += uint32_t(WNetDeref(buf) ? WNetDeref(buf)->actualDataLen : 0);
    if (t->announcedSize && t->receivedBytes > t->announcedSize) {
        WNetFree(buf);
        abort_up(wtp, t, kProvider, 9, true);
        return;
    }
    t->packets[psn] = buf;
    if (psn > t->highestPsn) t->highestPsn = psn;
    if (ttr) t->ttrSeen = true;
    if (gtr || ttr) {
        t->lastSentPsn = psn; // the group's end
        group_end(wtp, t, psn, ttr);
        return;
    }
    // A packet a NACK asked for: the group may be whole now.
    if (t->nack && psn <= t->lastSentPsn) group_end(wtp, t, t->lastSentPsn, t->ttrSeen);
}

WNetBufH payload_of(WNetBufH buf, int32_t headerLength) {
    TWNetBuf* b = WNetDeref(buf);
    WNetTrim(b, headerLength);
    return buf;
}

// Received PDUs.

void on_invoke(WtpLayer* wtp, const WtpPdu& pdu, uint16_t key, WNetBufH buf) {
    if (pdu.tclass == 2 || pdu.version != 0 || pdu.tclass == 3) {
        send_abort(wtp, key, kProvider, pdu.version != 0 ? 6 : 3);
        WNetFree(buf);
        return;
    }
    uint16_t peer = key & 0x7FFF, lastPeer = wtp->lastPeerTid;
    uint16_t ahead = uint16_t((peer - lastPeer) & 0x7FFF);
    if ((ahead >= 1 && ahead <= 255) || ahead >= 255) wtp->lastPeerTid = peer;
    if (pdu.tclass == 0) {
        if (pdu.ttr && wtp->ops.invokeInd)
            wtp->ops.invokeInd(wtp->user, 0xFFFF, 0, payload_of(buf, pdu.headerLength), 0,
                               WNetDeref(buf)->actualDataLen);
        else
            WNetFree(buf);
        return;
    }
    if (WtpTxn* t = WtpFindTxn(wtp, key)) {
        if (pdu.rid && t->state == kWtpWaitTimeout && t->ack) send_copy(t, t->ack, true, 0);
        WNetFree(buf);
        return;
    }
    WtpTxn* t = take(wtp);
    if (!t) {
        send_abort(wtp, key, kProvider, 7);
        WNetFree(buf);
        return;
    }
    t->tid = key;
    t->server = 1;
    t->up = pdu.up;
    t->tclass = 1;
    keep_unknown(t, pdu);
    if (!pdu.gtr || !pdu.ttr) wtp->segmentation = wtp->segmentation || !(pdu.gtr && pdu.ttr);
    if (!pdu.ttr) {
        t->state = kWtpRecvInvoke;
        t->announcedSize = pdu.totalSize;
        add_packet(wtp, t, 0, payload_of(buf, pdu.headerLength), pdu.gtr, false, pdu.rid);
        if (t->state != kWtpFree && t->timer == kNullTimerId) start_timer(t, kGroupTimerSeconds);
        return;
    }
    deliver(wtp, t, payload_of(buf, pdu.headerLength), 0);
}

void on_result(WtpLayer* wtp, const WtpPdu& pdu, WtpTxn* t, WNetBufH buf) {
    if (!t || t->tclass != 2 || t->server) {
        WNetFree(buf);
        return;
    }
    if (t->state == kWtpRecvResult) {
        keep_unknown(t, pdu);
        add_packet(wtp, t, 0, payload_of(buf, pdu.headerLength), pdu.gtr, pdu.ttr, pdu.rid);
        return;
    }
    if (t->state == kWtpWaitTimeout) {
        if (pdu.rid && t->ack) send_copy(t, t->ack, true, 0);
        WNetFree(buf);
        return;
    }
    if (t->state != kWtpResultWait) {
        WNetFree(buf);
        return;
    }
    stop_timer(t);
    WNetFree(t->invoke);
    t->invoke = nullptr;
    free_packets(t);
    keep_unknown(t, pdu);
    if (pdu.gtr && pdu.ttr && !wtp->force) wtp->segmentation = false;
    if (!t->verified) wtp->tids.tidNewPending = false;
    if (!pdu.ttr) {
        t->state = kWtpRecvResult;
        t->groupStart = 0;
        t->highestPsn = -1;
        t->announcedSize = pdu.totalSize;
        add_packet(wtp, t, 0, payload_of(buf, pdu.headerLength), pdu.gtr, false, pdu.rid);
        if (t->state != kWtpFree && t->timer == kNullTimerId) start_timer(t, kGroupTimerSeconds);
        return;
    }
    deliver(wtp, t, payload_of(buf, pdu.headerLength), 0);
}

// Streamed requests: the message in groups of packets, the next group built from the body once
// the peer acknowledged the one before.

int32_t stream_payload(WtpLayer* wtp) {
    int32_t limit = WtpSendLimit();
    return (limit < kWtpPacketBytes ? limit : kWtpPacketBytes) - 4 - WapStackHeaderLen(&wtp->layer);
}

// Builds the group that starts at groupFirstPsn (the head first when given, then the body from
// bodySent) and sends it: the last packet of a group carries GTR, that of the message TTR.
uint16_t send_group(WtpLayer* wtp, WtpTxn* t, const uint8_t* head, int32_t headLength) {
    int32_t payload = stream_payload(wtp);
    int32_t groupBytes = wtp->groupSize > 100 ? wtp->groupSize - 100 : 0;
    int32_t perGroup = groupBytes ? groupBytes / payload : kWtpMostPackets;
    if (perGroup < 1) perGroup = 1;
    int32_t bodySize = NqMidGetSize(t->body);
    const auto* body = static_cast<const uint8_t*>(NqMidLock(t->body));
    int32_t psn = t->groupFirstPsn, headAt = 0;
    uint16_t r = kWtpResultOk;
    for (int32_t i = 0; i < perGroup; i++, psn++) {
        int32_t left = headLength - headAt + bodySize - t->bodySent;
        if (left <= 0) break;
        if (psn >= kWtpMostPackets) {
            r = kWtpTooLarge;
            break;
        }
        int32_t n = left < payload ? left : payload;
        WNetBufH pdu = new_pdu(wtp, 4 + n);
        if (!pdu) {
            r = kWtpNoMemory;
            break;
        }
        uint8_t* p = bytes(pdu);
        int32_t at = 4;
        int32_t fromHead = headLength - headAt < n ? headLength - headAt : n;
        if (fromHead > 0) memcpy(p + at, head + headAt, size_t(fromHead));
        headAt += fromHead;
        at += fromHead;
        if (n - fromHead > 0) memcpy(p + at, body + t->bodySent, size_t(n - fromHead));
        t->bodySent += n - fromHead;
        bool end = headLength - headAt + bodySize - t->bodySent == 0;
        bool groupEnd = end || i == perGroup - 1;
        p[0] = uint8_t((psn ? kWtpSegInvoke : kWtpInvoke) << 3 | (groupEnd && !end ? 4 : 0) |
                       (end ? 2 : 0));
        p[1] = uint8_t(t->tid >> 8);
        p[2] = uint8_t(t->tid);
        p[3] = psn ? uint8_t(psn)
                   : uint8_t((t->tidNewSent ? 0x20 : 0) | (t->up ? 0x10 : 0) | t->tclass);
        t->packets[psn] = pdu;
        t->lastSentPsn = psn;
        t->packetCount = psn + 1;
        t->lastGroup = end;
        if (groupEnd) break;
    }
    NqMidUnlock(t->body);
    if (r != kWtpResultOk) return r;
    for (int32_t i = t->groupFirstPsn; i <= t->lastSentPsn; i++) {
        uint16_t s = send_copy(t, t->packets[i], false, retry_seconds(wtp, 0));
        if (s != kWapSuccess && s != kWapSendDeferred) return s;
    }
    return kWtpResultOk;
}

// The group on the air was acknowledged: its packets go, the next group is sent.
void next_group(WtpLayer* wtp, WtpTxn* t) {
    for (int32_t i = t->groupFirstPsn; i <= t->lastSentPsn; i++) {
        WNetFree(t->packets[i]);
        t->packets[i] = nullptr;
    }
    t->groupFirstPsn = t->lastSentPsn + 1;
    uint16_t handle = t->index;
    if (wtp->ops.nextGroup)
        wtp->ops.nextGroup(wtp->user, handle, t->bodySent, NqMidGetSize(t->body));
    if (t->state == kWtpFree) return; // the owner gave the request up
    if (send_group(wtp, t, nullptr, 0) != kWtpResultOk) {
        wtp->localFailure = false;
        abort_up(wtp, t, kUser, kWtpStreamNoBody, true);
        return;
    }
    t->retransmissions = 0;
    if (!t->deferred) start_timer(t, retry_seconds(wtp, 0));
}

void on_ack(WtpLayer* wtp, const WtpPdu& pdu, WtpTxn* t) {
    if (!t) {
        if (pdu.gtr) {
            wtp->tids.tidNewPending = true;
            send_abort(wtp, uint16_t(pdu.tid ^ kDirection), kProvider, 2);
        }
        return;
    }
    if (t->state != kWtpResultWait || t->server) return;
    if (pdu.gtr) { // Tve: verify the TID
        if (!t->verified || pdu.rid) {
            WNetBufH tok = make_ack(wtp, t->tid, true, -1);
            if (tok) {
                if (t->verified) bytes(tok)[0] |= 1;
                WapStackSendDown(&wtp->layer, tok);
            }
            wtp->tids.tidNewPending = false;
            t->verified = 1;
        }
        start_timer(t, retry_seconds(wtp, 0));
        t->retransmissions = 0;
        return;
    }
    if (t->packets && (!pdu.hasPsnTpi || pdu.psnTpi != t->lastSentPsn)) return;
    uint16_t handle = t->index;
    if (t->body && !t->lastGroup) {
        next_group(wtp, t);
        return;
    }
    if (t->tclass == 1) {
        release(wtp, t);
        if (wtp->ops.invokeCnf) wtp->ops.invokeCnf(wtp->user, handle);
        return;
    }
    // Class 2: the result is due within the sum of the retry intervals.
    WNetFree(t->invoke);
    t->invoke = nullptr;
    free_packets(t);
    t->retransmissions = uint8_t(wtp->config.maxRetransmissions + 1);
    start_timer(t, retry_sum(wtp));
    if (wtp->ops.invokeCnf) wtp->ops.invokeCnf(wtp->user, handle);
}

void on_nack(const WtpPdu& pdu, WtpTxn* t) {
    if (!t || t->state != kWtpResultWait || !t->packets) return;
    stop_timer(t);
    // The listed packets of the group on the air, or all of it for an empty list.
    int32_t first = t->groupFirstPsn;
    int32_t count = pdu.missingCount ? pdu.missingCount : t->lastSentPsn - first + 1;
    for (int32_t i = 0; i < count; i++) {
        int32_t psn = pdu.missingCount ? pdu.missing[i] : first + i;
        if (psn < first || psn > t->lastSentPsn || !t->packets[psn]) continue;
        send_copy(t, t->packets[psn], true, 0);
    }
    t->retransmissions = 0;
    start_timer(t, kGroupTimerSeconds);
}

// The peer does not do segmentation (abort reason 4) while our Invoke waits: segmentation goes
// off; outside a connect a single Invoke is sent again and a segmented message, which cannot
// go as one packet, is aborted with 9; while connecting the transaction ends with 4.
void not_segmenting(WtpLayer* wtp, WtpTxn* t) {
    wtp->segmentation = false;
    stop_timer(t);
    bool connecting = !wtp->ops.connecting || wtp->ops.connecting(wtp->user);
    if (connecting) {
        uint16_t handle = t->index;
        release(wtp, t);
        if (wtp->ops.abortInd) wtp->ops.abortInd(wtp->user, handle, kWtpNoSar);
        return;
    }
    if (t->packets || !t->invoke) {
        free_packets(t);
        abort_up(wtp, t, kProvider, 9, true);
        return;
    }
    // The single Invoke again, with RID.
    t->retransmissions = 0;
    send_copy(t, t->invoke, true, retry_seconds(wtp, 0));
    if (!t->deferred) start_timer(t, retry_seconds(wtp, 0));
}

void arrived(WapLayer* layer, const WdpAddress*, WNetBufH buf) {
    auto* wtp = reinterpret_cast<WtpLayer*>(layer);
    TWNetBuf* b = WNetLock(buf);
    if (!b) return;
    WtpPart parts[16];
    int32_t n = WtpSplit(WNetData(b), b->actualDataLen, parts, 16);
    const uint8_t* base = WNetData(b);
    for (int32_t i = 0; i < n; i++) {
        WtpPdu pdu;
        int32_t error = WtpPduParse(parts[i].data, parts[i].length, &pdu);
        uint16_t key = uint16_t(pdu.tid ^ kDirection);
        if (error) {
            if (parts[i].length >= 3) {
                uint16_t tid = uint16_t((parts[i].data[1] << 8 | parts[i].data[2]) ^ kDirection);
                if (WtpTxn* t = WtpFindTxn(wtp, tid))
                    abort_up(wtp, t, kProvider, kWtpAbortProtoErr, true);
                else if (((parts[i].data[0] >> 3) & 0xF) == kWtpInvoke)
                    send_abort(wtp, tid, kProvider, kWtpAbortProtoErr);
            }
            continue;
        }
        // The peer's Maximum Group Size option bounds the groups sent to it.
        if (pdu.groupSize) wtp->groupSize = int32_t(pdu.groupSize);
        // Each PDU in a buffer of its own (the datagram's stays until the loop ends).
        WNetBufH one = nullptr;
        if (pdu.type == kWtpInvoke || pdu.type == kWtpResult || pdu.type == kWtpSegInvoke ||
            pdu.type == kWtpSegResult) {
            one = WNetFromBytes(0, base + (parts[i].data - base), parts[i].length);
        }
        WtpTxn* t = WtpFindTxn(wtp, key);
        switch (pdu.type) {
        case kWtpInvoke:
            on_invoke(wtp, pdu, key, one);
            break;
        case kWtpResult:
            on_result(wtp, pdu, t, one);
            break;
        case kWtpSegInvoke:
        case kWtpSegResult:
            if (t && ((pdu.type == kWtpSegResult && t->state == kWtpRecvResult) ||
                      (pdu.type == kWtpSegInvoke && t->state == kWtpRecvInvoke))) {
                keep_unknown(t, pdu);
                add_packet(wtp, t, pdu.psn, payload_of(one, pdu.headerLength), pdu.gtr, pdu.ttr,
                           pdu.rid);
            } else {
                WNetFree(one);
            }
            break;
        case kWtpAck:
            on_ack(wtp, pdu, t);
            break;
        case kWtpAbort:
            if (t && pdu.abortType == kProvider && pdu.reason == kWtpNoSar &&
                t->state == kWtpResultWait && !t->server) {
                not_segmenting(wtp, t);
                break;
            }
            if (t) {
                uint16_t handle = t->index;
                release(wtp, t);
                if (wtp->ops.abortInd) wtp->ops.abortInd(wtp->user, handle, pdu.reason);
            }
            break;
        case kWtpNack:
            on_nack(pdu, t);
            break;
        default:
            break;
        }
    }
    WNetUnlock(buf);
    WNetFree(buf);
}

void sent(WapLayer* layer) {
    auto* wtp = reinterpret_cast<WtpLayer*>(layer);
    for (WtpTxn& t : wtp->txns)
        if (t.state != kWtpFree && t.deferred) {
            uint32_t seconds = t.deferred;
            start_timer(&t, seconds);
        }
}

void fired(void* data) {
    auto* t = static_cast<WtpTxn*>(data);
    WtpLayer* wtp = t->layer;
    t->timer = kNullTimerId;
    switch (t->state) {
    case kWtpResultWait:
    case kWtpRecvInvoke:
    case kWtpRecvResult: {
        int32_t k = ++t->retransmissions;
        if (k > wtp->config.maxRetransmissions) {
            free_packets(t);
            abort_up(wtp, t, kProvider, 240, true);
            return;
        }
        WNetBufH again = t->nack ? t->nack : t->ack;
        if (t->state == kWtpResultWait) again = t->packets ? t->packets[t->lastSentPsn] : t->invoke;
        if (again) send_copy(t, again, true, retry_seconds(wtp, k));
        start_timer(t, retry_seconds(wtp, k));
        return;
    }
    case kWtpResultRespWait:
    case kWtpInvokeRespWait:
        if (++t->ackExpirations < wtp->config.maxAckExpirations) {
            start_timer(t, wtp->config.a);
            return;
        }
        abort_up(wtp, t, kUser, 240, false);
        return;
    case kWtpWaitTimeout:
        release(wtp, t);
        return;
    default:
        return;
    }
}

// The final Ack of a delivered result or invoke.
void final_ack(WtpLayer* wtp, uint16_t handle, uint8_t state, const uint8_t* info,
               int32_t infoLength) {
    WtpTxn* t = by_handle(wtp, handle);
    if (!t || t->state != state) return;
    WNetFree(t->ack);
    t->ack = make_final_ack(t, t->highestPsn > 0 ? t->highestPsn : -1, info, infoLength);
    if (t->ack) send_copy(t, t->ack, false, 0);
    t->state = kWtpWaitTimeout;
    start_timer(t, wtp->config.w);
}

} // namespace

void WtpInit(WtpLayer* wtp, const WtpConfig* config, int32_t kind, const WtpUpOps* ops,
             void* user) {
    WapLayer below = wtp->layer;
    memset(wtp, 0, sizeof *wtp);
    wtp->layer = below;
    wtp->layer.m_UnitdataArrived = arrived;
    wtp->layer.m_UnitdataSent = sent;
    WtpTidInit(&wtp->tids);
    if (config) wtp->config = *config;
    wtp->kind = kind;
    if (ops) wtp->ops = *ops;
    wtp->user = user;
    wtp->busyList = -1;
    wtp->freeList = 0;
    for (int32_t i = 0; i < CMaxPendingTxns; i++) {
        wtp->txns[i].index = uint16_t(i);
        wtp->txns[i].next = int16_t(i + 1 < CMaxPendingTxns ? i + 1 : -1);
        wtp->txns[i].layer = wtp;
    }
    wtp->segmentation = true;
    wtp->localFailure = true;
    wtp->mru = 1500;
    wtp->groupSize = 3;
}

void WtpSetSegmentation(WtpLayer* wtp, bool on) {
    wtp->segmentation = on;
}

bool WtpGetSegmentation(const WtpLayer* wtp) {
    return wtp->segmentation;
}

void WtpSetGroupSize(WtpLayer* wtp, bool force, int32_t packets) {
    wtp->force = force;
    wtp->groupSize = packets > 0 ? packets * kWtpPacketBytes : 3 * kWtpPacketBytes;
}

void WtpSaveState(const WtpLayer* wtp, WtpSavedState* out) {
    out->tidCounter = wtp->tids.counter;
    out->segmentation = wtp->segmentation;
}

void WtpRestoreState(WtpLayer* wtp, const WtpSavedState* in) {
    wtp->tids.counter = in->tidCounter;
    wtp->segmentation = in->segmentation;
}

WtpTxn* WtpFindTxn(WtpLayer* wtp, uint16_t tid) {
    for (int16_t i = wtp->busyList; i != -1; i = wtp->txns[i].next)
        if (wtp->txns[i].tid == tid) return &wtp->txns[i];
    return nullptr;
}

int32_t WtpBusyCount(const WtpLayer* wtp) {
    int32_t n = 0;
    for (int16_t i = wtp->busyList; i != -1 && n <= CMaxPendingTxns; i = wtp->txns[i].next)
        n++;
    return n;
}

uint16_t WtpInvokeReq(WtpLayer* wtp, bool up, WNetBufH buf, int32_t tclass, uint16_t* handle) {
    TWNetBuf* b = WNetDeref(buf);
    if (!b || tclass < 0 || tclass > 2) {
        WNetFree(buf);
        return kWtpNoMemory;
    }
    int32_t length = b->actualDataLen, lower = WapStackHeaderLen(&wtp->layer);
    int32_t packets = 1, payload = 0;
    uint16_t plan = WtpSegmentPlan(length, WtpSendLimit(), lower, tclass, &packets, &payload);
    if (plan != kWtpResultOk) {
        WNetFree(buf);
        return plan;
    }
    WtpTxn* t = nullptr;
    if (tclass != 0) {
        t = take(wtp);
        if (!t) {
            WNetFree(buf);
            return kWtpNoMemory;
        }
    }
    bool tidNew = false;
    uint16_t tid = WtpNextTid(&wtp->tids, &tidNew);
    const uint8_t* message = WNetData(b);
    auto header = [&](uint8_t* p, uint8_t type, bool gtr, bool ttr) {
        p[0] = uint8_t(type << 3 | (gtr ? 4 : 0) | (ttr ? 2 : 0));
        p[1] = uint8_t(tid >> 8);
        p[2] = uint8_t(tid);
    };
    if (packets == 1) {
        WNetBufH pdu = new_pdu(wtp, 4 + length);
        if (!pdu) {
            if (t) release(wtp, t);
            WNetFree(buf);
            return kWtpNoMemory;
        }
        uint8_t* p = bytes(pdu);
        bool both = !wtp->segmentation;
        header(p, kWtpInvoke, both, true);
        p[3] = uint8_t((tidNew ? 0x20 : 0) | (up ? 0x10 : 0) | tclass);
        memcpy(p + 4, WNetData(WNetDeref(buf)), size_t(length));
        WNetFree(buf);
        if (!t) {
            uint16_t r = WapStackSendDown(&wtp->layer, pdu);
            return r == kWapSuccess || r == kWapSendDeferred ? kWtpResultOk : r;
        }
        t->tid = tid;
        t->tclass = uint8_t(tclass);
        t->up = up;
        t->tidNewSent = tidNew;
        t->invoke = pdu;
        if (handle) *handle = t->index;
        uint16_t r = send_copy(t, pdu, false, retry_seconds(wtp, 0));
        if (r != kWapSendDeferred) start_timer(t, retry_seconds(wtp, 0));
        if (r != kWapSuccess && r != kWapSendDeferred) {
            release(wtp, t);
            return r;
        }
        return kWtpResultOk;
    }
    if (!packets_array(t)) {
        release(wtp, t);
        WNetFree(buf);
        return kWtpNoMemory;
    }
    for (int32_t i = 0; i < packets; i++) {
        int32_t from = i * payload, n = length - from < payload ? length - from : payload;
        if (n < 0) n = 0;
        WNetBufH pdu = new_pdu(wtp, 4 + n);
        if (!pdu) {
            release(wtp, t);
            WNetFree(buf);
            return kWtpNoMemory;
        }
        uint8_t* p = bytes(pdu);
        bool last = i == packets - 1;
        header(p, i ? kWtpSegInvoke : kWtpInvoke, false, last);
        p[3] = i ? uint8_t(i) : uint8_t((tidNew ? 0x20 : 0) | (up ? 0x10 : 0) | tclass);
        if (n) memcpy(p + 4, message + from, size_t(n));
        t->packets[i] = pdu;
    }
    WNetFree(buf);
    t->tid = tid;
    t->tclass = uint8_t(tclass);
    t->up = up;
    t->tidNewSent = tidNew;
    t->packetCount = packets;
    t->lastSentPsn = packets - 1;
    if (handle) *handle = t->index;
    uint16_t r = kWapSuccess;
    for (int32_t i = 0; i < packets && (r == kWapSuccess || r == kWapSendDeferred); i++)
        r = send_copy(t, t->packets[i], false, retry_seconds(wtp, 0));
    if (r != kWapSuccess && r != kWapSendDeferred) {
        release(wtp, t);
        return r;
    }
    if (!t->deferred) start_timer(t, retry_seconds(wtp, 0));
    return kWtpResultOk;
}

void WtpResultRes(WtpLayer* wtp, uint16_t handle, const uint8_t* info, int32_t infoLength) {
    final_ack(wtp, handle, kWtpResultRespWait, info, infoLength);
}

void WtpInvokeRes(WtpLayer* wtp, uint16_t handle, const uint8_t* info, int32_t infoLength) {
    final_ack(wtp, handle, kWtpInvokeRespWait, info, infoLength);
}

void WtpAbortReq(WtpLayer* wtp, uint16_t handle, uint8_t reason) {
    WtpTxn* t = by_handle(wtp, handle);
    if (!t) return;
    // After a body that could not be had the peer got no message to abort.
    if (wtp->localFailure) send_abort(wtp, t->tid, kUser, reason);
    wtp->localFailure = true;
    release(wtp, t);
}

uint16_t WtpInvokeStreamReq(WtpLayer* wtp, bool up, WNetBufH head, NqMID* body, int32_t tclass,
                            uint32_t serverSdu, uint16_t* handle) {
    TWNetBuf* b = WNetDeref(head);
    if (!b || tclass < 1 || tclass > 2) {
        WNetFree(head);
        return kWtpNoMemory;
    }
    int32_t h = 4 + WapStackHeaderLen(&wtp->layer), limit = WtpSendLimit();
    int32_t headLength = b->actualDataLen, bodySize = body ? NqMidGetSize(body) : 0;
    int64_t total = int64_t(headLength) + bodySize;
    int32_t payload = stream_payload(wtp);
    bool refused = !wtp->localFailure || (serverSdu && total > serverSdu) ||
                   (!wtp->segmentation && total > limit - h) || payload <= 0 ||
                   (total + payload - 1) / payload > kWtpMostPackets;
    if (refused) {
        WNetFree(head);
        wtp->localFailure = true;
        if (wtp->ops.abortInd) wtp->ops.abortInd(wtp->user, 0xFFFF, kWtpStreamTooLarge);
        return kWtpTooLarge;
    }
    if (total <= limit - h) {
        // It fits one send: the whole message at once.
        WNetBufH whole = WNetTryAlloc(h, int32_t(total));
        if (!whole) {
            WNetFree(head);
            wtp->localFailure = false;
            if (wtp->ops.abortInd) wtp->ops.abortInd(wtp->user, 0xFFFF, kWtpStreamNoBody);
            return kWtpBodyFailed;
        }
        TWNetBuf* w = WNetLock(whole);
        memcpy(WNetData(w), WNetData(WNetDeref(head)), size_t(headLength));
        if (bodySize) {
            memcpy(WNetData(w) + headLength, NqMidLock(body), size_t(bodySize));
            NqMidUnlock(body);
        }
        w->actualDataLen = uint16_t(total);
        WNetUnlock(whole);
        WNetFree(head);
        return WtpInvokeReq(wtp, up, whole, tclass, handle);
    }
    WtpTxn* t = take(wtp);
    if (!t || !packets_array(t)) {
        if (t) release(wtp, t);
        WNetFree(head);
        return kWtpNoMemory;
    }
    bool tidNew = false;
    t->tid = WtpNextTid(&wtp->tids, &tidNew);
    t->tclass = uint8_t(tclass);
    t->up = up;
    t->tidNewSent = tidNew;
    t->body = body;
    NqMidRef(body);
    uint16_t r = send_group(wtp, t, WNetData(WNetDeref(head)), headLength);
    WNetFree(head);
    if (r != kWtpResultOk) {
        release(wtp, t);
        return r == kWapSendDeferred ? kWtpNoMemory : r;
    }
    if (handle) *handle = t->index;
    if (!t->deferred) start_timer(t, retry_seconds(wtp, 0));
    return kWtpResultOk;
}

void WtpAbortAll(WtpLayer* wtp, uint8_t reason, bool send) {
    while (wtp->busyList != -1) {
        WtpTxn* t = &wtp->txns[wtp->busyList];
        if (send && t->state != kWtpWaitTimeout) send_abort(wtp, t->tid, kUser, reason);
        release(wtp, t);
    }
}
