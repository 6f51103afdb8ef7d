// The forms of a row routine and the choice among them: the portable form, and on x86-64 the
// AVX2 and AVX-512 forms where the processor has them. Form kinds: 0 portable, 1 AVX2,
// 2 AVX-512.
#pragma once

#include "ruda/port/types.h"

template <typename Fn> struct RowForms {
    Fn portable;
    Fn avx2;        // nullptr where the routine has no such form
    Fn avx512;      // nullptr where the routine has no such form
    bool avx512_bw; // the AVX-512 form uses the byte and word instructions too
};

// The form of the kind, or nullptr where the routine or the processor lacks it.
template <typename Fn> Fn row_form(const RowForms<Fn>& forms, u32 kind) {
    if (kind == 0) return forms.portable;
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (kind == 1 && forms.avx2 && __builtin_cpu_supports("avx2")) return forms.avx2;
    if (kind == 2 && forms.avx512 && __builtin_cpu_supports("avx512f") &&
        (!forms.avx512_bw || __builtin_cpu_supports("avx512bw")))
        return forms.avx512;
#endif
    return nullptr;
}

// The widest form the processor runs, chosen at the first call and kept in slot.
template <typename Fn> Fn row_form_best(Fn& slot, const RowForms<Fn>& forms) {
    Fn f = __atomic_load_n(&slot, __ATOMIC_RELAXED);
    if (f) return f;
    f = row_form(forms, 2);
    if (!f) f = row_form(forms, 1);
    if (!f) f = forms.portable;
    __atomic_store_n(&slot, f, __ATOMIC_RELAXED);
    return f;
}

// The forms of a routine made from its lane template: Row is the row at one lane count, always
// inlined into the form, so that its wide vectors never cross a call. Each wide form clears the
// vector registers' upper halves before it returns: left dirty, they slow down the plain SSE code
// that runs after it (measured: pixman's blend at twice its time).
template <auto Row, typename... A> void row_portable(A... a) {
    Row(a...);
}
#if defined(__x86_64__)
template <auto Row, typename... A> [[gnu::target("avx2")]] void row_avx2(A... a) {
    Row(a...);
    __builtin_ia32_vzeroupper();
}
template <auto Row, typename... A> [[gnu::target("avx512f")]] void row_avx512(A... a) {
    Row(a...);
    __builtin_ia32_vzeroupper();
}
template <auto Row, typename... A> [[gnu::target("avx512f,avx512bw")]] void row_avx512bw(A... a) {
    Row(a...);
    __builtin_ia32_vzeroupper();
}
#endif

template <typename Fn> struct RowFormsOf;
template <typename... A> struct RowFormsOf<void (*)(A...)> {
    using Fn = void (*)(A...);
    // Portable, Avx2 and Avx512: the row at the lane counts of the three forms; Bw: the AVX-512
    // form needs the byte and word instructions.
    template <Fn Portable, Fn Avx2, Fn Avx512, bool Bw> static constexpr RowForms<Fn> make() {
#if defined(__x86_64__)
        if constexpr (Bw)
            return {row_portable<Portable, A...>, row_avx2<Avx2, A...>,
                    row_avx512bw<Avx512, A...>, true};
        else
            return {row_portable<Portable, A...>, row_avx2<Avx2, A...>, row_avx512<Avx512, A...>,
                    false};
#else
        return {row_portable<Portable, A...>, nullptr, nullptr, Bw};
#endif
    }
    // The portable and AVX2 forms from the lane template, and an AVX-512 form written on its own
    // (x86-64 only; it needs the byte and word instructions).
    template <Fn Portable, Fn Avx2> static constexpr RowForms<Fn> make_wide([[maybe_unused]] Fn avx512) {
#if defined(__x86_64__)
        return {row_portable<Portable, A...>, row_avx2<Avx2, A...>, avx512, true};
#else
        return {row_portable<Portable, A...>, nullptr, nullptr, true};
#endif
    }
};

// A row through the widest form (chosen once, kept in slot).
template <typename Fn, typename... A> void row_run(Fn& slot, const RowForms<Fn>& forms, A... a) {
    row_form_best(slot, forms)(a...);
}

// A row through the form of the kind; false (nothing drawn) where the processor lacks it.
template <typename Fn, typename... A> bool row_run_by(const RowForms<Fn>& forms, u32 kind, A... a) {
    Fn f = row_form(forms, kind);
    if (f) f(a...);
    return f != nullptr;
}
