// Walking a block of WSP headers: names, page shifts and value lengths, never past the block.
#include <cstring>

#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/engine/framework/wsp/wsp_header_values.h"
#include "browser/engine/framework/wsp/wsp_headers.h"

namespace {

constexpr int32_t kMaxOffset = 0xFFFE;

// The name's octets at pos (a code: 1; a text: to its NUL), 0 when it does not fit.
int32_t name_length(const WspHeaderCursor* c, int32_t pos) {
    if (pos >= c->length) return 0;
    uint8_t b = c->block[pos];
    if (b >= 0x80) return 1;
    if (b < 0x20 || b == 0x7F) return 0;
    const void* nul = memchr(c->block + pos, 0, size_t(c->length - pos));
    return nul ? int32_t(static_cast<const uint8_t*>(nul) - (c->block + pos)) + 1 : 0;
}

// Shifts from pos: the position of the next header (or the end) and its page.
int32_t skip_shifts(const WspHeaderCursor* c, int32_t pos, int32_t* page) {
    while (pos < c->length) {
        uint8_t b = c->block[pos];
        if (b == 0x7F) {
            if (pos + 1 >= c->length) return c->length;
            *page = c->block[pos + 1];
            pos += 2;
        } else if (b >= 0x01 && b <= 0x1F) {
            *page = b;
            pos++;
        } else {
            break;
        }
    }
    return pos;
}

// A descriptor for the header at pos on page, or the end when it does not fit whole.
WSPHeaderDesc describe(const WspHeaderCursor* c, int32_t pos, int32_t page) {
    if (pos >= c->length || pos > kMaxOffset) return kWspHeaderEnd;
    int32_t n = name_length(c, pos);
    if (!n || WspValueLength(c, pos + n, nullptr) == 0) return kWspHeaderEnd;
    uint8_t b = c->block[pos];
    uint32_t code = b & 0x7F;
    uint32_t known = b >= 0x80 ? 1u : 0u;
    return uint32_t(pos) | code << 16 | known << 23 | uint32_t(page & 0xFF) << 24;
}

} // namespace

int32_t WspValueLength(const WspHeaderCursor* c, int32_t pos, int32_t* dataPos) {
    if (!c || pos < 0 || pos >= c->length) return 0;
    const uint8_t* p = c->block + pos;
    int32_t left = c->length - pos;
    uint8_t b = p[0];
    if (dataPos) *dataPos = pos;
    if (b >= 0x80) return 1;
    if (b <= 0x1E) {
        if (1 + b > left) return 0;
        if (dataPos) *dataPos = pos + 1;
        return 1 + b;
    }
    if (b == 0x1F) {
        uint32_t n = 0;
        int32_t k = UintvarDecode(&n, p + 1, left - 1);
        if (!k || n > uint32_t(left - 1 - k)) return 0;
        if (dataPos) *dataPos = pos + 1 + k;
        return 1 + k + int32_t(n);
    }
    const void* nul = memchr(p, 0, size_t(left));
    return nul ? int32_t(static_cast<const uint8_t*>(nul) - p) + 1 : 0;
}

WSPHeaderDesc WspHeaderFirst(const WspHeaderCursor* c) {
    if (!c || !c->block || c->length <= 0) return kWspHeaderEnd;
    int32_t page = 1;
    int32_t pos = skip_shifts(c, 0, &page);
    return describe(c, pos, page);
}

WSPHeaderDesc WspHeaderNext(const WspHeaderCursor* c, WSPHeaderDesc d) {
    if (!c || WSPHeaderDescIsEnd(d)) return kWspHeaderEnd;
    int32_t pos = int32_t(d & 0xFFFF);
    int32_t n = name_length(c, pos);
    int32_t v = n ? WspValueLength(c, pos + n, nullptr) : 0;
    if (!v) return kWspHeaderEnd;
    int32_t page = int32_t(d >> 24);
    pos = skip_shifts(c, pos + n + v, &page);
    return describe(c, pos, page);
}

int32_t WspHeaderValuePos(const WspHeaderCursor* c, WSPHeaderDesc d) {
    if (!c || WSPHeaderDescIsEnd(d)) return -1;
    int32_t pos = int32_t(d & 0xFFFF);
    int32_t n = name_length(c, pos);
    return n && pos + n < c->length ? pos + n : -1;
}

int32_t WspFindWellKnown(const uint8_t* block, int32_t length, int32_t code) {
    WspHeaderCursor c{block, length};
    for (WSPHeaderDesc d = WspHeaderFirst(&c); !WSPHeaderDescIsEnd(d); d = WspHeaderNext(&c, d))
        if ((d >> 24) == 1 && (d & (1u << 23)) && int32_t((d >> 16) & 0x7F) == code)
            return WspHeaderValuePos(&c, d);
    return -1;
}
