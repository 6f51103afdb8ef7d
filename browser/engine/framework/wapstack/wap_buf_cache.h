// The store in which WDP-over-SMS reassembly keeps its partial datagrams: five slots on three
// lists (free, pending, complete). A full cache sacrifices a pending reassembly for the newest
// datagram.
#pragma once

#include <cstdint>

#include "browser/engine/framework/wapstack/wdp_address.h"
#include "browser/engine/framework/wapstack/wnet_buf.h"

constexpr int32_t kWapBufCacheSlots = 5;

struct WapBufSlot {
    int16_t next;  // -1 ends a list
    uint16_t port; // originating port
    uint32_t reference;
    uint8_t address[kWdpAddrBlockSize]; // the sender
    uint16_t size; // buffer size, or the destination port of a complete single datagram
    WNetBufH buffer;
};

struct WapBufCache {
    WapBufSlot slots[kWapBufCacheSlots];
    int16_t freeList, pendingList, completeList;
    int32_t baseSize, segmentSize;
};

struct WapBufKey {
    uint32_t reference;
    uint16_t port;
    uint16_t segments;
    const WdpAddress* address; // for the by-address forms
};

// The stack's one cache.
WapBufCache* WapBufCacheInstance();
// Starts the instance with its two sizes (44 and 170 in the handset): every slot free.
void WapBufferCacheCreate(int32_t baseSize, int32_t segmentSize);
void WapBufCacheStop(WapBufCache* cache);

int32_t WapBufCacheFind(WapBufCache* cache, const WapBufKey* key);
// The slot for the key with a buffer of base + segments x per-segment bytes (*isNew when it was
// made now); -1 (the slot back on the free list) when that allocation fails.
int32_t WapBufCacheGet(WapBufCache* cache, const WapBufKey* key, bool* isNew);
int32_t WapBufCacheFindByAddress(WapBufCache* cache, const WapBufKey* key);
int32_t WapBufCacheGetByAddress(WapBufCache* cache, const WapBufKey* key, bool* isNew);
void WapBufCacheComplete(WapBufCache* cache, int32_t slot);
int32_t WapBufCacheFirstComplete(WapBufCache* cache);
void WapBufCacheReleaseComplete(WapBufCache* cache, int32_t slot);
void WapBufCacheReleasePending(WapBufCache* cache, int32_t slot);
// The slots on a list, for checks: 0 free, 1 pending, 2 complete.
int32_t WapBufCacheCount(const WapBufCache* cache, int32_t list);
