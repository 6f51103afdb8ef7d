// The session headers of a WSP Connect request, rewritten in place before they are sent. The
// block starts with two NUL-terminated encoding version texts; the headers follow, each a field
// name (a well-known code with the high bit set, or a token text) and its encoded value. The
// headers are walked one by one, so a byte inside a value is never taken for a field name.
#include <cstring>

#include "ruda/klvn/devlayer/dev_net.h"
#include "ruda/klvn/devlayer/devlayer.h"

const uint8_t kDevWspLongAccept[kWspLongAcceptLength] = {
    0x80, 0x1F, 0x3E, 'a', 'p', 'p', 'l', 'i', 'c', 'a', 't', 'i', 'o', 'n', '/', 'x', 'h',
    't',  'm',  'l',  '+', 'x', 'm', 'l', 0,   'p', 'r', 'o', 'f', 'i', 'l', 'e', 0,   '"',
    'h',  't',  't',  'p', ':', '/', '/', 'w', 'w', 'w', '.', 'w', 'a', 'p', 'f', 'o', 'r',
    'u',  'm',  '.',  'o', 'r', 'g', '/', 'x', 'h', 't', 'm', 'l', '"', 0};

namespace {

constexpr uint8_t kShortAccept[kWspShortAcceptLength] = {0x80, 'a', 'p', 'p', 'l', 'i', 'c', 'a',
                                                         't',  'i', 'o', 'n', '/', 'x', 'h', 't',
                                                         'm',  'l', '+', 'x', 'm', 'l', 0};
constexpr int32_t kScratch = 512;

void say(const char* what) {
    char text[128] = "DevCheckWSPSessionHeaders - ";
    std::strncat(text, what, sizeof text - std::strlen(text) - 1);
    DevPrintText(text);
}

// The end of a NUL-terminated text at b[at..end), one past its NUL, or -1.
int32_t text_end(const uint8_t* b, int32_t at, int32_t end) {
    for (int32_t i = at; i < end; i++)
        if (b[i] == 0) return i + 1;
    return -1;
}

// One past the header at b[at..end), or -1 when it is malformed or runs past the end.
int32_t header_end(const uint8_t* b, int32_t at, int32_t end) {
    if (at >= end) return -1;
    int32_t p;
    if (b[at] >= 0x80) {
        p = at + 1;
    } else if (b[at] >= 32 && b[at] < 127) {
        p = text_end(b, at, end); // an application header's name
    } else {
        return -1; // a code page shift: not in a Connect's session headers
    }
    if (p < 0 || p >= end) return -1;
    uint8_t v = b[p];
    if (v >= 0x80) return p + 1;
    if (v >= 32) return text_end(b, p, end);
    int64_t length = v;
    int32_t q = p + 1;
    if (v == 31) { // a uintvar length follows
        length = 0;
        for (int32_t k = 0;; k++) {
            if (q >= end || k == 5) return -1;
            uint8_t o = b[q++];
            length = length << 7 | (o & 0x7F);
            if (!(o & 0x80)) break;
        }
    }
    if (length > int64_t(end - q)) return -1;
    return q + int32_t(length);
}

// Finds the header with the well-known code among b[start..end): true with its start and end;
// false when it is not there, or (*from set, *to -1) when it runs past the end. A walk that
// meets a malformed header before it finds nothing.
bool find_header(const uint8_t* b, int32_t start, int32_t end, uint8_t code, int32_t* from,
                 int32_t* to) {
    int32_t at = start;
    while (at < end) {
        int32_t next = header_end(b, at, end);
        if (b[at] == code) {
            *from = at;
            *to = next;
            return next >= 0;
        }
        if (next < 0) return false;
        at = next;
    }
    return false;
}

void replace_long_accept(uint8_t* b, int32_t* length) {
    int32_t n = *length;
    for (int32_t i = 0; i + kWspLongAcceptLength <= n; i++) {
        if (std::memcmp(b + i, kDevWspLongAccept, kWspLongAcceptLength) != 0) continue;
        std::memcpy(b + i, kShortAccept, kWspShortAcceptLength);
        std::memmove(b + i + kWspShortAcceptLength, b + i + kWspLongAcceptLength,
                     size_t(n - i - kWspLongAcceptLength));
        *length = n - (kWspLongAcceptLength - kWspShortAcceptLength);
        return;
    }
}

} // namespace

void DevSetStripUserAgent(int32_t flag) {
    DevWspHeadersFirst = uint32_t(flag);
}

void DevSetStripProfile(int32_t flag) {
    DevWspNoProfile = uint32_t(flag);
}

void DevCheckWSPSessionHeaders(uint8_t* b, int32_t* length) {
    if (!b || !length || *length <= 0) {
        if (DevWspHeadersFirst || DevWspNoProfile)
            say("ORIG LENGHT <= 0 or ENCODING NOT EXPECTED (high bit set)\n");
        return;
    }
    replace_long_accept(b, length);
    if (!DevWspHeadersFirst && !DevWspNoProfile) return;
    int32_t n = *length;
    if (b[0] & 0x80) {
        say("ORIG LENGHT <= 0 or ENCODING NOT EXPECTED (high bit set)\n");
        return;
    }
    int32_t first = text_end(b, 0, n);
    if (first < 0) {
        say("BEYOND ORIG LENGTH - encoding version string\n");
        return;
    }
    int32_t start = text_end(b, first, n);
    if (start < 0) {
        say("BEYOND ORIG LENGTH - encoding version\n");
        return;
    }
    int32_t from = -1, to = -1;
    if (DevWspNoProfile) {
        if (!find_header(b, start, n, kWspProfile, &from, &to)) {
            say(from >= start ? "BEYOND ORIG LENGTH - UAProf len (remove_profile)\n"
                              : "BEYOND ORIG LENGTH - UAProf (remove_profile)\n");
            return;
        }
        std::memmove(b + from, b + to, size_t(n - to));
        *length = n - (to - from);
        return;
    }
    uint8_t scratch[kScratch];
    if (!find_header(b, start, n, kWspUserAgent, &from, &to)) {
        say(from >= start ? "BEYOND ORIG LENGTH - User-Agent len\n"
                          : "BEYOND ORIG LENGTH - User-Agent\n");
        return;
    }
    if (to - from > kScratch) {
        say("User-Agent header too long RETURNING\n");
        return;
    }
    int32_t kept = to - from;
    std::memcpy(scratch, b + from, size_t(kept));
    from = -1;
    if (!find_header(b, start, n, kWspProfile, &from, &to)) {
        say(from >= start ? "BEYOND ORIG LENGTH - UAProf len\n" : "BEYOND ORIG LENGTH - UAProf\n");
        return;
    }
    if (kept + (to - from) > kScratch) {
        say("UAProf header too long RETURNING\n");
        return;
    }
    std::memcpy(scratch + kept, b + from, size_t(to - from));
    kept += to - from;
    std::memcpy(b + start, scratch, size_t(kept));
    *length = start + kept;
}
