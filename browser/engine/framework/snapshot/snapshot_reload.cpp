// Refreshing saved pages: the page's plain URL is fetched again with the request data the
// saved-pages application keeps for it (its post data), past the cache. A good reply becomes
// the page's new document (30 days of life, its sequence and root bit, written to the cache
// file) and its resources are snapped again; then every resource still waiting for a refresh
// (an empty placeholder) is fetched too. The page's one request ends, reported to the
// application, when all of this has ended: 0 stored, 2 refused by the budget, 5 no page was
// stored (a failed, redirected or unusable reply). The old document stays until a new one
// has been taken, so a failed refresh never loses the saved copy.
#include <cstring>
#include <string_view>

#include "browser/apps/snapshot/NaSnapshot.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/compiler/compiler.h"
#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_queues.h"
#include "browser/engine/framework/snapshot/snapshot.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/cache/nq_cache.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr int32_t kReloadMax = 8, kFetchMax = 32;
constexpr int32_t kDocumentSlack = 64; // room a refreshed document needs beyond its size

// One page being refreshed: the fetches still out and the worst outcome so far.
struct Reload {
    uint32_t sequence;
    int32_t pending;
    int32_t worst;
    bool quiet; // started by the pending-refresh walk: nobody waits for its outcome
};
Reload gReloads[kReloadMax];

// One fetch: the page it belongs to, whether it brings the page's document, and the URL it
// asked for (a reply from elsewhere is a redirect, dropped).
struct Fetch {
    NqMID* action;
    int32_t reload;
    bool root;
    NqMID* url;
};
Fetch gFetches[kFetchMax];

int32_t worse(int32_t a, int32_t b) {
    return b > a ? b : a;
}

std::string_view text_of(NqMID* m) {
    int32_t n = m ? NqMidGetSize(m) : 0;
    if (n <= 0) return {};
    const char* p = static_cast<const char*>(NqMidGetPtr(m));
    size_t len = 0;
    while (len < size_t(n) && p[len])
        len++;
    return {p, len};
}

bool same_text(NqMID* a, NqMID* b) {
    return a && b && text_of(a) == text_of(b);
}

// The page's root entry (the one with bit 31), or null.
CacheHandle root_of(uint32_t sequence) {
    for (CacheHandle e = FirstCacheHandle(); e; e = NextCacheHandle(e)) {
        uint32_t word = GetCacheSnapVar(e);
        if ((word & kSnapSequenceMask) == sequence && (word & kSnapRootBit)) return e;
    }
    return nullptr;
}

void finish(int32_t reload) {
    Reload& r = gReloads[reload];
    if (--r.pending > 0) return;
    int32_t worst = r.worst;
    bool quiet = r.quiet;
    r = {0, 0, 0, false};
    if (quiet) return;
    if (worst == kSnapStsNoPage)
        SnapshotFrameworkRequestFailed();
    else
        SnapshotFrameworkRequestDone(worst);
}

void fetch_free(int32_t i) {
    if (gFetches[i].url) NqMidUnref(gFetches[i].url);
    gFetches[i] = {nullptr, 0, false, nullptr};
}

void received(NqMID* action, int32_t status, NqMID* headers);
void failed(NqMID* action, int32_t code, NqMID* headers);
const RequestBlockTable kReloadBlock = {received, failed};

// Starts one fetch of the page: true when the request went out.
bool start(int32_t reload, NqMID* url, bool root, NqMID* post) {
    int32_t slot = -1;
    for (int32_t i = 0; i < kFetchMax && slot < 0; i++)
        if (!gFetches[i].action) slot = i;
    if (slot < 0 || !url) return false;
    RequestAction record;
    memset(&record, 0, sizeof record);
    // The record's references pass to the request it starts (its end releases them): its own
    // on the caller's URL and post data, and the header list.
    NqMidRef(url);
    record.request.urlMID = ptr_word(url);
    record.request.cacheFlags = 1; // past the cache: the point is a new copy
    if (post) {
        record.request.requestType = kRequestPost;
        NqMidRef(post);
        record.request.bodyMID = ptr_word(post);
        NqMID* headers = MimeHeaderNew();
        MimeHeaderSetString(headers, kHeaderContentType, "application/x-www-form-urlencoded");
        record.request.headerMID = ptr_word(headers);
    }
    record.block = ptr_word(&kReloadBlock);
    NqNetProxyInstance* proxy = BrowserSelectProxy(nullptr, url);
    record.proxy = ptr_word(proxy);
    NqMidRef(url);
    gFetches[slot] = {reinterpret_cast<NqMID*>(1), reload, root, url}; // taken while starting
    NqMID* action = TVNetStart(&record);
    if (proxy) ProxyRelease(proxy);
    if (!action) {
        RequestParamsRelease(&record.request);
        fetch_free(slot);
        return false;
    }
    if (gFetches[slot].action == reinterpret_cast<NqMID*>(1)) {
        gFetches[slot].action = action;
        gReloads[reload].pending++;
    }
    return true;
}

int32_t fetch_of(NqMID* action) {
    for (int32_t i = 0; i < kFetchMax; i++)
        if (gFetches[i].action == action) return i;
    // A reply delivered while its start had not returned yet.
    for (int32_t i = 0; i < kFetchMax; i++)
        if (gFetches[i].action == reinterpret_cast<NqMID*>(1)) {
            gFetches[i].action = action;
            gReloads[gFetches[i].reload].pending++;
            return i;
        }
    return -1;
}

// The reply's body as a saved document: compiled when it is mark-up text (a new handle).
NqMID* document_of(NqMID* entity, int32_t* type) {
    int32_t n = entity ? NqMidGetSize(entity) : 0;
    if (n <= 0) return nullptr;
    NqMID* copy = NqMidFromBytes(NqMidLock(entity), n, 0);
    NqMidUnlock(entity);
    if (!copy) return nullptr;
    bool markup = *type == kTypeWml || *type == kTypeXhtmlMobile || *type == kTypeXhtml ||
                  *type == kTypeTextHtml;
    if (markup) {
        if (CompileMarkup(0, copy) != 0) {
            NqMidUnref(copy);
            return nullptr;
        }
        *type = kTypeWmlc;
    }
    return copy;
}

// The page's new document replaces the old one: 0, 2 when the budget has no room for it (the
// old one stays), 5 when it cannot be stored.
int32_t store_document(uint32_t sequence, NqMID* url, NqMID* body, int32_t type) {
    CacheHandle old = root_of(sequence);
    int32_t oldSize = old ? SnapshotEntrySize(old) : 0;
    int32_t size = NqMidGetSize(body) + kDocumentSlack;
    if (size - oldSize > 0 && !SnapshotFrameworkFits(size - oldSize, old ? 0 : 1))
        return kSnapStsNoRoom;
    if (old) {
        SnapshotReleaseHandle(old);
        SnapshotFrameworkReleaseUsage(-oldSize, -1);
    }
    CacheHandle root = SnapshotCreateEntry(sequence, url, body, uint16_t(type), 200, true, 0, 0);
    if (!root) return kSnapStsNoPage;
    CacheRestamp(root, kSnapRefreshLifetime);
    NqCache* c = NqCacheGlobal();
    if (c) c->flushEntry(root);
    SnapshotFrameworkReleaseUsage(SnapshotEntrySize(root), 1);
    int32_t bytes = 0, entries = 0;
    int32_t snapped = SnapshotSnapResources(sequence, root, &bytes, &entries);
    SnapshotFrameworkReleaseUsage(bytes, entries);
    return snapped < 0 ? kSnapStsNoRoom : kSnapStsSaved;
}

// A resource that waited as a placeholder takes the reply's body.
int32_t store_resource(uint32_t sequence, NqMID* url, NqMID* body, int32_t type) {
    NqMID* munged = SnapshotMungeUrl(url, sequence);
    CacheHandle old = munged ? SnapshotFindEntry(munged) : nullptr;
    if (munged) NqMidUnref(munged);
    if (!old) return kSnapStsSaved;
    int32_t oldSize = SnapshotEntrySize(old);
    int32_t size = NqMidGetSize(body);
    if (size - oldSize > 0 && !SnapshotFrameworkFits(size - oldSize, 0)) return kSnapStsNoRoom;
    SnapshotReleaseHandle(old);
    SnapshotFrameworkReleaseUsage(-oldSize, -1);
    CacheHandle e = SnapshotCreateEntry(sequence, url, body, uint16_t(type), 200, false, 0, 0);
    if (e) SnapshotFrameworkReleaseUsage(SnapshotEntrySize(e), 1);
    return kSnapStsSaved; // a resource that cannot be kept leaves the page as it was saved
}

// The plain URLs of the page's placeholders, at most room of them (new handles). Gathered
// before any fetch starts: a reply may arrive inside its start and change the table.
int32_t placeholders(uint32_t sequence, NqMID** out, int32_t room) {
    int32_t n = 0;
    for (CacheHandle e = FirstCacheHandle(); e && n < room; e = NextCacheHandle(e)) {
        uint32_t word = GetCacheSnapVar(e);
        if ((word & kSnapSequenceMask) != sequence || (word & kSnapRootBit) ||
            !(word & kSnapRefreshBit))
            continue;
        NqMID* munged = GetCacheUrl(e);
        NqMID* plain = munged ? SnapshotUnmungeUrlOnly(munged) : nullptr;
        if (munged) NqMidUnref(munged);
        if (plain) out[n++] = plain;
    }
    return n;
}

// Marks the page's entry of the plain URL as waiting for a refresh again, or as no longer.
void set_pending(uint32_t sequence, NqMID* url, bool on) {
    NqMID* munged = SnapshotMungeUrl(url, sequence);
    CacheHandle e = munged ? SnapshotFindEntry(munged) : nullptr;
    if (munged) NqMidUnref(munged);
    if (!e) return;
    uint32_t word = GetCacheSnapVar(e);
    SetCacheSnapVar(e, on ? word | kSnapRefreshBit : word & ~kSnapRefreshBit);
}

// After a new document: every placeholder of the page is fetched.
void fetch_placeholders(int32_t reload, uint32_t sequence) {
    NqMID* urls[kFetchMax];
    int32_t n = placeholders(sequence, urls, kFetchMax);
    for (int32_t i = 0; i < n; i++) {
        set_pending(sequence, urls[i], false);
        if (!start(reload, urls[i], false, nullptr)) set_pending(sequence, urls[i], true);
        NqMidUnref(urls[i]);
    }
}

void received(NqMID* action, int32_t status, NqMID* headers) {
    if (headers) MimeHeaderFree(headers);
    int32_t i = fetch_of(action);
    if (i < 0) {
        RequestRelease(action);
        return;
    }
    Fetch f = gFetches[i];
    NqMID *entity, *answered;
    int32_t type;
    {
        ActionLock a(action);
        entity = word_ptr<NqMID>(a->document.entityMID);
        answered = word_ptr<NqMID>(a->document.responseUriMID);
        type = a->document.type;
    }
    int32_t code = status & 0x7FFF;
    bool usable = code >= 200 && code < 300 && (!answered || same_text(answered, f.url));
    NqMID* body = usable ? document_of(entity, &type) : nullptr;
    Reload& r = gReloads[f.reload];
    if (f.root) {
        int32_t result = body ? store_document(r.sequence, f.url, body, type) : kSnapStsNoPage;
        r.worst = worse(r.worst, result);
        if (result == kSnapStsSaved) fetch_placeholders(f.reload, r.sequence);
    } else if (body) {
        r.worst = worse(r.worst, store_resource(r.sequence, f.url, body, type));
    } else {
        set_pending(r.sequence, f.url, true);
    }
    if (body) NqMidUnref(body);
    fetch_free(i);
    RequestRelease(action);
    finish(f.reload);
}

void failed(NqMID* action, int32_t, NqMID* headers) {
    if (headers) MimeHeaderFree(headers);
    int32_t i = fetch_of(action);
    if (i >= 0) {
        Fetch f = gFetches[i];
        // A page whose document did not come stays as it was saved; a resource stays waiting.
        if (f.root)
            gReloads[f.reload].worst = worse(gReloads[f.reload].worst, kSnapStsNoPage);
        else
            set_pending(gReloads[f.reload].sequence, f.url, true);
        fetch_free(i);
        RequestRelease(action);
        finish(f.reload);
        return;
    }
    RequestRelease(action);
}

// Starts the refresh of the page of the sequence: false when none could start.
bool reload_sequence(uint32_t sequence, bool quiet) {
    CacheHandle root = sequence ? root_of(sequence) : nullptr;
    NqMID* munged = root ? GetCacheUrl(root) : nullptr;
    NqMID* plain = munged ? SnapshotUnmungeUrlOnly(munged) : nullptr;
    if (munged) NqMidUnref(munged);
    if (!plain) return false;
    int32_t slot = -1;
    for (int32_t i = 0; i < kReloadMax && slot < 0; i++)
        if (!gReloads[i].sequence) slot = i;
    bool started = false;
    if (slot >= 0) {
        // The pending mark goes: the refresh is under way.
        SetCacheSnapVar(root, GetCacheSnapVar(root) & ~kSnapRefreshBit);
        gReloads[slot] = {sequence, 1, kSnapStsSaved, quiet}; // held while the fetch starts
        NqMID* post = SnapshotFrameworkGetPostData(sequence);
        started = start(slot, plain, true, post);
        if (post) NqMidUnref(post);
        if (!started) {
            SetCacheSnapVar(root, GetCacheSnapVar(root) | kSnapRefreshBit);
            gReloads[slot] = {0, 0, 0, false};
        } else {
            finish(slot); // the start's own hold
        }
    }
    NqMidUnref(plain);
    return started;
}

// A placeholder fetched on its own (no new document comes with it).
bool start_alone(uint32_t sequence, NqMID* url) {
    int32_t slot = -1;
    for (int32_t i = 0; i < kReloadMax && slot < 0; i++)
        if (!gReloads[i].sequence) slot = i;
    if (slot < 0) return false;
    set_pending(sequence, url, false);
    gReloads[slot] = {sequence, 1, kSnapStsSaved, true};
    if (!start(slot, url, false, nullptr)) {
        set_pending(sequence, url, true);
        gReloads[slot] = {0, 0, 0, false};
        return false;
    }
    finish(slot); // the start's own hold
    return true;
}

} // namespace

bool SnapshotReload(const char* munged, int32_t* requests) {
    *requests = 0;
    if (!munged || !SnapshotUrlIsValid(munged)) return false;
    uint32_t sequence = SnapshotUrlGetSequence(munged);
    if (!SnapshotFrameworkIsKnown(sequence) || !reload_sequence(sequence, false)) return false;
    *requests = 1;
    return true;
}

int32_t SnapshotRefreshPending(bool countOnly) {
    int32_t count = 0;
    if (countOnly) {
        for (CacheHandle e = FirstCacheHandle(); e; e = NextCacheHandle(e))
            if (GetCacheSnapVar(e) & kSnapRefreshBit) count++;
        return count;
    }
    // Each start clears the mark it starts for, so the walk begins again after it; a start that
    // fails leaves its mark and ends the walk (the next call tries again).
    for (CacheHandle e = FirstCacheHandle(); e;) {
        uint32_t word = GetCacheSnapVar(e);
        uint32_t sequence = word & kSnapSequenceMask;
        if (!(word & kSnapRefreshBit) || !sequence) {
            e = NextCacheHandle(e);
            continue;
        }
        // One more page may be refreshed only while the budget has room for it.
        if (!SnapshotFrameworkFits(kDocumentSlack, 1)) break;
        bool started;
        if (word & kSnapRootBit) {
            started = reload_sequence(sequence, true);
        } else {
            NqMID* munged = GetCacheUrl(e);
            NqMID* plain = munged ? SnapshotUnmungeUrlOnly(munged) : nullptr;
            if (munged) NqMidUnref(munged);
            started = plain && start_alone(sequence, plain);
            if (plain) NqMidUnref(plain);
        }
        if (!started) break;
        count++;
        e = FirstCacheHandle();
    }
    return count;
}
