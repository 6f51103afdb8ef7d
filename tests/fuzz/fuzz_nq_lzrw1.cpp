// The LZRW1 expander over any block into destinations of every size up to the input's
// expansion bound, and the coder's round trip of the input itself.
#include <cstdint>
#include <cstring>
#include <vector>

#include "browser/framework/common/nq_lzrw1.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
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
    std::vector<uint8_t> block(data, data + size);
    // Every item expands to at most 16 bytes from 1 byte of the block.
    uint32_t bound = uint32_t(size) * 16;
    std::vector<uint8_t> out(bound);
    int32_t full = nq_lzrw1_decompress(block.data(), uint32_t(size), out.data(), bound);
    if (full > int32_t(bound)) __builtin_trap();
    if (full >= 0) {
        // A destination one byte short refuses the block (nothing past it is written: ASan).
        if (full > 0) {
            std::vector<uint8_t> shorter(size_t(full) - 1);
            if (nq_lzrw1_decompress(block.data(), uint32_t(size), shorter.data(),
                                    uint32_t(shorter.size())) != kNqLzrw1Damaged)
                __builtin_trap();
        }
    }
    if (size > 0) {
        std::vector<uint8_t> packed(size + kNqLzrw1Slack);
        uint32_t n = nq_lzrw1_compress(data, uint32_t(size), packed.data());
        if (n > size) __builtin_trap();
        if (n) {
            std::vector<uint8_t> back(size);
            if (nq_lzrw1_decompress(packed.data(), n, back.data(), uint32_t(size)) !=
                    int32_t(size) ||
                memcmp(back.data(), data, size) != 0)
                __builtin_trap();
        }
    }
    return 0;
}
