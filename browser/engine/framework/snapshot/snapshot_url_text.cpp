// The text of saved-page URLs, "snap://" SEQUENCE "/?" URL: which URLs may be munged and the
// parser of munged ones. The text is outside input (typed, linked, stored): it is read up to
// its NUL and never past it.
#include <cstring>

#include "browser/engine/framework/snapshot/snapshot.h"

namespace {

constexpr char kPrefix[] = "snap://";
constexpr size_t kPrefixLength = 7;

bool begins_nocase(const char* text, const char* prefix) {
    for (; *prefix; text++, prefix++) {
        char c = *text >= 'A' && *text <= 'Z' ? char(*text + 32) : *text;
        if (c != *prefix) return false;
    }
    return true;
}

} // namespace

bool SnapshotCanMunge(const char* url) {
    return url && (begins_nocase(url, "http://") || begins_nocase(url, "https://") ||
                   begins_nocase(url, "proxys://"));
}

bool SnapshotParseUrl(const char* url, uint32_t* sequence, const char** plain) {
    *sequence = 0;
    *plain = nullptr;
    if (!url || strncmp(url, kPrefix, kPrefixLength)) return false;
    const char* p = url + kPrefixLength;
    uint64_t value = 0;
    bool overflow = false;
    for (; *p >= '0' && *p <= '9'; p++) {
        value = value * 10 + uint64_t(*p - '0');
        if (value > kSnapSequenceMask) overflow = true;
    }
    if (*p == '/') p++;
    if (*p == '?') p++;
    *sequence = overflow ? 0 : uint32_t(value);
    *plain = p;
    return true;
}

bool SnapshotUrlIsValid(const char* url) {
    uint32_t sequence;
    const char* plain;
    return SnapshotParseUrl(url, &sequence, &plain) && sequence > 0 && SnapshotCanMunge(plain);
}

uint32_t SnapshotUrlGetSequence(const char* munged) {
    uint32_t sequence;
    const char* plain;
    SnapshotParseUrl(munged, &sequence, &plain);
    return sequence;
}
