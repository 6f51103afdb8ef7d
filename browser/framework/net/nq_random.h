// The suite's pseudo-random byte source.
#pragma once

#include <cstdint>

void NqRandomFill(void* buffer, int32_t length);
