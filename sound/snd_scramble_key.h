// The running key of scrambled resources and texts: the state starts at the seed; each stored
// byte c gives the plain byte c ^ (state >> 8) and moves the state to (c + state) * K1 + K2
// (16 bits). A stored bank reads only with the values it was written with.
#pragma once

#include <cstdint>

constexpr uint16_t kSndScrambleSeed = 0x3B71;
constexpr uint16_t kSndScrambleK1 = 0x6E2D;
constexpr uint16_t kSndScrambleK2 = 0x1F93;

constexpr uint16_t snd_scrambleNext(uint16_t state, uint8_t stored) {
    return uint16_t((stored + state) * kSndScrambleK1 + kSndScrambleK2);
}
