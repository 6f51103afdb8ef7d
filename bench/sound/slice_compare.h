// What the sound benchmarks with a C peer share: the engine's slice of 16-bit stereo frames
// printed by the kernel as one line of hex words, read back on the host, and the correlation of
// one channel of it with the peer's own slice of the same frames: the two sides mix the same
// sources when it is close to 1, whatever their gains.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ruda/port/print/print.h"

// In the kernel: "TAG w0 w1 ..." of a slice's frames (the left word in the upper half).
inline void slice_print(const char* tag, const uint32_t* frames, unsigned n) {
    kprintf("%s", tag);
    for (unsigned i = 0; i < n; i++)
        kprintf(" %x", frames[i]);
    kprintf("\n");
}

// On the host: the left channel of the slice the kernel printed under TAG, empty without one.
inline std::vector<int16_t> slice_left(const std::string& output, const char* tag) {
    std::vector<int16_t> left;
    size_t at = output.find(std::string(tag) + " ");
    if (at == std::string::npos) return left;
    const char* p = output.c_str() + at + std::string(tag).size();
    while (*p == ' ') {
        char* end;
        unsigned long w = strtoul(p + 1, &end, 16);
        if (end == p + 1) break;
        left.push_back(int16_t(uint16_t(w >> 16)));
        p = end;
    }
    return left;
}

// The correlation of two equally long signals (0 when either is silent).
inline double slice_correlation(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); i++) {
        ma += a[i];
        mb += b[i];
    }
    ma /= double(a.size());
    mb /= double(b.size());
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); i++) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// The best correlation of a with b shifted by up to max_lag frames either way (over the frames
// both have), and that shift in *lag: for sources that start a few frames apart.
inline double slice_best_correlation(const std::vector<int16_t>& a, const std::vector<int16_t>& b,
                                     int max_lag, int* lag) {
    double best = 0;
    *lag = 0;
    int n = int(a.size());
    if (n == 0 || b.size() != a.size()) return 0;
    for (int d = -max_lag; d <= max_lag; d++) {
        int from = d < 0 ? -d : 0, to = d > 0 ? n - d : n;
        if (to - from < n / 2) continue;
        std::vector<int16_t> x(a.begin() + from, a.begin() + to),
            y(b.begin() + from + d, b.begin() + to + d);
        double r = slice_correlation(x, y);
        if (r > best) {
            best = r;
            *lag = d;
        }
    }
    return best;
}
