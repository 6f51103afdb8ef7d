// Checksums of bytes and blocks, and the request keys built from them.
#include "browser/engine/framework/request/request_keys.h"

#include "browser/engine/browser/neighbours/request_calls.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

uint32_t NqCrcUpdate(uint32_t crc, const void* bytes, uint32_t length) {
    NQ_ASSERT(length < 1024 * 256);
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (uint32_t i = 0; i < length; i++)
        crc = nq_crc[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

uint32_t NqCrc(const void* bytes, uint32_t length) {
    return ~NqCrcUpdate(0xFFFFFFFFu, bytes, length);
}

uint32_t NqCrcBlock(NqMID* block) {
    int32_t n = NqMidGetSize(block);
    if (n <= 0) return n == 0 && block ? NqCrc(nullptr, 0) : 0;
    const void* data = NqMidLock(block);
    uint32_t crc = data ? NqCrc(data, uint32_t(n)) : 0;
    NqMidUnlock(block);
    return crc;
}

uint32_t RequestPostKey(const RequestParams* params) {
    uint32_t key = params->requestType;
    if (params->requestType == kRequestPost && params->bodyMID)
        key = 1 + NqCrcBlock(word_ptr<NqMID>(params->bodyMID));
    return key;
}

uint32_t RequestCacheKey(uint8_t type, NqMID* url, NqMID* body) {
    return uint32_t(type) + (url ? NqCrcBlock(url) : 0) + (body ? NqCrcBlock(body) : 0);
}

uint32_t RequestParamsCacheKey(const RequestParams* params) {
    return RequestCacheKey(params->requestType, word_ptr<NqMID>(params->urlMID),
                           word_ptr<NqMID>(params->bodyMID));
}
