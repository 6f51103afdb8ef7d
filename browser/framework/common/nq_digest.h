// Digest objects (the security module's certificate fingerprints) and small adapters: Base64
// decoding into a bounded output, the allocator table of the regular-expression matcher.
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_heap_object.h"

class NqDigest : public NqHeapObject {
  public:
    virtual ~NqDigest() = default;
    virtual void update(const void* data, uint32_t length) = 0;
    virtual void final(uint8_t* output) = 0;
    virtual uint32_t size() = 0;

    static NqDigest* CreateSHA1(); // null when it cannot be allocated
    // Digests the data, writes the value, destroys the digest; returns its size (0 for none).
    static uint32_t DigestOnce(NqDigest* digest, uint8_t* output, const void* data,
                               uint32_t length);
};

class NqBase64Code {
  public:
    // Decodes into output, at most *outputSize bytes: text that would decode to more is cut to
    // what fits. *outputSize becomes the count produced; true when the decoder succeeded.
    static bool Decode(const char* text, int32_t length, uint8_t* output, int32_t* outputSize);
};

// The matcher's memory calls, on the suite's heap.
struct NqRegexAllocator {
    void* (*alloc)(int32_t size);
    void* (*realloc)(void* block, int32_t size);
    void (*free)(void* block);
};
extern const NqRegexAllocator gNqRegexAllocator;
