// Header values as text: the value readers of the default page and page 16, media types with
// their parameters, q-values, charsets, dates and the rest. A value that does not read leaves
// what was written so far; nothing reads past the value.
#include <cstdio>
#include <cstring>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/engine/framework/wapstack/wsp/wsp_content_types.h"
#include "browser/engine/framework/wsp/wsp_header_values.h"
#include "browser/engine/framework/wsp/wsp_headers.h"
#include "browser/framework/common/nq_timeutil.h"

using namespace wsp_reader;

void Text::add(const char* s, int32_t n) {
    if (n <= 0) return;
    if (buffer && size > 0) {
        int32_t room = size - 1 - length;
        int32_t k = room < 0 ? 0 : n < room ? n : room;
        if (k > 0) memcpy(buffer + length, s, size_t(k));
        int32_t end = length + k < size - 1 ? length + k : size - 1;
        buffer[end] = 0;
    }
    length += n;
}

void Text::add(const char* s) {
    add(s, int32_t(strlen(s)));
}

void Text::number(uint64_t v) {
    char b[24];
    add(b, snprintf(b, sizeof b, "%llu", static_cast<unsigned long long>(v)));
}

void Text::hex(uint64_t v) {
    char b[24];
    add(b, snprintf(b, sizeof b, "%llx", static_cast<unsigned long long>(v)));
}

namespace {

// A value's octets [p, p + n).
struct Span {
    const uint8_t* p;
    int32_t n;
};

// The total length of the value at the start of s (0 when it does not fit).
int32_t value_size(Span s, int32_t* data) {
    WspHeaderCursor c{s.p, s.n};
    return WspValueLength(&c, 0, data);
}

// A short or long integer (long ones of at most 4 octets): its octets, 0 when it is neither.
int32_t integer_at(Span s, uint32_t* v) {
    if (s.n < 1) return 0;
    if (s.p[0] >= 0x80) {
        *v = s.p[0] & 0x7F;
        return 1;
    }
    int32_t k = s.p[0];
    if (k < 1 || k > 4 || k + 1 > s.n) return 0; // more than 4 octets ends the header
    uint32_t x = 0;
    for (int32_t i = 1; i <= k; i++) x = x << 8 | s.p[i];
    *v = x;
    return k + 1;
}

// A text (a leading 0x7F quote left out; a leading '"' gets its closing one): its octets.
int32_t text_at(Span s, Text& t) {
    if (s.n < 1 || (s.p[0] < 0x20 && s.p[0] != 0)) return 0;
    const void* nul = memchr(s.p, 0, size_t(s.n));
    if (!nul) return 0;
    int32_t len = int32_t(static_cast<const uint8_t*>(nul) - s.p);
    int32_t skip = len > 0 && s.p[0] == 0x7F ? 1 : 0;
    t.add(reinterpret_cast<const char*>(s.p + skip), len - skip);
    if (len > skip && s.p[skip] == '"' && (len - skip < 2 || s.p[len - 1] != '"')) t.add("\"");
    return len + 1;
}

// The data of a general-form value (a length first), or the whole span for other values.
Span inner(Span s, bool* general) {
    int32_t data = 0;
    int32_t total = value_size(s, &data);
    *general = s.n > 0 && s.p[0] <= 0x1F && total > 0;
    if (!*general) return s;
    return Span{s.p + data, total - data};
}

void q_value(Span s, Text& t) {
    uint32_t q = 0;
    if (!UintvarDecode(&q, s.p, s.n) || q < 1 || q > 1099) return;
    char digits[4];
    int32_t n;
    if (q <= 100) n = snprintf(digits, sizeof digits, "%02u", unsigned(q - 1));
    else n = snprintf(digits, sizeof digits, "%03u", unsigned(q - 100));
    if (n > 1 && digits[n - 1] == '0') n--;
    t.add("0.");
    t.add(digits, n);
}

void media_name(uint32_t code, Text& t) {
    if (const char* name = WspWellKnownContentType(int32_t(code))) t.add(name);
}

void charset_name(uint32_t mib, Text& t) {
    if (mib == 0) return t.add("*");
    const char* name = WspCharsetName(mib);
    t.add(name ? name : "Unknown");
}

void date_text(uint32_t seconds, Text& t) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    nq_tm tm;
    if (!nq_timeutil_gmtime(seconds, &tm)) return;
    char b[40];
    int32_t n = snprintf(b, sizeof b, "%3s, %02d %3s %4d %02d:%02d:%02d GMT", kDays[tm.tm_wday % 7],
                         tm.tm_mday, kMonths[tm.tm_mon % 12], tm.tm_year + 1900, tm.tm_hour,
                         tm.tm_min, tm.tm_sec);
    t.add(b, n);
}

// An integer or a text.
int32_t integer_or_text(Span s, Text& t) {
    uint32_t v;
    if (int32_t k = integer_at(s, &v)) {
        t.number(v);
        return k;
    }
    return text_at(s, t);
}

void version_text(Span s, Text& t) {
    if (s.n >= 1 && s.p[0] >= 0x80) {
        int32_t major = (s.p[0] >> 4) & 7, minor = s.p[0] & 15;
        char b[16];
        t.add(b, minor == 15 ? snprintf(b, sizeof b, "%d", major) : snprintf(b, sizeof b, "%d.%d", major, minor));
        return;
    }
    text_at(s, t);
}

// Parameters up to the end of the span: ";name=value" each.
void parameters(Span s, Text& t) {
    static const char* const kNames[] = {"Q", "Charset", "Level", "Type", "unknown-parameter",
                                         "Name", "Filename", "Differences", "Padding", "Type",
                                         "Start", "Start-info", "Comment", "Domain", "Max-Age",
                                         "Path", "Secure", "SEC", "MAC"};
    int32_t at = 0;
    while (at < s.n) {
        Span rest{s.p + at, s.n - at};
        uint8_t b = rest.p[0];
        if (b >= 0x80) {
            int32_t code = b & 0x7F;
            if (code > 0x12) return;
            Span v{rest.p + 1, rest.n - 1};
            int32_t size = value_size(v, nullptr);
            if (!size) return;
            v.n = size;
            if (code != 0x04) {
                t.add(";");
                t.add(kNames[code]);
                t.add("=");
            }
            uint32_t x = 0;
            switch (code) {
            case 0x00:
                q_value(v, t);
                break;
            case 0x01:
                if (integer_at(v, &x)) charset_name(x, t);
                else text_at(v, t);
                break;
            case 0x02:
                version_text(v, t);
                break;
            case 0x09: {
                bool general;
                Span in = inner(v, &general);
                if (integer_at(in, &x)) media_name(x, t);
                else text_at(in, t);
                break;
            }
            case 0x04:
                break;
            default:
                integer_or_text(v, t);
            }
            at += 1 + size;
        } else {
            // A text name, then an integer or a text value.
            t.add(";");
            int32_t k = text_at(rest, t);
            if (!k) return;
            t.add("=");
            Span v{rest.p + k, rest.n - k};
            int32_t size = value_size(v, nullptr);
            if (!size) return;
            v.n = size;
            integer_or_text(v, t);
            at += k + size;
        }
    }
}

void media_type(Span s, Text& t) {
    bool general;
    Span in = inner(s, &general);
    uint32_t code;
    int32_t k = integer_at(in, &code);
    if (k) media_name(code, t);
    else k = text_at(in, t);
    if (!k || !general) return;
    parameters(Span{in.p + k, in.n - k}, t);
}

// A code or a text, with a q-value after it in the general form.
void coded_q(Span s, Text& t, void (*code_text)(uint32_t, Text&)) {
    bool general;
    Span in = inner(s, &general);
    uint32_t code;
    int32_t k = integer_at(in, &code);
    if (k) code_text(code, t);
    else k = text_at(in, t);
    if (k && general && k < in.n) {
        t.add(";q=");
        q_value(Span{in.p + k, in.n - k}, t);
    }
}

void coding_name(uint32_t code, Text& t) {
    static const char* const kCodings[] = {"Gzip", "Compress", "Deflate", "*"};
    if (code < 4) t.add(kCodings[code]);
}

void language_name(uint32_t code, Text& t) {
    t.add(code == 0 ? "*" : "unknown");
}

void field_name(Span s, Text& t) {
    if (s.n >= 1 && s.p[0] >= 0x80) {
        if (const Field* f = DefaultField(s.p[0] & 0x7F)) t.add(f->name);
        return;
    }
    text_at(s, t);
}

void cache_control(Span s, Text& t) {
    static const char* const kDirectives[] = {"No-Cache", "No-Store", "Max-Age", "Max-Stale",
                                              "Min-Fresh", "Only-If-Cached", "Public", "Private",
                                              "No-Transform", "Must-Revalidate", "Proxy-Revalidate",
                                              "S-Maxage"};
    bool general;
    Span in = inner(s, &general);
    if (in.n < 1) return;
    if (in.p[0] >= 0x80) {
        int32_t d = in.p[0] & 0x7F;
        if (d > 0x0B) return;
        t.add(kDirectives[d]);
        if (!general || in.n < 2) return;
        Span v{in.p + 1, in.n - 1};
        t.add("=");
        if (d == 0x00 || d == 0x07) {
            t.add("\"");
            field_name(v, t);
            t.add("\"");
        } else {
            integer_or_text(v, t);
        }
        return;
    }
    int32_t k = text_at(in, t);
    if (k && general && k < in.n) {
        t.add("=");
        integer_or_text(Span{in.p + k, in.n - k}, t);
    }
}

void credentials(Span s, Text& t, bool challenge) {
    bool general;
    Span in = inner(s, &general);
    if (!general || in.n < 1) return;
    if (in.p[0] == 0x80) {
        Span rest{in.p + 1, in.n - 1};
        if (challenge) {
            t.add("Basic realm=\"");
            text_at(rest, t);
            t.add("\"");
            return;
        }
        char user[97] = "", pass[97] = "";
        Text u{user, sizeof user, 0}, p{pass, sizeof pass, 0};
        int32_t k = text_at(rest, u);
        if (!k || u.length > 96 || !text_at(Span{rest.p + k, rest.n - k}, p) || p.length > 96) return;
        char joined[200];
        int32_t n = snprintf(joined, sizeof joined, "%s:%s", user, pass);
        char coded[280];
        int32_t m = Base64Encode(reinterpret_cast<const uint8_t*>(joined), n, coded, sizeof coded);
        t.add("Basic ");
        t.add(coded, m);
        return;
    }
    int32_t k = text_at(in, t); // the scheme
    if (!k) return;
    if (challenge) {
        t.add(" realm=\"");
        int32_t r = text_at(Span{in.p + k, in.n - k}, t);
        t.add("\"");
        if (!r) return;
        k += r;
    }
    bool first = true;
    while (k < in.n) {
        t.add(first ? " " : ", ");
        first = false;
        int32_t a = text_at(Span{in.p + k, in.n - k}, t);
        if (!a) return;
        k += a;
        t.add("=");
        int32_t b = text_at(Span{in.p + k, in.n - k}, t);
        if (!b) return;
        k += b;
    }
}

void octets(Span s, Text& t) {
    bool general;
    Span in = inner(s, &general);
    if (!general) {
        if (s.n >= 1 && s.p[0] >= 0x20 && s.p[0] < 0x80) {
            char b[80];
            t.add(b, snprintf(b, sizeof b, "Saw a header value (first byte 0x%02x) that was not yet implemented", s.p[0]));
        }
        return;
    }
    for (int32_t i = 0; i < in.n; i++) {
        char b[3];
        t.add(b, snprintf(b, sizeof b, "%02x", in.p[i]));
    }
}

void read_value(uint8_t reader, Span s, Text& t) {
    uint32_t v = 0;
    bool general;
    switch (reader) {
    case kInteger:
    case kTimeOfDay:
        if (integer_at(s, &v)) t.number(v);
        return;
    case kDate: {
        if (s.n >= 1 && s.p[0] == 0) return; // a length of 0 prints nothing
        if (integer_at(s, &v)) return date_text(v, t);
        text_at(s, t);
        return;
    }
    case kMedia:
        return media_type(s, t);
    case kCharsetQ:
        return coded_q(s, t, charset_name);
    case kCoding:
        return coded_q(s, t, coding_name);
    case kLanguageQ:
        return coded_q(s, t, language_name);
    case kContentLanguage:
        if (integer_at(s, &v)) return language_name(v, t);
        text_at(s, t);
        return;
    case kRanges:
        if (s.p[0] == 0x80) return t.add("None");
        if (s.p[0] == 0x81) return t.add("Bytes");
        text_at(s, t);
        return;
    case kAllow: {
        static const char* const kGet[] = {"Get", "Options", "Head", "Delete", "Trace"};
        int32_t m = s.p[0] & 0x7F;
        if (s.p[0] >= 0x80 && m >= 0x40 && m <= 0x44) t.add(kGet[m - 0x40]);
        else if (s.p[0] == 0xE0) t.add("Post");
        else if (s.p[0] == 0xE1) t.add("Put");
        return;
    }
    case kCredentials:
        return credentials(s, t, false);
    case kChallenge:
        return credentials(s, t, true);
    case kCacheControl:
        return cache_control(s, t);
    case kConnection:
        if (s.p[0] == 0x80) return t.add("Close");
        text_at(s, t);
        return;
    case kTransferCoding:
        if (s.p[0] == 0x80) return t.add("Chunked");
        text_at(s, t);
        return;
    case kPragma: {
        if (s.p[0] == 0x80) return t.add("No-cache");
        if (s.p[0] > 0x80) return;
        Span in = inner(s, &general);
        if (!general) return;
        // One parameter, without the separator in front.
        char one[256];
        Text p{one, sizeof one, 0};
        parameters(in, p);
        if (p.length > 1 && p.length < int32_t(sizeof one)) t.add(one + 1, p.length - 1);
        return;
    }
    case kDisposition: {
        Span in = inner(s, &general);
        if (in.n < 1) return;
        int32_t k = 1;
        if (in.p[0] == 0x80) t.add("Form-Data");
        else if (in.p[0] == 0x81) t.add("Attachment");
        else if (in.p[0] == 0x82) t.add("Inline");
        else k = text_at(in, t);
        if (k && general) parameters(Span{in.p + k, in.n - k}, t);
        return;
    }
    case kOctets:
        return octets(s, t);
    case kRetryAfter: {
        Span in = inner(s, &general);
        if (!general || in.n < 2) return;
        if (in.p[0] == 0x80 && integer_at(Span{in.p + 1, in.n - 1}, &v)) return date_text(v, t);
        if (in.p[0] == 0x81 && integer_at(Span{in.p + 1, in.n - 1}, &v)) return t.number(v);
        return;
    }
    case kAcceptApp:
        if (s.p[0] == 0x80) return t.add("*");
        [[fallthrough]];
    case kAppId:
        if (integer_at(s, &v)) return t.hex(v);
        text_at(s, t);
        return;
    case kVersion: {
        Span in = inner(s, &general);
        if (general && in.n >= 1 && in.p[0] >= 0x80) {
            char b[32];
            t.add(b, snprintf(b, sizeof b, "(for codepage %d) ", in.p[0] & 0x7F));
            in = Span{in.p + 1, in.n - 1};
        }
        return version_text(in, t);
    }
    case kFieldName:
        return field_name(s, t);
    case kQuotedText:
        if (s.p[0] != '"') t.add("\"");
        text_at(s, t);
        if (s.p[0] != '"') t.add("\"");
        return;
    case kSizePair: {
        Span in = inner(s, &general);
        uint32_t a = 0, b = 0;
        int32_t k = integer_at(in, &a);
        if (!k || !integer_at(Span{in.p + k, in.n - k}, &b)) return;
        t.number(a);
        t.add(" ");
        t.number(b);
        return;
    }
    default:
        integer_or_text(s, t);
    }
}

} // namespace

int32_t WspMediaTypeToText(const uint8_t* value, int32_t length, char* buffer, int32_t size) {
    Text t{buffer, size, 0};
    if (buffer && size > 0) buffer[0] = 0;
    if (!value || length <= 0) return 0;
    int32_t n = value_size(Span{value, length}, nullptr);
    if (!n) return 0;
    media_type(Span{value, n}, t);
    return t.length;
}

const char* WspHeaderName(const WspHeaderCursor* c, WSPHeaderDesc d, char* scratch, int32_t size) {
    if (!c || WSPHeaderDescIsEnd(d)) return "";
    int32_t pos = int32_t(d & 0xFFFF), page = int32_t(d >> 24), code = int32_t((d >> 16) & 0x7F);
    if (d & (1u << 23)) {
        const Field* f = page == 1 ? DefaultField(code) : page == 16 ? Page16Field(code) : nullptr;
        return f ? f->name : "";
    }
    Text t{scratch, size, 0};
    if (scratch && size > 0) scratch[0] = 0;
    text_at(Span{c->block + pos, c->length - pos}, t);
    return t.length < size ? scratch : "";
}

int32_t WspHeaderToText(const WspHeaderCursor* c, WSPHeaderDesc d, char* buffer, int32_t size,
                        int32_t* mimeId) {
    if (mimeId) *mimeId = 0;
    if (buffer && size > 0) buffer[0] = 0;
    int32_t pos = WspHeaderValuePos(c, d);
    if (pos < 0) return 0;
    int32_t n = WspValueLength(c, pos, nullptr);
    if (!n) return 0;
    Span value{c->block + pos, n};
    Text t{buffer, size, 0};
    int32_t page = int32_t(d >> 24), code = int32_t((d >> 16) & 0x7F);
    if (d & (1u << 23)) {
        const Field* f = page == 1 ? DefaultField(code) : page == 16 ? Page16Field(code) : nullptr;
        if (!f) return 0; // no table entry: no header
        if (mimeId) *mimeId = MimeHeaderNameToId(f->name);
        read_value(f->reader, value, t);
        return t.length;
    }
    char name[128];
    const char* known = WspHeaderName(c, d, name, sizeof name);
    if (!*known) return 0;
    int32_t id = MimeHeaderNameToId(known);
    if (mimeId) *mimeId = id ? id : kHeaderRaw;
    if (!id) {
        t.add(known);
        t.add(": ");
    }
    integer_or_text(value, t);
    return t.length;
}
