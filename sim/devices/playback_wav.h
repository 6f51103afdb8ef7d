// The audio model's playback WAV: 16-bit stereo frames in the order the codec played them, in
// one file at the highest rate they came at. Frames at a lower rate are resampled up into the
// file's rate; frames at a higher one first resample what the file holds up to theirs. So the
// file lasts as long as what was played, and every part sounds at its own pitch.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/devices/upsample.h"

namespace sim {

class PlaybackWav {
  public:
    ~PlaybackWav() { close(); }
    // Ends the file in use and starts PATH anew at once, as a WAV file of no frames yet (an
    // empty path ends it and writes nothing); false, with the host's reason in *why, when PATH
    // cannot be written, the file in use staying in use.
    bool set_path(const std::string& path, std::string* why);
    // Frames played at rate.
    void write(const std::vector<uint32_t>& frames, uint32_t rate);
    // Ends the file with every frame owed.
    void close();

  private:
    bool open(uint32_t rate);
    // The rate a file of no frames yet names, until its first frames come.
    static constexpr uint32_t kFirstRate = 44100;
    void end_segment();
    void raise_rate(uint32_t rate);
    void append(const uint32_t* frames, size_t count);
    bool header();

    std::string path_;
    int fd_ = -1;
    uint32_t file_rate_ = 0, segment_rate_ = 0;
    uint64_t frames_ = 0;
    std::unique_ptr<Upsampler> up_; // while the segment's rate is below the file's
    std::vector<uint32_t> out_;
};

} // namespace sim
