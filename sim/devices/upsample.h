// Band-limited interpolation of 16-bit stereo frames (left in the low half of a word) from one
// rate up to a higher one: windowed-sinc taps over 16 input frames each side, read from a table
// by linear interpolation. Frames before the first pushed and after the last finished are
// silence, and a run of n frames becomes ceil(n * to / from) frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

class Upsampler {
  public:
    Upsampler(uint32_t from, uint32_t to);
    // Appends to out every frame whose inputs have all come.
    void push(const uint32_t* frames, size_t count, std::vector<uint32_t>* out);
    // Appends the frames still owed, as if silence followed the last input.
    void finish(std::vector<uint32_t>* out);

  private:
    uint32_t produce(uint64_t k) const;
    void emit(uint64_t available, std::vector<uint32_t>* out);

    uint32_t from_, to_;
    std::vector<uint32_t> held_; // inputs from index base_ on
    uint64_t base_ = 0;          // the input index of held_[0]
    uint64_t pushed_ = 0;        // inputs taken so far
    uint64_t next_ = 0;          // the next output frame
};

} // namespace sim
