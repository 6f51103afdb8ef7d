// Device records of the paired-device store as read from flash: a record is taken only when its
// head's counts fit the bytes read and its name ends with its NUL.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bluetooth/btstore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that a read past the record is a read past the block.
    std::vector<uint8_t> block(data, data + size);
    if (!btrec_valid(block.data(), u32(block.size()))) return 0;
    auto* r = reinterpret_cast<const BtDeviceRecord*>(block.data());
    if (btrec_size(r) != size) __builtin_trap();
    if (const char* name = btrec_name(r)) {
        size_t len = strnlen(name, r->name_length);
        if (len >= r->name_length) __builtin_trap();
    }
    const uint8_t* values = block.data() + BTREC_HEAD + r->name_length;
    volatile uint32_t sum = 0;
    for (u32 i = 0; i < r->value_count; i++)
        sum = sum + uint32_t(values[2 * i] | values[2 * i + 1] << 8);
    return 0;
}
