// The browser suite's parsers of outside input: uintvars, header dates and zlib streams of
// compressed resources. The first byte picks the parser; the rest is the input.
#include <cstdint>
#include <cstring>
#include <vector>

#include "browser/framework/common/nq_timeutil.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_bytes.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

// The time formats read no system texts here.
bool NqSystemResources_GetText(int32_t, char*, int32_t) {
    return false;
}

namespace {

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size < 1) return 0;
    uint8_t kind = data[0] % 3;
    // A copy of exactly the input's length, so that a read past it is caught.
    std::vector<uint8_t> in(data + 1, data + size);
    const uint8_t* p = in.data();
    const uint8_t* end = p + in.size();
    if (kind == 0) {
        while (p && p < end) {
            uint32_t v = 0;
            const uint8_t* next = NqUintvarDecode(p, end, &v);
            if (next && (next <= p || next > end)) __builtin_trap();
            if (next) {
                uint8_t buf[5];
                int32_t n = NqUintvarEncode(v, buf);
                uint32_t back = 0;
                if (NqUintvarDecode(buf, buf + n, &back) != buf + n || back != v) __builtin_trap();
            }
            p = next;
        }
    } else if (kind == 1) {
        std::vector<char> text(in.begin(), in.end());
        text.push_back(0);
        nq_tm tm;
        int32_t zone = 0;
        if (nq_timeutil_ParseDateZone(text.data(), &tm, &zone)) {
            char out[64];
            nq_timeutil_strftime(out, sizeof out, "%a, %d %b %Y %H:%M:%S %Z", &tm, false);
            if (zone < -99 * 60 - 99 || zone > 99 * 60 + 99) __builtin_trap();
        }
    } else {
        std::vector<uint8_t> out(4096);
        uint32_t n = uint32_t(out.size());
        int32_t rc = NqInflate(out.data(), &n, in.data(), uint32_t(in.size()));
        if (rc == 0 && n > out.size()) __builtin_trap();
    }
    return 0;
}
