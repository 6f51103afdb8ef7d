#include "tools/grlscene/region_build.h"

#include <algorithm>

std::vector<s16> region_from_boxes(const std::vector<GrlBox>& in) {
    std::vector<GrlBox> boxes;
    for (const GrlBox& b : in)
        if (b.x1 > b.x0 && b.y1 > b.y0) boxes.push_back(b);
    std::vector<s16> out = {6, 0, 0, 0, 0, 0};
    if (boxes.empty()) return out;
    std::vector<s32> ys;
    for (const GrlBox& b : boxes) {
        ys.push_back(b.y0);
        ys.push_back(b.y1);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    s32 bx0 = 0x7FFFFFFF, by0 = 0x7FFFFFFF, bx1 = -0x7FFFFFFF, by1 = -0x7FFFFFFF;
    std::vector<std::pair<s32, s32>> prev;
    size_t prev_at = 0;
    for (size_t i = 0; i + 1 < ys.size(); i++) {
        s32 y0 = ys[i], y1 = ys[i + 1];
        std::vector<std::pair<s32, s32>> spans;
        for (const GrlBox& b : boxes)
            if (b.y0 <= y0 && b.y1 >= y1) spans.push_back({b.x0, b.x1});
        std::sort(spans.begin(), spans.end());
        std::vector<std::pair<s32, s32>> merged;
        for (auto& s : spans) {
            if (!merged.empty() && s.first <= merged.back().second)
                merged.back().second = std::max(merged.back().second, s.second);
            else
                merged.push_back(s);
        }
        if (merged.empty()) {
            prev.clear();
            continue;
        }
        // A band equal to the one just above it and touching it grows that band.
        if (!prev.empty() && merged == prev && out[prev_at + 1] == y0) {
            out[prev_at + 1] = s16(y1);
        } else {
            prev_at = out.size();
            out.push_back(s16(y0));
            out.push_back(s16(y1));
            out.push_back(s16(merged.size()));
            for (auto& s : merged) {
                out.push_back(s16(s.first));
                out.push_back(s16(s.second));
            }
            prev = merged;
        }
        by0 = std::min(by0, y0);
        by1 = std::max(by1, y1);
        bx0 = std::min(bx0, merged.front().first);
        bx1 = std::max(bx1, merged.back().second);
    }
    out[0] = s16(out.size());
    out[2] = s16(bx0);
    out[3] = s16(by0);
    out[4] = s16(bx1);
    out[5] = s16(by1);
    return out;
}
