// Greedy LZSS over a 4096-byte window with hash chains of three-byte prefixes.
#include "tools/mkbank/bank_lzss.h"

#include <cstring>

namespace {

constexpr size_t kWindow = 4096;
constexpr size_t kMaxMatch = 18;
constexpr size_t kMinMatch = 3;
constexpr int kChain = 256;

uint32_t hash3(const uint8_t* p) {
    return (uint32_t(p[0]) << 16 ^ uint32_t(p[1]) << 8 ^ p[2]) * 2654435761u >> 18;
}

} // namespace

std::vector<uint8_t> lzss_encode(const std::vector<uint8_t>& in) {
    std::vector<uint8_t> out;
    std::vector<int64_t> head(1 << 14, -1), prev(in.size(), -1);
    size_t flag_at = 0;
    int items = 8;
    auto insert = [&](size_t i) {
        if (i + kMinMatch > in.size()) return;
        uint32_t h = hash3(&in[i]);
        prev[i] = head[h];
        head[h] = int64_t(i);
    };
    for (size_t i = 0; i < in.size();) {
        if (items == 8) {
            flag_at = out.size();
            out.push_back(0);
            items = 0;
        }
        size_t best = 0, best_from = 0;
        if (i + kMinMatch <= in.size()) {
            int64_t c = head[hash3(&in[i])];
            for (int n = 0; c >= 0 && n < kChain && i - size_t(c) <= kWindow; n++, c = prev[c]) {
                size_t len = 0, limit = std::min(kMaxMatch, in.size() - i);
                while (len < limit && in[size_t(c) + len] == in[i + len])
                    len++;
                if (len > best) {
                    best = len;
                    best_from = size_t(c);
                }
            }
        }
        if (best >= kMinMatch) {
            uint32_t w = uint32_t(best - kMinMatch) << 12 | (uint32_t(kWindow - (i - best_from)) & 0xFFF);
            out.push_back(uint8_t(w >> 8));
            out.push_back(uint8_t(w));
            for (size_t k = 0; k < best; k++)
                insert(i + k);
            i += best;
        } else {
            out[flag_at] |= uint8_t(1u << items);
            out.push_back(in[i]);
            insert(i);
            i++;
        }
        items++;
    }
    return out;
}

void delta_encode(std::vector<uint8_t>& d, int method) {
    if (method == 0 || method == 1) {
        size_t stride = method == 0 ? 1 : 2;
        for (size_t i = d.size(); i-- > stride;)
            d[i] = uint8_t(d[i] - d[i - stride]);
    } else if (method == 2 || method == 3) {
        size_t stride = method == 2 ? 1 : 2, count = d.size() / 2;
        auto get = [&](size_t i) { return int16_t(d[2 * i] | d[2 * i + 1] << 8); };
        for (size_t i = count; i-- > stride;) {
            int16_t v = int16_t(get(i) - get(i - stride));
            d[2 * i] = uint8_t(v);
            d[2 * i + 1] = uint8_t(uint16_t(v) >> 8);
        }
    }
}
