#include "sim/devices/playback_wav.h"

namespace sim {

namespace {

constexpr long kHeader = 44;

void put32(FILE* f, uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    fwrite(b, 1, 4, f);
}

} // namespace

void PlaybackWav::set_path(const std::string& path) {
    close();
    path_ = path;
}

bool PlaybackWav::open(uint32_t rate) {
    if (file_) return true;
    if (path_.empty()) return false;
    file_ = fopen(path_.c_str(), "w+b");
    if (!file_) return false;
    file_rate_ = segment_rate_ = rate;
    frames_ = 0;
    header();
    return true;
}

// A 16-bit stereo PCM header for the frames written so far.
void PlaybackWav::header() {
    uint32_t data = uint32_t(frames_ * 4);
    fseek(file_, 0, SEEK_SET);
    fwrite("RIFF", 1, 4, file_);
    put32(file_, 36 + data);
    fwrite("WAVEfmt ", 1, 8, file_);
    put32(file_, 16);
    put32(file_, 1 | 2u << 16); // PCM, two channels
    put32(file_, file_rate_);
    put32(file_, file_rate_ * 4);
    put32(file_, 4 | 16u << 16); // block align, bits
    fwrite("data", 1, 4, file_);
    put32(file_, data);
    fseek(file_, 0, SEEK_END);
}

void PlaybackWav::append(const uint32_t* frames, size_t count) {
    for (size_t i = 0; i < count; i++)
        put32(file_, frames[i]);
    frames_ += count;
}

// The resampled run of the segment's rate ends with the frames its filter still owes.
void PlaybackWav::end_segment() {
    if (!up_) return;
    out_.clear();
    up_->finish(&out_);
    append(out_.data(), out_.size());
    up_.reset();
}

// What the file holds so far, resampled up to rate in place.
void PlaybackWav::raise_rate(uint32_t rate) {
    std::vector<uint32_t> held(frames_);
    fseek(file_, kHeader, SEEK_SET);
    size_t got = 0;
    for (uint64_t i = 0; i < frames_; i++) {
        uint8_t b[4];
        if (fread(b, 1, 4, file_) != 4) break;
        held[got++] = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                      uint32_t(b[3]) << 24;
    }
    held.resize(got);
    Upsampler up(file_rate_, rate);
    out_.clear();
    up.push(held.data(), held.size(), &out_);
    up.finish(&out_);
    fseek(file_, kHeader, SEEK_SET);
    frames_ = 0;
    append(out_.data(), out_.size());
    file_rate_ = rate;
}

void PlaybackWav::write(const std::vector<uint32_t>& frames, uint32_t rate) {
    if (frames.empty() || !open(rate)) return;
    if (rate != segment_rate_) {
        end_segment();
        if (rate > file_rate_) raise_rate(rate);
        if (rate < file_rate_) up_ = std::make_unique<Upsampler>(rate, file_rate_);
        segment_rate_ = rate;
    }
    if (up_) {
        out_.clear();
        up_->push(frames.data(), frames.size(), &out_);
        append(out_.data(), out_.size());
    } else {
        append(frames.data(), frames.size());
    }
    header();
    fflush(file_);
}

void PlaybackWav::close() {
    if (!file_) return;
    end_segment();
    header();
    fclose(file_);
    file_ = nullptr;
}

} // namespace sim
