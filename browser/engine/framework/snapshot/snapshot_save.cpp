// Saving a page: its document and every resource it loaded become entries of the page's
// sequence, or, on any failure, none does (no partial page is ever left).
#include "browser/apps/snapshot/NaSnapshot.h"
#include "browser/engine/framework/snapshot/snapshot.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

int32_t size_of(NqMID* block) {
    int32_t n = block ? NqMidGetSize(block) : 0;
    return n > 0 ? n : 0;
}

int32_t fail(uint32_t sequence, int32_t* status) {
    int32_t bytes, entries;
    SnapshotReleaseSequence(sequence, &bytes, &entries);
    *status = SnapshotFrameworkStoreAvailable() ? kSnapSaveStoreFailed : kSnapSaveFailed;
    return 0;
}

bool http_ok(int32_t status) {
    int32_t code = status & 0x7FFF;
    return code >= 200 && code <= 300;
}

} // namespace

NqMID* SnapshotSave(uint32_t sequence, bool resourcesOnly, NqMID* pageUrl,
                    const SnapshotLoad* loads, int32_t loadCount, NqMID* pageBody, uint16_t kind,
                    uint32_t flags, uint32_t extra, int32_t* status) {
    *status = kSnapSaveOk;
    int32_t bytes = 0, entries = 0;
    CacheHandle root = nullptr;
    if (!resourcesOnly) {
        root = SnapshotCreateEntry(sequence, pageUrl, pageBody, kind, 200, true, flags, extra);
        if (!root) {
            fail(sequence, status);
            return nullptr;
        }
        bytes += SnapshotEntrySize(root);
        entries++;
    }
    bool refused = false;
    for (int32_t i = 0; i < loadCount; i++) {
        const SnapshotLoad& l = loads[i];
        if (!l.hasRecord || (l.recordFlags & kSnapLoadSkipped)) continue;
        if (!l.url || !l.body || !http_ok(l.status)) continue;
        if ((l.flags & kSnapLoadNotCacheable) || (l.recordFlags & kSnapLoadNotCacheable)) {
            refused = true;
            continue;
        }
        CacheHandle e = SnapshotCreateEntry(sequence, l.url, l.body, l.kind, l.status & 0x7FFF,
                                            resourcesOnly, 0, l.extra);
        if (!e) {
            fail(sequence, status);
            return nullptr;
        }
        bytes += SnapshotEntrySize(e);
        entries++;
    }
    if (root) {
        // What the document refers to and the page did not load (or loaded elsewhere).
        int32_t more = 0, moreEntries = 0;
        if (SnapshotSnapResources(sequence, root, &more, &moreEntries) < 0) {
            fail(sequence, status);
            return nullptr;
        }
        bytes += more;
        entries += moreEntries;
    }
    if (entries == 0) {
        *status = refused ? kSnapSaveNotCacheable : kSnapSaveFailed;
        return nullptr;
    }
    SnapshotFrameworkReleaseUsage(bytes, entries);
    return SnapshotMungeUrl(pageUrl, sequence);
}

void SnapshotEstimate(bool resourcesOnly, NqMID* pageUrl, const SnapshotLoad* loads,
                      int32_t loadCount, NqMID* pageBody, int32_t* bytes, int32_t* entries) {
    *bytes = *entries = 0;
    if (!resourcesOnly) {
        *bytes += size_of(pageUrl) + size_of(pageBody);
        *entries += 1;
    }
    for (int32_t i = 0; i < loadCount; i++) {
        const SnapshotLoad& l = loads[i];
        if (!l.hasRecord || (l.recordFlags & kSnapLoadSkipped) || !l.url) continue;
        bool counted =
            !(l.flags & kSnapLoadNotCacheable) || (l.recordFlags & kSnapLoadNotCacheable);
        if (!counted) continue;
        *bytes += size_of(l.url) + size_of(l.body);
        *entries += 1;
    }
}
