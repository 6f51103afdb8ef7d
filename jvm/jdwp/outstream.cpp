// Packet building: big-endian writes into the segment chain.
#include "jvm/jdwp/outstream.h"

#include <cstring>

#include "jvm/jdwp/jdwp_util.h"

namespace {

void reset(OutStream* s) {
    s->packet.first = {0, s->first_buffer, nullptr};
    s->segment = &s->packet.first;
    s->current = s->first_buffer;
    s->left = kOutStreamFirstSize;
    s->error = 0;
    s->sent = 0;
    s->extra = nullptr;
}

// A new segment after the current one, twice as large as the bytes used in it (at most 10000);
// false (error 110) when it cannot be had.
bool grow(OutStream* s) {
    u32 size = s->segment->length * 2;
    if (size > kOutStreamMaxSegment) size = kOutStreamMaxSegment;
    if (size == 0) size = kOutStreamFirstSize;
    auto* seg = static_cast<PacketSegment*>(jdwp_alloc(sizeof(PacketSegment) + size));
    if (!seg) {
        outstream_setError(s, kJdwpOutOfMemory);
        return false;
    }
    seg->length = 0;
    seg->data = reinterpret_cast<u8*>(seg + 1);
    seg->next = nullptr;
    s->segment->next = seg;
    if (!s->extra) s->extra = seg;
    s->segment = seg;
    s->current = seg->data;
    s->left = size;
    return true;
}

u32 put_big_endian(OutStream* s, u64 value, u32 bytes) {
    u8 b[8];
    for (u32 i = 0; i < bytes; i++)
        b[i] = u8(value >> (8 * (bytes - 1 - i)));
    return outstream_putBytes(s, b, bytes);
}

} // namespace

void outstream_initCommand(OutStream* s, u32 id, u8 flags, u8 command_set, u8 command) {
    reset(s);
    s->packet.id = id;
    s->packet.flags = flags;
    s->packet.command_set = command_set;
    s->packet.command_or_error = command;
}

void outstream_initReply(OutStream* s, u32 id) {
    reset(s);
    s->packet.id = id;
    s->packet.flags = kPacketReply;
    s->packet.command_set = 0;
    s->packet.command_or_error = 0;
}

u32 outstream_putBytes(OutStream* s, const void* data, u32 n) {
    if (s->error) return s->error;
    const u8* from = static_cast<const u8*>(data);
    while (n) {
        if (!s->left && !grow(s)) return s->error;
        u32 chunk = n < s->left ? n : s->left;
        memcpy(s->current, from, chunk);
        s->current += chunk;
        s->left -= chunk;
        s->segment->length += chunk;
        from += chunk;
        n -= chunk;
    }
    return 0;
}

u32 outstream_putBoolean(OutStream* s, u8 value) {
    u8 b = value ? 1 : 0;
    return outstream_putBytes(s, &b, 1);
}
u32 outstream_putByte(OutStream* s, u8 value) {
    return outstream_putBytes(s, &value, 1);
}
u32 outstream_putChar(OutStream* s, u16 value) {
    return put_big_endian(s, value, 2);
}
u32 outstream_putShort(OutStream* s, s16 value) {
    return put_big_endian(s, u16(value), 2);
}
u32 outstream_putInt(OutStream* s, s32 value) {
    return put_big_endian(s, u32(value), 4);
}
u32 outstream_putLong(OutStream* s, s64 value) {
    return put_big_endian(s, u64(value), 8);
}
u32 outstream_putFloat(OutStream* s, float value) {
    u32 bits;
    memcpy(&bits, &value, 4);
    return put_big_endian(s, bits, 4);
}
u32 outstream_putDouble(OutStream* s, double value) {
    u64 bits;
    memcpy(&bits, &value, 8);
    return put_big_endian(s, bits, 8);
}
u32 outstream_putObjectId(OutStream* s, u32 id) {
    if (s->error) return s->error;
    return put_big_endian(s, id, 4);
}
u32 outstream_putObjectRef(OutStream* s, JRef object) {
    return outstream_putObjectId(s, ptr_word(ref_handle(object)));
}
u32 outstream_putBytesCounted(OutStream* s, const void* data, u32 n) {
    outstream_putInt(s, s32(n));
    return outstream_putBytes(s, data, n);
}
u32 outstream_putString(OutStream* s, const char* text) {
    return outstream_putBytesCounted(s, text, u32(strlen(text)));
}

u32 outstream_putValue(OutStream* s, u8 key, u64 value) {
    if (key == 'L') key = jdwp_specificTag(word_ptr<ObjHandle>(u32(value)));
    outstream_putByte(s, key);
    switch (key) {
    case 'V':
        return s->error;
    case 'B':
        return outstream_putByte(s, u8(value));
    case 'Z':
        return outstream_putBoolean(s, u8(value));
    case 'C':
        return outstream_putChar(s, u16(value));
    case 'S':
        return outstream_putShort(s, s16(value));
    case 'I':
    case 'F':
        return put_big_endian(s, u32(value), 4);
    case 'J':
    case 'D':
        return put_big_endian(s, value, 8);
    default:
        if (jdwp_isObjectTag(key)) return outstream_putObjectId(s, u32(value));
        JDWP_FATAL("Invalid type key", 0);
    }
}

u32 outstream_putZeros(OutStream* s, u32 n) {
    static const u8 zeros[32] = {};
    while (n && !s->error) {
        u32 chunk = n < sizeof zeros ? n : u32(sizeof zeros);
        outstream_putBytes(s, zeros, chunk);
        n -= chunk;
    }
    return s->error;
}

u32 outstream_putLocation(OutStream* s, JRef clazz, VmMethod* method, s64 index) {
    ObjHandle* c = ref_handle(clazz);
    outstream_putByte(s, c ? jdwp_refTypeTag(c) : u8(99));
    outstream_putObjectId(s, ptr_word(c));
    outstream_putObjectId(s, ptr_word(method));
    return outstream_putLong(s, index);
}

u32 outstream_error(const OutStream* s) {
    return s->error;
}

void outstream_setError(OutStream* s, u32 code) {
    if (!s->error) s->error = code;
}

u32 outstream_length(const OutStream* s) {
    u32 n = 0;
    for (const PacketSegment* seg = &s->packet.first; seg; seg = seg->next)
        n += seg->length;
    return n;
}

u32 outstream_send(OutStream* s) {
    if (s->error) {
        s->packet.flags = kPacketReply;
        s->packet.command_set = 0;
        s->packet.command_or_error = u16(s->error);
        s->packet.first.length = 0;
        s->packet.first.next = nullptr;
    }
    if (jdwp_sendPacket(&s->packet) == 0) s->sent = 1;
    return s->sent ? 0u : u32(kJdwpInternal);
}

u32 outstream_sendIfGood(OutStream* s) {
    if (s->error) return s->error;
    return outstream_send(s);
}

void outstream_destroy(OutStream* s) {
    for (PacketSegment* seg = s->extra; seg;) {
        PacketSegment* next = seg->next;
        jdwp_free(seg);
        seg = next;
    }
    s->extra = nullptr;
    s->packet.first.next = nullptr;
}
