// "snd " and "INST" resources for the instrument tests, built field by field.
#pragma once

#include <string>
#include <vector>

#include "ruda/port/types.h"

namespace ibank {

inline std::string be16(u32 v) {
    return std::string{char(v >> 8), char(v)};
}

inline std::string be32(u32 v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// Format 3, the engine's header, 16-bit mono samples.
inline std::string sample16(const std::vector<s16>& pcm, u32 rate_hz, u32 root, u32 loop_start = 0,
                            u32 loop_end = 0) {
    std::string s = be16(3) + "none" + be32(rate_hz << 16) + be32(u32(pcm.size())) +
                    be32(u32(pcm.size() * 2)) + be32(loop_start) + be32(loop_end) + be16(root) +
                    be16(1) + be16(16);
    s.resize(2 + 124, '\0');
    for (s16 v : pcm)
        s += be16(u16(v));
    return s;
}

// Format 1 with one data format and no commands, a standard header over 8-bit mono samples.
inline std::string sample8_format1(const std::string& pcm, u32 rate16, u32 base_note) {
    std::string s = be16(1) + be16(1) + std::string(6, '\0') + be16(0);
    s += be32(0) + be32(u32(pcm.size())) + be32(rate16) + be32(0) + be32(0);
    s += char(0);
    s += char(base_note);
    return s + pcm;
}

struct Split {
    u8 low, high;
    u16 sample;
};

// An "INST" resource; tags (already encoded, `count` of them) make it extended.
inline std::string instrument(u16 sample, u16 root, u8 flags5 = 0, u8 flags6 = 0,
                              const std::vector<Split>& splits = {}, const std::string& tags = "",
                              u32 count = 0, u16 adjust = 0, u16 volume = 100, u8 hook = 0) {
    if (!tags.empty() || count) flags5 |= 2;
    std::string s = be16(sample) + be16(root) + char(0) + char(flags5) + char(flags6) + char(hook) +
                    be16(adjust) + be16(volume) + be16(u32(splits.size()));
    for (const Split& sp : splits)
        s += std::string{char(sp.low), char(sp.high)} + be16(sp.sample) + be16(0) + be16(100);
    if (flags5 & 2)
        s +=
            be16(0x8000) + be16(0) + char(0) + char(0) + std::string(12, '\0') + char(count) + tags;
    return s;
}

struct Stage {
    s32 level, time;
    const char* flag;
};

inline std::string stages(const std::vector<Stage>& st) {
    std::string s(1, char(st.size()));
    for (const Stage& x : st)
        s += be32(u32(x.level)) + be32(u32(x.time)) + x.flag;
    return s;
}

inline std::string adsr(const std::vector<Stage>& st) {
    return "ADSR" + stages(st);
}

inline std::string lfo(const char* dest, const char* wave, u32 period, s32 steady, s32 depth) {
    return std::string(dest) + stages({{0x10000, 0, "LAST"}}) + be32(period) + wave +
           be32(u32(steady)) + be32(u32(depth));
}

inline std::string curve(const char* src, const char* dest,
                         const std::vector<std::pair<u8, s16>>& points) {
    std::string s = std::string(src) + dest + char(points.size());
    for (auto [k, v] : points)
        s += char(k) + be16(u16(v));
    return s;
}

} // namespace ibank
