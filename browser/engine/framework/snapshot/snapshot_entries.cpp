// The cache entries of saved pages: made, marked with their page's sequence, found, released
// and counted. Every byte and entry a saved page adds to the application's usage totals is
// given back when it goes, so deleting a page subtracts exactly what saving it added.
#include <cstring>

#include "browser/apps/snapshot/NaSnapshot.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_keys.h"
#include "browser/engine/framework/snapshot/snapshot.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/cache/nq_cache.h"

namespace {

NqMID* copy_block(NqMID* body) {
    int32_t n = body ? NqMidGetSize(body) : 0;
    if (n <= 0) return NqMidAlloc(0, 0);
    NqMID* copy = NqMidFromBytes(NqMidLock(body), n, 0);
    NqMidUnlock(body);
    return copy;
}

bool entry_has_sequence(CacheHandle entry, uint32_t sequence) {
    NqMID* url = GetCacheUrl(entry);
    bool ok = url && SnapshotIsMunged(url) && SnapshotUrlGetSequence(url) == sequence;
    if (url) NqMidUnref(url);
    return ok;
}

// Writes the entry to the cache file (every segment is kept in memory until then).
bool persist(CacheHandle entry) {
    NqCache* c = NqCacheGlobal();
    return c && c->flushEntry(entry);
}

} // namespace

int32_t SnapshotEntrySize(CacheHandle entry) {
    NqCache* c = NqCacheGlobal();
    if (!c || !entry) return 0;
    int32_t stored = c->getStoredSize(entry);
    return stored > 0 ? stored : c->getMemorySize(entry);
}

uint32_t SnapshotRequestKey(uint32_t sequence) {
    NqMID* post = SnapshotFrameworkGetPostData(sequence);
    if (!post) return kRequestGet;
    uint32_t key = 1 + NqCrcBlock(post);
    NqMidUnref(post);
    return key;
}

void SnapshotSetSequence(CacheHandle entry, uint32_t sequence, bool refresh) {
    NQ_ASSERT_MSG((sequence & kSnapSequenceMask) == sequence,
                  "(sequence & 0x1fffffff) == sequence");
    if (!entry) return;
    NQ_ASSERT_MSG(entry_has_sequence(entry, sequence), "SnapshotUrlGetSequence(url) == sequence");
    uint32_t old = GetCacheSnapVar(entry);
    uint32_t word = (old & ~kSnapSequenceMask) | sequence;
    if (refresh) word |= kSnapRefreshBit;
    SetCacheSnapVar(entry, word);
    CacheRestamp(entry, -1);
    SetCacheEntryPriority(entry, kSnapPrioritySaved);
    MarkCacheHandle(entry, false);
    if (!(old & kSnapSequenceMask)) SnapshotFrameworkReleaseUsage(SnapshotEntrySize(entry), 1);
}

void SnapshotSetRootSequence(CacheHandle entry, uint32_t sequence, bool refresh) {
    NQ_ASSERT_MSG(entry != nullptr, "handle != 0");
    NQ_ASSERT_MSG(sequence > 0, "sequence > 0");
    if (!entry || !sequence) return;
    SnapshotSetSequence(entry, sequence, refresh);
    SetCacheSnapVar(entry, GetCacheSnapVar(entry) | kSnapRootBit);
}

CacheHandle SnapshotCreateEntry(uint32_t sequence, NqMID* url, NqMID* body, uint16_t kind,
                                int32_t status, bool isRoot, uint32_t flags, uint32_t extra) {
    NqMID* munged = SnapshotMungeUrl(url, sequence);
    if (!NQ_CHECK_MSG(munged != nullptr, "mungedUriMID != ((void *)0)")) return nullptr;
    uint32_t key = SnapshotRequestKey(sequence);
    NqMID* copy = copy_block(body);
    CacheHandle entry = copy
                            ? NewCacheHandle(munged, status, key, copy, nullptr, kSnapPrioritySaved,
                                             0, kind, 0, nullptr, 0, false, flags, nullptr, nullptr)
                            : nullptr;
    if (entry) {
        SetCacheSnapVar(entry, sequence | (isRoot ? kSnapRootBit : 0));
        SetCacheEntryPriority(entry, kSnapPrioritySaved);
        if (SnapshotFrameworkStoreAvailable() && !persist(entry)) {
            SetCacheSnapVar(entry, 0);
            SetCacheEntryPriority(entry, kSnapPriorityDemoted);
            entry = nullptr;
        }
    }
    (void)extra; // the cache keeps no word for it beside the options
    NqMidUnref(munged);
    if (copy) NqMidUnref(copy);
    return entry;
}

void SnapshotReleaseHandle(CacheHandle entry) {
    if (!entry) return;
    SetCacheSnapVar(entry, 0);
    if (FreeCacheHandle(entry) == 1) return;
    SetCacheEntryPriority(entry, kSnapPriorityDemoted);
    persist(entry);
}

void SnapshotReleaseSequence(uint32_t sequence, int32_t* bytes, int32_t* entries) {
    *bytes = *entries = 0;
    if (!sequence) return;
    for (CacheHandle e = FirstCacheHandle(); e;) {
        uint32_t word = GetCacheSnapVar(e);
        if ((word & kSnapSequenceMask) != sequence) {
            e = NextCacheHandle(e);
            continue;
        }
        *bytes += SnapshotEntrySize(e);
        *entries += 1;
        SnapshotReleaseHandle(e);
        e = FirstCacheHandle(); // the release may have changed the table
    }
}

void SnapshotDelete(uint32_t sequence) {
    int32_t bytes = 0, entries = 0;
    SnapshotReleaseSequence(sequence, &bytes, &entries);
    SnapshotFrameworkForget(sequence);
    SnapshotFrameworkReleaseUsage(-bytes, -entries);
}

CacheHandle SnapshotFindEntryByName(const char* munged) {
    uint32_t sequence = SnapshotUrlGetSequence(munged);
    if (!sequence) return nullptr;
    return FindCacheHandleByName(munged, SnapshotRequestKey(sequence));
}

CacheHandle SnapshotFindEntry(NqMID* munged) {
    if (!SnapshotIsMunged(munged)) return nullptr;
    NqMID* copy = copy_block(munged);
    if (!copy) return nullptr;
    const char* text = static_cast<const char*>(NqMidLock(copy));
    CacheHandle e = text && memchr(text, 0, size_t(NqMidGetSize(copy)))
                        ? SnapshotFindEntryByName(text)
                        : nullptr;
    NqMidUnlock(copy);
    NqMidUnref(copy);
    return e;
}

bool SnapshotMarkForRefresh(NqMID* munged) {
    CacheHandle e = SnapshotFindEntry(munged);
    NQ_ASSERT_MSG(e != nullptr, "handle != 0");
    if (!e) return false;
    uint32_t word = GetCacheSnapVar(e);
    NQ_ASSERT_MSG(word != 0, "snap_var != 0");
    if (!(word & kSnapRootBit)) return false;
    SetCacheSnapVar(e, word | kSnapRefreshBit);
    MarkCacheHandle(e, false);
    return true;
}

bool SnapshotLoadUrl(NqMID* munged, NqMID** body, uint16_t* kind, uint32_t* options,
                     uint32_t* extra) {
    *body = nullptr;
    *kind = 0;
    *options = *extra = 0;
    NqMID* copy = munged ? copy_block(munged) : nullptr;
    if (!copy) return false;
    const char* text = static_cast<const char*>(NqMidLock(copy));
    bool valid = text && memchr(text, 0, size_t(NqMidGetSize(copy))) && SnapshotUrlIsValid(text) &&
                 SnapshotFrameworkIsKnown(SnapshotUrlGetSequence(text));
    CacheHandle e = valid ? SnapshotFindEntryByName(text) : nullptr;
    NqMidUnlock(copy);
    NqMidUnref(copy);
    if (!e || !(GetCacheSnapVar(e) & kSnapSequenceMask)) return false;
    NqMID* data = GetCacheData(e);
    if (data) NqMidRef(data);
    *body = data;
    *kind = GetCacheType(e);
    *options = GetCacheOptions(e);
    return true;
}

bool SnapshotIsStored(uint32_t sequence) {
    if (!sequence || (sequence & kSnapSequenceMask) != sequence) return false;
    for (CacheHandle e = FirstCacheHandle(); e; e = NextCacheHandle(e)) {
        uint32_t word = GetCacheSnapVar(e);
        if ((word & kSnapSequenceMask) == sequence && (word & kSnapRootBit)) return true;
    }
    return false;
}

void SnapshotStartupCheck() {
    bool dropped = true;
    while (dropped) {
        dropped = false;
        for (CacheHandle e = FirstCacheHandle(); e; e = NextCacheHandle(e)) {
            uint32_t word = GetCacheSnapVar(e);
            uint32_t sequence = word & kSnapSequenceMask;
            if ((word & kSnapRootBit) && !SnapshotFrameworkIsKnown(sequence)) {
                int32_t bytes, entries;
                SnapshotReleaseSequence(sequence, &bytes, &entries);
                dropped = true;
                break;
            }
        }
    }
    int32_t bytes = 0, entries = 0;
    for (CacheHandle e = FirstCacheHandle(); e; e = NextCacheHandle(e))
        if (GetCacheSnapVar(e) & kSnapSequenceMask) {
            bytes += SnapshotEntrySize(e);
            entries++;
        }
    SnapshotFrameworkReleaseUsage(bytes, entries);
}
