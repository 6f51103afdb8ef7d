// The command-data reader and the packet header decoder (big-endian, as JDWP has them).
#include "jvm/jdwp/instream.h"

#include <cstring>

#include "jvm/jdwp/jdwp_util.h"

namespace {

constexpr u32 kIllegalArgument = 103, kOutOfMemory = 110, kInvalidTag = 500;

u32 be32(const u8* p) {
    return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3];
}

// The next n bytes, or null (with the error recorded) when fewer are left.
const u8* take(InStream* in, u32 n) {
    if (in->error) return nullptr;
    if (n > instream_left(in)) {
        in->error = kIllegalArgument;
        return nullptr;
    }
    const u8* p = in->data + in->position;
    in->position += n;
    return p;
}

// The width of a value of the tag, 0 for a tag that names no type.
u32 width_of(u8 tag) {
    switch (tag) {
    case 'B':
    case 'Z':
        return 1;
    case 'C':
    case 'S':
        return 2;
    case 'F':
    case 'I':
    case 'L':
    case 's':
    case 't':
    case 'g':
    case 'l':
    case 'c':
    case '[':
        return 4;
    case 'D':
    case 'J':
        return 8;
    default:
        return 0;
    }
}

} // namespace

bool packet_decodeHeader(const u8* bytes, PacketHeader* header) {
    header->length = be32(bytes);
    header->id = be32(bytes + 4);
    header->flags = bytes[8];
    header->command_set = bytes[9];
    header->command = bytes[10];
    return header->length >= kPacketHeaderSize && header->length <= kPacketMaxLength;
}

void instream_init(InStream* in, const u8* data, u32 length) {
    in->data = data;
    in->length = data ? length : 0;
    in->position = 0;
    in->error = 0;
}

u8 instream_readByte(InStream* in) {
    const u8* p = take(in, 1);
    return p ? p[0] : 0;
}

u16 instream_readChar(InStream* in) {
    const u8* p = take(in, 2);
    return p ? u16(p[0] << 8 | p[1]) : 0;
}

s32 instream_readInt(InStream* in) {
    const u8* p = take(in, 4);
    return p ? s32(be32(p)) : 0;
}

s64 instream_readLong(InStream* in) {
    const u8* p = take(in, 8);
    return p ? s64(u64(be32(p)) << 32 | be32(p + 4)) : 0;
}

u32 instream_readId(InStream* in) {
    return u32(instream_readInt(in));
}

char* instream_readString(InStream* in) {
    u32 n = u32(instream_readInt(in));
    const u8* p = take(in, n);
    if (!p) return nullptr;
    char* copy = static_cast<char*>(jdwp_alloc(n + 1));
    if (!copy) {
        in->error = kOutOfMemory;
        return nullptr;
    }
    memcpy(copy, p, n);
    copy[n] = 0;
    return copy;
}

bool instream_readUntagged(InStream* in, u8 tag, u64* value) {
    *value = 0;
    if (in->error) return false;
    u32 n = width_of(tag);
    if (!n) {
        in->error = kInvalidTag;
        return false;
    }
    const u8* p = take(in, n);
    if (!p) return false;
    u64 v = 0;
    for (u32 i = 0; i < n; i++)
        v = v << 8 | p[i];
    *value = v;
    return true;
}

bool instream_readTagged(InStream* in, u8* tag, u64* value) {
    *tag = instream_readByte(in);
    if (in->error) {
        *value = 0;
        return false;
    }
    return instream_readUntagged(in, *tag, value);
}
