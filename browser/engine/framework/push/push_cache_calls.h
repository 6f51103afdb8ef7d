// What the push application asks of the request-side cache operations.
#pragma once

#include <cstdint>

struct NqMID;
struct NqNetProxyInstance;

// The cache priority a URL gets with a proxy (0xF2 the home page, 0xF3 below it, 0xF4 else).
uint8_t CachePriorityFor(NqMID* url, NqNetProxyInstance* proxy);
// Applies a cache-operation document (the vendor vocabulary) against the base URL (or none).
void CacheOpApply(const uint8_t* document, int32_t length, NqMID* base);
// Invalidates one object or one service (service set); takes over both blocks.
void CacheOpExecute(NqMID* uri, NqMID* base, bool service);
