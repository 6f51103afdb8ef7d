// Request keys: 32-bit words that tell requests for one URL apart by type and body, built from
// the standard reflected CRC-32 (polynomial 0xEDB88320, initial value all ones, final
// inversion). Sums wrap modulo 2^32.
#pragma once

#include <cstdint>

struct NqMID;
struct RequestParams;

extern const uint32_t nq_crc[256];
// The table over the bytes without inversions (256 KiB or more is reported and done all the
// same).
uint32_t NqCrcUpdate(uint32_t crc, const void* bytes, uint32_t length);
uint32_t NqCrc(const void* bytes, uint32_t length);
uint32_t NqCrcBlock(NqMID* block); // over every byte of the block; 0 for null

// The type; for a POST with a body block 1 + the body's checksum (a body from a source: 1).
uint32_t RequestPostKey(const RequestParams* params);
// The type + the URL block's checksum + the body block's (a missing block adds nothing).
uint32_t RequestCacheKey(uint8_t type, NqMID* url, NqMID* body);
uint32_t RequestParamsCacheKey(const RequestParams* params);
