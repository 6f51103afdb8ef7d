// The glue's memory manager: engine blocks are suite memory handles, allocated from the
// engine's own region first, then from the general heap; the engine's region; and the string
// helpers and tokenizer over blocks. Every data address is checked against its block's size.
#include "browser/engine/glue/tv_memory.h"

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/glue/tv_app_neighbours.h"
#include "browser/engine/uitext/uitext_glue.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

NqMidRegion* gRegion;
uint32_t gRegionSize;
uint32_t gRegionRequest = kEngineRegionBytes;

GlueStandinAllocHook gAllocHook;
void* gAllocUser;
bool gInHook;

// The handles GlueMemAlloc made that are still alive: an entry goes with its handle's last
// reference, whoever drops it (the request layer drops its records' references itself). An
// open-addressing set of the handles' addresses (a record used again is found, not added).
constexpr uint32_t kLiveRoom = 32768; // a power of two
NqMID* const kGone = reinterpret_cast<NqMID*>(uintptr_t(1));
NqMID* gLive[kLiveRoom];
int32_t gLiveCount;

uint32_t live_slot(NqMID* mid) {
    uintptr_t v = reinterpret_cast<uintptr_t>(mid);
    return uint32_t((v >> 3) * 2654435761u) & (kLiveRoom - 1);
}

void live_add(NqMID* mid) {
    uint32_t free = kLiveRoom;
    for (uint32_t i = live_slot(mid), n = 0; n < kLiveRoom; i = (i + 1) & (kLiveRoom - 1), n++) {
        if (gLive[i] == mid) return;
        if (gLive[i] == kGone && free == kLiveRoom) free = i;
        if (!gLive[i]) {
            if (free == kLiveRoom) free = i;
            break;
        }
    }
    if (free == kLiveRoom || gLiveCount >= int32_t(kLiveRoom / 2)) return; // full: not counted
    gLive[free] = mid;
    gLiveCount++;
}

void live_remove(NqMID* mid) {
    for (uint32_t i = live_slot(mid), n = 0; n < kLiveRoom && gLive[i];
         i = (i + 1) & (kLiveRoom - 1), n++)
        if (gLive[i] == mid) {
            // The end of a chain needs no mark: empty it, and the marks before it.
            gLive[i] = gLive[(i + 1) & (kLiveRoom - 1)] ? kGone : nullptr;
            for (uint32_t j = (i - 1) & (kLiveRoom - 1); !gLive[i] && gLive[j] == kGone;
                 j = (j - 1) & (kLiveRoom - 1))
                gLive[j] = nullptr;
            gLiveCount--;
            return;
        }
}

int32_t severity(int32_t flags) {
    return (flags & kGlueMemTry) ? 3 : 4;
}

// The text of a block: its bytes up to the first NUL, at most its size.
int32_t text_length(const char* p, int32_t size) {
    const void* nul = p ? nq_memchr(p, 0, size_t(size)) : nullptr;
    return nul ? int32_t(static_cast<const char*>(nul) - p) : (p ? size : 0);
}

// The bytes of the valid UTF-8 character at p (at most left bytes), 0 for none.
int32_t utf8_length(const uint8_t* p, int32_t left) {
    uint8_t c = p[0];
    int32_t n = c < 0x80             ? 1
                : (c & 0xE0) == 0xC0 ? 2
                : (c & 0xF0) == 0xE0 ? 3
                : (c & 0xF8) == 0xF0 ? 4
                                     : 0;
    if (n == 0 || n > left) return 0;
    if (n == 2 && c < 0xC2) return 0; // overlong
    for (int32_t i = 1; i < n; i++)
        if ((p[i] & 0xC0) != 0x80) return 0;
    if (n == 3) {
        uint32_t v = (uint32_t(c & 0x0F) << 12) | (uint32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        if (v < 0x800 || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    }
    if (n == 4) {
        uint32_t v = (uint32_t(c & 0x07) << 18) | (uint32_t(p[1] & 0x3F) << 12) |
                     (uint32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
        if (v < 0x10000 || v > 0x10FFFF) return 0;
    }
    return n;
}

uint32_t utf8_value(const uint8_t* p, int32_t n) {
    if (n == 1) return p[0];
    uint32_t v = p[0] & (0x7F >> n);
    for (int32_t i = 1; i < n; i++)
        v = (v << 6) | (p[i] & 0x3F);
    return v;
}

NqMID* new_block(int32_t size, int32_t flags) {
    return GlueMemAlloc(size < 0 ? 0 : size, flags);
}

NqMID* from_bytes(const void* bytes, int32_t count, int32_t flags) {
    if (!NQ_CHECK_MSG(count >= 0, "byte_count >= 0")) count = 0;
    NqMID* mid = new_block(count, flags);
    if (mid && count > 0 && bytes) {
        nq_memcpy(GlueMemLock(mid), bytes, size_t(count));
        GlueMemUnlock(mid);
    }
    return mid;
}

NqMID* copy(NqMID* mid, int32_t flags) {
    if (!mid) return nullptr;
    int32_t n = GlueGetMIDSize(mid);
    NqMID* out = new_block(n, flags);
    if (out && n > 0) {
        nq_memcpy(GlueMemLock(out), GlueMemLock(mid), size_t(n));
        GlueMemUnlock(mid);
        GlueMemUnlock(out);
    }
    return out;
}

} // namespace

void glue_standin_set_alloc_hook(GlueStandinAllocHook hook, void* user) {
    gAllocHook = hook;
    gAllocUser = user;
}

int32_t glue_standin_live_handles() {
    for (uint32_t i = 0; i < kLiveRoom; i++)
        if (gLive[i] && gLive[i] != kGone && !NqMidIsValid(gLive[i])) {
            gLive[i] = kGone;
            gLiveCount--;
        }
    return gLiveCount;
}

void tv_memory_set_region_request(uint32_t bytes) {
    gRegionRequest = bytes ? bytes : kEngineRegionBytes;
}

// --- the manager -----------------------------------------------------------------------------

static void run_alloc_hook() {
    if (gAllocHook && !gInHook) { // the reclaimers run inside an allocation
        gInHook = true;
        gAllocHook(gAllocUser);
        gInHook = false;
    }
}

NqMID* GlueMemAlloc(int32_t size, int32_t flags) {
    run_alloc_hook();
    NqMidLegacyReleaseAll();
    if (size < 0) size = 0;
    NqMID* mid = gRegion ? NqMidAllocInRegion(gRegion, size) : nullptr; // zeroed there
    const bool zeroed = mid != nullptr;
    if (!mid) mid = NqMidAlloc(size, severity(flags));
    if (!mid) return nullptr;
    live_add(mid);
    if (size > 0 && !zeroed) {
        nq_memset(NqMidLock(mid), 0, size_t(size));
        NqMidUnlock(mid);
    }
    return mid;
}

void GlueMemRegionRelease(NqMID* mid) {
    if (gRegion && mid && NqMidGetLocks(mid) == 0) NqMidMoveToRegion(gRegion, mid);
}

void* GlueMemLock(NqMID* mid) {
    if (!mid) return nullptr;
    NqMidLegacyReleaseAll();
    return NqMidLock(mid);
}

void GlueMemUnlock(NqMID* mid) {
    if (mid) NqMidUnlock(mid);
}

void* GlueMemLockStable(NqMID* mid) {
    if (!mid) return nullptr;
    NqMidLegacyReleaseAll();
    if (NqMidGetLocks(mid) == 0) NqMidMoveToAnyRegion(mid);
    return NqMidLock(mid);
}

const char* GlueMemStableText(NqMID* mid) {
    int32_t n = mid ? GlueGetMIDSize(mid) : 0;
    if (n <= 0) return "";
    const char* p = static_cast<const char*>(GlueMemLockStable(mid));
    GlueMemUnlock(mid);
    return nq_memchr(p, 0, size_t(n)) ? p : "";
}

void GlueMemFix(NqMID* mid) {
    GlueMemFixPtr(mid);
}

void* GlueMemFixPtr(NqMID* mid) {
    if (!mid) return nullptr;
    NQ_ASSERT_MSG(NqMidGetLocks(mid) == 0, "NqMidGetLocks( mid ) == 0");
    NqMidLegacyReleaseAll();
    if (NqMidGetLocks(mid) == 0) NqMidMoveToAnyRegion(mid);
    return NqMidLock(mid);
}

void GlueMemRetain(NqMID* mid) {
    if (mid) NqMidRef(mid);
}

void GlueMemRelease(NqMID* mid) {
    if (!mid) return;
    if (NqMidGetRefs(mid) == 1) live_remove(mid);
    NqMidUnref(mid);
}

void GlueMemFree(NqMID* mid) {
    if (!mid) return;
    while (NqMidGetLocks(mid))
        NqMidUnlock(mid);
    NqMidDelete(mid);
    live_remove(mid);
}

int32_t GlueMemResize(NqMID* mid, int32_t size, int32_t flags) {
    NqMidLegacyReleaseAll();
    if (!mid || size < 0) return -1;
    if (size > NqMidGetSize(mid)) run_alloc_hook(); // growing allocates too
    return NqMidResizeEx(mid, size, severity(flags)) ? 0 : -1;
}

int32_t GlueMemRealloc(NqMID* mid, int32_t size, int32_t flags) {
    NqMidLegacyReleaseAll();
    if (!mid || size < 0) return -1;
    if (NqMidGetLocks(mid) == 0) return NqMidResizeEx(mid, size, severity(flags)) ? 0 : -1;
    return NqMidResizeLockedEx(mid, size, severity(flags)) ? 0 : -1;
}

void* GlueMemLegacyData(NqMID* mid) {
    return mid ? NqMidLegacyGetData(mid) : nullptr;
}

void GlueMemReleasePinned() {
    NqMidLegacyReleaseAll();
}

void TVAfterEngineStep() {
    NqMidLegacyReleaseAll();
}

int32_t GlueGetMIDSize(NqMID* mid) {
    return mid ? NqMidGetSize(mid) : 0;
}

int32_t GlueMemGetUseCount(NqMID* mid) {
    return mid ? NqMidGetRefs(mid) : 0;
}

int32_t GlueMemGetLockCount(NqMID* mid) {
    return mid ? NqMidGetLocks(mid) : 0;
}

// --- the engine's region ---------------------------------------------------------------------

void TVCreateEngineRegion() {
    if (gRegion || gRegionSize) return;
    uint32_t size = gRegionRequest;
    NqMidRegion* r = NqMidCreateDetachedRegion(&size);
    if (!r) { // a short grant: the suite gives memory back, then one more request
        NqMemReclaim(int32_t(gRegionRequest), 3);
        size = gRegionRequest;
        r = NqMidCreateDetachedRegion(&size);
    }
    if (!r) return;
    // In the suite's list at once: a block of a region outside it could not be freed or
    // resized; the engine's allocations still go to it first.
    NqMidAdoptRegion(r);
    gRegion = r;
    gRegionSize = size;
}

int32_t TVDropEngineRegion() {
    if (!gRegion) {
        gRegionSize = 0;
        return 0;
    }
    // The region stays with the suite (its blocks stay valid); its free space is everyone's.
    uint32_t size = gRegionSize;
    gRegion = nullptr;
    gRegionSize = 0;
    return int32_t(size);
}

uint32_t TVGetFreeMemory() {
    NqHeapStats stats;
    NqHeapGetStats(&stats);
    return gRegion ? gRegionSize : 0;
}

uint32_t TVGetHeapFreeBytes() {
    NqHeapStats stats;
    NqHeapGetStats(&stats);
    return stats.freePayload;
}

// --- strings ---------------------------------------------------------------------------------

NqMID* GlueMemNewFromBytes(const void* bytes, int32_t count) {
    return from_bytes(bytes, count, 0);
}

NqMID* GlueMemNewFromBytesTry(const void* bytes, int32_t count) {
    return from_bytes(bytes, count, kGlueMemTry);
}

NqMID* GlueMemNewFromString(const char* text) {
    if (!NQ_CHECK_MSG(text, "string")) text = "";
    return from_bytes(text, int32_t(nq_strlen(text)) + 1, 0);
}

NqMID* GlueMemNewFromUnsigned(uint32_t value) {
    char digits[12];
    int32_t i = sizeof digits - 1;
    digits[i] = 0;
    do {
        digits[--i] = char('0' + value % 10);
        value /= 10;
    } while (value);
    return GlueMemNewFromString(digits + i);
}

NqMID* GlueMemNewFromInt(int32_t value) {
    char digits[13];
    int32_t i = sizeof digits - 1;
    digits[i] = 0;
    uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    do {
        digits[--i] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) digits[--i] = '-';
    return GlueMemNewFromString(digits + i);
}

NqMID* GlueMemCopy(NqMID* mid) {
    return copy(mid, 0);
}

NqMID* GlueMemCopyTry(NqMID* mid) {
    return copy(mid, kGlueMemTry);
}

NqMID* GlueMemCopyString(NqMID* mid) {
    if (!mid) return nullptr;
    int32_t n = GlueGetMIDSize(mid);
    const char* p = static_cast<const char*>(GlueMemLock(mid));
    int32_t len = text_length(p, n);
    NqMID* out = new_block(len + 1, 0);
    char* q = static_cast<char*>(GlueMemLock(out));
    if (q) {
        if (len) nq_memcpy(q, p, size_t(len));
        q[len] = 0;
    }
    GlueMemUnlock(out);
    GlueMemUnlock(mid);
    return out;
}

NqMID* GlueMemNewStringN(const char* text, int32_t max) {
    if (!text) text = "";
    if (max < 0) max = 0;
    int32_t len = 0;
    while (len < max && text[len])
        len++;
    NQ_ASSERT_MSG(len <= max, "source_len <= max_length");
    NqMID* out = new_block(len + 1, 0);
    char* q = static_cast<char*>(GlueMemLock(out));
    if (q) {
        if (len) nq_memcpy(q, text, size_t(len));
        q[len] = 0;
    }
    GlueMemUnlock(out);
    return out;
}

namespace {
// Compares the texts of a block and a C string (or a second block): the order of the bytes.
template <typename F> auto with_text(NqMID* mid, F f) {
    int32_t n = GlueGetMIDSize(mid);
    const char* p = static_cast<const char*>(GlueMemLock(mid));
    int32_t len = text_length(p, n);
    auto result = f(p ? p : "", len);
    GlueMemUnlock(mid);
    return result;
}

int32_t compare(const char* a, int32_t alen, const char* b, int32_t blen, bool nocase) {
    for (int32_t i = 0;; i++) {
        int32_t ca = i < alen ? uint8_t(a[i]) : 0;
        int32_t cb = i < blen ? uint8_t(b[i]) : 0;
        if (nocase) {
            if (ca >= 'A' && ca <= 'Z') ca += 32;
            if (cb >= 'A' && cb <= 'Z') cb += 32;
        }
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
}
} // namespace

int32_t GlueMemStrcmp(NqMID* a, NqMID* b) {
    if (!NQ_CHECK_MSG(a && b, "s1mid && s2mid")) return a ? 1 : b ? -1 : 0;
    if (a == b) return 0;
    return with_text(a, [&](const char* pa, int32_t la) {
        return with_text(
            b, [&](const char* pb, int32_t lb) { return compare(pa, la, pb, lb, false); });
    });
}

bool GlueMemEquals(NqMID* a, NqMID* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return GlueMemStrcmp(a, b) == 0;
}

bool GlueMemEqualsString(NqMID* mid, const char* text) {
    if (!mid || !text) return false;
    return with_text(mid, [&](const char* p, int32_t len) {
        return compare(p, len, text, int32_t(nq_strlen(text)), false) == 0;
    });
}

bool GlueMemEqualsStringNoCase(NqMID* mid, const char* text) {
    if (!mid || !text) return false;
    return with_text(mid, [&](const char* p, int32_t len) {
        return compare(p, len, text, int32_t(nq_strlen(text)), true) == 0;
    });
}

bool GlueMemStartsWith(NqMID* mid, const char* text) {
    if (!mid || !text) return false;
    return with_text(mid, [&](const char* p, int32_t len) {
        int32_t n = int32_t(nq_strlen(text));
        return n <= len && nq_memcmp(p, text, size_t(n)) == 0;
    });
}

void GlueMemGetText(NqMID* mid, char* out, int32_t room) {
    if (room <= 0) return;
    out[0] = 0;
    if (!mid) return;
    with_text(mid, [&](const char* p, int32_t len) {
        int32_t n = len < room - 1 ? len : room - 1;
        nq_memcpy(out, p, size_t(n));
        out[n] = 0;
        return 0;
    });
}

bool GlueMemSameBytes(NqMID* a, NqMID* b) {
    if (a == b) return true;
    int32_t n = GlueGetMIDSize(a);
    if (n != GlueGetMIDSize(b)) return false;
    if (n == 0) return true;
    bool same = nq_memcmp(GlueMemLock(a), GlueMemLock(b), size_t(n)) == 0;
    GlueMemUnlock(a);
    GlueMemUnlock(b);
    return same;
}

void GlueMemSetSize(NqMID** mid, int32_t size) {
    if (!mid) return;
    if (size <= 0) {
        GlueMemRelease(*mid);
        *mid = nullptr;
    } else if (*mid) {
        GlueMemResize(*mid, size, 0);
    } else {
        *mid = GlueMemAlloc(size, 0);
    }
}

void GlueMemFitString(NqMID* mid) {
    if (!mid) return;
    int32_t n = GlueGetMIDSize(mid);
    const char* p = static_cast<const char*>(GlueMemLock(mid));
    int32_t len = text_length(p, n);
    GlueMemUnlock(mid);
    NQ_ASSERT_MSG(len <= n, "len <= midSize");
    if (len < n) {
        GlueMemResize(mid, len + 1, 0);
        return;
    }
    // The text fills the block: one more byte for its NUL.
    if (GlueMemResize(mid, n + 1, 0) != 0) return;
    char* q = static_cast<char*>(GlueMemLock(mid));
    if (q) q[n] = 0;
    GlueMemUnlock(mid);
}

void GlueMemCutInvalidUtf8(NqMID* mid) {
    if (!mid) return;
    int32_t n = GlueGetMIDSize(mid);
    auto* p = static_cast<uint8_t*>(GlueMemLock(mid));
    if (!p) {
        GlueMemUnlock(mid);
        return;
    }
    int32_t len = text_length(reinterpret_cast<char*>(p), n);
    NQ_ASSERT_MSG(len < n, "text shorter than its block");
    int32_t i = 0;
    while (i < len) {
        int32_t c = utf8_length(p + i, len - i);
        if (c == 0) break;
        i += c;
    }
    bool cut = i < len || len == n;
    if (i < n) p[i] = 0;
    GlueMemUnlock(mid);
    if (cut) {
        if (i < n)
            GlueMemResize(mid, i + 1, 0);
        else
            GlueMemFitString(mid);
    }
}

void GlueMemTrimSpace(NqMID* mid) {
    if (!mid) return;
    int32_t n = GlueGetMIDSize(mid);
    auto* p = static_cast<uint8_t*>(GlueMemLock(mid));
    if (!p) {
        GlueMemUnlock(mid);
        return;
    }
    int32_t len = text_length(reinterpret_cast<char*>(p), n);
    // Leading space: whole characters only.
    int32_t start = 0;
    while (start < len) {
        int32_t c = utf8_length(p + start, len - start);
        if (c == 0 || !TVTextIsSpace(utf8_value(p + start, c))) break;
        start += c;
    }
    // Trailing space: walk forward, remembering the end of the last non-space character.
    int32_t end = start;
    for (int32_t i = start; i < len;) {
        int32_t c = utf8_length(p + i, len - i);
        if (c == 0) c = 1; // a broken byte is kept as it is
        bool space = c > 0 && utf8_length(p + i, len - i) && TVTextIsSpace(utf8_value(p + i, c));
        i += c;
        if (!space) end = i;
    }
    int32_t kept = end - start;
    if (kept > 0 && start > 0) nq_memmove(p, p + start, size_t(kept));
    if (kept < n) p[kept] = 0;
    GlueMemUnlock(mid);
    GlueMemFitString(mid);
}

// --- the tokenizer ---------------------------------------------------------------------------

void GlueTokenizerInit(GlueTokenizer* t, const char* source, const char* delimiters) {
    if (!t) return;
    t->source = GlueMemNewFromString(source ? source : "");
    t->delimiters = GlueMemNewFromString(delimiters ? delimiters : "");
    t->token = GlueMemAlloc(GlueGetMIDSize(t->source), 0);
    t->position = 0;
}

const char* GlueTokenizerNext(GlueTokenizer* t) {
    if (!t || !t->source) return nullptr;
    int32_t n = GlueGetMIDSize(t->source); // the NUL counts
    if (t->position >= n) return nullptr;
    const char* s = static_cast<const char*>(GlueMemLock(t->source));
    const char* d = static_cast<const char*>(GlueMemLock(t->delimiters));
    int32_t dn = text_length(d, GlueGetMIDSize(t->delimiters));
    int32_t len = n - 1; // the source's text
    int32_t end = -1;
    // The first delimiter of the set that occurs after the position ends the token at its first
    // occurrence, nearer ones of later delimiters notwithstanding.
    for (int32_t k = 0; k < dn && end < 0; k++)
        for (int32_t i = t->position; i < len; i++)
            if (s[i] == d[k]) {
                end = i;
                break;
            }
    int32_t stop = end >= 0 ? end : len;
    int32_t count = stop - t->position;
    char* out = static_cast<char*>(GlueMemLock(t->token));
    if (out && count >= 0 && count < GlueGetMIDSize(t->token)) {
        if (count) nq_memcpy(out, s + t->position, size_t(count));
        out[count] = 0;
    }
    GlueMemUnlock(t->token);
    GlueMemUnlock(t->delimiters);
    GlueMemUnlock(t->source);
    t->position = end >= 0 ? end + 1 : n;
    return static_cast<const char*>(GlueMemLegacyData(t->token));
}

const char* GlueTokenizerSkip(GlueTokenizer* t, int32_t n) {
    if (!t) return nullptr;
    t->position = 0;
    const char* token = nullptr;
    for (int32_t i = 0; i < n; i++) {
        token = GlueTokenizerNext(t);
        if (!token) return nullptr;
    }
    return token;
}

void GlueTokenizerFree(GlueTokenizer* t) {
    if (!t) return;
    GlueMemRelease(t->source);
    GlueMemRelease(t->token);
    GlueMemRelease(t->delimiters);
    t->source = t->token = t->delimiters = nullptr;
    t->position = 0;
}
