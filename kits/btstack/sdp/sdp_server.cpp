// The SDP server: the local records and the answers to searches and attribute requests.
#include <string.h>

#include "bluetooth/port/diziv_port.h"
#include "kits/btstack/btstack_internal.h"
#include "kits/btstack/l2cap/l2cap.h"
#include "kits/btstack/sdp/sdp.h"
#include "kits/btstack/sdp/sdp_data.h"

using namespace sdp;

namespace {

constexpr u16 kPsm = 1;
constexpr u32 kRecords = 16, kRecordMax = 2048, kFirstHandle = 0x00010000;
constexpr u32 kPatternMax = 12, kIdsMax = 32;
constexpr u32 kDepth = 8;

struct Record {
    u32 handle;
    u8* list; // pmalloc'd: the attribute pairs (no sequence header), handle first
    u32 length;
};
Record g_records[kRecords];
u32 g_next_handle = kFirstHandle;
bool g_registered;
SdpStats g_stats;

void l2cap_event(const L2capMessage* m, u32);

Record* record_of(u32 handle) {
    for (Record& r : g_records)
        if (r.list && r.handle == handle) return &r;
    return nullptr;
}

// A sound attribute list as stored: the handle first, then the given pairs without one, in
// ascending order of their identifiers as answers give them (a list that names an identifier
// twice is refused).
u8* make_record(u32 handle, const u8* list, u32 n, u32* length) {
    u32 used;
    Element seq;
    if (n > kRecordMax || !element_valid(list, n, kDepth, &used) || used != n ||
        !element_read(list, n, &seq) || seq.type != SEQ)
        return nullptr;
    u32 at = 0, pairs = 0;
    Attribute a;
    while (attribute_next(seq.value, seq.length, &at, &a))
        pairs++;
    if (at != seq.length) return nullptr; // not all pairs
    // The pairs sorted by identifier (insertion sort: a record holds few).
    auto* sorted = static_cast<Attribute*>(pmalloc((pairs ? pairs : 1) * sizeof(Attribute)));
    u32 k = 0;
    at = 0;
    while (attribute_next(seq.value, seq.length, &at, &a)) {
        if (a.id == 0) continue;
        u32 i = k++;
        for (; i > 0 && sorted[i - 1].id > a.id; i--)
            sorted[i] = sorted[i - 1];
        sorted[i] = a;
    }
    for (u32 i = 1; i < k; i++) {
        if (sorted[i].id == sorted[i - 1].id) {
            pfree(sorted);
            return nullptr;
        }
    }
    u8* out = static_cast<u8*>(pmalloc(8 + seq.length));
    u8 head[8] = {UINT << 3 | 1, 0, 0, UINT << 3 | 2};
    put_be32(head + 4, handle);
    memcpy(out, head, 8);
    u32 w = 8;
    for (u32 i = 0; i < k; i++) {
        const u8* pair = sorted[i].element - 3; // the 16-bit identifier element before the value
        memcpy(out + w, pair, 3 + sorted[i].size);
        w += 3 + sorted[i].size;
    }
    pfree(sorted);
    *length = w;
    return out;
}

void ensure_registered() {
    if (!g_registered) g_registered = l2cap_register(kPsm, 0, 0, l2cap_event, 0, nullptr) == 0;
}

// --- answers ---

struct Out {
    u8* p;
    u32 n, cap;
};

void out_put(Out& o, const u8* p, u32 n) {
    if (o.n + n > o.cap) {
        u32 cap = o.cap * 2 + n + 64;
        u8* grown = static_cast<u8*>(pmalloc(cap));
        if (o.n) memcpy(grown, o.p, o.n);
        pfree(o.p);
        o.p = grown;
        o.cap = cap;
    }
    memcpy(o.p + o.n, p, n);
    o.n += n;
}

// A record's attributes in the ranges, as one sequence.
void attributes_of(const Record& r, const IdRange* ids, u32 count, Out& o) {
    u32 body = 0, at = 0;
    Attribute a;
    while (attribute_next(r.list, r.length, &at, &a))
        if (id_in(ids, count, a.id)) body += 3 + a.size;
    u8 h[5];
    out_put(o, h, seq_header(body, h));
    at = 0;
    while (attribute_next(r.list, r.length, &at, &a))
        if (id_in(ids, count, a.id)) out_put(o, a.element - 3, 3 + a.size);
}

bool matches(const Record& r, const u8 (*uuids)[16], u32 count) {
    // The list is sequence-less; check each attribute's value tree.
    for (u32 u = 0; u < count; u++) {
        bool found = false;
        u32 at = 0;
        Attribute a;
        while (!found && attribute_next(r.list, r.length, &at, &a))
            found = tree_has_uuid(a.element, a.size, uuids[u]);
        if (!found) return false;
    }
    return true;
}

bool read_pattern(const u8* p, u32 n, u8 (*uuids)[16], u32* count, u32* used) {
    Element seq;
    u32 total;
    *count = 0;
    if (!element_valid(p, n, 1, &total) || !element_read(p, n, &seq) || seq.type != SEQ)
        return false;
    *used = total;
    for (u32 at = 0; at < seq.length;) {
        Element e;
        if (!element_read(seq.value + at, seq.length - at, &e) || *count == kPatternMax ||
            !uuid_of(e, uuids[*count]))
            return false;
        ++*count;
        at += e.header + e.length;
    }
    return *count > 0;
}

void send_pdu(u16 cid, u8 id, u16 tid, const u8* body, u32 n) {
    StackBuf* b = sb_alloc(PDU_HEADER + n);
    u8* p = sb_data(b);
    p[0] = id;
    put_be16(p + 1, tid);
    put_be16(p + 3, u16(n));
    if (n) memcpy(p + PDU_HEADER, body, n);
    if (l2cap_send(cid, b) != 0) sb_free(b);
}

void send_error(u16 cid, u16 tid, u16 code) {
    u8 e[2];
    put_be16(e, code);
    send_pdu(cid, ERROR_RESPONSE, tid, e, 2);
}

// The piece of a whole answer from the continuation's offset, as many bytes as the client and
// the channel take; the continuation state is the next offset and the whole length.
void send_piece(u16 cid, u8 id, u16 tid, const Out& whole, const u8* cont, u32 max) {
    u32 offset = 0;
    if (cont[0] == 4) {
        offset = be16(cont + 1);
        if (be16(cont + 3) != whole.n || offset > whole.n)
            return send_error(cid, tid, ERR_BAD_CONTINUATION);
    } else if (cont[0] != 0) {
        return send_error(cid, tid, ERR_BAD_CONTINUATION);
    }
    L2capMessage info;
    u32 room = l2cap_channel_info(cid, &info) ? info.out_mtu : 672u;
    room = room > PDU_HEADER + 2 + 5 ? room - PDU_HEADER - 2 - 5 : 0;
    if (max > room) max = room;
    u32 n = whole.n - offset < max ? whole.n - offset : max;
    u8* body = static_cast<u8*>(pmalloc(2 + n + 5));
    put_be16(body, u16(n));
    memcpy(body + 2, whole.p + offset, n);
    u32 w = 2 + n;
    if (offset + n < whole.n) {
        body[w++] = 4;
        put_be16(body + w, u16(offset + n));
        put_be16(body + w + 2, u16(whole.n));
        w += 4;
    } else {
        body[w++] = 0;
    }
    send_pdu(cid, id, tid, body, w);
    pfree(body);
}

void answer(u16 cid, const u8* pdu, u32 n) {
    g_stats.requests++;
    if (n < PDU_HEADER) return void(g_stats.dropped++);
    u8 id = pdu[0];
    u16 tid = be16(pdu + 1), plen = be16(pdu + 3);
    const u8* p = pdu + PDU_HEADER;
    if (plen != n - PDU_HEADER) {
        g_stats.dropped++;
        return send_error(cid, tid, ERR_BAD_PDU_SIZE);
    }
    u8 uuids[kPatternMax][16];
    IdRange ids[kIdsMax];
    u32 nu = 0, ni = 0, used = 0, used2 = 0;
    switch (id) {
    case SEARCH_REQUEST: {
        if (!read_pattern(p, plen, uuids, &nu, &used) || plen < used + 3)
            return send_error(cid, tid, ERR_BAD_SYNTAX);
        u16 max = be16(p + used);
        const u8* cont = p + used + 2;
        if (u32(cont - p) + 1 + cont[0] != plen) return send_error(cid, tid, ERR_BAD_SYNTAX);
        u32 handles[kRecords];
        u32 total = 0;
        for (const Record& r : g_records)
            if (r.list && total < max && matches(r, uuids, nu)) handles[total++] = r.handle;
        // The handles from the continuation's offset, as many as the channel takes; the
        // continuation state is the next offset and the whole count.
        u32 offset = 0;
        if (cont[0] == 4) {
            offset = be16(cont + 1);
            if (be16(cont + 3) != total || offset > total)
                return send_error(cid, tid, ERR_BAD_CONTINUATION);
        } else if (cont[0] != 0) {
            return send_error(cid, tid, ERR_BAD_CONTINUATION);
        }
        L2capMessage info;
        u32 room = l2cap_channel_info(cid, &info) ? info.out_mtu : 672u;
        room = room > PDU_HEADER + 4 + 5 ? (room - PDU_HEADER - 4 - 5) / 4 : 0;
        u32 count = total - offset < room ? total - offset : room;
        u8 body[4 + 4 * kRecords + 5];
        put_be16(body, u16(total));
        put_be16(body + 2, u16(count));
        for (u32 i = 0; i < count; i++)
            put_be32(body + 4 + 4 * i, handles[offset + i]);
        u32 w = 4 + 4 * count;
        if (offset + count < total) {
            body[w++] = 4;
            put_be16(body + w, u16(offset + count));
            put_be16(body + w + 2, u16(total));
            w += 4;
        } else {
            body[w++] = 0;
        }
        return send_pdu(cid, SEARCH_RESPONSE, tid, body, w);
    }
    case ATTRIBUTE_REQUEST: {
        if (plen < 6) return send_error(cid, tid, ERR_BAD_SYNTAX);
        u32 handle = be32(p);
        u16 max = be16(p + 4);
        if (!id_list_read(p + 6, plen - 6u, ids, kIdsMax, &ni, &used) || plen < 6 + used + 1 ||
            6 + used + 1 + p[6 + used] != plen || max < 7)
            return send_error(cid, tid, ERR_BAD_SYNTAX);
        Record* r = record_of(handle);
        if (!r) return send_error(cid, tid, ERR_BAD_HANDLE);
        Out whole = {nullptr, 0, 0};
        attributes_of(*r, ids, ni, whole);
        send_piece(cid, ATTRIBUTE_RESPONSE, tid, whole, p + 6 + used, max);
        pfree(whole.p);
        return;
    }
    case SEARCH_ATTRIBUTE_REQUEST: {
        if (!read_pattern(p, plen, uuids, &nu, &used) || plen < used + 2 ||
            !id_list_read(p + used + 2, plen - used - 2, ids, kIdsMax, &ni, &used2))
            return send_error(cid, tid, ERR_BAD_SYNTAX);
        u16 max = be16(p + used);
        const u8* cont = p + used + 2 + used2;
        if (u32(cont - p) >= plen || u32(cont - p) + 1 + cont[0] != plen || max < 7)
            return send_error(cid, tid, ERR_BAD_SYNTAX);
        Out lists = {nullptr, 0, 0};
        for (const Record& r : g_records)
            if (r.list && matches(r, uuids, nu)) attributes_of(r, ids, ni, lists);
        Out whole = {nullptr, 0, 0};
        u8 h[5];
        out_put(whole, h, seq_header(lists.n, h));
        if (lists.n) out_put(whole, lists.p, lists.n);
        pfree(lists.p);
        send_piece(cid, SEARCH_ATTRIBUTE_RESPONSE, tid, whole, cont, max);
        pfree(whole.p);
        return;
    }
    default:
        return send_error(cid, tid, ERR_BAD_SYNTAX);
    }
}

void l2cap_event(const L2capMessage* m, u32) {
    if (m->kind != L2CAP_DATA) return;
    u32 n = sb_chain_length(m->data);
    u8* flat = static_cast<u8*>(pmalloc(n ? n : 1));
    sb_copy_out(m->data, 0, flat, n);
    sb_free(m->data);
    answer(m->cid, flat, n);
    pfree(flat);
}

} // namespace

void sdp_server_reset() {
    for (Record& r : g_records)
        pfree(r.list);
    memset(g_records, 0, sizeof g_records);
    g_registered = false;
    g_stats = {};
}

SdpStats* sdp_stats_mutable() {
    return &g_stats;
}

u32 sdp_add_record(const u8* list, u32 n, u32* handle) {
    diziv_enter();
    u32 result = 8;
    ensure_registered();
    Record* slot = nullptr;
    for (Record& r : g_records)
        if (!r.list && !slot) slot = &r;
    if (slot) {
        u32 h = g_next_handle++;
        u32 length = 0;
        u8* rec = make_record(h, list, n, &length);
        if (rec) {
            *slot = {h, rec, length};
            if (handle) *handle = h;
            result = 0;
        }
    }
    diziv_exit();
    return result;
}

u32 sdp_update_record(u32 handle, const u8* list, u32 n) {
    diziv_enter();
    Record* r = record_of(handle);
    u32 length = 0;
    u8* rec = r ? make_record(handle, list, n, &length) : nullptr;
    if (rec) {
        pfree(r->list);
        r->list = rec;
        r->length = length;
    }
    diziv_exit();
    return rec ? 0 : 8;
}

u32 sdp_remove_record(u32 handle) {
    diziv_enter();
    Record* r = record_of(handle);
    if (r) {
        pfree(r->list);
        r->list = nullptr;
    }
    diziv_exit();
    return r ? 0 : 8;
}

u32 sdp_record_count() {
    u32 n = 0;
    for (const Record& r : g_records)
        if (r.list) n++;
    return n;
}

u32 sdp_record_handles(u32* out, u32 max) {
    diziv_enter();
    u32 n = 0;
    for (const Record& r : g_records)
        if (r.list && n < max) out[n++] = r.handle;
    diziv_exit();
    return n;
}

u32 sdp_record_attribute(u32 handle, u16 id, u8* out, u32 max, u32* size) {
    diziv_enter();
    u32 result = 8;
    if (const Record* r = record_of(handle)) {
        u32 offset = 0;
        Attribute a;
        while (result != 0 && attribute_next(r->list, r->length, &offset, &a))
            if (a.id == id && a.size <= max) {
                memcpy(out, a.element, a.size);
                *size = a.size;
                result = 0;
            }
    }
    diziv_exit();
    return result;
}

const SdpStats* sdp_stats() {
    return &g_stats;
}
