// The run copy of opaque blits. A string move starts too slowly for rows of a few hundred bytes,
// and 16-byte moves leave half of a wide store port idle, so the run goes in blocks of four
// vectors, the last block overlapping the one before it.
#include "ruda/grl/fbr/copy_rows.h"

#include <cstring>

#include "ruda/grl/fbr/row_forms.h"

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
#endif

constexpr RowForms<RunFn> kForms = {
    copy_run_default,
#if defined(__x86_64__)
    copy_run_avx2,
    nullptr,
#else
    nullptr,
    nullptr,
#endif
    false,
};

RunFn g_run = nullptr;

} // namespace

void fbr_copy_run(void* dst, const void* src, size_t n) {
    row_form_best(g_run, kForms)(dst, src, n);
}

bool fbr_copy_run_by(u32 kind, void* dst, const void* src, size_t n) {
    RunFn f = row_form(kForms, kind);
    if (f) f(dst, src, n);
    return f != nullptr;
}
