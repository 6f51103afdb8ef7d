// Random bytes: ChaCha20 key stream under a key taken from the device's entropy once; after
// every fill the next 32 bytes of the stream become the key, so that bytes already handed out
// cannot be computed from the generator's state.
#include "browser/framework/net/nq_random.h"

#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_bytes.h"
#include "browser/framework/core/nq_thread.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

uint32_t rotl(uint32_t v, int n) {
    return (v << n) | (v >> (32 - n));
}

void quarter(uint32_t* x, int a, int b, int c, int d) {
    x[a] += x[b];
    x[d] = rotl(x[d] ^ x[a], 16);
    x[c] += x[d];
    x[b] = rotl(x[b] ^ x[c], 12);
    x[a] += x[b];
    x[d] = rotl(x[d] ^ x[a], 8);
    x[c] += x[d];
    x[b] = rotl(x[b] ^ x[c], 7);
}

uint32_t load32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct Generator {
    uint8_t key[32];
    uint8_t nonce[12];
    bool seeded = false;
};

Generator g_generator;

NqCriticalSection& random_lock() {
    static NqCriticalSection lock;
    return lock;
}

} // namespace

void NqChaCha20Block(const uint8_t key[32], uint32_t counter, const uint8_t nonce[12],
                     uint8_t out[64]) {
    uint32_t state[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
    for (int i = 0; i < 8; i++)
        state[4 + i] = load32(key + 4 * i);
    state[12] = counter;
    for (int i = 0; i < 3; i++)
        state[13 + i] = load32(nonce + 4 * i);
    uint32_t x[16];
    memcpy(x, state, sizeof x);
    for (int round = 0; round < 10; round++) {
        quarter(x, 0, 4, 8, 12);
        quarter(x, 1, 5, 9, 13);
        quarter(x, 2, 6, 10, 14);
        quarter(x, 3, 7, 11, 15);
        quarter(x, 0, 5, 10, 15);
        quarter(x, 1, 6, 11, 12);
        quarter(x, 2, 7, 8, 13);
        quarter(x, 3, 4, 9, 14);
    }
    for (int i = 0; i < 16; i++) {
        uint32_t v = x[i] + state[i];
        out[4 * i] = uint8_t(v);
        out[4 * i + 1] = uint8_t(v >> 8);
        out[4 * i + 2] = uint8_t(v >> 16);
        out[4 * i + 3] = uint8_t(v >> 24);
    }
}

void NqRandomFill(void* buffer, int32_t length) {
    if (!NQ_CHECK_MSG(buffer != nullptr || length == 0, "buf != nil || bufLen == 0")) return;
    if (length <= 0) return;
    auto* out = static_cast<uint8_t*>(buffer);
    NqCriticalSection& lock = random_lock();
    lock.enter();
    Generator& g = g_generator;
    if (!g.seeded) {
        DevGetEntropy(g.key, sizeof g.key);
        DevGetEntropy(g.nonce, sizeof g.nonce);
        g.seeded = true;
    }
    // Block 0 gives the next key (and 32 bytes of output); the output goes on from block 1.
    uint8_t block[64];
    NqChaCha20Block(g.key, 0, g.nonce, block);
    uint8_t next[32];
    memcpy(next, block, sizeof next);
    int32_t taken = length < 32 ? length : 32;
    memcpy(out, block + 32, size_t(taken));
    uint32_t counter = 1;
    for (int32_t at = taken; at < length; at += 64) {
        NqChaCha20Block(g.key, counter++, g.nonce, block);
        int32_t n = length - at < 64 ? length - at : 64;
        memcpy(out + at, block, size_t(n));
    }
    memcpy(g.key, next, sizeof g.key);
    NqBytesWipe(block, sizeof block);
    NqBytesWipe(next, sizeof next);
    lock.leave();
}
