// Reading a command's data: every read is bounded by the data length. A read past the end, or
// a value that cannot be what the command names (a string longer than the data), records
// ILLEGAL_ARGUMENT (103) once and answers zero; later reads answer zero too, so a command can
// read all its arguments and then look at the error.
#pragma once

#include "ruda/port/types.h"

// The 11-byte packet header on the wire.
constexpr u32 kPacketHeaderSize = 11;
// The largest packet the agent accepts (header included); a larger or shorter length ends the
// connection before anything is allocated.
constexpr u32 kPacketMaxLength = 1u << 20;

struct PacketHeader {
    u32 length;
    u32 id;
    u8 flags;
    u8 command_set;
    u8 command;
};

// Decodes the header; false when the length is below 11 or above the limit.
bool packet_decodeHeader(const u8* bytes, PacketHeader* header);

struct InStream {
    const u8* data;
    u32 length;
    u32 position;
    u32 error;
};

void instream_init(InStream* in, const u8* data, u32 length);
u8 instream_readByte(InStream* in);
u16 instream_readChar(InStream* in);
s32 instream_readInt(InStream* in);
s64 instream_readLong(InStream* in);
// A 4-byte ID (object, reference type, method, field, frame).
u32 instream_readId(InStream* in);
// A 4-byte length and that many bytes: a NUL-terminated heap copy (jdwp_free), or null (the
// error tells why: 103 for a short packet, 110 when no memory).
char* instream_readString(InStream* in);
// The value of a primitive or object whose tag the caller knows (an untagged value): its width
// by the tag; false with 103 recorded for a short packet, or 500 (INVALID_TAG) for a tag that
// names no type.
bool instream_readUntagged(InStream* in, u8 tag, u64* value);
// A tag byte and its value.
bool instream_readTagged(InStream* in, u8* tag, u64* value);
// The bytes left to read.
inline u32 instream_left(const InStream* in) {
    return in->length - in->position;
}
