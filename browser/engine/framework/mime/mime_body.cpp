// Transfer and content codings of entity bodies.
#include "browser/engine/framework/mime/mime_body.h"

#include <zlib.h>

#include <cstring>
#include <initializer_list>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

// Severity of the body allocations: a failure answers null.
constexpr int32_t kSoft = 2;
constexpr int32_t kPartialFloor = 64512;   // a partial body is worth keeping above this
constexpr int32_t kBase64Fallback = 86016; // characters decoded into the fallback block

bool starts_with_nocase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        char a = *text, b = *prefix;
        if (a >= 'A' && a <= 'Z') a = char(a + 32);
        if (a != b) return false;
    }
    return true;
}

// The header's value begins (without case, after blanks) with one of the prefixes.
bool header_is(NqMID* headers, int32_t id, const char* const* prefixes) {
    char* value = nullptr;
    if (!MimeHeaderGetString(headers, id, &value) || !value) return false;
    const char* v = value;
    while (*v == ' ' || *v == '\t') v++;
    bool hit = false;
    for (; *prefixes && !hit; prefixes++) hit = starts_with_nocase(v, *prefixes);
    MimeHeaderFreeString(value);
    return hit;
}

// A new handle of the bytes and a NUL after them (not counted in the size), or null.
NqMID* copy_out(const uint8_t* data, int32_t length) {
    NqMID* m = NqMidAlloc(length + 1, kSoft);
    if (!m) return nullptr;
    auto* p = static_cast<uint8_t*>(NqMidLock(m));
    if (length) memcpy(p, data, size_t(length));
    p[length] = 0;
    NqMidUnlock(m);
    NqMidResizeEx(m, length, kSoft);
    return m;
}

// zlib's blocks: 1024 bytes or more in locked handles (four at a time), the rest on the heap.
// Each block carries a word saying which.
struct ZoneState {
    int32_t handles;
};

constexpr uint32_t kFromHeap = 0x48454150, kFromHandle = 0x4D494448;

voidpf zone_alloc(voidpf opaque, uInt items, uInt size) {
    auto* zone = static_cast<ZoneState*>(opaque);
    uint64_t bytes = uint64_t(items) * size;
    if (bytes > uint64_t(kMimeInflateMax) * 4) return Z_NULL;
    int32_t n = int32_t(bytes) + 8;
    uint8_t* block;
    uint32_t kind;
    if (bytes >= 1024 && zone->handles < 4) {
        block = static_cast<uint8_t*>(NqMidBlockAlloc(n, kSoft));
        kind = kFromHandle;
        if (block) zone->handles++;
    } else {
        block = static_cast<uint8_t*>(NqMallocEx(n, kSoft));
        kind = kFromHeap;
    }
    if (!block) return Z_NULL;
    memcpy(block, &kind, 4);
    return block + 8;
}

void zone_free(voidpf opaque, voidpf address) {
    if (!address) return;
    auto* zone = static_cast<ZoneState*>(opaque);
    uint8_t* block = static_cast<uint8_t*>(address) - 8;
    uint32_t kind;
    memcpy(&kind, block, 4);
    if (kind == kFromHandle) {
        zone->handles--;
        NqMidBlockFree(block);
    } else {
        NqFree(block);
    }
}

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The offset of the deflate data after a gzip header, or -1 for a header that is bad or runs
// past the data.
int32_t gzip_skip(const uint8_t* d, int32_t n) {
    if (n < 10) return -1;
    uint8_t flags = d[3];
    if (flags & 0xE0) return -1; // reserved bits
    int32_t at = 10;
    if (flags & 4) {
        if (at + 2 > n) return -1;
        at += 2 + (d[at] | d[at + 1] << 8);
        if (at > n) return -1;
    }
    for (uint8_t bit : {uint8_t(8), uint8_t(16)}) {
        if (!(flags & bit)) continue;
        while (at < n && d[at]) at++;
        if (at >= n) return -1;
        at++;
    }
    if (flags & 2) at += 2;
    return at > n ? -1 : at;
}

void set(int32_t* out, int32_t value) {
    if (out) *out = value;
}

} // namespace

NqMID* MimeInflateBytes(const uint8_t* data, int32_t length, int32_t* complete, int32_t* failure,
                        int32_t limit) {
    set(complete, 1);
    set(failure, 0);
    if (limit <= 0 || limit > kMimeInflateMax) limit = kMimeInflateMax;
    if (!data || length <= 0) {
        set(failure, kMimeBadBody);
        return nullptr;
    }
    bool gzip = length >= 3 && data[0] == 0x1F && data[1] == 0x8B && data[2] == 8;
    int32_t at = 0;
    if (gzip && (at = gzip_skip(data, length)) < 0) {
        set(failure, kMimeBadBody);
        return nullptr;
    }
    bool zlibbed = !gzip && length >= 2 && data[0] == 0x78 && ((data[0] << 8 | data[1]) % 31) == 0;

    ZoneState zone{0};
    z_stream z;
    memset(&z, 0, sizeof z);
    z.zalloc = zone_alloc;
    z.zfree = zone_free;
    z.opaque = &zone;
    z.next_in = const_cast<Bytef*>(data + at);
    z.avail_in = uInt(length - at);
    int rc = zlibbed ? inflateInit_(&z, "1.2.1", int(sizeof z))
                     : inflateInit2_(&z, -15, "1.2.1", int(sizeof z));
    if (rc != Z_OK) {
        set(failure, kMimeBadBody);
        return nullptr;
    }
    int32_t room = length < 1024 ? 1024 : length;
    if (room > limit + 1) room = limit + 1;
    NqMID* out = NqMidAlloc(room, kSoft);
    int32_t made = 0;
    int32_t code = 0;
    while (out) {
        if (made == room) {
            if (made > limit) {
                code = kMimeTooLarge;
                break;
            }
            // Grows in steps of 1024 bytes, larger ones for a large body.
            int32_t step = room / 4 < 1024 ? 1024 : (room / 4 + 1023) / 1024 * 1024;
            int32_t next = room + step > limit + 1 ? limit + 1 : room + step;
            if (!NqMidResizeEx(out, next, kSoft)) {
                code = kMimeTooLarge; // no partial body: the rest would be lost unseen
                break;
            }
            room = next;
        }
        auto* p = static_cast<uint8_t*>(NqMidLock(out));
        z.next_out = p + made;
        z.avail_out = uInt(room - made);
        rc = inflate(&z, Z_PARTIAL_FLUSH);
        made = room - int32_t(z.avail_out);
        NqMidUnlock(out);
        if (rc == Z_STREAM_END) break;
        if (rc == Z_OK) continue;
        if (rc == Z_BUF_ERROR && z.avail_out == 0) continue; // room filled: grow
        code = kMimeBadBody; // a data error, or the input ended before the stream
        break;
    }
    if (!out) code = 12;
    if (!code && made > limit) code = kMimeTooLarge;
    if (!code && gzip) {
        // The trailer: CRC-32 and length of the data, both little-endian.
        const uint8_t* rest = z.next_in;
        if (z.avail_in < 8) {
            code = kMimeBadBody;
        } else {
            auto* p = static_cast<uint8_t*>(NqMidLock(out));
            uint32_t crc = uint32_t(crc32(crc32(0, Z_NULL, 0), p, uInt(made)));
            NqMidUnlock(out);
            if (le32(rest) != crc || le32(rest + 4) != uint32_t(made)) code = kMimeBadBody;
        }
    }
    inflateEnd(&z);
    if (code) {
        if (out) NqMidUnref(out);
        set(failure, code == 12 ? kMimeTooLarge : code);
        return nullptr;
    }
    NqMidResizeEx(out, made, kSoft);
    return out;
}

NqMID* MimeInflate(NqMID* body, int32_t start, int32_t end, int32_t* complete, int32_t* failure,
                   int32_t limit) {
    int32_t size = NqMidGetSize(body);
    if (end <= 0 || end > size) end = size;
    if (start < 0 || start > end) {
        set(failure, kMimeBadBody);
        return nullptr;
    }
    auto* p = static_cast<const uint8_t*>(NqMidLock(body));
    NqMID* out = MimeInflateBytes(p ? p + start : nullptr, end - start, complete, failure, limit);
    NqMidUnlock(body);
    return out;
}

int32_t MimeHexValue(int32_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int32_t MimeQuotedPrintableDecode(char* text, int32_t length, int32_t* outLength) {
    int32_t w = 0;
    for (int32_t r = 0; r < length;) {
        char c = text[r];
        if (c == '=') {
            int32_t hi = r + 1 < length ? MimeHexValue(text[r + 1]) : -1;
            int32_t lo = r + 2 < length ? MimeHexValue(text[r + 2]) : -1;
            if (hi >= 0 && lo >= 0) {
                text[w++] = char(hi << 4 | lo);
                r += 3;
                continue;
            }
            if (r + 1 < length && (text[r + 1] == '\r' || text[r + 1] == '\n')) {
                r += 2;
                if (text[r - 1] == '\r' && r < length && text[r] == '\n') r++;
                continue;
            }
            text[w++] = c; // any other "=" stays, with what follows it
            r++;
            continue;
        }
        if (c != '\r') text[w++] = c;
        r++;
    }
    if (w < length) text[w] = 0;
    if (outLength) *outLength = w;
    return w;
}

namespace {

bool qp_literal(uint8_t c, int32_t mode) {
    switch (mode) {
    case 0:
        return c == '\t' || (c >= 32 && c <= 60) || (c >= 62 && c <= 126);
    case 1:
        return c == '!' || c == '*' || c == '+' || c == '-' || c == '/' || (c >= '0' && c <= '9') ||
               (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    case 2:
        return (c >= 33 && c <= 60) || c == 62 || (c >= 64 && c <= 94) || (c >= 96 && c <= 126);
    default:
        return false;
    }
}

// Writes (or, without an output, counts) the encoding.
int32_t qp_write(const uint8_t* d, int32_t n, int32_t limit, const char* soft, int32_t mode,
                 char* out) {
    static const char hex[] = "0123456789ABCDEF";
    int32_t softLength = soft ? int32_t(strlen(soft)) : 0;
    int32_t w = 0, line = 0;
    auto put = [&](const char* s, int32_t k) {
        if (out) memcpy(out + w, s, size_t(k));
        w += k;
        line += k;
        if (limit > 0 && line >= limit && softLength) {
            if (out) memcpy(out + w, soft, size_t(softLength));
            w += softLength;
            line = 0;
        }
    };
    for (int32_t i = 0; i < n; i++) {
        uint8_t c = d[i];
        if (c == '\r' || c == '\n') {
            if (out) out[w] = char(c);
            w++;
            line = 0;
            continue;
        }
        bool endOfLine = i + 1 == n || d[i + 1] == '\r' || d[i + 1] == '\n';
        bool blank = c == ' ' || c == '\t';
        if (blank && endOfLine) {
            char e[3] = {'=', hex[c >> 4], hex[c & 15]};
            put(e, 3);
        } else if (c == ' ' && (mode == 1 || mode == 2)) {
            put("_", 1);
        } else if (qp_literal(c, mode)) {
            char s[1] = {char(c)};
            put(s, 1);
        } else {
            char e[3] = {'=', hex[c >> 4], hex[c & 15]};
            put(e, 3);
        }
    }
    if (out) out[w] = 0;
    return w;
}

} // namespace

char* MimeQuotedPrintableEncode(const uint8_t* data, int32_t length, int32_t lineLimit,
                                const char* softBreak, void* (*allocate)(int32_t size),
                                int32_t mode, int32_t* outLength) {
    if (outLength) *outLength = 0;
    if (length < 0 || (length && !data)) return nullptr;
    int32_t n = qp_write(data, length, lineLimit, softBreak, mode, nullptr);
    char* out = static_cast<char*>(allocate ? allocate(n + 1) : NqMallocEx(n + 1, kSoft));
    if (!out) return nullptr;
    qp_write(data, length, lineLimit, softBreak, mode, out);
    if (outLength) *outLength = n;
    return out;
}

NqMID* MimeEntityDecode(NqMID* headers, NqMID* body, int32_t start, int32_t end,
                        int32_t* complete, int32_t* failure, int32_t limit) {
    set(complete, 1);
    set(failure, 0);
    if (!body) {
        set(failure, kMimeBadBody);
        return nullptr;
    }
    int32_t size = NqMidGetSize(body);
    if (end <= 0 || end > size) end = size;
    if (start < 0 || start > end) start = end;
    static const char* const kBase64[] = {"base64", nullptr};
    static const char* const kQuoted[] = {"quoted-printable", nullptr};
    static const char* const kInflated[] = {"gzip", "x-gzip", "deflate", nullptr};
    NqMID* decoded = nullptr; // a new handle made by a decoding
    if (headers && header_is(headers, 20, kBase64)) {
        int32_t chars = end - start;
        int32_t want = chars / 4 * 3 + 4;
        NqMID* out = NqMidAlloc(want, kSoft);
        if (!out && complete) {
            out = NqMidAlloc(kPartialFloor, kSoft);
            if (out) {
                want = kPartialFloor;
                if (chars > kBase64Fallback) chars = kBase64Fallback;
                *complete = 0;
            }
        }
        if (!out) {
            set(failure, kMimeTooLarge);
            return nullptr;
        }
        auto* src = static_cast<const char*>(NqMidLock(body));
        auto* dst = static_cast<uint8_t*>(NqMidLock(out));
        int32_t partial = 0, valid = 1;
        int32_t n = Base64DecodeEx(src + start, chars, dst, want, &partial, &valid);
        NqMidUnlock(out);
        NqMidUnlock(body);
        NqMidResizeEx(out, n, kSoft);
        decoded = out;
        MimeHeaderRemove(headers, 20);
    } else if (headers && header_is(headers, 20, kQuoted)) {
        auto* src = static_cast<const uint8_t*>(NqMidLock(body));
        NqMID* out = copy_out(src + start, end - start);
        NqMidUnlock(body);
        if (!out) {
            set(failure, kMimeTooLarge);
            return nullptr;
        }
        auto* p = static_cast<char*>(NqMidLock(out));
        int32_t n = 0;
        MimeQuotedPrintableDecode(p, end - start, &n);
        NqMidUnlock(out);
        NqMidResizeEx(out, n, kSoft);
        decoded = out;
        MimeHeaderRemove(headers, 20);
    }
    if (headers && header_is(headers, 13, kInflated)) {
        int32_t partialFlag = 1;
        NqMID* inflated = decoded ? MimeInflate(decoded, 0, 0, complete ? &partialFlag : nullptr,
                                                failure, limit)
                                  : MimeInflate(body, start, end, complete ? &partialFlag : nullptr,
                                                failure, limit);
        if (decoded) NqMidUnref(decoded);
        if (inflated && complete && !partialFlag) *complete = 0;
        return inflated;
    }
    if (decoded) return decoded;
    if (start == 0 && end == size) {
        NqMidRef(body);
        return body;
    }
    auto* src = static_cast<const uint8_t*>(NqMidLock(body));
    NqMID* out = copy_out(src + start, end - start);
    NqMidUnlock(body);
    if (!out) set(failure, kMimeTooLarge);
    return out;
}
