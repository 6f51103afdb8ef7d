// Copies of pixel runs that do not overlap, in the widest vector moves the processor has.
#pragma once

#include <cstddef>

#include "ruda/port/types.h"

// n bytes (n >= 64) from src to dst; the two runs must not overlap.
void fbr_copy_run(void* dst, const void* src, size_t n);

// The same through one form: 0 the portable one (16-byte moves), 1 the x86 AVX2 one (32-byte
// moves); false (nothing copied) where the processor lacks the form.
bool fbr_copy_run_by(u32 kind, void* dst, const void* src, size_t n);
