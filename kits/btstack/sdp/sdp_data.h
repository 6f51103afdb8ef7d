// SDP data elements and PDUs as bytes: the element header (type, size), reading one element
// within its bounds, whole-tree validation, UUIDs on the 128-bit base, attribute lists of
// records and attribute identifier lists. All multi-byte values are big-endian. Pure code,
// shared by the stack and its tests.
#pragma once

#include "ruda/port/int_types.h"

namespace sdp {

enum Type : u8 {
    NIL = 0,
    UINT = 1,
    INT = 2,
    UUID = 3,
    TEXT = 4,
    BOOL = 5,
    SEQ = 6,
    ALT = 7,
    URL = 8
};

enum Pdu : u8 {
    ERROR_RESPONSE = 0x01,
    SEARCH_REQUEST = 0x02,
    SEARCH_RESPONSE = 0x03,
    ATTRIBUTE_REQUEST = 0x04,
    ATTRIBUTE_RESPONSE = 0x05,
    SEARCH_ATTRIBUTE_REQUEST = 0x06,
    SEARCH_ATTRIBUTE_RESPONSE = 0x07,
};
enum Error : u16 {
    ERR_BAD_VERSION = 1,
    ERR_BAD_HANDLE = 2,
    ERR_BAD_SYNTAX = 3,
    ERR_BAD_PDU_SIZE = 4,
    ERR_BAD_CONTINUATION = 5,
    ERR_NO_RESOURCES = 6,
};
constexpr u32 PDU_HEADER = 5;
constexpr u32 MAX_CONTINUATION = 16;

inline u16 be16(const u8* p) {
    return u16(p[0] << 8 | p[1]);
}
inline u32 be32(const u8* p) {
    return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3];
}
inline void put_be16(u8* p, u16 v) {
    p[0] = u8(v >> 8);
    p[1] = u8(v);
}
inline void put_be32(u8* p, u32 v) {
    p[0] = u8(v >> 24);
    p[1] = u8(v >> 16);
    p[2] = u8(v >> 8);
    p[3] = u8(v);
}

struct Element {
    u8 type;
    u32 header; // bytes of the header (descriptor and length)
    const u8* value;
    u32 length;
    u64 number; // UINT, INT and BOOL values of up to 8 bytes
};
// The element at the start of p; false when its header or value runs past n or its size is not
// one its type allows.
bool element_read(const u8* p, u32 n, Element* e);
// The whole element tree at p is sound: every nested element fits its sequence (nesting at most
// depth levels deep). *used gets the bytes of the outer element.
bool element_valid(const u8* p, u32 n, u32 depth, u32* used);

// UUIDs as 128 bits, most significant byte first; 16- and 32-bit ones on the base UUID.
bool uuid_of(const Element& e, u8 out[16]);
void uuid_from16(u16 v, u8 out[16]);
// True when the element tree at p holds the UUID anywhere.
bool tree_has_uuid(const u8* p, u32 n, const u8 uuid[16]);

// An attribute identifier list (a sequence of 16-bit identifiers and 32-bit ranges) as ranges.
struct IdRange {
    u16 first, last;
};
// The ranges into out (at most max); false for a malformed list or more than max entries.
bool id_list_read(const u8* p, u32 n, IdRange* out, u32 max, u32* count, u32* used);
bool id_in(const IdRange* r, u32 count, u16 id);

// A record's attribute list: a sequence of (16-bit identifier, value) pairs. Walks the pairs;
// false at the end or when a pair is malformed.
struct Attribute {
    u16 id;
    const u8* element; // the value element, header included
    u32 size;
};
bool attribute_next(const u8* list_value, u32 n, u32* offset, Attribute* a);
// Writes a sequence header for a body of n bytes (the shortest form); its length.
u32 seq_header(u32 n, u8 out[5]);

// The RFCOMM server channel (1-30) of the protocol descriptor list in one record's attribute
// list, as a peer's SDP server sent it; 0 when there is none.
u8 rfcomm_channel_of(const u8* list, u32 n);

} // namespace sdp
