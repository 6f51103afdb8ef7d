// Throughput of the kernel library beside its peers on the same inputs: the print engine beside
// the C library's snprintf, MD5, SHA-1 and AES beside OpenSSL's scalar code (the program runs
// itself again with OPENSSL_ia32cap=0 when that is not set, since OpenSSL reads it as it loads).
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ruda/port/crypto/aes.h"
#include "ruda/port/crypto/md5.h"
#include "ruda/port/crypto/sha1.h"
#include "ruda/port/print/print.h"

namespace {

// --- formatting ------------------------------------------------------------------------------

template <typename Fn> void format_cases(benchmark::State& state, Fn fn) {
    char buf[256];
    long long big = 1234567890123LL;
    for (auto _ : state) {
        fn(buf, int(sizeof buf), "%5d|%-5d|%05d|%#x", 42, -42, 7, 255);
        fn(buf, int(sizeof buf), "%lld %s %.3s %10s", big, "text", "abcdef", "right");
        fn(buf, int(sizeof buf), "plain text without conversions, a little longer", 0);
        benchmark::DoNotOptimize(buf);
    }
    state.SetItemsProcessed(state.iterations() * 3);
}

void BM_format_ksnprintf(benchmark::State& state) {
    format_cases(state, [](char* b, int n, const char* f, auto... a) { ksnprintf(b, n, f, a...); });
}
void BM_format_host_snprintf(benchmark::State& state) {
    format_cases(state,
                 [](char* b, int n, const char* f, auto... a) { snprintf(b, size_t(n), f, a...); });
}
BENCHMARK(BM_format_ksnprintf);
BENCHMARK(BM_format_host_snprintf);

// --- digests ---------------------------------------------------------------------------------

const std::vector<u8>& buffer() {
    static std::vector<u8> data = [] {
        std::vector<u8> d(1 << 16);
        for (size_t i = 0; i < d.size(); i++)
            d[i] = u8(i * 131 + 7);
        return d;
    }();
    return data;
}

void BM_md5_kernel(benchmark::State& state) {
    u8 out[16];
    for (auto _ : state)
        md5(out, buffer().data(), u32(buffer().size()));
    benchmark::DoNotOptimize(out);
    state.SetBytesProcessed(state.iterations() * s64(buffer().size()));
}

void BM_sha1_kernel(benchmark::State& state) {
    u8 out[20];
    for (auto _ : state)
        sha1(out, buffer().data(), u32(buffer().size()));
    benchmark::DoNotOptimize(out);
    state.SetBytesProcessed(state.iterations() * s64(buffer().size()));
}

void openssl_digest(benchmark::State& state, const EVP_MD* md) {
    u8 out[EVP_MAX_MD_SIZE];
    unsigned len;
    for (auto _ : state)
        EVP_Digest(buffer().data(), buffer().size(), out, &len, md, nullptr);
    benchmark::DoNotOptimize(out);
    state.SetBytesProcessed(state.iterations() * s64(buffer().size()));
}

void BM_md5_openssl(benchmark::State& state) {
    openssl_digest(state, EVP_md5());
}
void BM_sha1_openssl(benchmark::State& state) {
    openssl_digest(state, EVP_sha1());
}
BENCHMARK(BM_md5_kernel);
BENCHMARK(BM_md5_openssl);
BENCHMARK(BM_sha1_kernel);
BENCHMARK(BM_sha1_openssl);

// --- AES (ECB over the same buffer) ----------------------------------------------------------

const u8 kKey[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                     17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

void BM_aes_kernel(benchmark::State& state) {
    u32 rk[AES_MAX_ROUND_KEY_WORDS], rounds;
    aes_set_key(rk, &rounds, kKey, u32(state.range(0)), 1);
    std::vector<u8> out(buffer().size());
    for (auto _ : state)
        for (u32 off = 0; off < buffer().size(); off += AES_BLOCK)
            aes_block(rk, rounds, 1, buffer().data(), off, out.data(), off);
    benchmark::DoNotOptimize(out.data());
    state.SetBytesProcessed(state.iterations() * s64(buffer().size()));
}

void BM_aes_openssl(benchmark::State& state) {
    const EVP_CIPHER* cipher = state.range(0) == 16   ? EVP_aes_128_ecb()
                               : state.range(0) == 24 ? EVP_aes_192_ecb()
                                                      : EVP_aes_256_ecb();
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, cipher, nullptr, kKey, nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    std::vector<u8> out(buffer().size());
    int len;
    for (auto _ : state)
        EVP_EncryptUpdate(ctx, out.data(), &len, buffer().data(), int(buffer().size()));
    EVP_CIPHER_CTX_free(ctx);
    benchmark::DoNotOptimize(out.data());
    state.SetBytesProcessed(state.iterations() * s64(buffer().size()));
}
BENCHMARK(BM_aes_kernel)->Arg(16)->Arg(24)->Arg(32);
BENCHMARK(BM_aes_openssl)->Arg(16)->Arg(24)->Arg(32);

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++)
        if (!strcmp(argv[i], "--help")) {
            std::printf("usage: bench_kernel_lib [benchmark options]\n"
                        "The print engine beside snprintf; MD5, SHA-1 and AES beside OpenSSL's\n"
                        "scalar code (OPENSSL_ia32cap=0).\n");
            return 0;
        }
    if (!getenv("OPENSSL_ia32cap")) {
        setenv("OPENSSL_ia32cap", "0", 1);
        execv("/proc/self/exe", argv);
        std::perror("bench_kernel_lib: exec");
        return 1;
    }
    benchmark::AddCustomContext("OPENSSL_ia32cap", getenv("OPENSSL_ia32cap"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
