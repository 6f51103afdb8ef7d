// The value limits that every write checks (the asserts report the caller's fault; the answer
// refuses it).
#pragma once

#include <cstdint>
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/prov/config/nq_config.h"

// A string or header text: not nil, strlen at most 65535.
inline bool NqConfigTextAllowed(const char* value) {
    if (!NQ_CHECK_MSG(value != nullptr, "value != nil")) return false;
    return NQ_CHECK_MSG(strnlen(value, size_t(kNqConfigValueMax) + 1) <= size_t(kNqConfigValueMax),
                        "strlen(value) <= 65535");
}

// Data: not nil, at most 65535 bytes. No bytes at all is reported and left to the store.
inline bool NqConfigDataAllowed(const void* value, int32_t length) {
    if (!NQ_CHECK_MSG(value != nullptr, "value != nil")) return false;
    NQ_ASSERT_MSG(length <= kNqConfigValueMax && length > 0, "len <= 65535 && len > 0");
    return length >= 0 && length <= kNqConfigValueMax;
}
