// The updater's checks of the modem image and of "compat.db" (see ucheck.h).
#include "images/updater/ucheck.h"

#include <cstring>

#include "ruda/sysmgr/unzip.h"

s32 gsmVectorTableCheck(const void* image, u32 size, u32* word) {
    if (size < 4 * kVectorTableWords) return kVectorTableShort;
    const u8* p = static_cast<const u8*>(image);
    for (u32 i = 0; i < kVectorTableWords; i++) {
        u32 w;
        memcpy(&w, p + 4 * i, 4);
        if ((w >> 16) != 0xEA00u) {
            if (word) *word = w;
            return s32(i);
        }
    }
    return kVectorTableOk;
}

bool gsmImageZipped(const void* image, u32 size) {
    u32 first = 0;
    if (size < 4) return false;
    memcpy(&first, image, 4);
    return first == kZipLocalSignature;
}

void* gsmZipFirstMember(const void* archive, u32 size, s32* length) {
    ZipArchive* a = zipFindEND(parseZipFromMem(archive, size));
    if (is_error_ptr(a)) return a;
    *length = 0;
    void* member = extractFromZip(a, 0, length);
    closeZip(a);
    zipFreeArchive(a);
    if (is_error_ptr(member)) return member;
    if (!member || *length <= 0) return word_ptr<void>(kZipMemberFailed);
    return member;
}

bool compatLineMatches(const char* pattern, const char* text, s32 n) {
    s32 l = 0;
    while (pattern[l] && pattern[l] != '\n')
        l++;
    // An empty line names no runtime (an empty list is the single line feed).
    if (l == 0 || n < l) return false;
    for (;;) {
        // A line starts here: blank lines are skipped while the pattern still fits.
        while (*text == '\n' && n >= l) {
            text++;
            n--;
        }
        if (n < l) return false;
        if (memcmp(text, pattern, u32(l)) == 0 && (text[l] == 0 || text[l] == '\n')) return true;
        for (;;) {
            if (n < l) return false;
            if (*text == 0) return false;
            if (*text == '\n') break;
            text++;
            n--;
        }
    }
}

bool compatTextUsable(const u8* data, u32 size) {
    if (size == 0 || size > kCompatDbMax) return false;
    // The updater ends the file it writes with a zero byte.
    while (size > 0 && data[size - 1] == 0)
        size--;
    if (size == 0) return false;
    for (u32 i = 0; i < size; i++) {
        u8 c = data[i];
        if (c >= 0x20 && c < 0x7F) continue;
        if (c == '\n' || c == '\r' || c == '\t') continue;
        return false;
    }
    return true;
}

bool compatTextMatches(const char* text, u32 size, const char* accept, const char* id) {
    return compatLineMatches(text, accept, s32(strlen(accept))) ||
           compatLineMatches(id, text, s32(size));
}
