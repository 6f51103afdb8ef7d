// SHA-1 digests on OpenSSL's context, and the small adapters.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "browser/framework/common/nq_digest.h"

#include <openssl/sha.h>

#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"

namespace {

class NqSHA1Digest : public NqDigest {
  public:
    NqSHA1Digest() { SHA1_Init(&fContext); }
    void update(const void* data, uint32_t length) override {
        if (length) SHA1_Update(&fContext, data, length);
    }
    void final(uint8_t* output) override { SHA1_Final(output, &fContext); }
    uint32_t size() override { return SHA_DIGEST_LENGTH; }

  private:
    SHA_CTX fContext;
};

void* regex_alloc(int32_t size) {
    return NqMalloc(size);
}

void* regex_realloc(void* block, int32_t size) {
    return NqRealloc(block, size);
}

void regex_free(void* block) {
    NqFree(block);
}

} // namespace

const NqRegexAllocator gNqRegexAllocator = {regex_alloc, regex_realloc, regex_free};

NqDigest* NqDigest::CreateSHA1() {
    return new NqSHA1Digest;
}

uint32_t NqDigest::DigestOnce(NqDigest* digest, uint8_t* output, const void* data,
                              uint32_t length) {
    if (!NQ_CHECK(digest && output && (data || !length))) {
        delete digest;
        return 0;
    }
    uint32_t n = digest->size();
    digest->update(data, length);
    digest->final(output);
    delete digest;
    return n;
}

bool NqBase64Code::Decode(const char* text, int32_t length, uint8_t* output, int32_t* outputSize) {
    if (!text || length < 0 || !output || !outputSize || *outputSize < 0) return false;
    int32_t decoded = Base64DecodedSize(length);
    int32_t room = *outputSize;
    if (room < decoded) {
        // Only the whole groups of four characters whose bytes fit.
        int32_t cut = Base64EncodedSize(room);
        if (cut > room / 3 * 4) cut = room / 3 * 4;
        if (cut < length) length = cut;
        decoded = Base64DecodedSize(length);
    }
    // The decoder stores a NUL after the bytes, which the caller's output does not get: it
    // decodes into a temporary block of the decoded size.
    uint8_t* into = static_cast<uint8_t*>(NqTempAlloc(decoded, 3));
    if (!into) {
        *outputSize = 0;
        return false;
    }
    int32_t partial = 0, valid = 0;
    int32_t produced = Base64DecodeEx(text, length, into, decoded, &partial, &valid);
    if (produced > room) produced = room; // never: the cut text holds room / 3 * 3 bytes
    for (int32_t i = 0; i < produced; i++)
        output[i] = into[i];
    NqTempFree(into);
    *outputSize = produced < decoded ? produced : decoded;
    return valid && partial == 0;
}
