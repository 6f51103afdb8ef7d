// libFuzzer target: any bytes given to the class-file checker give a result code, never a
// crash or an access outside the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "jvm/runtime/classcheck.h"
#include "sim/sim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (sim::host_init(), true);
    (void)started;
    if (size < 1) return 0;
    // The first byte chooses the flags; the rest is the class file, copied so that reads past
    // its end are caught.
    uint8_t mode = data[0];
    std::vector<uint8_t> file(data + 1, data + size);
    ClassFileCounts counts;
    char message[200];
    s32 code = vm_checkClassFormat((mode & 4) ? "a/C" : nullptr, file.data(), u32(file.size()),
                                   &counts, message, sizeof message, mode & 1, mode & 2);
    if (code > 0 || code < -4 || strlen(message) >= sizeof message) __builtin_trap();
    return 0;
}
