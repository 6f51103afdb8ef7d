// The SDP client: one transaction per L2CAP channel to the device's SDP server, its requests
// repeated with the server's continuation states until the whole reply is in, then the reply's
// records told one by one.
#include <string.h>

#include "bluetooth/port/diziv_port.h"
#include "kits/btstack/btstack_internal.h"
#include "kits/btstack/l2cap/l2cap.h"
#include "kits/btstack/sdp/sdp.h"
#include "kits/btstack/sdp/sdp_data.h"

using namespace sdp;

SdpStats* sdp_stats_mutable();

namespace {

constexpr u16 kPsm = 1;
constexpr u32 kTransactions = 4;
constexpr u32 kReplyMax = 65536;
constexpr u32 kMaxUuids = 12, kMaxIds = 32;
constexpr u16 kMaxBytes = 0x0400; // the most the server sends at once
constexpr u64 kTimeoutUs = 20000000;
constexpr u32 kDepth = 8;

enum : u8 { FREE = 0, CONNECTING, WAITING, CLOSING };
struct Transaction {
    u8 state;
    bool search; // else attributes of one record
    u16 tid, cid;
    u16 pdu_tid;
    u8* request; // the request's parameters before the continuation state
    u32 request_length;
    u8 cont[1 + MAX_CONTINUATION];
    u8* reply;
    u32 reply_length, reply_cap;
    SdpCallback cb;
    u32 cookie;
    u32 timer;
};
Transaction g_tx[kTransactions];
u16 g_next_tid = 1;

void tell_done(Transaction& t, u8 status, u32 count) {
    if (t.timer) btstack_timer_cancel(t.timer);
    t.timer = 0;
    Transaction copy = t;
    pfree(t.request);
    pfree(t.reply);
    t.request = t.reply = nullptr;
    if (t.state == WAITING || t.state == CONNECTING) {
        t.state = CLOSING;
        l2cap_disconnect(t.cid);
    }
    t.state = FREE;
    if (!copy.cb) return;
    SdpMessage m = {};
    m.kind = SDP_DONE;
    m.status = status;
    m.transaction = copy.tid;
    m.count = count;
    copy.cb(&m, copy.cookie);
}

void send_request(Transaction& t) {
    u32 n = t.request_length + 1 + t.cont[0];
    StackBuf* b = sb_alloc(PDU_HEADER + n);
    u8* p = sb_data(b);
    p[0] = t.search ? SEARCH_ATTRIBUTE_REQUEST : ATTRIBUTE_REQUEST;
    t.pdu_tid = g_next_tid++;
    put_be16(p + 1, t.pdu_tid);
    put_be16(p + 3, u16(n));
    memcpy(p + PDU_HEADER, t.request, t.request_length);
    memcpy(p + PDU_HEADER + t.request_length, t.cont, 1 + t.cont[0]);
    if (l2cap_send(t.cid, b) != 0) {
        sb_free(b);
        tell_done(t, SDP_NO_CHANNEL, 0);
    }
}

void finish(Transaction& t) {
    u32 used;
    if (!element_valid(t.reply, t.reply_length, kDepth, &used) || used != t.reply_length)
        return tell_done(t, SDP_MALFORMED, 0);
    Element outer;
    element_read(t.reply, t.reply_length, &outer);
    if (outer.type != SEQ) return tell_done(t, SDP_MALFORMED, 0);
    u32 count = 0;
    SdpMessage m = {};
    m.kind = SDP_REPLY;
    m.transaction = t.tid;
    if (!t.search) {
        m.data = t.reply;
        m.length = t.reply_length;
        count = 1;
        if (t.cb) t.cb(&m, t.cookie);
    } else {
        for (u32 at = 0; at < outer.length;) {
            Element rec;
            element_read(outer.value + at, outer.length - at, &rec);
            m.data = outer.value + at;
            m.length = rec.header + rec.length;
            at += m.length;
            if (rec.type != SEQ) continue;
            count++;
            if (t.cb) t.cb(&m, t.cookie);
        }
    }
    tell_done(t, SDP_OK, count);
}

void response(Transaction& t, const u8* p, u32 n) {
    SdpStats* st = sdp_stats_mutable();
    st->replies++;
    if (n < PDU_HEADER || be16(p + 3) != n - PDU_HEADER || be16(p + 1) != t.pdu_tid) {
        st->dropped++;
        return;
    }
    const u8* b = p + PDU_HEADER;
    u32 plen = n - PDU_HEADER;
    if (p[0] == ERROR_RESPONSE) {
        u16 code = plen >= 2 ? be16(b) : u16(SDP_MALFORMED);
        return tell_done(t, code && code < 256 ? u8(code) : u8(SDP_MALFORMED), 0);
    }
    u8 want = t.search ? SEARCH_ATTRIBUTE_RESPONSE : ATTRIBUTE_RESPONSE;
    if (p[0] != want || plen < 3) {
        st->dropped++;
        return tell_done(t, SDP_MALFORMED, 0);
    }
    u32 count = be16(b);
    // The byte count, the bytes and a continuation state that fills the rest exactly.
    if (count > plen - 3 || b[2 + count] > MAX_CONTINUATION || 3 + count + b[2 + count] != plen ||
        t.reply_length + count > kReplyMax) {
        st->dropped++;
        return tell_done(t, SDP_MALFORMED, 0);
    }
    if (t.reply_length + count > t.reply_cap) {
        u32 cap = t.reply_cap * 2 + count;
        if (cap > kReplyMax) cap = kReplyMax;
        u8* grown = static_cast<u8*>(pmalloc(cap));
        if (t.reply_length) memcpy(grown, t.reply, t.reply_length);
        pfree(t.reply);
        t.reply = grown;
        t.reply_cap = cap;
    }
    if (count) memcpy(t.reply + t.reply_length, b + 2, count); // none yet for an empty piece
    t.reply_length += count;
    memcpy(t.cont, b + 2 + count, 1 + b[2 + count]);
    if (t.cont[0]) return send_request(t);
    finish(t);
}

void l2cap_event(const L2capMessage* m, u32 index) {
    if (index >= kTransactions) return;
    Transaction& t = g_tx[index];
    if (t.state == FREE || t.cid != m->cid) {
        if (m->kind == L2CAP_DATA) sb_free(m->data);
        return;
    }
    switch (m->kind) {
    case L2CAP_CONNECTED:
        if (m->result != L2CAP_OK) {
            t.state = CLOSING; // the channel never opened: nothing to close
            return tell_done(t, SDP_NO_CHANNEL, 0);
        }
        t.state = WAITING;
        return send_request(t);
    case L2CAP_DATA: {
        u32 n = sb_chain_length(m->data);
        u8* flat = static_cast<u8*>(pmalloc(n ? n : 1));
        sb_copy_out(m->data, 0, flat, n);
        sb_free(m->data);
        if (t.state == WAITING) response(t, flat, n);
        pfree(flat);
        return;
    }
    case L2CAP_DISCONNECTED:
        if (t.state == CLOSING) return;
        t.state = CLOSING;
        return tell_done(t, SDP_NO_CHANNEL, 0);
    default:
        return;
    }
}

void on_timeout(u32 index, u32 tid) {
    Transaction& t = g_tx[index];
    if (t.state == FREE || t.tid != tid) return;
    t.timer = 0;
    tell_done(t, SDP_TIMEOUT, 0);
}

// The ranges as 16-bit identifiers where a range holds one, else as 32-bit ranges.
u32 put_ids(const u32* ids, u32 count, u8* out) {
    u32 body = 0;
    for (u32 i = 0; i < count; i++)
        body += (ids[i] >> 16) != (ids[i] & 0xFFFF) ? 5 : 3;
    u8 h[5];
    u32 w = seq_header(body, h);
    memcpy(out, h, w);
    for (u32 i = 0; i < count; i++) {
        if ((ids[i] >> 16) != (ids[i] & 0xFFFF)) {
            out[w] = UINT << 3 | 2;
            put_be32(out + w + 1, ids[i]);
            w += 5;
        } else {
            out[w] = UINT << 3 | 1;
            put_be16(out + w + 1, u16(ids[i]));
            w += 3;
        }
    }
    return w;
}

u32 start(const u8* address, bool search, u8* request, u32 length, SdpCallback cb, u32 cookie,
          u16* transaction) {
    diziv_enter();
    u32 result = 8;
    Transaction* t = nullptr;
    for (Transaction& x : g_tx)
        if (x.state == FREE && !t) t = &x;
    if (t) {
        u32 index = u32(t - g_tx);
        *t = {};
        t->state = CONNECTING;
        t->search = search;
        t->tid = g_next_tid++;
        if (!t->tid) t->tid = g_next_tid++;
        t->request = request;
        t->request_length = length;
        t->cb = cb;
        t->cookie = cookie;
        if (transaction) *transaction = t->tid;
        if (l2cap_connect(address, kPsm, 0, 0, l2cap_event, index, &t->cid) == 0) {
            t->timer = btstack_timer_start(kTimeoutUs, on_timeout, index, t->tid);
            result = 0;
        } else {
            t->state = FREE;
        }
    }
    if (result) pfree(request);
    diziv_exit();
    return result;
}

} // namespace

void sdp_client_reset() {
    for (Transaction& t : g_tx) {
        pfree(t.request);
        pfree(t.reply);
    }
    memset(g_tx, 0, sizeof g_tx);
}

u32 sdp_search(const u8 address[6], const u8* uuids, u32 uuid_count, const u32* ids, u32 id_count,
               SdpCallback cb, u32 cookie, u16* transaction) {
    if (!uuid_count || uuid_count > kMaxUuids || !id_count || id_count > kMaxIds) return 8;
    u8* r = static_cast<u8*>(pmalloc(5 + 17 * kMaxUuids + 2 + 5 + 5 * kMaxIds));
    u8 h[5];
    u32 w = seq_header(17 * uuid_count, h);
    memcpy(r, h, w);
    for (u32 i = 0; i < uuid_count; i++) {
        r[w] = UUID << 3 | 4;
        memcpy(r + w + 1, uuids + 16 * i, 16);
        w += 17;
    }
    put_be16(r + w, kMaxBytes);
    w += 2;
    w += put_ids(ids, id_count, r + w);
    return start(address, true, r, w, cb, cookie, transaction);
}

u32 sdp_attributes(const u8 address[6], u32 record, const u32* ids, u32 id_count, SdpCallback cb,
                   u32 cookie, u16* transaction) {
    if (!id_count || id_count > kMaxIds) return 8;
    u8* r = static_cast<u8*>(pmalloc(6 + 5 + 5 * kMaxIds));
    put_be32(r, record);
    put_be16(r + 4, kMaxBytes);
    u32 w = 6 + put_ids(ids, id_count, r + 6);
    return start(address, false, r, w, cb, cookie, transaction);
}

u32 sdp_cancel(u16 transaction) {
    diziv_enter();
    u32 result = 8;
    for (Transaction& t : g_tx) {
        if (t.state == FREE || t.tid != transaction) continue;
        tell_done(t, SDP_CANCELLED, 0);
        result = 0;
    }
    diziv_exit();
    return result;
}
