// The reader's tables: the default page's fields (codes 0x00-0x45), page 16 "x-vd-1" (codes
// 0x00-0x21), charsets.
#include <cstring>

#include "browser/engine/framework/wsp/wsp_header_values.h"

using namespace wsp_reader;

namespace {

const Field kDefault[] = {
    {"Accept", kMedia}, {"Accept-Charset", kCharsetQ}, {"Accept-Encoding", kCoding},
    {"Accept-Language", kLanguageQ}, {"Accept-Ranges", kRanges}, {"Age", kInteger},
    {"Allow", kAllow}, {"Authorization", kCredentials}, {"Cache-Control", kCacheControl},
    {"Connection", kConnection}, {"Content-Base", kText}, {"Content-Encoding", kCoding},
    {"Content-Language", kContentLanguage}, {"Content-Length", kInteger},
    {"Content-Location", kText}, {"Content-MD5", kOctets}, {"Content-Range", kText},
    {"Content-Type", kMedia}, {"Date", kDate}, {"Etag", kText}, {"Expires", kDate},
    {"From", kText}, {"Host", kText}, {"If-Modified-Since", kDate}, {"If-Match", kText},
    {"If-None-Match", kText}, {"If-Range", kDate}, {"If-Unmodified-Since", kDate},
    {"Location", kText}, {"Last-Modified", kDate}, {"Max-Forwards", kInteger},
    {"Pragma", kPragma}, {"Proxy-Authenticate", kChallenge},
    {"Proxy-Authorization", kCredentials}, {"Public", kText}, {"Range", kText},
    {"Referer", kText}, {"Retry-After", kRetryAfter}, {"Server", kText},
    {"Transfer-Encoding", kTransferCoding}, {"Upgrade", kText}, {"User-Agent", kText},
    {"Vary", kFieldName}, {"Via", kText}, {"Warning", kText}, {"WWW-Authenticate", kChallenge},
    {"Content-Disposition", kDisposition}, {"X-Wap-Application-Id", kAppId},
    {"X-Wap-Content-URI", kText}, {"X-Wap-Initiator-URI", kText},
    {"Accept-Application", kAcceptApp}, {"Bearer-Indication", kInteger},
    {"Push-Flag", kInteger}, {"Profile", kText}, {"Profile-Diff", kOctets},
    {"Profile-Warning", kText}, {"Expect", kText}, {"TE", kText}, {"Trailer", kText},
    {"Accept-Charset", kCharsetQ}, {"Accept-Encoding", kText}, {"Cache-Control", kCacheControl},
    {"Content-Range", kText}, {"X-Wap-Tod", kDate}, {"Content-ID", kQuotedText},
    {"Set-Cookie", kText}, {"Cookie", kText}, {"Encoding-Version", kVersion},
    {"Profile-Warning", kText}, {"Content-Disposition", kDisposition},
};
static_assert(sizeof kDefault / sizeof kDefault[0] == 0x46, "codes 0x00-0x45");

const Field kPage16[] = {
    {"x-vd-proxy-push-addr", kOctets}, {"x-vd-proxy-accept-push", kMedia},
    {"x-vd-proxy-push-seq", kInteger}, {"x-vd-proxy-notify", kInteger},
    {"x-vd-proxy-operator-domain", kText}, {"x-vd-proxy-home-page", kText},
    {"x-vd-devcap-iscolor", kInteger}, {"x-vd-devcap-numsoftkeys", kInteger},
    {"x-vd-devcap-softkeysize", kInteger}, {"x-vd-devcap-screenchars", kSizePair},
    {"x-vd-devcap-screenpixels", kSizePair}, {"x-vd-devcap-msize", kSizePair},
    {"x-vd-devcap-screendepth", kInteger}, {"x-vd-devcap-immed-alert", kInteger},
    {"x-vd-proxy-net-ask", kInteger}, {"x-vd-proxy-vdlink-version", kText},
    {"x-vd-proxy-tod", kTimeOfDay}, {"x-vd-proxy-ba-enable", kInteger},
    {"x-vd-proxy-ba-realm", kText}, {"x-vd-proxy-redirect-enable", kInteger},
    {"x-vd-proxy-request-uri", kText}, {"x-vd-proxy-redirect-status", kInteger},
    {"x-vd-proxy-trans-charset", kCharsetQ}, {"x-vd-proxy-linger", kInteger},
    {"x-vd-proxy-client-id", kOctets}, {"x-vd-proxy-enable-trust", kInteger},
    {"x-vd-devcap-cc", kInteger}, {"Invalid x-vd-1 0x1b", kOctets},
    {"Invalid x-vd-1 0x1c", kOctets}, {"Invalid x-vd-1 0x1d", kOctets},
    {"Invalid x-vd-1 0x1e", kOctets}, {"Invalid x-vd-1 0x1f", kOctets},
    {"x-vd-proxy-trust", kInteger}, {"x-vd-proxy-bookmark", kText},
};
static_assert(sizeof kPage16 / sizeof kPage16[0] == 0x22, "codes 0x00-0x21");

struct Charset {
    const char* name;
    uint32_t mib;
};

const Charset kCharsets[] = {
    {"big5", 2026},     {"iso-10646-ucs-2", 1000}, {"iso-8859-1", 4},  {"iso-8859-2", 5},
    {"iso-8859-3", 6},  {"iso-8859-4", 7},          {"iso-8859-5", 8},  {"iso-8859-6", 9},
    {"iso-8859-7", 10}, {"iso-8859-8", 11},         {"iso-8859-9", 12}, {"shift_JIS", 17},
    {"us-ascii", 3},    {"utf-8", 106},
};


} // namespace

bool WspNameIs(const char* a, int32_t n, const char* b) {
    if (int32_t(strlen(b)) != n) return false;
    for (int32_t i = 0; i < n; i++) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x + 32);
        if (y >= 'A' && y <= 'Z') y = char(y + 32);
        if (x != y) return false;
    }
    return true;
}

const Field* wsp_reader::DefaultField(int32_t code) {
    return code >= 0 && code <= 0x45 ? &kDefault[code] : nullptr;
}

const Field* wsp_reader::Page16Field(int32_t code) {
    return code >= 0 && code <= 0x21 ? &kPage16[code] : nullptr;
}

const char* WspCharsetName(uint32_t mib) {
    for (const Charset& c : kCharsets)
        if (c.mib == mib) return c.name;
    return nullptr;
}

int32_t WspCharsetMib(const char* name, int32_t length) {
    for (const Charset& c : kCharsets)
        if (WspNameIs(name, length, c.name)) return int32_t(c.mib);
    return -1;
}
