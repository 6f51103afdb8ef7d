#include "sim/devices/playback_wav.h"

#include <errno.h>
#include <fcntl.h>
#include <cstring>
#include <unistd.h>

namespace sim {

namespace {

constexpr off_t kHeader = 44;

void put32(uint8_t* b, uint32_t v) {
    b[0] = uint8_t(v), b[1] = uint8_t(v >> 8), b[2] = uint8_t(v >> 16), b[3] = uint8_t(v >> 24);
}

} // namespace

bool PlaybackWav::set_path(const std::string& path, std::string* why) {
    if (path.empty()) {
        close();
        path_.clear();
        return true;
    }
    // The new file first: one that cannot be written leaves the file in use as it is.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *why = path + ": " + strerror(errno);
        return false;
    }
    close();
    path_ = path;
    fd_ = fd;
    file_rate_ = segment_rate_ = kFirstRate;
    frames_ = 0;
    if (!header()) {
        *why = path + ": " + strerror(errno ? errno : EIO);
        ::close(fd_);
        fd_ = -1;
        path_.clear();
        return false;
    }
    return true;
}

// The file of the path in use, opened again when it was ended (a rate's first frames after a
// close keep the path).
bool PlaybackWav::open(uint32_t rate) {
    if (fd_ >= 0) {
        // A file of no frames yet takes the rate of its first ones.
        if (frames_ == 0 && !up_) file_rate_ = segment_rate_ = rate;
        return true;
    }
    if (path_.empty()) return false;
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) return false;
    file_rate_ = segment_rate_ = rate;
    frames_ = 0;
    header();
    return true;
}

// A 16-bit stereo PCM header for the frames written so far; false when it was not written.
bool PlaybackWav::header() {
    uint32_t data = uint32_t(frames_ * 4);
    uint8_t h[kHeader];
    memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + data);
    memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put32(h + 20, 1 | 2u << 16); // PCM, two channels
    put32(h + 24, file_rate_);
    put32(h + 28, file_rate_ * 4);
    put32(h + 32, 4 | 16u << 16); // block align, bits
    memcpy(h + 36, "data", 4);
    put32(h + 40, data);
    return pwrite(fd_, h, sizeof h, 0) == ssize_t(sizeof h); // a full disk loses the file
}

void PlaybackWav::append(const uint32_t* frames, size_t count) {
    std::vector<uint8_t> b(count * 4);
    for (size_t i = 0; i < count; i++)
        put32(&b[i * 4], frames[i]);
    off_t at = kHeader + off_t(frames_ * 4);
    for (size_t done = 0; done < b.size();) {
        ssize_t n = pwrite(fd_, b.data() + done, b.size() - done, at + off_t(done));
        if (n <= 0) break;
        done += size_t(n);
    }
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
    std::vector<uint8_t> b(frames_ * 4);
    size_t got = 0;
    while (got < b.size()) {
        ssize_t n = pread(fd_, b.data() + got, b.size() - got, kHeader + off_t(got));
        if (n <= 0) break;
        got += size_t(n);
    }
    std::vector<uint32_t> held(got / 4);
    for (size_t i = 0; i < held.size(); i++)
        held[i] = uint32_t(b[i * 4]) | uint32_t(b[i * 4 + 1]) << 8 |
                  uint32_t(b[i * 4 + 2]) << 16 | uint32_t(b[i * 4 + 3]) << 24;
    Upsampler up(file_rate_, rate);
    out_.clear();
    up.push(held.data(), held.size(), &out_);
    up.finish(&out_);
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
}

void PlaybackWav::close() {
    if (fd_ < 0) return;
    end_segment();
    header();
    ::close(fd_);
    fd_ = -1;
}

} // namespace sim
