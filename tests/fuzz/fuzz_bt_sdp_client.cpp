// The SDP client against a remote SDP server on PSM 1 that answers from the input: searches for
// attributes and attribute requests, answered in pieces of any size with continuation states of
// any length (kept, changed, endless), with errors, answers to other transactions, answers that
// are not SDP at all, or none (time-outs), and channels lost or refused; several transactions at
// once and cancelled ones. Each transaction ends once with SDP_DONE (and only after it began);
// its replies are whole records of the reply the server sent, their number is what SDP_DONE
// counts, and a reply the server cut into pieces is joined as it was; no block is lost.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "kits/btstack/btstack.h"
#include "kits/btstack/sdp/sdp.h"
#include "kits/btstack/sdp/sdp_data.h"
#include "tests/fuzz/btstack_fuzz_host.h"

using namespace btfuzz;
using namespace sdp;

namespace {

Input* g_in;

struct Transaction {
    bool started, done;
    bool search;
    u16 tid; // the client's transaction, once known
    u32 replies;
    // The whole reply the remote server is sending in pieces, and whether every piece it sent
    // was a sound piece of it (the right answer, transaction and continuation).
    std::vector<u8> whole;
    u32 sent;
    bool clean = true;
};
std::map<u32, Transaction> g_tx; // by the cookie given to the client
u32 g_serial;

void put16(std::vector<u8>& v, u16 x) {
    v.push_back(u8(x >> 8));
    v.push_back(u8(x));
}

std::vector<u8> sequence(const std::vector<u8>& body) {
    u8 h[5];
    u32 n = seq_header(u32(body.size()), h);
    std::vector<u8> out(h, h + n);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A reply the remote server means to send: records of attributes (a search) or one record's
// attributes, or any bytes.
std::vector<u8> reply_body(Input& in, bool search) {
    if (in.byte() % 8 == 0) {
        std::vector<u8> any(in.byte() % 2 ? in.byte() : in.u16le() % 3000);
        for (size_t i = 0; i < any.size(); i++)
            any[i] = in.byte();
        return any;
    }
    auto record = [&]() {
        std::vector<u8> body;
        u32 n = in.byte() % 6;
        for (u32 i = 0; i < n; i++) {
            body.push_back(0x09);
            put16(body, u16(i));
            u32 text = in.byte() % 2 ? in.byte() % 40 : in.u16le() % 700;
            body.push_back(0x26);
            put16(body, u16(text));
            for (u32 k = 0; k < text; k++)
                body.push_back(u8('a' + k % 26));
        }
        return sequence(body);
    };
    if (!search) return record();
    std::vector<u8> all;
    u32 records = in.byte() % 5;
    for (u32 i = 0; i < records; i++) {
        std::vector<u8> r = in.byte() % 8 ? record() : std::vector<u8>{0x09, 0x00, 0x01};
        all.insert(all.end(), r.begin(), r.end());
    }
    return sequence(all);
}

// The transaction a request is for: the first identifier it asks for is its cookie.
Transaction* transaction_of(const u8* params, u32 n, bool search) {
    u32 at = 0;
    if (search) {
        Element pattern;
        if (!element_read(params, n, &pattern)) return nullptr;
        at = pattern.header + pattern.length + 2;
    } else {
        at = 6;
    }
    if (at > n) return nullptr;
    IdRange ranges[32];
    u32 count = 0, used = 0;
    if (!id_list_read(params + at, n - at, ranges, 32, &count, &used) || !count) return nullptr;
    auto it = g_tx.find(ranges[0].first);
    return it == g_tx.end() ? nullptr : &it->second;
}

// The remote server's answer to a request of the stack.
void request_in(u32 index, const u8* p, u32 n) {
    Input& in = *g_in;
    if (n < PDU_HEADER || be16(p + 3) != n - PDU_HEADER) __builtin_trap(); // not a PDU
    u8 id = p[0];
    if (id != SEARCH_ATTRIBUTE_REQUEST && id != ATTRIBUTE_REQUEST) __builtin_trap();
    u16 pdu_tid = be16(p + 1);
    Transaction* t = transaction_of(p + PDU_HEADER, n - PDU_HEADER, id == SEARCH_ATTRIBUTE_REQUEST);
    if (!t || t->done || t->search != (id == SEARCH_ATTRIBUTE_REQUEST)) __builtin_trap();
    u8 how = in.byte() % 16;
    u16 answer_tid = in.byte() % 16 ? pdu_tid : u16(pdu_tid + 1);
    std::vector<u8> pdu;
    if (how == 0) return; // no answer: the transaction times out
    if (how == 1) {
        pdu = {ERROR_RESPONSE};
        put16(pdu, answer_tid);
        u8 len = in.byte() % 4;
        put16(pdu, len);
        for (u8 i = 0; i < len; i++)
            pdu.push_back(in.byte());
        t->clean = false;
    } else if (how == 2) {
        u8 raw[64];
        u32 k = in.bytes(raw, sizeof raw);
        pdu.assign(raw, raw + k);
        t->clean = false;
    } else {
        if (!t->sent && t->whole.empty()) t->whole = reply_body(in, t->search);
        u32 left = u32(t->whole.size()) - t->sent;
        u32 piece = in.byte() % 4 == 0 ? in.byte() : u32(in.u16le() % 700);
        if (piece > left) piece = left;
        bool more = t->sent + piece < t->whole.size();
        u8 cont = more ? u8(1 + in.byte() % 16) : 0;
        if (in.byte() % 16 == 0) cont = u8(in.byte() % 20); // any length
        u8 resp = t->search ? SEARCH_ATTRIBUTE_RESPONSE : ATTRIBUTE_RESPONSE;
        bool wrong_id = in.byte() % 32 == 0;
        bool wrong_length = in.byte() % 32 == 0;
        pdu = {wrong_id ? u8(in.byte()) : resp};
        put16(pdu, answer_tid);
        std::vector<u8> params;
        put16(params, u16(piece));
        params.insert(params.end(), t->whole.begin() + t->sent, t->whole.begin() + t->sent + piece);
        params.push_back(cont);
        for (u8 i = 0; i < cont; i++)
            params.push_back(in.byte());
        put16(pdu, u16(params.size() + (wrong_length ? 1 : 0)));
        pdu.insert(pdu.end(), params.begin(), params.end());
        t->sent += piece;
        if (answer_tid != pdu_tid || pdu[0] != resp || wrong_length || cont > MAX_CONTINUATION ||
            more != (cont != 0))
            t->clean = false;
    }
    // A PDU longer than the client's channel takes never reaches it.
    if (pdu.size() > channels[index].stack_mtu) t->clean = false;
    remote_send(index, pdu.data(), u32(pdu.size()));
}

void sdp_message(const SdpMessage* m, u32 cookie) {
    auto it = g_tx.find(cookie);
    if (it == g_tx.end() || it->second.done) __builtin_trap(); // told of after it ended
    Transaction& t = it->second;
    if (!t.tid) t.tid = m->transaction; // told within sdp_search itself
    if (m->transaction != t.tid) __builtin_trap();
    if (m->kind == SDP_REPLY) {
        // One record: a whole sequence, within the reply the server sent.
        u32 used;
        Element e;
        if (!m->data || !element_valid(m->data, m->length, 8, &used) || used != m->length ||
            !element_read(m->data, m->length, &e) || e.type != SEQ)
            __builtin_trap();
        if (t.clean && m->length > t.whole.size()) __builtin_trap();
        t.replies++;
        return;
    }
    if (m->kind != SDP_DONE) __builtin_trap();
    t.done = true;
    if (m->count != t.replies) __builtin_trap();
    u32 used;
    Element outer;
    bool sound = element_valid(t.whole.data(), u32(t.whole.size()), 8, &used) &&
                 used == t.whole.size() &&
                 element_read(t.whole.data(), u32(t.whole.size()), &outer) && outer.type == SEQ;
    if (!t.clean || !sound || t.sent != t.whole.size()) return;
    // A sound reply (a sequence) sent whole and cleanly: it is taken, and its records are what
    // was told.
    if (m->status != SDP_OK) __builtin_trap();
    u32 records = 0;
    if (!t.search) {
        records = 1;
    } else {
        for (u32 at = 0; at < outer.length;) {
            Element r;
            element_read(outer.value + at, outer.length - at, &r);
            records += r.type == SEQ;
            at += r.header + r.length;
        }
    }
    if (records != t.replies) __builtin_trap();
}

void start_transaction(Input& in) {
    u32 cookie = ++g_serial;
    u32 ids[3] = {cookie << 16 | cookie, 0x0000FFFF, 0x00040004};
    u8 uuids[32];
    uuid_from16(0x1101, uuids);
    uuid_from16(0x0003, uuids + 16);
    Transaction& t = g_tx[cookie];
    t.started = true;
    t.search = in.byte() % 3 != 0;
    u16 tid = 0;
    u32 r = t.search ? sdp_search(kRemote, uuids, 1 + in.byte() % 2, ids, 1 + in.byte() % 3,
                                  sdp_message, cookie, &tid)
                     : sdp_attributes(kRemote, 0x00010000u + in.byte(), ids, 1 + in.byte() % 3,
                                      sdp_message, cookie, &tid);
    if (r != 0) {
        if (g_tx[cookie].replies || g_tx[cookie].done) __builtin_trap(); // told of a refusal
        g_tx.erase(cookie);
        return;
    }
    Transaction& u = g_tx[cookie];
    if (u.tid && u.tid != tid) __builtin_trap();
    u.tid = tid;
    step();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, u32(size)};
    g_in = &in;
    controller = {};
    u8 setup = in.byte();
    controller.acl_length = u16(27 + (setup & 7) * 120);
    start();
    g_tx.clear();
    g_serial = 0;
    remote_mtu = setup & 0x10 ? u16(48 + in.byte()) : 0;
    set_data_sink(request_in);
    if (!(setup & 0x20)) remote_listen(1);
    link_in();
    while (in.more()) {
        u8 op = in.byte();
        switch (op % 6) {
        case 0:
        case 1:
        case 2:
            start_transaction(in);
            break;
        case 3:
            if (!g_tx.empty()) {
                auto it = g_tx.begin();
                std::advance(it, in.byte() % g_tx.size());
                bool done = it->second.done;
                u32 r = sdp_cancel(it->second.tid);
                if ((r == 0) == done || !it->second.done) __builtin_trap(); // cancelled when done
            }
            break;
        case 4:
            advance(u64(in.byte()) * 1000000);
            break;
        default:
            if (in.byte() % 4 == 0) {
                link_down(link_of());
                link_in();
            } else {
                for (u32 i = 0; i < kChannels; i++)
                    if (channels[i].used && in.byte() % 2) remote_disconnect(i);
            }
            break;
        }
    }
    finish();
    for (auto& [cookie, t] : g_tx)
        if (!t.done) __builtin_trap(); // a transaction that never ended
    return 0;
}
