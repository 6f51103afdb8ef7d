// OBEX headers: the parser with its length checks and the packet writer.
#include <cstring>

#include "kits/btstack/obex/obex.h"

namespace obex {

const u8 FOLDER_BROWSING_UUID[16] = {0xF9, 0xEC, 0x7B, 0xC4, 0x95, 0x3C, 0x11, 0xD2,
                                     0x98, 0x4E, 0x52, 0x54, 0x00, 0xDC, 0x9E, 0x09};
const u8 IRMC_SYNC_TARGET[9] = {'I', 'R', 'M', 'C', '-', 'S', 'Y', 'N', 'C'};

namespace {

u32 be16(const u8* p) {
    return u32(p[0]) << 8 | p[1];
}

u32 be32(const u8* p) {
    return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3];
}

// Appends the code point c as UTF-8; false when it does not fit with a NUL after it.
bool put_utf8(u32 c, char* out, u32 size, u32* at) {
    u8 b[4];
    u32 n;
    if (c < 0x80) {
        b[0] = u8(c);
        n = 1;
    } else if (c < 0x800) {
        b[0] = u8(0xC0 | c >> 6);
        b[1] = u8(0x80 | (c & 0x3F));
        n = 2;
    } else if (c < 0x10000) {
        b[0] = u8(0xE0 | c >> 12);
        b[1] = u8(0x80 | (c >> 6 & 0x3F));
        b[2] = u8(0x80 | (c & 0x3F));
        n = 3;
    } else {
        b[0] = u8(0xF0 | c >> 18);
        b[1] = u8(0x80 | (c >> 12 & 0x3F));
        b[2] = u8(0x80 | (c >> 6 & 0x3F));
        b[3] = u8(0x80 | (c & 0x3F));
        n = 4;
    }
    if (*at + n + 1 > size) return false;
    memcpy(out + *at, b, n);
    *at += n;
    return true;
}

// The next code point of NUL-terminated UTF-8, advancing *p; -1 when the text is not UTF-8.
s32 next_utf8(const u8** p) {
    const u8* s = *p;
    u32 c = s[0], n;
    if (c < 0x80) {
        *p = s + 1;
        return s32(c);
    }
    if ((c & 0xE0) == 0xC0) {
        c &= 0x1F;
        n = 1;
    } else if ((c & 0xF0) == 0xE0) {
        c &= 0x0F;
        n = 2;
    } else if ((c & 0xF8) == 0xF0) {
        c &= 0x07;
        n = 3;
    } else {
        return -1;
    }
    for (u32 i = 1; i <= n; i++) {
        if ((s[i] & 0xC0) != 0x80) return -1;
        c = c << 6 | (s[i] & 0x3F);
    }
    static const u32 least[4] = {0, 0x80, 0x800, 0x10000};
    if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return -1;
    *p = s + n + 1;
    return s32(c);
}

// A Type header: ASCII bytes, NUL-terminated by the standard, though some peers leave the NUL
// out; an inner NUL or a control character refuses it.
bool copy_type(const u8* p, u32 n, char* out, u32 size) {
    if (n && p[n - 1] == 0) n--;
    if (n + 1 > size) return false;
    for (u32 i = 0; i < n; i++)
        if (p[i] < 0x20 || p[i] > 0x7E) return false;
    memcpy(out, p, n);
    out[n] = 0;
    return true;
}

} // namespace

bool utf16be_to_utf8(const u8* p, u32 n, char* out, u32 size) {
    if (!size) return false;
    out[0] = 0;
    if (n == 0) return true; // an empty Name header: no name, used by SetPath to the root
    if (n & 1 || n < 2 || be16(p + n - 2) != 0) return false;
    u32 at = 0;
    for (u32 i = 0; i + 2 < n; i += 2) {
        u32 c = be16(p + i);
        if (c == 0) return false; // a NUL before the end
        if (c >= 0xD800 && c < 0xDC00) {
            if (i + 4 >= n) return false;
            u32 low = be16(p + i + 2);
            if (low < 0xDC00 || low >= 0xE000) return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (c >= 0xDC00 && c < 0xE000) {
            return false;
        }
        if (!put_utf8(c, out, size, &at)) return false;
    }
    out[at] = 0;
    return true;
}

ParseResult parse_headers(const u8* p, u32 n, Headers* out) {
    memset(out, 0, sizeof *out);
    u32 at = 0;
    while (at < n) {
        u8 id = p[at];
        const u8* value;
        u32 length = 0, word = 0;
        switch (id >> 6) {
        case 0:
        case 1:
            if (n - at < 3) return ParseResult::Truncated;
            length = be16(p + at + 1);
            if (length < 3 || length > n - at) return ParseResult::Truncated;
            value = p + at + 3;
            length -= 3;
            at += length + 3;
            break;
        case 2:
            if (n - at < 2) return ParseResult::Truncated;
            value = p + at + 1;
            word = p[at + 1];
            at += 2;
            break;
        default:
            if (n - at < 5) return ParseResult::Truncated;
            value = p + at + 1;
            word = be32(p + at + 1);
            at += 5;
            break;
        }
        switch (id) {
        case HI_NAME:
            if (out->has & HAS_NAME) return ParseResult::Duplicate;
            if (length > 2 * (MAX_TEXT + 1)) return ParseResult::TooLong;
            if (!utf16be_to_utf8(value, length, out->name, sizeof out->name))
                return ParseResult::BadText;
            out->has |= HAS_NAME;
            break;
        case HI_TYPE:
            if (out->has & HAS_TYPE) return ParseResult::Duplicate;
            if (!copy_type(value, length, out->type, sizeof out->type)) return ParseResult::BadText;
            out->has |= HAS_TYPE;
            break;
        case HI_LENGTH:
            out->length = word;
            out->has |= HAS_LENGTH;
            break;
        case HI_CONNECTION_ID:
            if (out->has & HAS_CONNECTION_ID) return ParseResult::Duplicate;
            out->connection_id = word;
            out->has |= HAS_CONNECTION_ID;
            break;
        case HI_TARGET:
            if (out->has & HAS_TARGET) return ParseResult::Duplicate;
            out->target = value;
            out->target_length = length;
            out->has |= HAS_TARGET;
            break;
        case HI_WHO:
            out->who = value;
            out->who_length = length;
            out->has |= HAS_WHO;
            break;
        case HI_BODY:
        case HI_END_OF_BODY:
            if (out->has & (HAS_BODY | HAS_END_OF_BODY)) return ParseResult::Duplicate;
            out->body = value;
            out->body_length = length;
            out->has |= id == HI_BODY ? HAS_BODY : HAS_END_OF_BODY;
            break;
        default:
            if (id >> 6 == 0 && length) { // other texts are checked even when not used
                if (length & 1 || value[length - 1] || value[length - 2])
                    return ParseResult::BadText;
            }
            break;
        }
    }
    return ParseResult::Ok;
}

void writer_start(PacketWriter* w, u8* buffer, u32 capacity, u8 code) {
    w->buffer = buffer;
    w->capacity = capacity;
    w->length = 3;
    w->overflow = capacity < 3;
    if (!w->overflow) buffer[0] = code;
}

void writer_bytes(PacketWriter* w, const void* bytes, u32 n) {
    if (w->overflow || w->capacity - w->length < n) {
        w->overflow = true;
        return;
    }
    memcpy(w->buffer + w->length, bytes, n);
    w->length += n;
}

void writer_header_u32(PacketWriter* w, u8 id, u32 value) {
    u8 b[5] = {id, u8(value >> 24), u8(value >> 16), u8(value >> 8), u8(value)};
    writer_bytes(w, b, 5);
}

void writer_header_bytes(PacketWriter* w, u8 id, const void* bytes, u32 n) {
    if (w->overflow || n > 0xFFFF - 3 || w->capacity - w->length < n + 3) {
        w->overflow = true;
        return;
    }
    u8 head[3] = {id, u8((n + 3) >> 8), u8(n + 3)};
    writer_bytes(w, head, 3);
    writer_bytes(w, bytes, n);
}

bool writer_header_text(PacketWriter* w, u8 id, const char* utf8) {
    if (w->overflow || w->capacity - w->length < 3) {
        w->overflow = true;
        return true;
    }
    u32 start = w->length;
    w->length += 3;
    const u8* s = reinterpret_cast<const u8*>(utf8);
    while (*s) {
        s32 c = next_utf8(&s);
        if (c < 0) {
            w->length = start;
            return false;
        }
        u8 units[4];
        u32 n = 2;
        if (c >= 0x10000) {
            u32 v = u32(c) - 0x10000;
            u32 hi = 0xD800 + (v >> 10), lo = 0xDC00 + (v & 0x3FF);
            units[0] = u8(hi >> 8);
            units[1] = u8(hi);
            units[2] = u8(lo >> 8);
            units[3] = u8(lo);
            n = 4;
        } else {
            units[0] = u8(c >> 8);
            units[1] = u8(c);
        }
        writer_bytes(w, units, n);
        if (w->overflow) {
            w->length = start;
            return true;
        }
    }
    u8 nul[2] = {0, 0};
    writer_bytes(w, nul, 2);
    if (w->overflow) {
        w->length = start;
        return true;
    }
    u32 n = w->length - start;
    w->buffer[start] = id;
    w->buffer[start + 1] = u8(n >> 8);
    w->buffer[start + 2] = u8(n);
    return true;
}

u32 writer_finish(PacketWriter* w) {
    w->buffer[1] = u8(w->length >> 8);
    w->buffer[2] = u8(w->length);
    return w->length;
}

u32 writer_room(const PacketWriter* w, u32 limit) {
    if (limit > w->capacity) limit = w->capacity;
    if (w->overflow || w->length + 3 >= limit) return 0;
    return limit - w->length - 3;
}

u8 store_response(u32 result) {
    switch (result) {
    case STORE_OK:
        return RSP_OK;
    case STORE_DENIED:
        return RSP_FORBIDDEN;
    case STORE_NOT_FOUND:
        return RSP_NOT_FOUND;
    default:
        return RSP_INTERNAL_ERROR;
    }
}

} // namespace obex
