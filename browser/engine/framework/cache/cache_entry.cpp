// Cache entries: the header and info records, new entries, reading and writing their fields,
// finding entries, and the clock.
#include <cstring>

#include "browser/engine/framework/cache/cache_policy.h"
#include "browser/engine/framework/netinet/certstor.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/common/nq_timeutil.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

constexpr int32_t kSegHeader = 0, kSegBody = 1, kSegFinalUrl = 2, kSegInfo = 3, kSegCerts = 4,
                  kSegFileName = 5;
constexpr int32_t kHeaderSize = 16, kInfoSize = 72;

uint32_t (*gClock)();
uint32_t gOffset; // what the network's time adds to the source

void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

uint32_t get16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

uint32_t get32(const uint8_t* p) {
    return get16(p) | get16(p + 2) << 16;
}

NqCache* cache() {
    return NqCacheGlobal();
}

bool write_header(CacheHandle e, const CacheHeader& h) {
    uint8_t b[kHeaderSize];
    CacheHeaderWrite(&h, b);
    NqCache* c = cache();
    return c && c->writeSegment(e, kSegHeader, b, kHeaderSize) && c->flushEntry(e);
}

bool write_info(CacheHandle e, const CacheInfo& i) {
    uint8_t b[kInfoSize];
    CacheInfoWrite(&i, b);
    NqCache* c = cache();
    return c && c->writeSegment(e, kSegInfo, b, kInfoSize) && c->flushEntry(e);
}

// The block stays locked while the cache copies it: the copy's allocation may compact the
// heap, which moves unlocked blocks.
bool write_block(NqCache* c, CacheHandle e, int32_t seg, NqMID* block) {
    if (!block) return true;
    int32_t n = NqMidGetSize(block);
    const void* p = NqMidLock(block);
    bool ok = c->writeSegment(e, seg, p, n);
    NqMidUnlock(block);
    return ok;
}

} // namespace

void CacheHeaderWrite(const CacheHeader* h, uint8_t out[16]) {
    put32(out, h->key);
    put32(out + 4, h->storeTime);
    put32(out + 8, h->expiry);
    put16(out + 12, h->kind);
    out[14] = h->priority;
    out[15] = h->pins;
}

void CacheInfoWrite(const CacheInfo* i, uint8_t out[72]) {
    memset(out, 0, kInfoSize);
    put32(out, i->lifetime);
    put32(out + 4, i->lastModified);
    put32(out + 8, i->snapWord);
    put16(out + 12, i->charset);
    put16(out + 14, i->status);
    out[16] = i->flags & 3;
    put32(out + 20, i->options);
    size_t n = strnlen(i->etag, sizeof i->etag - 1);
    memcpy(out + 24, i->etag, n);
}

bool CacheHeaderRead(const uint8_t* b, int32_t length, CacheHeader* h) {
    memset(h, 0, sizeof *h);
    if (!b || length != kHeaderSize) return false;
    h->key = get32(b);
    h->storeTime = get32(b + 4);
    h->expiry = get32(b + 8);
    h->kind = uint16_t(get16(b + 12));
    h->priority = b[14];
    h->pins = b[15];
    return true;
}

bool CacheInfoRead(const uint8_t* b, int32_t length, CacheInfo* i) {
    memset(i, 0, sizeof *i);
    if (!b || length != kInfoSize || !memchr(b + 24, 0, 48)) return false;
    i->lifetime = get32(b);
    i->lastModified = get32(b + 4);
    i->snapWord = get32(b + 8);
    i->charset = uint16_t(get16(b + 12));
    i->status = uint16_t(get16(b + 14));
    i->flags = b[16] & 3;
    i->options = get32(b + 20);
    memcpy(i->etag, b + 24, 48);
    return true;
}

bool CacheGetHeader(CacheHandle e, CacheHeader* h) {
    NqCache* c = cache();
    uint8_t b[kHeaderSize + 1];
    int32_t n = c && e ? c->readSegment(e, kSegHeader, b, sizeof b) : 0;
    return CacheHeaderRead(b, n, h);
}

bool CacheGetInfo(CacheHandle e, CacheInfo* i) {
    NqCache* c = cache();
    uint8_t b[kInfoSize + 1];
    int32_t n = c && e ? c->readSegment(e, kSegInfo, b, sizeof b) : 0;
    return CacheInfoRead(b, n, i);
}

bool CacheEntryIsSound(CacheHandle e) {
    CacheHeader h;
    CacheInfo i;
    if (!CacheGetHeader(e, &h) || !CacheGetInfo(e, &i)) return false;
    NqMID* certs = cache()->getSegment(e, kSegCerts);
    if (!certs) return true;
    bool sound =
        CacheCertsValid(static_cast<const uint8_t*>(NqMidGetPtr(certs)), NqMidGetSize(certs));
    NqMidUnref(certs);
    return sound;
}

void CacheSetClockSource(uint32_t (*now)()) {
    gClock = now;
    gOffset = 0;
}

uint32_t CacheClockNow() {
    uint32_t now = (gClock ? gClock() : nq_timeutil_GetTimeOfDay()) + gOffset;
    if (NqCacheGlobals* g = NqCacheGetGlobals()) g->clock = now;
    return now;
}

uint32_t CacheGetSavedWord() {
    NqCacheGlobals* g = NqCacheGetGlobals();
    return g ? g->savedWord : 0;
}

void CacheSetSavedWord(uint32_t word) {
    if (NqCacheGlobals* g = NqCacheGetGlobals()) g->savedWord = word;
}

uint16_t CacheGetSavedShort() {
    NqCacheGlobals* g = NqCacheGetGlobals();
    return g ? g->savedShort : 0;
}

void CacheSetSavedShort(uint16_t value) {
    NqCacheGlobals* g = NqCacheGetGlobals();
    if (g && g->savedShort != value) g->savedShort = value;
}

void CacheClockSet(uint32_t seconds) {
    gOffset = seconds - (gClock ? gClock() : nq_timeutil_GetTimeOfDay());
}

CacheHandle NewCacheHandle(NqMID* uri, int32_t status, uint32_t key, NqMID* body, NqMID* finalUrl,
                           uint8_t priority, uint32_t lifetime, uint16_t kind, uint16_t charset,
                           const char* etag, uint32_t lastModified, bool revalidate,
                           uint32_t options, NqMID* certificates, NqMID* fileName) {
    NqCache* c = cache();
    if (!NQ_CHECK((priority & kCacheValidPriorityMask) == kCacheValidPriorityMask) || !c || !uri)
        return nullptr;
    const char* text = static_cast<const char*>(NqMidGetPtr(uri));
    if (!text || !memchr(text, 0, size_t(NqMidGetSize(uri)))) return nullptr;
    NqCache::Hold hold(c); // the new entry is not the reclaimer's while it is made
    if (CacheHandle old = c->find(text)) c->deleteEntry(old);
    NqMID* key_copy = NqMidFromCString(text, 4);
    CacheHandle e = key_copy ? c->newEntry(key_copy) : nullptr;
    if (!e) return nullptr;
    uint32_t now = CacheClockNow();
    CacheHeader h = {key, now, now + lifetime, kind, priority, 0};
    CacheInfo info = {};
    info.lifetime = lifetime;
    info.lastModified = lastModified;
    info.charset = charset;
    info.status = uint16_t(status);
    info.flags = revalidate ? 1 : 0;
    info.options = options;
    if (etag && strlen(etag) < size_t(kCacheEtagMax)) strcpy(info.etag, etag);
    // The chain goes in as bytes; one that cannot be written keeps the page out of the cache
    // rather than in it without its certificates.
    NqMID* certs = certificates ? CacheCertsEncode(certificates) : nullptr;
    if (certificates && !certs) {
        c->deleteEntry(e);
        return nullptr;
    }
    uint8_t hb[kHeaderSize], ib[kInfoSize];
    CacheHeaderWrite(&h, hb);
    CacheInfoWrite(&info, ib);
    // Every segment in memory first: the flush writes the entry as one record, so a cut leaves
    // it whole or absent.
    bool ok = c->writeSegment(e, kSegHeader, hb, kHeaderSize) &&
              c->writeSegment(e, kSegInfo, ib, kInfoSize) && write_block(c, e, kSegBody, body) &&
              write_block(c, e, kSegFinalUrl, finalUrl) && write_block(c, e, kSegCerts, certs) &&
              write_block(c, e, kSegFileName, fileName) && c->flushEntry(e);
    NqMidUnref(certs);
    if (!ok) {
        c->deleteEntry(e);
        return nullptr;
    }
    CacheWriteChecked();
    return c->find(text) == e ? e : nullptr;
}

CacheHandle CacheCopyEntry(CacheHandle from, NqMID* uri) {
    NqCache* c = cache();
    if (!c || !from || !uri) return nullptr;
    const char* text = static_cast<const char*>(NqMidGetPtr(uri));
    if (!text || !memchr(text, 0, size_t(NqMidGetSize(uri)))) return nullptr;
    CacheHeader h;
    CacheInfo info;
    if (!CacheGetHeader(from, &h) || !CacheGetInfo(from, &info)) return nullptr;
    NqCache::Hold hold(c);
    if (CacheHandle there = c->find(text)) {
        if (there == from) return nullptr;
        CacheHeader th;
        if (CacheGetHeader(there, &th) && th.key == h.key) return nullptr; // kept as it is
        c->deleteEntry(there); // one entry a URI
    }
    NqMID* body = c->getSegment(from, kSegBody);
    NqMID* certs = c->getSegment(from, kSegCerts);
    NqMID* name = c->getSegment(from, kSegFileName);
    NqMID* key_copy = NqMidFromCString(text, 4);
    CacheHandle e = key_copy ? c->newEntry(key_copy) : nullptr;
    h.pins = 0; // the copy's own users pin it
    uint8_t hb[kHeaderSize], ib[kInfoSize];
    CacheHeaderWrite(&h, hb);
    CacheInfoWrite(&info, ib);
    // The body's bytes are written into the copy's own segment: the copy shares no block.
    bool ok = e && c->writeSegment(e, kSegHeader, hb, kHeaderSize) &&
              c->writeSegment(e, kSegInfo, ib, kInfoSize) && write_block(c, e, kSegBody, body) &&
              write_block(c, e, kSegCerts, certs) && write_block(c, e, kSegFileName, name) &&
              c->flushEntry(e);
    NqMidUnref(body);
    NqMidUnref(certs);
    NqMidUnref(name);
    if (!ok) {
        if (e) c->deleteEntry(e);
        return nullptr;
    }
    CacheWriteChecked();
    return c->find(text) == e ? e : nullptr;
}

NqMID* GetCacheData(CacheHandle e) {
    NqCache* c = cache();
    NqMID* d = c && e ? c->getSegment(e, kSegBody) : nullptr;
    if (d) NqMidUnref(d); // the cache keeps its own reference
    return d;
}

NqMID* GetCacheUrl(CacheHandle e) {
    NqCache* c = cache();
    return c && e ? c->getKeyMID(e) : nullptr;
}

NqMID* GetCacheFinalUrl(CacheHandle e) {
    NqCache* c = cache();
    return c && e ? c->getSegment(e, kSegFinalUrl) : nullptr;
}

NqMID* GetCacheCertificates(CacheHandle e) {
    NqCache* c = cache();
    NqMID* bytes = c && e ? c->getSegment(e, kSegCerts) : nullptr;
    if (!bytes) return nullptr;
    NqMID* chain =
        CacheCertsDecode(static_cast<const uint8_t*>(NqMidGetPtr(bytes)), NqMidGetSize(bytes));
    NqMidUnref(bytes);
    return chain ? CertStoreAdd(chain) : nullptr;
}

NqMID* GetCacheFileName(CacheHandle e) {
    NqCache* c = cache();
    return c && e ? c->getSegment(e, kSegFileName) : nullptr;
}

uint16_t GetCacheType(CacheHandle e) {
    CacheHeader h;
    return CacheGetHeader(e, &h) ? h.kind : 0;
}

uint32_t GetCacheKey(CacheHandle e) {
    CacheHeader h;
    return CacheGetHeader(e, &h) ? h.key : 0;
}

uint8_t GetCachePriority(CacheHandle e) {
    CacheHeader h;
    return CacheGetHeader(e, &h) ? h.priority : 0;
}

int32_t GetCacheSize(CacheHandle e) {
    NqCache* c = cache();
    if (!c || !e) return 0;
    int32_t stored = c->getStoredSize(e), memory = c->getMemorySize(e);
    return memory > stored ? memory : stored;
}

uint32_t GetCacheLifetime(CacheHandle e) {
    CacheInfo i;
    return CacheGetInfo(e, &i) ? i.lifetime : 0;
}

uint32_t GetCacheLastModified(CacheHandle e) {
    CacheInfo i;
    return CacheGetInfo(e, &i) ? i.lastModified : 0;
}

uint16_t GetCacheCharset(CacheHandle e) {
    CacheInfo i;
    return CacheGetInfo(e, &i) ? i.charset : 0;
}

int32_t GetCacheStatus(CacheHandle e) {
    CacheInfo i;
    return CacheGetInfo(e, &i) ? i.status : 200;
}

bool GetCacheEtag(CacheHandle e, char* buffer, int32_t size) {
    CacheInfo i;
    if (!NQ_CHECK_MSG(buffer && size > 0, "etag")) return false;
    buffer[0] = 0;
    if (!CacheGetInfo(e, &i) || !i.etag[0]) return false;
    size_t n = strnlen(i.etag, sizeof i.etag);
    if (n >= size_t(size)) return false;
    memcpy(buffer, i.etag, n + 1);
    return true;
}

bool GetCacheRevalidate(CacheHandle e) {
    CacheInfo i;
    return CacheGetInfo(e, &i) && (i.flags & 1);
}

bool GetCacheMark(CacheHandle e) {
    CacheInfo i;
    return CacheGetInfo(e, &i) && (i.flags & 2);
}

uint32_t GetCacheOptions(CacheHandle e) {
    CacheInfo i;
    return CacheGetInfo(e, &i) ? i.options : 0;
}

uint32_t GetCacheSnapVar(CacheHandle e) {
    CacheInfo i;
    return CacheGetInfo(e, &i) ? i.snapWord : 0;
}

int32_t GetCacheRemaining(CacheHandle e) {
    CacheHeader h;
    if (!CacheGetHeader(e, &h)) return 0;
    return int32_t(h.expiry - CacheClockNow());
}

void SetCacheKey(CacheHandle e, uint32_t key) {
    CacheHeader h;
    if (!CacheGetHeader(e, &h)) return;
    h.key = key;
    write_header(e, h);
}

void SetCacheExpiry(CacheHandle e, uint32_t seconds) {
    CacheHeader h;
    if (!CacheGetHeader(e, &h)) return;
    h.expiry = CacheClockNow() + seconds;
    write_header(e, h);
}

void CacheRestamp(CacheHandle e, int32_t seconds) {
    CacheHeader h;
    if (!CacheGetHeader(e, &h)) return;
    uint32_t now = CacheClockNow();
    h.storeTime = now;
    h.expiry = now + uint32_t(seconds);
    write_header(e, h);
}

void SetCacheEntryPriority(CacheHandle e, uint8_t priority) {
    CacheHeader h;
    if (!NQ_CHECK((priority & kCacheValidPriorityMask) == kCacheValidPriorityMask) ||
        !CacheGetHeader(e, &h))
        return;
    h.priority = priority;
    write_header(e, h);
}

void CacheExpireIfModified(CacheHandle e, uint32_t time) {
    CacheInfo i;
    if (CacheGetInfo(e, &i) && time > i.lastModified) SetCacheExpiry(e, 0);
}

namespace {

template <typename F> void change_info(CacheHandle e, F change) {
    CacheInfo i;
    if (!CacheGetInfo(e, &i)) return;
    CacheInfo before = i;
    change(&i);
    if (memcmp(&before, &i, sizeof i) != 0) write_info(e, i);
}

} // namespace

void SetCacheRevalidate(CacheHandle e, bool on) {
    change_info(e, [&](CacheInfo* i) { i->flags = uint8_t(on ? (i->flags | 1) : (i->flags & ~1)); });
}

void MarkCacheHandle(CacheHandle e, bool on) {
    change_info(e, [&](CacheInfo* i) { i->flags = uint8_t(on ? (i->flags | 2) : (i->flags & ~2)); });
}

void SetCacheSnapVar(CacheHandle e, uint32_t word) {
    change_info(e, [&](CacheInfo* i) { i->snapWord = word; });
}

void SetCacheLastModified(CacheHandle e, uint32_t time) {
    change_info(e, [&](CacheInfo* i) { i->lastModified = time; });
}

void CachePin(CacheHandle e) {
    CacheHeader h;
    if (!CacheGetHeader(e, &h) || h.pins == 0xFF) return;
    h.pins++;
    write_header(e, h);
}

void CacheUnpin(CacheHandle e) {
    CacheHeader h;
    if (!CacheGetHeader(e, &h)) return;
    if (!NQ_CHECK_MSG(h.pins != 0, "policyVars.count != 0")) return;
    h.pins--;
    write_header(e, h);
}

bool handleIsSnapped(CacheHandle e) {
    return e && GetCacheSnapVar(e) != 0;
}

CacheHandle FirstCacheHandle() {
    NqCache* c = cache();
    return c ? c->first() : nullptr;
}

CacheHandle NextCacheHandle(CacheHandle e) {
    NqCache* c = cache();
    return c ? c->next(e) : nullptr;
}

CacheHandle FindCacheHandleByName(const char* uri, uint32_t key) {
    NqCache* c = cache();
    CacheHandle e = c && uri ? c->find(uri) : nullptr;
    if (!e) return nullptr;
    CacheHeader h;
    if (!CacheGetHeader(e, &h) || !CacheEntryIsSound(e)) {
        c->deleteEntry(e); // a broken entry goes when met
        return nullptr;
    }
    return h.key == key ? e : nullptr;
}

CacheHandle FindCacheHandle(NqMID* uri, uint32_t key) {
    const char* text = uri ? static_cast<const char*>(NqMidGetPtr(uri)) : nullptr;
    if (!text || !memchr(text, 0, size_t(NqMidGetSize(uri)))) return nullptr;
    return FindCacheHandleByName(text, key);
}

CacheHandle FindFreshCacheHandle(NqMID* uri, uint32_t key, bool allowExpired) {
    CacheHandle e = FindCacheHandle(uri, key);
    if (!e) return nullptr;
    return allowExpired || GetCacheRemaining(e) > 0 ? e : nullptr;
}

CacheHandle CacheFindForRevalidation(NqMID* uri, uint32_t key, bool freshUnlessRevalidating,
                                     bool snapped, bool any, uint32_t* lastModified) {
    if (lastModified) *lastModified = 0;
    CacheHandle e = FindCacheHandle(uri, key);
    if (!e || (!snapped && handleIsSnapped(e))) return nullptr;
    if (!any && freshUnlessRevalidating && !GetCacheRevalidate(e) && GetCacheRemaining(e) <= 0)
        return nullptr;
    if (lastModified) *lastModified = GetCacheLastModified(e);
    return e;
}

void CachePolicyInit() {
    CacheClearRevalListeners();
    NqCache* c = cache();
    if (!c) return;
    if (!c->first()) c->globals()->clock = 0;
    NqCache::Hold hold(c);
    CacheHandle e = c->first();
    while (e) {
        if (CacheEntryIsSound(e)) {
            e = c->next(e);
            continue;
        }
        // Deleting shifts later entries of a probe run back: go on from the same slot.
        int32_t slot = c->slotOf(e);
        c->deleteEntry(e);
        e = nullptr;
        for (CacheHandle f = c->first(); f && !e; f = c->next(f))
            if (c->slotOf(f) >= slot) e = f;
    }
}
