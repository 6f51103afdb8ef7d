// The service-loading queue's order (push_sl_queue.h).
#include "browser/engine/framework/push/push_sl_queue.h"

#include <cctype>
#include <cstring>

#include "browser/engine/framework/request/url.h"

namespace {

int32_t rank(char action) {
    char a = char(tolower(static_cast<unsigned char>(action)));
    return a == 'h' ? 0 : a == 'l' ? 1 : 2;
}

// Whether a has higher precedence than b.
bool before(const SlEntry& a, const SlEntry& b) {
    if (a.automatic != b.automatic) return a.automatic;
    return rank(a.action) < rank(b.action);
}

bool same_rank(const SlEntry& a, const SlEntry& b) {
    return a.automatic == b.automatic && rank(a.action) == rank(b.action);
}

// The URL normalised with a root path into out (kPushUrlMax); false when it does not fit.
bool normalised(const char* url, char* out) {
    size_t n = strlen(url);
    if (!n || n + 2 > size_t(kPushUrlMax)) return false;
    memcpy(out, url, n + 1);
    UrlNormalize(out);
    int32_t netlocLength = 0, pathLength = 0;
    const char* netloc = UrlGetNetloc(out, &netlocLength);
    const char* path = UrlGetPath(out, &pathLength);
    if (netloc && (!path || pathLength == 0)) {
        // The root '/' goes right after the netloc.
        size_t at = size_t(netloc + netlocLength - out), len = strlen(out);
        if (len + 2 > size_t(kPushUrlMax)) return false;
        if (out[at] != '/') {
            memmove(out + at + 1, out + at, len - at + 1);
            out[at] = '/';
        }
    }
    return true;
}

} // namespace

void SlQueueClear(SlQueue* q) {
    q->count = 0;
}

SlInsertResult SlQueueInsert(SlQueue* q, const SlEntry& given, bool reinserted) {
    SlEntry e = given;
    if (!normalised(given.url, e.url)) return kSlBadUrl;
    int32_t at = 0;
    while (at < q->count && (before(q->entries[at], e) ||
                             (!reinserted && same_rank(q->entries[at], e))))
        at++;
    for (int32_t i = 0; i < q->count; i++) {
        if (strcmp(q->entries[i].url, e.url) != 0) continue;
        if (i < at) return kSlDuplicate;
        // The old entry of the URL stands behind: it goes.
        memmove(&q->entries[i], &q->entries[i + 1], sizeof(SlEntry) * size_t(q->count - i - 1));
        q->count--;
        break;
    }
    if (q->count == kSlQueueMax) return kSlFull;
    memmove(&q->entries[at + 1], &q->entries[at], sizeof(SlEntry) * size_t(q->count - at));
    q->entries[at] = e;
    q->count++;
    return kSlInserted;
}

bool SlQueueTake(SlQueue* q, SlEntry* out) {
    if (q->count == 0) return false;
    *out = q->entries[0];
    memmove(&q->entries[0], &q->entries[1], sizeof(SlEntry) * size_t(q->count - 1));
    q->count--;
    return true;
}
