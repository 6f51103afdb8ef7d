// ModPow.java's work with OpenSSL's BN_mod_exp: the same three 1024-bit operands from the same
// generator, n chained modular powers from a fixed start, and the same hash of the values
// (BigInteger.hashCode's), so that the results can be compared. Two powers warm up, then n are
// timed: prints "modpow result H us T".
//
// usage: modpow_peer N
#include <openssl/bn.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

uint64_t g_state;

// ModPow.bits1024: 128 bytes of the generator, the top bit set.
BIGNUM* bits1024() {
    unsigned char b[128];
    for (unsigned i = 0; i < sizeof b; i++) {
        g_state ^= g_state << 13;
        g_state ^= g_state >> 7;
        g_state ^= g_state << 17;
        b[i] = static_cast<unsigned char>(g_state);
    }
    b[0] |= 0x80;
    return BN_bin2bn(b, sizeof b, nullptr);
}

// BigInteger.hashCode of a non-negative value: over its 32-bit words, the most significant first.
int32_t java_hash(const BIGNUM* x) {
    unsigned char b[256];
    int n = BN_bn2bin(x, b);
    uint32_t h = 0;
    int first = n % 4 ? n % 4 : 4;
    for (int at = 0; at < n;) {
        int len = at == 0 ? first : 4;
        uint32_t word = 0;
        for (int i = 0; i < len; i++)
            word = word << 8 | b[at + i];
        h = 31 * h + word;
        at += len;
    }
    return n ? int32_t(h) : 0;
}

int32_t mod_pows(int n, BN_CTX* ctx) {
    g_state = 0x853c49e6748fea9bull;
    BIGNUM* m = bits1024();
    BN_set_bit(m, 0);
    BIGNUM* e = bits1024();
    BIGNUM* x = bits1024();
    BN_nnmod(x, x, m, ctx);
    uint32_t h = 0;
    for (int i = 0; i < n; i++) {
        if (!BN_mod_exp(x, x, e, m, ctx)) {
            fputs("modpow_peer: BN_mod_exp failed\n", stderr);
            exit(1);
        }
        h = h * 31 + uint32_t(java_hash(x));
    }
    BN_free(m);
    BN_free(e);
    BN_free(x);
    return int32_t(h);
}

double now_us() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

} // namespace

int main(int argc, char** argv) {
    char* end = nullptr;
    long n = argc == 2 ? strtol(argv[1], &end, 10) : 0;
    if (argc != 2 || *end || n < 1 || n > 1000000) {
        fputs("usage: modpow_peer N\nN chained 1024-bit modular powers of ModPow.java's operands "
              "with OpenSSL's\nBN_mod_exp; prints \"modpow result H us T\".\n",
              argc == 2 && (!strcmp(argv[1], "-h") || !strcmp(argv[1], "--help")) ? stdout : stderr);
        return argc == 2 && (!strcmp(argv[1], "-h") || !strcmp(argv[1], "--help")) ? 0 : 2;
    }
    BN_CTX* ctx = BN_CTX_new();
    mod_pows(2, ctx);
    double start = now_us();
    int32_t h = mod_pows(int(n), ctx);
    double us = now_us() - start;
    printf("modpow result %d us %.0f\n", h, us);
    BN_CTX_free(ctx);
    return 0;
}
