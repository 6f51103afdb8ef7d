// The bank writer's compression: LZSS items as the engine reads them, and the delta coding.
#pragma once

#include <cstdint>
#include <vector>

// The LZSS stream of data: flag bytes (lowest bit first, set = literal) and two-byte
// big-endian copies ((length - 3) << 12 | (4096 - distance)).
std::vector<uint8_t> lzss_encode(const std::vector<uint8_t>& data);
// The inverse of the engine's delta decoding for the method (0 to 3).
void delta_encode(std::vector<uint8_t>& data, int method);
