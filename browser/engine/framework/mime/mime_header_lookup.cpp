// Header ids from names: a binary search of ids 1-111, then the parameters 115-125.
#include "browser/engine/framework/mime/mime_header_names.h"
#include "browser/engine/framework/mime/mime_headers.h"

namespace {

int32_t compare_nocase(const char* a, const char* b) {
    for (;; a++, b++) {
        int32_t x = uint8_t(*a), y = uint8_t(*b);
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y || !x) return x - y;
    }
}

} // namespace

int32_t MimeHeaderNameToId(const char* name) {
    if (!name || !*name) return 0;
    int32_t low = 1, high = 111;
    while (low <= high) {
        int32_t mid = (low + high) / 2;
        int32_t probe = mid;
        // A reserved id is passed over towards its nearest named neighbour below.
        while (probe >= low && !kMimeHeaderNames[probe])
            probe--;
        if (probe < low) {
            low = mid + 1;
            continue;
        }
        int32_t c = compare_nocase(name, kMimeHeaderNames[probe]);
        if (!c) return probe;
        if (c < 0)
            high = probe - 1;
        else
            low = mid + 1;
    }
    for (int32_t id = 115; id <= 125; id++)
        if (id != kHeader_ctparam_end && id != kHeader_cdparam && kMimeHeaderNames[id] &&
            !compare_nocase(name, kMimeHeaderNames[id]))
            return id;
    return 0;
}

const char* MimeHeaderIdToName(int32_t id) {
    if (id < 0 || id >= kMimeHeaderIdCount || !kMimeHeaderNames[id]) return "";
    return kMimeHeaderNames[id];
}
