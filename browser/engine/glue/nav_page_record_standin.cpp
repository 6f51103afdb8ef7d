// Least form of the navigation's page record until the event handlers and page info record the
// loads of a page: the record holds the current URL of the engine's current context and, as its
// document, the cache's plain entry of that URL; no resources, no title, no variables.
// Waits for the browser engine core.
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/cache/cache_policy.h"
#include "browser/engine/framework/snapshot/snapshot.h"
#include "browser/engine/glue/nav_page_record.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

NavPageRecord* lock(NqMID* record) {
    if (!record || NqMidGetSize(record) < int32_t(sizeof(NavPageRecord))) return nullptr;
    return static_cast<NavPageRecord*>(NqMidLock(record));
}

void drop(uint32_t& word) {
    if (word) NqMidUnref(word_ptr<NqMID>(word));
    word = 0;
}

} // namespace

bool NavFillPageRecord(NqMID* record) {
    NavPageRecord* r = lock(record);
    if (!r) return false;
    NqMID* url = NavContextGetUrl(NavContextCurrent());
    CacheHandle e = nullptr;
    if (url && NqMidGetSize(url) > 0) {
        const char* text = static_cast<const char*>(NqMidLock(url));
        e = FindCacheHandleByName(text, 0);
        NqMidUnlock(url);
    }
    NqMID* body = e ? GetCacheData(e) : nullptr;
    if (url && body) {
        NqMidRef(url);
        NqMidRef(body);
        r->url = ptr_word(url);
        r->body = ptr_word(body);
        r->kind = GetCacheType(e);
    }
    bool ok = r->url != 0;
    NqMidUnlock(record);
    return ok;
}

bool NavPageRecordSavable(NqMID* record) {
    NavPageRecord* r = lock(record);
    if (!r) return false;
    bool ok = r->url && r->body &&
              SnapshotCanMunge(static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(r->url))));
    NqMidUnlock(record);
    return ok;
}

void NavPageRecordEstimate(NqMID* record, int32_t* bytes, int32_t* entries) {
    *bytes = *entries = 0;
    NavPageRecord* r = lock(record);
    if (!r) return;
    SnapshotEstimate(r->resourcesOnly, word_ptr<NqMID>(r->url),
                     r->loads
                         ? static_cast<const SnapshotLoad*>(NqMidGetPtr(word_ptr<NqMID>(r->loads)))
                         : nullptr,
                     r->loadCount, word_ptr<NqMID>(r->body), bytes, entries);
    NqMidUnlock(record);
}

int32_t NavPageRecordSave(NqMID* record, uint32_t sequence, NqMID** munged) {
    *munged = nullptr;
    NavPageRecord* r = lock(record);
    if (!r) return kSnapSaveFailed;
    int32_t status = kSnapSaveFailed;
    *munged = SnapshotSave(
        sequence, r->resourcesOnly, word_ptr<NqMID>(r->url),
        r->loads ? static_cast<const SnapshotLoad*>(NqMidGetPtr(word_ptr<NqMID>(r->loads)))
                 : nullptr,
        r->loadCount, word_ptr<NqMID>(r->body), r->kind, r->flags, r->extra, &status);
    NqMidUnlock(record);
    return status;
}

void NavPageRecordFree(NqMID* record) {
    NavPageRecord* r = lock(record);
    if (!r) return;
    drop(r->url);
    drop(r->title);
    drop(r->requestData);
    drop(r->variables);
    drop(r->body);
    drop(r->loads);
    r->loadCount = 0;
    NqMidUnlock(record);
}
