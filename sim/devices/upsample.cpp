#include "sim/devices/upsample.h"

#include <cmath>

namespace sim {

namespace {

constexpr int kHalf = 16;      // input frames each side of the output's time
constexpr int kPhases = 512;   // table entries per input frame
constexpr double kCut = 0.95;  // of the input's Nyquist frequency

// h(x) for x = 0 .. kHalf in steps of 1 / kPhases (and one beyond, for the interpolation).
const std::vector<float>& taps() {
    static const std::vector<float> t = [] {
        std::vector<float> v(kHalf * kPhases + 2, 0.0f);
        for (int n = 0; n <= kHalf * kPhases; n++) {
            double x = double(n) / kPhases, u = x / kHalf;
            double sinc = n ? sin(M_PI * kCut * x) / (M_PI * kCut * x) : 1.0;
            double window = 0.42 + 0.5 * cos(M_PI * u) + 0.08 * cos(2 * M_PI * u);
            v[n] = float(kCut * sinc * window);
        }
        return v;
    }();
    return t;
}

float tap(double x) {
    const std::vector<float>& t = taps();
    double at = fabs(x) * kPhases;
    size_t n = size_t(at);
    if (n >= size_t(kHalf * kPhases)) return 0.0f;
    double f = at - double(n);
    return float(t[n] + (t[n + 1] - t[n]) * f);
}

int16_t clamp16(double v) {
    long s = lround(v);
    return int16_t(s > 32767 ? 32767 : s < -32768 ? -32768 : s);
}

} // namespace

Upsampler::Upsampler(uint32_t from, uint32_t to) : from_(from), to_(to) {
    taps();
}

// Output k lies at input time k * from / to; the inputs up to kHalf frames either side count.
uint32_t Upsampler::produce(uint64_t k) const {
    uint64_t scaled = k * from_;
    int64_t i = int64_t(scaled / to_);
    double frac = double(scaled % to_) / to_;
    double left = 0, right = 0;
    for (int64_t j = i - kHalf + 1; j <= i + kHalf; j++) {
        if (j < int64_t(base_) || j >= int64_t(base_ + held_.size())) continue; // silence
        uint32_t f = held_[size_t(j - int64_t(base_))];
        double w = tap(double(i - j) + frac);
        left += w * int16_t(f & 0xffff);
        right += w * int16_t(f >> 16);
    }
    return uint16_t(clamp16(left)) | uint32_t(uint16_t(clamp16(right))) << 16;
}

// Every output whose last input lies below available.
void Upsampler::emit(uint64_t available, std::vector<uint32_t>* out) {
    uint64_t total = (pushed_ * to_ + from_ - 1) / from_;
    while (next_ < total && (next_ * from_ / to_) + kHalf < available)
        out->push_back(produce(next_++));
    // Inputs no later output reaches go.
    uint64_t first = next_ * from_ / to_;
    uint64_t keep_from = first + 1 > uint64_t(kHalf) ? first + 1 - kHalf : 0;
    if (keep_from > base_ + 4096) {
        held_.erase(held_.begin(), held_.begin() + long(keep_from - base_));
        base_ = keep_from;
    }
}

void Upsampler::push(const uint32_t* frames, size_t count, std::vector<uint32_t>* out) {
    held_.insert(held_.end(), frames, frames + count);
    pushed_ += count;
    emit(pushed_, out);
}

void Upsampler::finish(std::vector<uint32_t>* out) {
    emit(~uint64_t(0) / 2, out);
}

} // namespace sim
