// The WDP-over-SMS reassembly store.
#include "browser/engine/framework/wapstack/wap_buf_cache.h"

#include <cstring>

#include "browser/framework/core/nq_assert.h"

namespace {

WapBufCache g_cache;

int16_t* head(WapBufCache* c, int32_t list) {
    return list == 0 ? &c->freeList : list == 1 ? &c->pendingList : &c->completeList;
}

bool valid(int32_t slot) {
    return slot >= 0 && slot < kWapBufCacheSlots;
}

bool unlink(WapBufCache* c, int32_t list, int32_t slot) {
    int16_t* p = head(c, list);
    int32_t guard = 0;
    while (*p != -1 && *p != slot && guard++ < kWapBufCacheSlots)
        p = &c->slots[*p].next;
    if (!NQ_CHECK_MSG(*p == slot, "i != -1")) return false;
    *p = c->slots[slot].next;
    c->slots[slot].next = -1;
    return true;
}

void append(WapBufCache* c, int32_t list, int32_t slot) {
    int16_t* p = head(c, list);
    int32_t guard = 0;
    while (*p != -1 && guard++ < kWapBufCacheSlots)
        p = &c->slots[*p].next;
    *p = int16_t(slot);
    c->slots[slot].next = -1;
}

void move(WapBufCache* c, int32_t from, int32_t to, int32_t slot) {
    if (unlink(c, from, slot)) append(c, to, slot);
}

void free_buffer(WapBufSlot& s) {
    WNetFree(s.buffer);
    s.buffer = nullptr;
}

template <typename Match> int32_t find(WapBufCache* c, const WapBufKey* key, Match match) {
    int32_t lastSame = -1, last = -1;
    for (int32_t i = c->pendingList, guard = 0; i != -1 && guard < kWapBufCacheSlots;
         i = c->slots[i].next, guard++) {
        const WapBufSlot& s = c->slots[i];
        if (match(s) && s.reference == key->reference) return i;
        if (match(s)) lastSame = i;
        last = i;
    }
    if (c->freeList != -1) {
        int32_t i = c->freeList;
        move(c, 0, 1, i);
        return i;
    }
    int32_t i = lastSame != -1 ? lastSame : last;
    if (!NQ_CHECK_MSG(i != -1, "last != -1")) return -1;
    free_buffer(c->slots[i]);
    return i;
}

int32_t get(WapBufCache* c, const WapBufKey* key, bool* isNew, int32_t slot) {
    if (isNew) *isNew = false;
    if (slot < 0) return -1;
    WapBufSlot& s = c->slots[slot];
    if (!s.buffer) {
        int64_t size = int64_t(c->baseSize) + int64_t(key->segments) * c->segmentSize;
        s.buffer = size <= 0xFFFF - kWNetSpare ? WNetTryAlloc(0, int32_t(size)) : nullptr;
        if (!s.buffer) {
            s.reference = 0;
            s.port = 0;
            memset(s.address, 0, sizeof s.address);
            move(c, 1, 0, slot);
            return -1;
        }
        s.size = uint16_t(size);
        if (isNew) *isNew = true;
    }
    return slot;
}

} // namespace

WapBufCache* WapBufCacheInstance() {
    return &g_cache;
}

void WapBufferCacheCreate(int32_t baseSize, int32_t segmentSize) {
    memset(&g_cache, 0, sizeof g_cache);
    for (int32_t i = 0; i < kWapBufCacheSlots; i++)
        g_cache.slots[i].next = int16_t(i + 1 < kWapBufCacheSlots ? i + 1 : -1);
    g_cache.freeList = 0;
    g_cache.pendingList = g_cache.completeList = -1;
    g_cache.baseSize = baseSize;
    g_cache.segmentSize = segmentSize;
}

void WapBufCacheStop(WapBufCache* cache) {
    for (WapBufSlot& s : cache->slots)
        free_buffer(s);
    int32_t base = cache->baseSize, segment = cache->segmentSize;
    memset(cache, 0, sizeof *cache);
    for (int32_t i = 0; i < kWapBufCacheSlots; i++)
        cache->slots[i].next = int16_t(i + 1 < kWapBufCacheSlots ? i + 1 : -1);
    cache->freeList = 0;
    cache->pendingList = cache->completeList = -1;
    cache->baseSize = base;
    cache->segmentSize = segment;
}

int32_t WapBufCacheFind(WapBufCache* cache, const WapBufKey* key) {
    return find(cache, key, [key](const WapBufSlot& s) { return s.port == key->port; });
}

int32_t WapBufCacheGet(WapBufCache* cache, const WapBufKey* key, bool* isNew) {
    int32_t slot = get(cache, key, isNew, WapBufCacheFind(cache, key));
    if (slot >= 0) {
        cache->slots[slot].port = 0;
        cache->slots[slot].reference = 0;
    }
    return slot;
}

int32_t WapBufCacheFindByAddress(WapBufCache* cache, const WapBufKey* key) {
    return find(cache, key, [key](const WapBufSlot& s) {
        return key->address &&
               WdpAddrEqual(reinterpret_cast<const WdpAddress*>(s.address), key->address);
    });
}

int32_t WapBufCacheGetByAddress(WapBufCache* cache, const WapBufKey* key, bool* isNew) {
    int32_t slot = get(cache, key, isNew, WapBufCacheFindByAddress(cache, key));
    if (slot >= 0) {
        cache->slots[slot].reference = 0;
        memset(cache->slots[slot].address, 0, sizeof cache->slots[slot].address);
    }
    return slot;
}

void WapBufCacheComplete(WapBufCache* cache, int32_t slot) {
    if (valid(slot)) move(cache, 1, 2, slot);
}

int32_t WapBufCacheFirstComplete(WapBufCache* cache) {
    return cache->completeList;
}

void WapBufCacheReleaseComplete(WapBufCache* cache, int32_t slot) {
    if (!valid(slot)) return;
    move(cache, 2, 0, slot);
    free_buffer(cache->slots[slot]);
}

void WapBufCacheReleasePending(WapBufCache* cache, int32_t slot) {
    if (!valid(slot)) return;
    move(cache, 1, 0, slot);
    free_buffer(cache->slots[slot]);
}

int32_t WapBufCacheCount(const WapBufCache* cache, int32_t list) {
    int32_t i = list == 0 ? cache->freeList : list == 1 ? cache->pendingList : cache->completeList;
    int32_t n = 0;
    while (i != -1 && n <= kWapBufCacheSlots) {
        n++;
        i = cache->slots[i].next;
    }
    return n;
}
