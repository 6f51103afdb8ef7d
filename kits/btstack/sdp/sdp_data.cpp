// SDP data elements, UUIDs and attribute lists as bytes.
#include "kits/btstack/sdp/sdp_data.h"

#include <string.h>

namespace sdp {

namespace {

const u8 kBase[16] = {0,    0,    0,    0,    0x00, 0x00, 0x10, 0x00,
                      0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};

} // namespace

bool element_read(const u8* p, u32 n, Element* e) {
    if (n < 1) return false;
    e->type = u8(p[0] >> 3);
    u8 size = p[0] & 7;
    u32 at = 1, length;
    if (size < 5) {
        length = e->type == NIL ? 0 : 1u << size;
        if (e->type == NIL && size != 0) return false;
        if ((e->type == TEXT || e->type == SEQ || e->type == ALT || e->type == URL)) return false;
        if (e->type == BOOL && size != 0) return false;
        if (e->type == UUID && size != 1 && size != 2 && size != 4) return false;
    } else {
        u32 w = 1u << (size - 5);
        if (n < 1 + w) return false;
        length = 0;
        for (u32 i = 0; i < w; i++)
            length = length << 8 | p[1 + i];
        at += w;
        if (e->type != TEXT && e->type != SEQ && e->type != ALT && e->type != URL) return false;
    }
    if (e->type > URL) return false;
    if (length > n - at) return false;
    e->header = at;
    e->value = p + at;
    e->length = length;
    e->number = 0;
    if ((e->type == UINT || e->type == INT || e->type == BOOL) && length <= 8)
        for (u32 i = 0; i < length; i++)
            e->number = e->number << 8 | e->value[i];
    return true;
}

bool element_valid(const u8* p, u32 n, u32 depth, u32* used) {
    Element e;
    if (!element_read(p, n, &e)) return false;
    *used = e.header + e.length;
    if (e.type != SEQ && e.type != ALT) return true;
    if (depth == 0) return false;
    for (u32 at = 0; at < e.length;) {
        u32 inner;
        if (!element_valid(e.value + at, e.length - at, depth - 1, &inner)) return false;
        at += inner;
    }
    return true;
}

void uuid_from16(u16 v, u8 out[16]) {
    memcpy(out, kBase, 16);
    out[2] = u8(v >> 8);
    out[3] = u8(v);
}

bool uuid_of(const Element& e, u8 out[16]) {
    if (e.type != UUID) return false;
    if (e.length == 16) {
        memcpy(out, e.value, 16);
        return true;
    }
    memcpy(out, kBase, 16);
    memcpy(out + 4 - e.length, e.value, e.length);
    return true;
}

bool tree_has_uuid(const u8* p, u32 n, const u8 uuid[16]) {
    Element e;
    if (!element_read(p, n, &e)) return false;
    u8 u[16];
    if (uuid_of(e, u)) return !memcmp(u, uuid, 16);
    if (e.type != SEQ && e.type != ALT) return false;
    for (u32 at = 0; at < e.length;) {
        Element inner;
        if (!element_read(e.value + at, e.length - at, &inner)) return false;
        if (tree_has_uuid(e.value + at, e.length - at, uuid)) return true;
        at += inner.header + inner.length;
    }
    return false;
}

bool id_list_read(const u8* p, u32 n, IdRange* out, u32 max, u32* count, u32* used) {
    Element list;
    *count = 0;
    if (!element_read(p, n, &list) || list.type != SEQ) return false;
    *used = list.header + list.length;
    for (u32 at = 0; at < list.length;) {
        Element e;
        if (!element_read(list.value + at, list.length - at, &e) || e.type != UINT) return false;
        if (*count == max) return false;
        if (e.length == 2) {
            out[*count] = {u16(e.number), u16(e.number)};
        } else if (e.length == 4) {
            out[*count] = {u16(e.number >> 16), u16(e.number)};
            if (out[*count].first > out[*count].last) return false;
        } else {
            return false;
        }
        ++*count;
        at += e.header + e.length;
    }
    return *count > 0;
}

bool id_in(const IdRange* r, u32 count, u16 id) {
    for (u32 i = 0; i < count; i++)
        if (id >= r[i].first && id <= r[i].last) return true;
    return false;
}

bool attribute_next(const u8* list_value, u32 n, u32* offset, Attribute* a) {
    u32 at = *offset;
    if (at >= n) return false;
    Element id, value;
    if (!element_read(list_value + at, n - at, &id) || id.type != UINT || id.length != 2)
        return false;
    at += id.header + id.length;
    if (!element_read(list_value + at, n - at, &value)) return false;
    a->id = u16(id.number);
    a->element = list_value + at;
    a->size = value.header + value.length;
    *offset = at + a->size;
    return true;
}

u32 seq_header(u32 n, u8 out[5]) {
    if (n < 0x100) {
        out[0] = SEQ << 3 | 5;
        out[1] = u8(n);
        return 2;
    }
    if (n < 0x10000) {
        out[0] = SEQ << 3 | 6;
        put_be16(out + 1, u16(n));
        return 3;
    }
    out[0] = SEQ << 3 | 7;
    put_be32(out + 1, n);
    return 5;
}

u8 rfcomm_channel_of(const u8* list, u32 n) {
    Element seq;
    if (!element_read(list, n, &seq) || seq.type != SEQ) return 0;
    u8 rfcomm[16];
    uuid_from16(0x0003, rfcomm);
    u32 at = 0;
    Attribute a;
    while (attribute_next(seq.value, seq.length, &at, &a)) {
        Element v;
        if (a.id != 0x0004 || !element_read(a.element, a.size, &v) || v.type != SEQ) continue;
        for (u32 i = 0; i < v.length;) {
            Element proto, uuid, ch;
            if (!element_read(v.value + i, v.length - i, &proto)) break;
            u8 u[16];
            if (proto.type == SEQ && element_read(proto.value, proto.length, &uuid) &&
                uuid_of(uuid, u) && !memcmp(u, rfcomm, 16) &&
                element_read(proto.value + uuid.header + uuid.length,
                             proto.length - uuid.header - uuid.length, &ch) &&
                ch.type == UINT && ch.number >= 1 && ch.number <= 30)
                return u8(ch.number);
            i += proto.header + proto.length;
        }
    }
    return 0;
}

} // namespace sdp
