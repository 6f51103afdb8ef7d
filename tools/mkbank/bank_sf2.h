// The bank's samples and instruments as a SoundFont 2 file, so that another synthesiser plays
// the same sounds: one preset per instrument id below 128 (bank 0, program = id).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sf2 {

struct Sample {
    int32_t id;
    std::vector<int16_t> pcm; // mono (the left channel of a stereo sample)
    uint32_t rate;
    uint32_t root;
    uint32_t loop_start, loop_end; // frames, end exclusive; equal: no loop
};

struct Stage {
    long level, time; // 4096 = full; microseconds
    std::string flag;
};

struct Lfo {
    std::string destination, wave;
    long period, steady, depth;
};

struct Zone {
    int low, high;
    int32_t sample;
};

struct Instrument {
    int32_t id;
    std::string name;
    uint32_t root; // the instrument's root key (60: the sample's own)
    bool own_rate;
    std::vector<Zone> zones;
    std::vector<Stage> stages;
    std::vector<Lfo> lfos;
};

// The file's bytes, or an error text in `error`.
std::vector<uint8_t> write(const std::vector<Sample>& samples,
                           const std::vector<Instrument>& instruments, std::string* error);

} // namespace sf2
