// The security accelerators: the MD5/SHA-1 hash engine at 0xFFFE3000, the DES/triple-DES engine
// at 0xFFFE3400 and the random-number generator at 0xFFFE3800 (see devices.h).
#include <openssl/des.h>
#include <openssl/md5.h>
#include <openssl/sha.h>
#include <sys/random.h>

#include <cstring>

#include "ruda/omap/board/board_regs.h"
#include "ruda/omap/engines/engines_regs.h"
#include "sim/devices/devices.h"
#include "sim/internal.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace sim {

namespace {

// Hash engine.

struct HashEngine {
    uint32_t digest[5];
    uint32_t ctrl;       // the mode bits and the byte count of the run
    uint32_t count;      // bytes of the run
    uint32_t fed;        // bytes fed so far
    uint32_t state[5];   // the running state of the run
    uint8_t block[64];
    unsigned block_len;
    uint32_t data[16];   // the data registers as last written
    bool busy, done;
    unsigned stray;      // final partial words that carried bytes past the run's count
} g_hash;

void transform(HashEngine& h, const uint8_t* block) {
    if (h.ctrl & HASH_SHA1) {
        SHA_CTX c{};
        c.h0 = h.state[0], c.h1 = h.state[1], c.h2 = h.state[2], c.h3 = h.state[3], c.h4 = h.state[4];
        SHA1_Transform(&c, block);
        h.state[0] = c.h0, h.state[1] = c.h1, h.state[2] = c.h2, h.state[3] = c.h3, h.state[4] = c.h4;
    } else {
        MD5_CTX c{};
        c.A = h.state[0], c.B = h.state[1], c.C = h.state[2], c.D = h.state[3];
        MD5_Transform(&c, block);
        h.state[0] = c.A, h.state[1] = c.B, h.state[2] = c.C, h.state[3] = c.D;
    }
}

void hash_bytes(HashEngine& h, const uint8_t* p, unsigned n) {
    while (n) {
        unsigned take = 64 - h.block_len < n ? 64 - h.block_len : n;
        memcpy(h.block + h.block_len, p, take);
        h.block_len += take;
        p += take;
        n -= take;
        if (h.block_len == 64) {
            transform(h, h.block);
            h.block_len = 0;
        }
    }
}

void hash_finish(HashEngine& h) {
    if (h.ctrl & HASH_FINISH) {
        uint64_t bits = uint64_t(h.count) * 8;
        uint8_t pad[72] = {0x80};
        unsigned padlen = (h.block_len < 56 ? 56 : 120) - h.block_len;
        uint8_t len[8];
        for (int i = 0; i < 8; i++)
            len[i] = uint8_t((h.ctrl & HASH_SHA1) ? bits >> (56 - 8 * i) : bits >> (8 * i));
        hash_bytes(h, pad, padlen);
        hash_bytes(h, len, 8);
    }
    // A run that is neither whole blocks nor finished leaves its tail unhashed, as the engine does.
    memcpy(h.digest, h.state, sizeof h.state);
    h.busy = false;
    h.done = true;
}

void hash_feed(HashEngine& h, uint32_t word) {
    if (!h.busy) return;
    unsigned n = h.count - h.fed < 4 ? h.count - h.fed : 4;
    if (n < 4 && (word >> (8 * n)) != 0) h.stray++;
    uint8_t b[4];
    memcpy(b, &word, 4);
    hash_bytes(h, b, n);
    h.fed += n;
    if (h.fed >= h.count) hash_finish(h);
}

void hash_start(HashEngine& h, uint32_t ctrl) {
    if (ctrl & HASH_CONTROL_DONE) { // reset
        h.busy = h.done = false;
        h.block_len = 0;
        return;
    }
    static const uint32_t kMd5[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
    static const uint32_t kSha1[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    h.ctrl = ctrl;
    h.count = ctrl >> HASH_CONTROL_COUNT_SHIFT;
    h.fed = 0;
    h.block_len = 0;
    h.done = false;
    h.busy = true;
    if (ctrl & HASH_INIT)
        memcpy(h.state, (ctrl & HASH_SHA1) ? kSha1 : kMd5, (ctrl & HASH_SHA1) ? 20 : 16);
    else memcpy(h.state, h.digest, sizeof h.state);
    if (h.count == 0) hash_finish(h);
}

uint32_t hash_read(void*, uint32_t off, unsigned) {
    models_lock();
    uint32_t v = 0;
    if (off < HASH_CONTROL)
        v = g_hash.digest[off / 4];
    else if (off == HASH_CONTROL)
        v = (g_hash.ctrl & ~HASH_CONTROL_DONE) | (g_hash.done ? HASH_CONTROL_DONE : 0);
    else if (off >= HASH_DATA && off < HASH_DATA_END)
        v = g_hash.data[(off - HASH_DATA) / 4];
    models_unlock();
    return v;
}

void hash_write(void*, uint32_t off, uint32_t value, unsigned) {
    models_lock();
    HashEngine& h = g_hash;
    if (off < HASH_CONTROL) {
        h.digest[off / 4] = value;
    } else if (off == HASH_CONTROL) {
        hash_start(h, value);
    } else if (off >= HASH_DATA && off < HASH_DATA_END) {
        unsigned i = (off - HASH_DATA) / 4;
        h.data[i] = value;
        // A run of exactly one block takes the sixteen registers, written in order; any other
        // run takes its data word by word through the first one.
        if (h.busy && h.count == 64) {
            if (i == 15) {
                uint8_t block[64];
                memcpy(block, h.data, 64);
                hash_bytes(h, block, 64);
                h.fed = 64;
                hash_finish(h);
            }
        } else if (i == 0) {
            hash_feed(h, value);
        }
    }
    models_unlock();
}

const DeviceOps kHashOps = {hash_read, hash_write};

// DES engine.
struct DesEngine {
    uint32_t key[6];  // KEY1 low, high, KEY2 low, high, KEY3 low, high
    uint32_t ctrl;
    uint32_t data[2];
    bool out_ready;
} g_des;

DES_key_schedule schedule(const uint32_t* kw) {
    // The key's high word holds its first four bytes, most significant first.
    DES_cblock k;
    for (int i = 0; i < 4; i++) {
        k[i] = uint8_t(kw[1] >> (24 - 8 * i));
        k[4 + i] = uint8_t(kw[0] >> (24 - 8 * i));
    }
    DES_key_schedule s;
    DES_set_key_unchecked(&k, &s);
    return s;
}

void des_run(DesEngine& d) {
    // The data words hold the block's bytes in memory order.
    DES_cblock in, out;
    memcpy(in, d.data, 8);
    int enc = (d.ctrl & DES_CONTROL_DECRYPT) ? DES_DECRYPT : DES_ENCRYPT;
    DES_key_schedule k1 = schedule(d.key), k2 = schedule(d.key + 2), k3 = schedule(d.key + 4);
    if (d.ctrl & DES_CONTROL_TRIPLE)
        DES_ecb3_encrypt(&in, &out, &k1, &k2, &k3, enc);
    else DES_ecb_encrypt(&in, &out, &k1, enc);
    memcpy(d.data, out, 8);
    d.out_ready = true;
}

uint32_t des_read(void*, uint32_t off, unsigned) {
    models_lock();
    DesEngine& d = g_des;
    uint32_t v = 0;
    if (off < DES_CONTROL)
        v = d.key[off / 4];
    else if (off == DES_CONTROL)
        v = (d.ctrl & (DES_CONTROL_DECRYPT | DES_CONTROL_TRIPLE)) |
            (d.out_ready ? DES_CONTROL_OUT_READY : DES_CONTROL_IN_READY);
    else if (off == DES_DATA_LOW)
        v = d.data[0];
    else if (off == DES_DATA_HIGH) {
        v = d.data[1];
        d.out_ready = false;  // the block is taken: ready for input
    }
    models_unlock();
    return v;
}

void des_write(void*, uint32_t off, uint32_t value, unsigned) {
    models_lock();
    DesEngine& d = g_des;
    if (off < DES_CONTROL)
        d.key[off / 4] = value;
    else if (off == DES_CONTROL)
        d.ctrl = value & (DES_CONTROL_DECRYPT | DES_CONTROL_TRIPLE);
    else if (off == DES_DATA_LOW)
        d.data[0] = value;
    else if (off == DES_DATA_HIGH)
        d.data[1] = value;
    else if (off == DES_MASK && value == DES_MASK_RUN)
        des_run(d);
    models_unlock();
}

const DeviceOps kDesOps = {des_read, des_write};

// Random-number generator: busy for two status reads after each word taken.
struct Rng {
    unsigned busy_reads;
} g_rng;

uint32_t rng_read(void*, uint32_t off, unsigned) {
    models_lock();
    uint32_t v = 0;
    if (off == RNG_OUTPUT) {
        if (getrandom(&v, sizeof v, 0) != sizeof v) fatal("random-number generator: no host entropy");
        g_rng.busy_reads = 2;
    } else if (off == RNG_STATUS && g_rng.busy_reads) {
        g_rng.busy_reads--;
        v = RNG_BUSY;
    }
    models_unlock();
    return v;
}

void rng_write(void*, uint32_t, uint32_t, unsigned) {}

const DeviceOps kRngOps = {rng_read, rng_write};

}  // namespace

unsigned hash_engine_stray_words() {
    return g_hash.stray;
}

void engines_init() {
    memset(&g_hash, 0, sizeof g_hash);
    memset(&g_des, 0, sizeof g_des);
    g_rng.busy_reads = 2;
    map_device(regblock::hash_engine.phys, HASH_DATA_END, &kHashOps, nullptr, "hash engine");
    map_device(regblock::des_engine.phys, DES_SIZE, &kDesOps, nullptr, "DES engine");
    map_device(regblock::rng.phys, RNG_SIZE, &kRngOps, nullptr, "random-number generator");
}

}  // namespace sim
