// Bytes into the SLIP deframer: packets never exceed 1500 bytes, nothing is written outside the
// packet's buffer, and the packets found are those of an independent reading of RFC 1055.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ruda/ip/slip/slip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static u8 out[SLIP_MAX + 1];
    out[SLIP_MAX] = 0xA5;
    std::vector<std::vector<u8>> expect;
    std::vector<u8> cur;
    for (size_t i = 0; i < size; i++) {
        u8 c = data[i];
        if (c == 0xC0) {
            if (!cur.empty()) expect.push_back(cur);
            cur.clear();
            continue;
        }
        if (c == 0xDB && i + 1 < size) {
            c = data[++i];
            c = c == 0xDC ? 0xC0 : c == 0xDD ? 0xDB : c;
        } else if (c == 0xDB) {
            break;
        }
        if (cur.size() < SLIP_MAX) cur.push_back(c);
    }
    u32 count = 0, found = 0;
    u8 esc = 0;
    for (size_t i = 0; i < size; i++) {
        if (!slip_take(data[i], out, &count, &esc)) continue;
        if (found >= expect.size() || expect[found].size() != count ||
            memcmp(expect[found].data(), out, count))
            abort();
        found++;
        count = 0;
    }
    if (found != expect.size() || out[SLIP_MAX] != 0xA5) abort();
    return 0;
}
