// Parsers of the host files the media models read: the capture source's WAVE file and the
// camera's scene picture (PNG or JPEG).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// The first channel of a 16-bit PCM WAVE file; false with the reason when it is none.
bool wav_first_channel(const uint8_t* data, size_t size, std::vector<int16_t>* out,
                       std::string* why);

} // namespace sim
