// The Retry-After list (retry_after.h). The port of a URL that names none (or one above 65535)
// is 0, so "http://h/" and "http://h:80/" are different entries, as the server sees them.
#include "browser/engine/framework/request/response/retry_after.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "ruda/klvn/devlayer/devlayer.h"

namespace {

struct Slot {
    bool used;
    uint8_t hostLength;
    uint16_t port;
    uint32_t expiry;
    char host[kRetryAfterHostMax];
};

Slot gSlots[kRetryAfterSlots];

uint32_t now_seconds() {
    return DevGetMilliseconds() / 1000;
}

// The host of the URL (after any user part, before the port) and its port; false without one.
bool host_port(const char* url, const char** host, int32_t* length, uint16_t* port) {
    if (!url) return false;
    const char* p = strstr(url, "://");
    if (!p) return false;
    p += 3;
    size_t n = strcspn(p, "/?#");
    const char* at = static_cast<const char*>(memrchr(p, '@', n));
    if (at) {
        n -= size_t(at + 1 - p);
        p = at + 1;
    }
    const char* colon = static_cast<const char*>(memchr(p, ':', n));
    size_t hostLength = colon ? size_t(colon - p) : n;
    if (hostLength == 0) return false;
    *port = 0;
    if (colon) {
        uint32_t value = 0;
        bool digits = colon + 1 < p + n;
        for (const char* d = colon + 1; d < p + n; d++) {
            if (*d < '0' || *d > '9' || value > 65535) {
                digits = false;
                break;
            }
            value = value * 10 + uint32_t(*d - '0');
        }
        if (digits && value <= 65535) *port = uint16_t(value);
    }
    *host = p;
    *length = int32_t(hostLength);
    return true;
}

bool expired(const Slot& s, uint32_t now) {
    return int32_t(s.expiry - now) <= 0;
}

} // namespace

void RetryAfterListInit() {
    memset(gSlots, 0, sizeof gSlots);
}

void RetryAfterListClear() {
    memset(gSlots, 0, sizeof gSlots);
}

int32_t RetryAfterRecord(const char* url, const char* value) {
    const char* host;
    int32_t length;
    uint16_t port;
    if (!host_port(url, &host, &length, &port) || length > kRetryAfterHostMax) return 0;
    int32_t seconds = kRetryAfterDefault;
    if (value && *value && strspn(value, "0123456789") == strlen(value)) {
        // Counted without overflow: anything past the cap is the cap.
        seconds = 0;
        for (const char* d = value; *d && seconds <= kRetryAfterMax; d++)
            seconds = seconds * 10 + (*d - '0');
        if (seconds > kRetryAfterMax) seconds = kRetryAfterMax;
    }
    uint32_t now = now_seconds();
    for (Slot& s : gSlots)
        if (s.used && expired(s, now)) s.used = false;
    Slot* target = nullptr;
    for (Slot& s : gSlots)
        if (!s.used) {
            target = &s;
            break;
        }
    if (!target) {
        target = &gSlots[0];
        for (Slot& s : gSlots)
            if (int32_t(s.expiry - target->expiry) < 0) target = &s;
    }
    target->used = true;
    target->hostLength = uint8_t(length);
    memcpy(target->host, host, size_t(length));
    target->port = port;
    target->expiry = now + uint32_t(seconds);
    return seconds;
}

bool RetryAfterCheck(const char* url) {
    const char* host;
    int32_t length;
    uint16_t port;
    if (!host_port(url, &host, &length, &port)) return false;
    uint32_t now = now_seconds();
    for (Slot& s : gSlots) {
        if (!s.used || s.port != port || s.hostLength != length ||
            strncasecmp(s.host, host, size_t(length)) != 0)
            continue;
        if (!expired(s, now)) return true;
        s.used = false;
    }
    return false;
}
