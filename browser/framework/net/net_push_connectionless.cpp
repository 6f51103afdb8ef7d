// Connectionless pushes (a WSP push PDU in one datagram, by SMS or by UDP on port 2948): the
// PDU's content type and headers become a header list, and the push goes to the listener of
// its application through NqNetPush::Dispatch.
#include <cstdio>
#include <cstring>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/engine/framework/wapstack/wdp/wap_cl_layers.h"
#include "browser/engine/framework/wapstack/wdp_address.h"
#include "browser/engine/framework/wapstack/wsp/wsp_content_types.h"
#include "browser/engine/framework/wsp/wsp_headers.h"
#include "browser/engine/framework/wsphttp/wsp_convert.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_push.h"

namespace {

constexpr uint8_t kPushType = 0x06;

// Well-known header fields of code page 1 read here: their header ids and how the value reads.
enum class Reads { kText, kInteger, kAppId };
struct Field {
    uint8_t code;
    int32_t id;
    Reads reads;
};
const Field kFields[] = {
    {0x0D, 16 /* Content-Length */, Reads::kInteger},
    {0x0E, 17 /* Content-Location */, Reads::kText},
    {0x2F, kHeaderXWapApplicationId, Reads::kAppId},
    {0x30, 97 /* X-Wap-Content-URI */, Reads::kText},
    {0x31, 99 /* X-Wap-Initiator-URI */, Reads::kText},
    {0x34, 43 /* Push-Flag */, Reads::kInteger},
};

// A bounded reader of the header block.
struct Reader {
    const uint8_t* p;
    int32_t at, end;
    bool failed = false;
};

// The extent of the value at r.at (short integer, length-prefixed or NUL-ended text); 0 when it
// runs past the block.
int32_t value_extent(const Reader& r) {
    if (r.at >= r.end) return 0;
    uint8_t b = r.p[r.at];
    if (b >= 0x80) return 1;
    if (b <= 30) return r.at + 1 + b <= r.end ? 1 + b : 0;
    if (b == 31) {
        uint32_t n = 0;
        int32_t k = UintvarDecode(&n, r.p + r.at + 1, r.end - r.at - 1);
        if (!k || n > uint32_t(r.end - r.at - 1 - k)) return 0;
        return 1 + k + int32_t(n);
    }
    const void* nul = memchr(r.p + r.at, 0, size_t(r.end - r.at));
    return nul ? int32_t(static_cast<const uint8_t*>(nul) - (r.p + r.at)) + 1 : 0;
}

// A NUL-ended text value (a leading quote octet dropped), or false.
bool text_value(const uint8_t* v, int32_t n, const char** text) {
    if (n < 1 || v[n - 1] != 0 || v[0] < 32 || v[0] >= 0x80) {
        if (!(n >= 2 && v[0] == 0x7F && v[n - 1] == 0)) return false;
        v++;
    }
    *text = reinterpret_cast<const char*>(v);
    return true;
}

// A short integer, or a long integer of at most four octets.
bool integer_value(const uint8_t* v, int32_t n, uint32_t* out) {
    if (n == 1 && v[0] >= 0x80) {
        *out = v[0] & 0x7F;
        return true;
    }
    if (n < 2 || v[0] > 4 || v[0] != n - 1) return false;
    uint32_t x = 0;
    for (int32_t i = 1; i < n; i++)
        x = x << 8 | v[i];
    *out = x;
    return true;
}

// The media type of a Content-Type value (without its parameters).
bool content_type(const uint8_t* v, int32_t n, char* out, int32_t room) {
    if (n < 1) return false;
    const uint8_t* media = v;
    int32_t m = n;
    if (v[0] <= 31) { // general form: a length, then the media
        int32_t skip = 1;
        if (v[0] == 31) {
            uint32_t length = 0;
            int32_t k = UintvarDecode(&length, v + 1, n - 1);
            if (!k) return false;
            skip = 1 + k;
        }
        media = v + skip;
        m = n - skip;
        if (m < 1) return false;
        if (media[0] >= 0x80)
            m = 1;
        else if (const void* nul = memchr(media, 0, size_t(m)))
            m = int32_t(static_cast<const uint8_t*>(nul) - media) + 1;
        else if (media[0] >= 32)
            return false;
    }
    if (media[0] >= 0x80) {
        const char* name = WspWellKnownContentType(media[0] & 0x7F);
        if (!name) return false;
        snprintf(out, size_t(room), "%s", name);
        return true;
    }
    uint32_t code = 0;
    if (media[0] <= 30 && integer_value(media, m, &code)) { // a long-integer code
        const char* name = code <= 0x7FFF ? WspWellKnownContentType(int32_t(code)) : nullptr;
        if (!name) return false;
        snprintf(out, size_t(room), "%s", name);
        return true;
    }
    const char* text = nullptr;
    if (!text_value(media, m, &text)) return false;
    snprintf(out, size_t(room), "%s", text);
    return true;
}

NqMID* mid_of(const void* bytes, int32_t n) {
    NqMID* mid = NqMidNew(n);
    if (n > 0) {
        memcpy(NqMidLock(mid), bytes, size_t(n));
        NqMidUnlock(mid);
    }
    return mid;
}

void set_text(MimeHeaderList* list, const char* name, const char* value) {
    int32_t id = MimeHeaderNameToId(name);
    if (id) {
        MimeHeaderSetString(list, id, value);
        return;
    }
    NqMID* n = NqMidFromCString(name, 4);
    NqMID* v = NqMidFromCString(value, 4);
    MimeHeaderAddRaw(list, n, v); // copies both into one raw line
    NqMidUnref(n);
    NqMidUnref(v);
}

// One header at r.at: a well-known field of page 1 this reader knows, or a text-named one;
// others are stepped over. False when the block is malformed.
bool read_header(Reader& r, MimeHeaderList* list) {
    uint8_t first = r.p[r.at];
    if (first == 0x7F || (first >= 1 && first <= 31)) { // a page shift: other pages are skipped
        int32_t skip = first == 0x7F ? 2 : 1;
        if (r.at + skip > r.end) return false;
        r.at += skip;
        return true;
    }
    if (first >= 0x80) {
        r.at++;
        int32_t n = value_extent(r);
        if (!n) return false;
        const uint8_t* v = r.p + r.at;
        r.at += n;
        for (const Field& f : kFields) {
            if (f.code != (first & 0x7F)) continue;
            const char* text = nullptr;
            uint32_t number = 0;
            char digits[12];
            if (integer_value(v, n, &number) && f.reads != Reads::kText) {
                snprintf(digits, sizeof digits, "%u", number);
                MimeHeaderSetString(list, f.id, digits);
            } else if (text_value(v, n, &text)) {
                MimeHeaderSetString(list, f.id, text);
            }
        }
        return true;
    }
    const void* nul = memchr(r.p + r.at, 0, size_t(r.end - r.at));
    if (!nul) return false;
    const char* name = reinterpret_cast<const char*>(r.p + r.at);
    r.at = int32_t(static_cast<const uint8_t*>(nul) - r.p) + 1;
    int32_t n = value_extent(r);
    if (!n) return false;
    const char* text = nullptr;
    if (text_value(r.p + r.at, n, &text) && *name) set_text(list, name, text);
    r.at += n;
    return true;
}

} // namespace

namespace {

int32_t dispatch_pdu(const uint8_t* pdu, const WapClPdu& parsed, NqNetProxyInstance* proxy,
                     uint32_t pushID, bool final, const WdpAddress* source) {
    char type[128];
    if (!content_type(pdu + parsed.contentType, parsed.contentTypeLength, type, sizeof type))
        return -1;
    // Every header the WSP decoder reads (Cache-Control, Expires, validators ... that the
    // content handlers evaluate); the fields the push layer reads itself are then its own.
    MimeHeaderList* headers =
        WspDecodeHeaders(nullptr, 0, pdu + parsed.headers, parsed.headersLength);
    if (!headers) headers = MimeHeaderNew();
    if (!headers) return -1;
    MimeHeaderRemove(headers, kHeaderContentType);
    for (const Field& f : kFields)
        while (MimeHeaderRemove(headers, f.id)) {
        }
    // The type with its parameters (a provisioning document's SEC and MAC, a charset): the
    // content handlers read them from the list.
    char full[512];
    int32_t n = WspMediaTypeToText(pdu + parsed.contentType, parsed.contentTypeLength, full,
                                   int32_t(sizeof full));
    MimeHeaderSetString(headers, kHeaderContentType,
                        n > 0 && n < int32_t(sizeof full) ? full : type);
    Reader r{pdu, parsed.headers, parsed.headers + parsed.headersLength};
    while (r.at < r.end)
        if (!read_header(r, headers)) {
            MimeHeaderFree(headers);
            return -1;
        }
    NqMID* data = mid_of(pdu + parsed.data, parsed.dataLength);
    NqMID* from = source ? mid_of(source, int32_t(sizeof *source)) : nullptr;
    return NqNetPush::Dispatch(proxy, pushID, headers, data, final, from);
}

} // namespace

int32_t PushHandleConnectionless(const uint8_t* pdu, int32_t length, const WdpAddress* source) {
    WapClPdu parsed{};
    if (!pdu || length < 3 || length > 0xFFFF || !WapClPduParse(pdu, length, &parsed) ||
        parsed.type != kPushType)
        return -1;
    return dispatch_pdu(pdu, parsed, nullptr, parsed.transactionId, true, source);
}

int32_t PushHandleSessionPdu(const uint8_t* pdu, int32_t length, NqNetProxyInstance* proxy,
                             uint32_t pushID, bool final, const WdpAddress* sender) {
    constexpr uint8_t kConfirmedPushType = 0x07;
    if (!pdu || length < 2 || length > 0xFFFF - 1 ||
        (pdu[0] != kPushType && pdu[0] != kConfirmedPushType))
        return -1;
    // The session form lacks the transaction id octet of the connectionless one: read with one
    // put in front, the offsets then count from it.
    auto* framed = static_cast<uint8_t*>(NqMalloc(length + 1));
    if (!framed) return -1;
    framed[0] = 0;
    memcpy(framed + 1, pdu, size_t(length));
    framed[1] = kPushType;
    WapClPdu parsed{};
    int32_t result = WapClPduParse(framed, length + 1, &parsed)
                         ? dispatch_pdu(framed, parsed, proxy, pushID, final, sender)
                         : -1;
    NqFree(framed);
    return result;
}
