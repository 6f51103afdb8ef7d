// Matching a test daemon datagram against the prefix and the command keywords, in their order.
#include "ruda/port/test_daemon/test_command.h"

#include <cstring>

namespace {

constexpr const char kPrefix[] = "ujejo:";
constexpr u32 kPrefixLength = 6;

struct Keyword {
    const char* word;
    TestCommand command;
};
constexpr Keyword kKeywords[] = {
    {"rebooton", kTestRebootOn}, {"rebootoff", kTestRebootOff},     {"watchon", kTestWatchOn},
    {"watchoff", kTestWatchOff}, {"reboot", kTestReboot},           {"hang", kTestHang},
    {"freeze", kTestFreeze},     {"panicreboot", kTestPanicReboot}, {"panic", kTestPanic},
    {"ping", kTestPing},
};

} // namespace

TestCommand test_daemon_command(const u8* datagram, u32 length) {
    if (!datagram || length < kPrefixLength || memcmp(datagram, kPrefix, kPrefixLength))
        return kTestSorry;
    const u8* name = datagram + kPrefixLength;
    u32 left = length - kPrefixLength;
    for (const Keyword& k : kKeywords) {
        u32 n = u32(strlen(k.word));
        if (n <= left && !memcmp(name, k.word, n)) return k.command;
    }
    return kTestUnknown;
}
