// The builder of one reply or event packet: data written into growing segments (the first a
// 300-byte buffer inside the stream, each further one twice the bytes of the one before, at most
// 10000), the first error recorded and kept.
#pragma once

#include "jvm/jdwp/jvmdi.h"

struct PacketSegment {
    u32 length; // bytes used
    u8* data;
    PacketSegment* next;
};

struct OutPacket {
    u32 id;
    u8 flags;
    u8 command_set;
    u16 command_or_error; // a command's command byte, a reply's error code
    PacketSegment first;
};

constexpr u32 kOutStreamFirstSize = 300;
constexpr u32 kOutStreamMaxSegment = 10000;
constexpr u8 kPacketReply = 0x80;

struct OutStream {
    u8* current;
    u32 left;
    PacketSegment* segment; // the last segment of the chain
    u32 error;
    u8 sent;
    OutPacket packet;
    PacketSegment* extra; // segments allocated after the first, in order (linked through next)
    u8 first_buffer[kOutStreamFirstSize];
};

void outstream_initCommand(OutStream* stream, u32 id, u8 flags, u8 command_set, u8 command);
void outstream_initReply(OutStream* stream, u32 id);

u32 outstream_putBytes(OutStream* stream, const void* data, u32 n);
u32 outstream_putBoolean(OutStream* stream, u8 value);
u32 outstream_putByte(OutStream* stream, u8 value);
u32 outstream_putChar(OutStream* stream, u16 value);
u32 outstream_putShort(OutStream* stream, s16 value);
u32 outstream_putInt(OutStream* stream, s32 value);
u32 outstream_putLong(OutStream* stream, s64 value);
u32 outstream_putFloat(OutStream* stream, float value);
u32 outstream_putDouble(OutStream* stream, double value);
// A 4-byte ID: the handle behind the reference (0 for null).
u32 outstream_putObjectRef(OutStream* stream, JRef object);
u32 outstream_putObjectId(OutStream* stream, u32 id);
u32 outstream_putBytesCounted(OutStream* stream, const void* data, u32 n);
u32 outstream_putString(OutStream* stream, const char* text);
// The tag (an 'L' narrowed to the object's own tag), then the value by the tag. For object tags
// the value's low word is the handle. An unknown key is fatal.
u32 outstream_putValue(OutStream* stream, u8 key, u64 value);
u32 outstream_putZeros(OutStream* stream, u32 n);
u32 outstream_putLocation(OutStream* stream, JRef clazz, VmMethod* method, s64 index);

u32 outstream_error(const OutStream* stream);
void outstream_setError(OutStream* stream, u32 code);
// The data bytes written so far.
u32 outstream_length(const OutStream* stream);

// A stream with an error becomes an error reply without data; the packet goes to the transport
// (jdwp_sendPacket); success sets sent.
u32 outstream_send(OutStream* stream);
u32 outstream_sendIfGood(OutStream* stream);
void outstream_destroy(OutStream* stream);

// The transport's packet writer: 0 sent, -1 failed.
s32 jdwp_sendPacket(OutPacket* packet);
