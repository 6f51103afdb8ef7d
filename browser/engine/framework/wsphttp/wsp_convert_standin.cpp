// Stand-in of the WSP header reader until it is built: replies come back with the well-known
// field names, short and long integers as decimals (dates as HTTP dates), texts as they are,
// other values left out.
#include "browser/engine/framework/wsphttp/wsp_convert.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/engine/framework/wapstack/wsp/wsp_content_types.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

const char* const kFields[] = {
    "Accept", "Accept-Charset", "Accept-Encoding", "Accept-Language", "Accept-Ranges", "Age",
    "Allow", "Authorization", "Cache-Control", "Connection", "Content-Base", "Content-Encoding",
    "Content-Language", "Content-Length", "Content-Location", "Content-MD5", "Content-Range",
    "Content-Type", "Date", "Etag", "Expires", "From", "Host", "If-Modified-Since", "If-Match",
    "If-None-Match", "If-Range", "If-Unmodified-Since", "Location", "Last-Modified",
    "Max-Forwards", "Pragma", "Proxy-Authenticate", "Proxy-Authorization", "Public", "Range",
    "Referer", "Retry-After", "Server", "Transfer-Encoding", "Upgrade", "User-Agent", "Vary",
    "Via", "Warning", "WWW-Authenticate", "Content-Disposition", "X-Wap-Application-Id",
    "X-Wap-Content-URI", "X-Wap-Initiator-URI", "Accept-Application", "Bearer-Indication",
    "Push-Flag", "Profile", "Profile-Diff", "Profile-Warning", "Expect", "TE", "Trailer",
    "Accept-Charset", "Accept-Encoding", "Cache-Control", "Content-Range", "X-Wap-Tod",
    "Content-ID", "Set-Cookie", "Cookie", "Encoding-Version"};
constexpr int32_t kFieldCount = int32_t(sizeof kFields / sizeof kFields[0]);


// A NUL-ended text at p (a leading quote octet 0x7F or '"' dropped): its length with the NUL,
// 0 when the NUL is missing.
int32_t text_at(const uint8_t* p, int32_t n, std::string* out) {
    const void* nul = memchr(p, 0, size_t(n));
    if (!nul) return 0;
    int32_t len = int32_t(static_cast<const uint8_t*>(nul) - p);
    int32_t skip = len > 0 && (p[0] == 0x7F || p[0] == '"') ? 1 : 0;
    out->assign(reinterpret_cast<const char*>(p + skip), size_t(len - skip));
    return len + 1;
}

// A value-length at p: the octets it takes and the length, 0 when it does not read.
int32_t value_length(const uint8_t* p, int32_t n, uint32_t* length) {
    if (n < 1 || p[0] > 31) return 0;
    if (p[0] < 31) {
        *length = p[0];
        return 1;
    }
    int32_t k = UintvarDecode(length, p + 1, n - 1);
    return k ? k + 1 : 0;
}

bool is_date(int32_t field) {
    return field == 0x12 || field == 0x14 || field == 0x17 || field == 0x1B || field == 0x1D ||
           field == 0x3F;
}

std::string number_text(uint64_t v, int32_t field) {
    char text[64];
    if (is_date(field)) {
        time_t t = time_t(v);
        tm when{};
        gmtime_r(&t, &when);
        strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &when);
    } else {
        snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(v));
    }
    return text;
}

// One value: the octets it takes (0 when it does not read); *text empty for a value that is
// left out.
int32_t value_at(const uint8_t* p, int32_t n, int32_t field, std::string* text) {
    text->clear();
    if (n < 1) return 0;
    if (p[0] >= 0x80) {
        if (field == 0x11) {
            if (const char* name = WspWellKnownContentType(p[0] & 0x7F)) *text = name;
        } else {
            *text = number_text(p[0] & 0x7F, field);
        }
        return 1;
    }
    if (p[0] >= 32) return text_at(p, n, text);
    uint32_t length = 0;
    int32_t k = value_length(p, n, &length);
    if (!k || length > uint32_t(n - k)) return 0;
    const uint8_t* v = p + k;
    if (field == 0x11 && length > 0) {
        // media type, then parameters (left out)
        if (v[0] >= 0x80) {
            if (const char* name = WspWellKnownContentType(v[0] & 0x7F)) *text = name;
        } else if (v[0] >= 32) {
            std::string media;
            if (text_at(v, int32_t(length), &media)) *text = media;
        }
    } else if (p[0] <= 8 && p[0] >= 1 && field != 0x11) {
        uint64_t number = 0;
        for (uint32_t i = 0; i < length; i++)
            number = number << 8 | v[i];
        *text = number_text(number, field);
    }
    return k + int32_t(length);
}

void add(NqMID* list, const std::string& name, const std::string& value) {
    if (name.empty() || value.empty()) return;
    for (char c : name + value)
        if (c == '\r' || c == '\n' || c == 0) return;
    std::string line = name + ": " + value + "\r\n";
    MimeHeaderParse(list, line.data(), int32_t(line.size()), 0, 0);
}

} // namespace

NqMID* WspDecodeHeaders(const uint8_t* contentType, int32_t contentTypeLength,
                        const uint8_t* headers, int32_t headersLength) {
    NqMID* list = MimeHeaderNew();
    std::string text;
    if (contentType && contentTypeLength > 0 &&
        value_at(contentType, contentTypeLength, 0x11, &text))
        add(list, "Content-Type", text);
    int32_t at = 0;
    while (headers && at < headersLength) {
        const uint8_t* p = headers + at;
        int32_t n = headersLength - at;
        if (p[0] >= 0x80) {
            int32_t field = p[0] & 0x7F;
            int32_t k = value_at(p + 1, n - 1, field, &text);
            if (!k) break;
            if (field < kFieldCount) add(list, kFields[field], text);
            at += 1 + k;
        } else if (p[0] >= 32) {
            std::string name;
            int32_t k = text_at(p, n, &name);
            if (!k) break;
            int32_t v = text_at(p + k, n - k, &text);
            if (!v) break;
            add(list, name, text);
            at += k + v;
        } else if (p[0] == 0x7F && n >= 2) {
            at += 2; // a shift to another code page: its headers are left out
        } else if (p[0] >= 1 && p[0] <= 31) {
            at += 1; // a short shift
        } else {
            break;
        }
    }
    return list;
}
