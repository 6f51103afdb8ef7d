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
