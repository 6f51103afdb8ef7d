// Fuzz target for the test daemon's datagram parser: any bytes (as many as a datagram may
// bring, in an exact-size copy) give one of the known answers, and a command is answered only
// for bytes that begin with the prefix and its keyword.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ruda/port/test_daemon/test_command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64) return 0;
    u8* copy = static_cast<u8*>(malloc(size ? size : 1));
    memcpy(copy, data, size);
    TestCommand c = test_daemon_command(copy, u32(size));
    static const char* const kWords[] = {"rebooton", "rebootoff", "watchon", "watchoff", "reboot",
                                         "hang", "freeze", "panicreboot", "panic", "ping"};
    if (c < kTestSorry || c > kTestPing) abort();
    bool prefixed = size >= 6 && !memcmp(copy, "ujejo:", 6);
    if ((c == kTestSorry) == prefixed) abort();
    if (c >= 0) {
        size_t n = strlen(kWords[c]);
        if (size < 6 + n || memcmp(copy + 6, kWords[c], n)) abort();
    }
    free(copy);
    return 0;
}
