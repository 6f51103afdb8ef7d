// Saved pages in browse page: the resources a page loads are recorded as it is laid out; the
// key-script step "save" keeps the shown page and those resources as a saved page in the
// cache ("T saved SEQ STATUS URL"); a "snap://SEQ/?URL" page and its resources are then
// answered from the cache alone, and --offline lets nothing but the cache answer.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser/apps/snapshot/NaSnapshot.h"
#include "browser/engine/framework/cache/cache_policy.h"
#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/framework/snapshot/snapshot.h"
#include "browser/engine/glue/tv_snapshot.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/cache/nq_cache.h"
#include "tools/browse/browse_snapshot.h"

namespace {

struct Load {
    std::string url, body, type;
    int32_t status;
};
std::vector<Load> g_loads;
bool g_offline = false;
bool g_cache_started = false;
uint32_t g_shown = 0;                 // the sequence of the saved page shown, 0 a live page
std::string g_page_url, g_page_bytes; // the page shown: what the step "save" keeps

NqMID* block(const std::string& s) {
    return NqMidFromBytes(s.data(), int32_t(s.size()), 0);
}

std::string text(NqMID* m) {
    if (!m) return "";
    std::string s(static_cast<const char*>(NqMidLock(m)), size_t(NqMidGetSize(m)));
    NqMidUnlock(m);
    return s;
}

} // namespace

void browse_snapshot_set_offline(bool offline) {
    g_offline = offline;
}
bool browse_snapshot_offline() {
    return g_offline;
}

void browse_snapshot_start() {
    if (g_cache_started) return;
    NqInitObject::InitToLevel(NqInitObject::kCache);
    TVSnapshotInstall(); // the saved pages reach the engine's side as on the handset
    NaSnapshotUsage::init(); // its recount drops the pages no record names (SnapshotStartupCheck)
    g_cache_started = NqCacheGlobal() != nullptr;
}

void browse_snapshot_stop() {
    if (!g_cache_started) return;
    NqInitObject::TerminateToLevel(NqInitObject::kCache - 1);
    NaSnapshotSetEngine(nullptr);
    g_cache_started = false;
}

void browse_snapshot_record(const char* url, const std::string& body, int32_t status,
                            const std::string& type) {
    if (g_shown || !url) return;
    g_loads.push_back({url, body, type.substr(0, type.find(';')), status});
}

bool browse_snapshot_answer(const char* url, bool* answered, std::string* body, std::string* type) {
    *answered = false;
    if (!url || (!g_shown && !g_offline)) return false;
    *answered = true;
    if (!g_cache_started) return false;
    if (g_shown) {
        NqMID* plain = NqMidFromCString(url, 0);
        // A URL resolved against the saved page's own URL is a saved-page URL already.
        NqMID* munged = !plain                        ? nullptr
                        : !strncmp(url, "snap://", 7) ? (NqMidRef(plain), plain)
                                                      : SnapshotMungeUrl(plain, g_shown);
        NqMID* data = nullptr;
        uint16_t kind;
        uint32_t options, extra;
        bool ok = munged && SnapshotLoadUrl(munged, &data, &kind, &options, &extra);
        if (ok) *body = text(data);
        if (ok) *type = ContentTypeToString(kind);
        if (data) NqMidUnref(data);
        if (munged) NqMidUnref(munged);
        if (plain) NqMidUnref(plain);
        return ok;
    }
    // Offline, a live URL answers only from a fresh plain entry of the cache.
    CacheHandle e = FindCacheHandleByName(url, 0);
    NqMID* data = e && !GetCacheSnapVar(e) ? GetCacheData(e) : nullptr;
    if (data) *body = text(data);
    if (data) *type = ContentTypeToString(GetCacheType(e));
    return data != nullptr;
}

int browse_snapshot_open(const std::string& url, std::string* bytes, std::string* base) {
    if (!g_cache_started) return 2;
    NqMID* munged = NqMidFromCString(url.c_str(), 0);
    NqMID* data = nullptr;
    uint16_t kind;
    uint32_t options, extra;
    bool ok = munged && SnapshotLoadUrl(munged, &data, &kind, &options, &extra);
    NqMID* plain = ok ? SnapshotUnmungeUrlOnly(munged) : nullptr;
    if (munged) NqMidUnref(munged);
    if (!ok) {
        // Not a saved page this handset holds: an error page, never a fetch of the URL inside.
        printf("T error 41\n");
        fflush(stdout);
        return 3;
    }
    *bytes = text(data);
    *base = text(plain);
    if (!base->empty() && base->back() == 0) base->pop_back();
    NqMidUnref(data);
    if (plain) NqMidUnref(plain);
    g_shown = SnapshotUrlGetSequence(url.c_str());
    return 0;
}

int32_t browse_snapshot_store(const std::string& name, const std::string& pageUrl,
                              const std::string& compiled, uint32_t* sequence, int32_t* error,
                              std::string* munged) {
    *sequence = 0;
    *error = kOk;
    munged->clear();
    if (!g_cache_started || g_shown) return kSnapStsPuntError;
    // The saved page's record first: its id is the sequence the cache entries carry.
    NaSnapshotItem item;
    item.setName(name.c_str());
    item.setUrl(pageUrl.c_str());
    item.touch();
    *error = item.add();
    if (*error != kOk) return kSnapStsPuntError;
    std::vector<SnapshotLoad> loads;
    for (const Load& l : g_loads) {
        int32_t kind = ContentTypeFromString(l.type.c_str());
        loads.push_back({NqMidFromCString(l.url.c_str(), 0), block(l.body), uint16_t(kind),
                         l.status, 0, true, 0, 0});
    }
    NqMID* page = NqMidFromCString(pageUrl.c_str(), 0);
    NqMID* body = block(compiled);
    int32_t bytes = 0, entries = 0;
    SnapshotEstimate(false, page, loads.data(), int32_t(loads.size()), body, &bytes, &entries);
    int32_t status = NaSnapshotCheckSize(bytes, entries);
    if (status == kSnapStsSaved) {
        int32_t saved = kSnapSaveFailed;
        NqMID* url = SnapshotSave(item.getID(), false, page, loads.data(), int32_t(loads.size()),
                                  body, uint16_t(kTypeWmlc), 0, 0, &saved);
        if (url) {
            *munged = text(url);
            if (!munged->empty() && munged->back() == 0) munged->pop_back();
            NqMidUnref(url);
        }
        status = saved == kSnapSaveOk            ? kSnapStsSaved
                 : saved == kSnapSaveStoreFailed ? kSnapStsNoRoom
                                                 : kSnapStsPuntError;
    }
    if (status == kSnapStsSaved)
        *sequence = item.getID();
    else
        item.remove();
    for (SnapshotLoad& l : loads) {
        NqMidUnref(l.url);
        NqMidUnref(l.body);
    }
    NqMidUnref(page);
    NqMidUnref(body);
    return status;
}

void browse_snapshot_save(const std::string& pageUrl, const std::string& compiled) {
    // The step names the page after its URL ("URL (2)" and on when that name is taken).
    uint32_t sequence = 0;
    int32_t error = kOk;
    std::string munged;
    int32_t status = kSnapStsPuntError;
    for (int n = 1; n <= 20; n++) {
        std::string name = n == 1 ? pageUrl : pageUrl + " (" + std::to_string(n) + ")";
        status = browse_snapshot_store(name, pageUrl, compiled, &sequence, &error, &munged);
        if (error != kErrNameUsed) break;
    }
    printf("T saved %u %d %s\n", unsigned(sequence), int(status),
           munged.empty() ? pageUrl.c_str() : munged.c_str());
    fflush(stdout);
}

void browse_snapshot_set_page(const std::string& url, const std::string& compiled) {
    g_page_url = url;
    g_page_bytes = compiled;
}

void browse_snapshot_save_shown() {
    browse_snapshot_save(g_page_url, g_page_bytes);
}
