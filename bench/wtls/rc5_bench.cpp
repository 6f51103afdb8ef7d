// RC5-CBC of the crypto kit beside libcrypto++'s RC5 in CBC mode: 1 MB encrypted and decrypted
// with 16-byte keys, 12 and 16 rounds; prints our time over the peer's.
#include <benchmark/benchmark.h>

#include <cryptopp/modes.h>
#include <cryptopp/rc5.h>

#include <cstdint>
#include <vector>

#include "bench_report.h"
#include "kits/crypto/crypto_kit.h"

namespace {

constexpr size_t kSize = 1 << 20;
const uint8_t kKey[16] = {0x91, 0x5f, 0x46, 0x19, 0xbe, 0x41, 0xb2, 0x51,
                          0x63, 0x55, 0xa5, 0x01, 0x10, 0xa9, 0xce, 0x91};
const uint8_t kIv[8] = {1, 2, 3, 4, 5, 6, 7, 8};

std::vector<uint8_t>& input() {
    static std::vector<uint8_t> d = [] {
        std::vector<uint8_t> v(kSize);
        for (size_t i = 0; i < v.size(); i++) v[i] = uint8_t(i * 131 + 7);
        return v;
    }();
    return d;
}

void BM_rc5_cbc_ours(benchmark::State& state) {
    int rounds = int(state.range(0));
    bool decrypt = state.range(1) != 0;
    std::vector<uint8_t> out(kSize);
    for (auto _ : state) {
        CryptoRc5 c;
        CryptoRc5Init(&c, kCryptoRc5Version, rounds, 32, kKey, 16, kIv, decrypt);
        int32_t n = 0;
        CryptoRc5Cbc(&c, input().data(), int32_t(kSize), out.data(), int32_t(kSize), &n);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void BM_rc5_cbc_cryptopp(benchmark::State& state) {
    int rounds = int(state.range(0));
    bool decrypt = state.range(1) != 0;
    std::vector<uint8_t> out(kSize);
    CryptoPP::AlgorithmParameters params = CryptoPP::MakeParameters(CryptoPP::Name::Rounds(), rounds)(
        CryptoPP::Name::IV(), CryptoPP::ConstByteArrayParameter(kIv, 8));
    for (auto _ : state) {
        if (decrypt) {
            CryptoPP::CBC_Mode<CryptoPP::RC5>::Decryption d;
            d.SetKey(kKey, 16, params);
            d.ProcessData(out.data(), input().data(), kSize);
        } else {
            CryptoPP::CBC_Mode<CryptoPP::RC5>::Encryption e;
            e.SetKey(kKey, 16, params);
            e.ProcessData(out.data(), input().data(), kSize);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

BENCHMARK(BM_rc5_cbc_ours)->Args({12, 0})->Args({12, 1})->Args({16, 0})->Args({16, 1});
BENCHMARK(BM_rc5_cbc_cryptopp)->Args({12, 0})->Args({12, 1})->Args({16, 0})->Args({16, 1});

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv, "usage: bench_wtls_rc5 [benchmark options]\n"
                               "RC5-CBC of the crypto kit beside libcrypto++'s over 1 MB, 12 and 16\n"
                               "rounds, encryption and decryption; the ratio line is ours over theirs\n"
                               "for 16 rounds, encryption (target at most 1.5).\n"))
        return 0;
    run_benchmarks_with_ratio(argc, argv, "BM_rc5_cbc_ours/16/0", "BM_rc5_cbc_cryptopp/16/0",
                              "rc5 cbc ours/libcrypto++");
    return 0;
}
