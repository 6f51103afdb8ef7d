// A socket's cache of four endpoints with its order word: the four bytes list the entry indexes
// from least recently used (top byte) to most recently used (low byte).
#pragma once

#include "ruda/port/types.h"

struct MediaAddrCache {
    struct {
        u32 address;
        u16 port;
    } entry[4];
    u32 order;
};

constexpr u32 MEDIA_CACHE_ORDER_RESET = 0x00010203u;

void media_addr_cache_reset(MediaAddrCache* c);
bool media_addr_cache_find(MediaAddrCache* c, u32 address, u16 port); // a hit becomes most recent
void media_addr_cache_add(MediaAddrCache* c, u32 address, u16 port);  // replaces the least recent
