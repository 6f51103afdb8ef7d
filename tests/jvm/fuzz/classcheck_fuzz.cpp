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
    // The first byte chooses the flags and the rest is the class file, except that an input
    // starting with the class magic is a whole class file checked with no flags (the seeds are
    // real class files). The file is copied so that reads past its end are caught.
    bool whole = size >= 4 && data[0] == 0xCA && data[1] == 0xFE && data[2] == 0xBA &&
                 data[3] == 0xBE;
    uint8_t mode = whole ? 0 : data[0];
    std::vector<uint8_t> file(data + (whole ? 0 : 1), data + size);
    ClassFileCounts counts;
    char message[200];
    s32 code = vm_checkClassFormat((mode & 4) ? "a/C" : nullptr, file.data(), u32(file.size()),
                                   &counts, message, sizeof message, mode & 1, mode & 2);
    if (code > 0 || code < -4 || strlen(message) >= sizeof message) __builtin_trap();
    return 0;
}
