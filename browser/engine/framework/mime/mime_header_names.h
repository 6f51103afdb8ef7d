// The header-name table of the header lists.
#pragma once

#include <cstdint>

constexpr int32_t kMimeHeaderIdCount = 127;
extern const char* const kMimeHeaderNames[kMimeHeaderIdCount];
extern const uint8_t kMimeHeaderNameLengths[kMimeHeaderIdCount];
