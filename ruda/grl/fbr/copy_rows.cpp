// The run copy of opaque blits. A string move starts too slowly for rows of a few hundred bytes,
// and 16-byte moves leave half of a wide store port idle, so the run goes in blocks of four
// vectors, the last block overlapping the one before it.
#include "ruda/grl/fbr/copy_rows.h"

#include <cstring>

// Every vector helper is internal and inlined, so wide vectors never cross a call boundary.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

template <int Bytes> [[gnu::always_inline]] inline void move_block(u8* to, const u8* from) {
    using V [[gnu::vector_size(Bytes)]] = u32;
    V a, b, c, d;
    memcpy(&a, from, Bytes);
    memcpy(&b, from + Bytes, Bytes);
    memcpy(&c, from + 2 * Bytes, Bytes);
    memcpy(&d, from + 3 * Bytes, Bytes);
    memcpy(to, &a, Bytes);
    memcpy(to + Bytes, &b, Bytes);
    memcpy(to + 2 * Bytes, &c, Bytes);
    memcpy(to + 3 * Bytes, &d, Bytes);
}

template <int Bytes>
[[gnu::always_inline]] inline void copy_run(void* dst, const void* src, size_t n) {
    auto* d = static_cast<u8*>(dst);
    auto* s = static_cast<const u8*>(src);
    constexpr size_t kBlock = 4 * Bytes;
    if (n < kBlock) {
        // Runs of 64 bytes up to a wide block: two overlapping 16-byte blocks.
        move_block<16>(d, s);
        move_block<16>(d + n - 64, s + n - 64);
        return;
    }
    for (size_t i = 0; i + kBlock <= n; i += kBlock)
        move_block<Bytes>(d + i, s + i);
    move_block<Bytes>(d + n - kBlock, s + n - kBlock);
}

using RunFn = void (*)(void*, const void*, size_t);

void copy_run_default(void* dst, const void* src, size_t n) {
    copy_run<16>(dst, src, n);
}

#if defined(__x86_64__)
// Clears the vectors' upper halves before it returns, so that plain SSE code after it runs at
// its full speed.
[[gnu::target("avx2")]] void copy_run_avx2(void* dst, const void* src, size_t n) {
    copy_run<32>(dst, src, n);
    __builtin_ia32_vzeroupper();
}

RunFn pick_run() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? copy_run_avx2 : copy_run_default;
}
#else
RunFn pick_run() {
    return copy_run_default;
}
#endif

RunFn g_run = nullptr;

} // namespace

void fbr_copy_run(void* dst, const void* src, size_t n) {
    RunFn f = __atomic_load_n(&g_run, __ATOMIC_RELAXED);
    if (!f) {
        f = pick_run();
        __atomic_store_n(&g_run, f, __ATOMIC_RELAXED);
    }
    f(dst, src, n);
}

bool fbr_copy_run_by(u32 kind, void* dst, const void* src, size_t n) {
    RunFn f = kind == 0 ? copy_run_default : nullptr;
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (kind == 1 && __builtin_cpu_supports("avx2")) f = copy_run_avx2;
#endif
    if (f) f(dst, src, n);
    return f != nullptr;
}
