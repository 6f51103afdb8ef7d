// Kernel error codes: a call returns its result or an ErrorCode in its place (also in place of a
// pointer). A value is an error when, read as a signed number, it is below -0x7F000000.
#pragma once

#include "ruda/port/types.h"

using ErrorCode = u32;

constexpr bool is_error(u32 v) { return s32(v) < -0x7F000000; }
inline bool is_error_ptr(const void* p) { return is_error(u32(reinterpret_cast<uptr>(p))); }
