// The saved-page URL parser over any text: it reads only up to the NUL, the plain URL it gives
// lies inside the text, and a URL it finds valid reads back the same when written again as
// "snap://" SEQUENCE "/?" URL.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "browser/engine/framework/snapshot/snapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    const char* url = text.c_str(); // a NUL inside ends the URL
    size_t length = strlen(url);
    uint32_t sequence = 0;
    const char* plain = nullptr;
    bool parsed = SnapshotParseUrl(url, &sequence, &plain);
    if (parsed != (strncmp(url, "snap://", 7) == 0)) abort();
    if (!parsed) {
        if (sequence || plain || SnapshotUrlIsValid(url)) abort();
        return 0;
    }
    if (plain < url + 7 || plain > url + length) abort();
    if ((sequence & kSnapSequenceMask) != sequence) abort();
    if (SnapshotUrlGetSequence(url) != sequence) abort();
    if (SnapshotUrlIsValid(url)) {
        if (!sequence || !SnapshotCanMunge(plain)) abort();
        char head[32];
        snprintf(head, sizeof head, "snap://%u/?", unsigned(sequence));
        std::string again = head + std::string(plain);
        uint32_t s2 = 0;
        const char* p2 = nullptr;
        if (!SnapshotParseUrl(again.c_str(), &s2, &p2) || s2 != sequence || strcmp(p2, plain))
            abort();
    }
    return 0;
}
