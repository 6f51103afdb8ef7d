// The SDP server's answers to a remote on PSM 1: service searches, attribute requests and
// searches for attributes, with patterns of 16-, 32- and 128-bit UUIDs (or elements that are
// none), identifier lists of single identifiers and ranges, byte counts down to the least,
// continuation states of its own answers, stale ones and made-up ones, lengths that are not the
// PDU's, unknown PDUs; records from the input beside a few fixed ones (one larger than a reply),
// updated and removed between requests. Every request gets one answer with its transaction and
// the size the remote takes; a search names the records holding the pattern, at most as many
// as asked; the pieces of an attribute answer, followed to their end, join into the attributes
// of the records asked for (each in the ranges asked, in order, with the values the record
// holds, none left out); no block is lost.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kits/btstack/btstack.h"
#include "kits/btstack/sdp/sdp.h"
#include "kits/btstack/sdp/sdp_data.h"
#include "tests/fuzz/btstack_fuzz_host.h"

using namespace btfuzz;
using namespace sdp;

namespace {

struct Record {
    u32 handle;
    std::vector<u8> list; // the attribute list as given (a sequence)
};
std::vector<Record> g_records;

// The answer to the request in flight.
struct Answer {
    bool got;
    std::vector<u8> pdu;
} g_answer;
s32 g_channel = -1;
u16 g_tid;

void answer_in(u32 index, const u8* p, u32 n) {
    if (s32(index) != g_channel) return;
    if (g_answer.got) __builtin_trap(); // two answers to one request
    g_answer.got = true;
    g_answer.pdu.assign(p, p + n);
}

void put16(std::vector<u8>& v, u16 x) {
    v.push_back(u8(x >> 8));
    v.push_back(u8(x));
}

void put32(std::vector<u8>& v, u32 x) {
    put16(v, u16(x >> 16));
    put16(v, u16(x));
}

// A sequence header and body.
std::vector<u8> sequence(const std::vector<u8>& body) {
    u8 h[5];
    u32 n = seq_header(u32(body.size()), h);
    std::vector<u8> out(h, h + n);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void uuid16(std::vector<u8>& v, u16 u) {
    v.push_back(0x19);
    put16(v, u);
}

// Sends a request PDU and reads its answer: the parameters of a sound answer, or empty with
// *error set to its error code (0 for none at all).
bool request(u8 id, const std::vector<u8>& params, std::vector<u8>* out, u16* error,
             bool wrong_length = false) {
    std::vector<u8> pdu = {id};
    put16(pdu, ++g_tid);
    put16(pdu, u16(params.size() + (wrong_length ? 1 : 0)));
    pdu.insert(pdu.end(), params.begin(), params.end());
    g_answer = {};
    *error = 0;
    if (!remote_send(u32(g_channel), pdu.data(), u32(pdu.size()))) return false;
    step();
    if (!g_answer.got) __builtin_trap(); // a request left unanswered
    const std::vector<u8>& a = g_answer.pdu;
    if (a.size() < PDU_HEADER || be16(a.data() + 1) != g_tid ||
        be16(a.data() + 3) != a.size() - PDU_HEADER)
        __builtin_trap(); // not an answer to it
    if (a[0] == ERROR_RESPONSE) {
        if (a.size() != PDU_HEADER + 2) __builtin_trap();
        *error = be16(a.data() + PDU_HEADER);
        if (*error < ERR_BAD_VERSION || *error > ERR_NO_RESOURCES) __builtin_trap();
        return false;
    }
    if (a[0] != id + 1) __builtin_trap();
    out->assign(a.begin() + PDU_HEADER, a.end());
    return true;
}

// The value of an attribute of a record as it was given, or null.
const u8* value_of(const Record& r, u16 id, u32* size) {
    Element seq;
    if (!element_read(r.list.data(), u32(r.list.size()), &seq)) return nullptr;
    u32 at = 0;
    Attribute a;
    while (attribute_next(seq.value, seq.length, &at, &a))
        if (a.id == id) {
            *size = a.size;
            return a.element;
        }
    return nullptr;
}

bool in_ranges(const std::vector<IdRange>& ranges, u16 id) {
    for (const IdRange& r : ranges)
        if (id >= r.first && id <= r.last) return true;
    return false;
}

// One record's attribute list in an answer: the record's attributes in the ranges, in order,
// with its values, the handle (attribute 0) as the server gave it, none left out.
bool list_of(const u8* p, u32 n, const Record& r, const std::vector<IdRange>& ranges) {
    Element seq;
    if (!element_read(p, n, &seq) || seq.type != SEQ || seq.header + seq.length != n) return false;
    u32 at = 0, count = 0;
    s32 last = -1;
    Attribute a;
    while (attribute_next(seq.value, seq.length, &at, &a)) {
        if (s32(a.id) <= last || !in_ranges(ranges, a.id)) return false;
        last = a.id;
        count++;
        if (a.id == 0) {
            if (a.size != 5 || be32(a.element + 1) != r.handle) return false;
            continue;
        }
        u32 size = 0;
        const u8* v = value_of(r, a.id, &size);
        if (!v || size != a.size || memcmp(v, a.element, size)) return false;
    }
    if (at != seq.length) return false;
    u32 want = in_ranges(ranges, 0) ? 1 : 0;
    Element whole;
    element_read(r.list.data(), u32(r.list.size()), &whole);
    u32 k = 0;
    while (attribute_next(whole.value, whole.length, &k, &a))
        if (a.id != 0 && in_ranges(ranges, a.id)) want++;
    return count == want;
}

bool matches(const Record& r, const std::vector<std::vector<u8>>& uuids) {
    for (const std::vector<u8>& u : uuids)
        if (!tree_has_uuid(r.list.data(), u32(r.list.size()), u.data())) return false;
    return true;
}

// --- Requests from the input -----------------------------------------------------------------

struct Pattern {
    std::vector<u8> element;             // the pattern as sent
    std::vector<std::vector<u8>> uuids;  // its UUIDs as 128 bits (empty when it is not sound)
    bool sound;
};

Pattern pattern(Input& in) {
    static const u16 kUuids[] = {0x1101, 0x0003, 0x0100, 0x1105, 0x0008, 0x1000, 0x1234};
    Pattern p;
    std::vector<u8> body;
    u32 count = in.byte() % 5;
    p.sound = count > 0 && count <= 12;
    for (u32 i = 0; i < count; i++) {
        u16 u = kUuids[in.byte() % 7];
        u8 form = in.byte() % 5;
        u8 full[16];
        uuid_from16(u, full);
        if (form == 0) {
            body.push_back(0x1A);
            put32(body, u);
        } else if (form == 1) {
            body.push_back(0x1C);
            body.insert(body.end(), full, full + 16);
        } else if (form == 2) {
            body.push_back(0x09); // a number, not a UUID
            put16(body, u);
            p.sound = false;
        } else {
            uuid16(body, u);
        }
        p.uuids.push_back(std::vector<u8>(full, full + 16));
    }
    p.element = sequence(body);
    return p;
}

std::vector<IdRange> ids(Input& in, std::vector<u8>* element) {
    std::vector<IdRange> ranges;
    std::vector<u8> body;
    u32 count = 1 + in.byte() % 4;
    for (u32 i = 0; i < count; i++) {
        if (in.byte() % 2) {
            u16 id = u16(in.byte() % 12);
            body.push_back(0x09);
            put16(body, id);
            ranges.push_back({id, id});
        } else {
            u16 a = u16(in.byte() % 12), b = in.byte() % 4 ? u16(a + in.byte() % 8) : 0xFFFF;
            body.push_back(0x0A);
            put16(body, a);
            put16(body, b);
            ranges.push_back({a, b});
        }
    }
    *element = sequence(body);
    return ranges;
}

// An attribute answer followed through its continuations: the bytes joined, or false when the
// server ended it with an error.
bool follow(u8 id, const std::vector<u8>& head, u16 max, Input& in, std::vector<u8>* joined) {
    std::vector<u8> cont = {0};
    joined->clear();
    for (u32 rounds = 0; rounds < 10000; rounds++) { // 64 KB in pieces of 7 bytes
        std::vector<u8> params = head, got;
        params.insert(params.end(), cont.begin(), cont.end());
        u16 error;
        if (!request(id, params, &got, &error)) return false;
        if (got.size() < 3) __builtin_trap();
        u32 count = be16(got.data());
        if (count > max || 2 + count + 1 > got.size()) __builtin_trap();
        u8 c = got[2 + count];
        if (c > MAX_CONTINUATION || 2 + count + 1 + c != got.size()) __builtin_trap();
        joined->insert(joined->end(), got.begin() + 2, got.begin() + 2 + count);
        if (!c) return true;
        if (!count) __builtin_trap(); // a piece that brings nothing: the client would loop
        cont.assign(got.begin() + 2 + count, got.end());
        // Now and then a state the server never gave, or the first again.
        if (in.byte() % 32 == 0) {
            cont[cont.size() - 1] ^= 0x40;
            std::vector<u8> p = head;
            p.insert(p.end(), cont.begin(), cont.end());
            u16 e;
            std::vector<u8> g;
            if (request(id, p, &g, &e)) {
                // An answer to a state it did not give must still be one of its pieces.
                if (g.size() < 3) __builtin_trap();
            }
            cont[cont.size() - 1] ^= 0x40;
        }
    }
    __builtin_trap(); // an answer that never ends
}

void search(Input& in) {
    Pattern p = pattern(in);
    u16 max = u16(in.byte() % 20);
    std::vector<u8> head = p.element;
    put16(head, max);
    // The handles, followed through the continuations to the end.
    std::vector<u8> cont = {0};
    std::vector<u32> handles;
    s32 total = -1;
    for (u32 rounds = 0;; rounds++) {
        if (rounds == 100) __builtin_trap(); // an answer that never ends
        std::vector<u8> params = head, got;
        params.insert(params.end(), cont.begin(), cont.end());
        u16 error;
        if (!request(SEARCH_REQUEST, params, &got, &error)) {
            if (p.sound) __builtin_trap(); // a sound request refused
            return;
        }
        if (!p.sound || got.size() < 5) __builtin_trap(); // a pattern that is none taken
        u16 all = be16(got.data()), count = be16(got.data() + 2);
        if ((total >= 0 && all != total) || all > max || got.size() < 4 + 4u * count + 1)
            __builtin_trap();
        total = all;
        for (u32 i = 0; i < count; i++)
            handles.push_back(be32(got.data() + 4 + 4 * i));
        u8 c = got[4 + 4 * count];
        if (c > MAX_CONTINUATION || got.size() != 4 + 4u * count + 1 + c) __builtin_trap();
        if (!c) break;
        if (!count) __builtin_trap(); // a piece that brings nothing
        cont.assign(got.begin() + 4 + 4 * count, got.end());
    }
    u32 want = 0;
    for (const Record& r : g_records)
        if (matches(r, p.uuids)) want++;
    if (handles.size() != (want < max ? want : max) || handles.size() != u32(total))
        __builtin_trap();
    for (size_t i = 0; i < handles.size(); i++) {
        bool found = false;
        for (const Record& r : g_records)
            found |= r.handle == handles[i] && matches(r, p.uuids);
        for (size_t k = 0; k < i; k++)
            found &= handles[k] != handles[i];
        if (!found) __builtin_trap(); // not a record that holds the pattern, or one twice
    }
}

void attributes(Input& in) {
    std::vector<u8> id_list;
    std::vector<IdRange> ranges = ids(in, &id_list);
    u16 max = u16(in.byte() % 2 ? in.byte() : in.u16le());
    u8 pick = in.byte();
    u32 handle = !g_records.empty() && pick < 240 ? g_records[pick % g_records.size()].handle
                                                  : 0x00010000u + pick;
    std::vector<u8> head;
    put32(head, handle);
    put16(head, max);
    head.insert(head.end(), id_list.begin(), id_list.end());
    std::vector<u8> joined;
    const Record* r = nullptr;
    for (const Record& x : g_records)
        if (x.handle == handle) r = &x;
    if (!follow(ATTRIBUTE_REQUEST, head, max, in, &joined)) {
        if (r && max >= 7) __builtin_trap(); // a sound request refused
        return;
    }
    if (!r || max < 7) __builtin_trap(); // attributes of no record, or in pieces too small
    if (!list_of(joined.data(), u32(joined.size()), *r, ranges)) __builtin_trap();
}

void search_attributes(Input& in) {
    Pattern p = pattern(in);
    std::vector<u8> id_list;
    std::vector<IdRange> ranges = ids(in, &id_list);
    u16 max = u16(in.byte() % 2 ? in.byte() : in.u16le());
    std::vector<u8> head = p.element;
    put16(head, max);
    head.insert(head.end(), id_list.begin(), id_list.end());
    std::vector<u8> joined;
    if (!follow(SEARCH_ATTRIBUTE_REQUEST, head, max, in, &joined)) {
        if (p.sound && max >= 7) __builtin_trap();
        return;
    }
    if (!p.sound || max < 7) __builtin_trap();
    Element outer;
    if (!element_read(joined.data(), u32(joined.size()), &outer) || outer.type != SEQ ||
        outer.header + outer.length != joined.size())
        __builtin_trap();
    // One list for each record that holds the pattern, in any order.
    std::vector<bool> used(g_records.size());
    u32 at = 0, lists = 0, want = 0;
    for (const Record& r : g_records)
        want += matches(r, p.uuids);
    while (at < outer.length) {
        Element list;
        if (!element_read(outer.value + at, outer.length - at, &list)) __builtin_trap();
        bool found = false;
        for (size_t i = 0; i < g_records.size() && !found; i++) {
            if (used[i] || !matches(g_records[i], p.uuids)) continue;
            found = list_of(outer.value + at, list.header + list.length, g_records[i], ranges);
            used[i] = found;
        }
        if (!found) __builtin_trap(); // not the list of a record that holds the pattern
        at += list.header + list.length;
        lists++;
    }
    if (lists != want) __builtin_trap(); // a record left out
}

// A request of any bytes: the answer is an answer, or an error.
void raw_request(Input& in) {
    u8 id = in.byte() % 9;
    u8 body[200];
    u32 n = in.bytes(body, sizeof body);
    std::vector<u8> got;
    u16 error;
    request(id, std::vector<u8>(body, body + n), &got, &error, in.byte() % 8 == 0);
}

void add_record(const std::vector<u8>& list) {
    u32 handle = 0;
    if (sdp_add_record(list.data(), u32(list.size()), &handle) == 0)
        g_records.push_back({handle, list});
}

// A record of fixed attributes: a class, a protocol list with an RFCOMM channel, a name, and
// texts long enough that the answer comes in pieces when big is set.
std::vector<u8> fixed_record(u16 service, u8 channel, bool big) {
    std::vector<u8> b;
    b.push_back(0x09);
    put16(b, 0x0001);
    std::vector<u8> classes;
    uuid16(classes, service);
    std::vector<u8> c = sequence(classes);
    b.insert(b.end(), c.begin(), c.end());
    b.push_back(0x09);
    put16(b, 0x0004);
    std::vector<u8> l2 = {}, rf = {};
    uuid16(l2, 0x0100);
    uuid16(rf, 0x0003);
    rf.push_back(0x08);
    rf.push_back(channel);
    std::vector<u8> protocols = sequence(l2);
    std::vector<u8> rfs = sequence(rf);
    protocols.insert(protocols.end(), rfs.begin(), rfs.end());
    std::vector<u8> pl = sequence(protocols);
    b.insert(b.end(), pl.begin(), pl.end());
    b.push_back(0x09);
    put16(b, 0x0100);
    b.push_back(0x25);
    b.push_back(6);
    for (char ch : {'S', 'e', 'r', 'i', 'a', 'l'})
        b.push_back(u8(ch));
    if (big) {
        for (u16 id = 0x0200; id < 0x0206; id++) {
            b.push_back(0x09);
            put16(b, id);
            b.push_back(0x26); // a text with a 16-bit length
            put16(b, 300);
            for (u32 i = 0; i < 300; i++)
                b.push_back(u8('a' + (i + id) % 26));
        }
    }
    return sequence(b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, u32(size)};
    controller = {};
    u8 setup = in.byte();
    controller.acl_length = u16(27 + (setup & 7) * 120);
    start();
    g_records.clear();
    g_tid = 0;
    remote_mtu = setup & 0x10 ? u16(48 + in.byte()) : 0;
    set_data_sink(answer_in);
    add_record(fixed_record(0x1101, 1, false));
    add_record(fixed_record(0x1105, 9, true));
    // A record from the input (any bytes; only a sound one is taken).
    u8 own[255];
    u32 n = in.bytes(own, sizeof own);
    add_record(std::vector<u8>(own, own + n));
    u16 handle = link_in();
    g_channel = remote_connect(handle, 1);
    if (g_channel < 0 || !channels[g_channel].open) __builtin_trap();
    while (in.more() && channels[g_channel].open) {
        u8 op = in.byte();
        switch (op % 8) {
        case 0:
        case 1:
            search(in);
            break;
        case 2:
        case 3:
            attributes(in);
            break;
        case 4:
        case 5:
            search_attributes(in);
            break;
        case 6:
            raw_request(in);
            break;
        default: {
            u8 what = in.byte() % 3;
            if (what == 0 && !g_records.empty()) {
                size_t k = in.byte() % g_records.size();
                if (sdp_remove_record(g_records[k].handle) != 0) __builtin_trap();
                g_records.erase(g_records.begin() + long(k));
            } else if (what == 1 && !g_records.empty()) {
                size_t k = in.byte() % g_records.size();
                std::vector<u8> list = fixed_record(u16(0x1100 + in.byte() % 8), in.byte(), in.byte() % 2);
                if (sdp_update_record(g_records[k].handle, list.data(), u32(list.size())) == 0)
                    g_records[k].list = list;
            } else {
                add_record(fixed_record(u16(0x1100 + in.byte() % 8), in.byte(), in.byte() % 2));
            }
            break;
        }
        }
    }
    finish();
    return 0;
}
