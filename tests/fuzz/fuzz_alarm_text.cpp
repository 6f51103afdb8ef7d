// The alarm file's text reader and writer on arbitrary text: the writer's text, read and written
// again, settles after one more round (names become base names, missing ones ".") and then never
// changes; every text field stays within its 255 characters.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ruda/omap/alarm/alarm_record.h"

namespace {

std::string round(const std::string& text) {
    static AlarmRecord r;
    alarm_parse(text.data(), u32(text.size()), &r);
    for (u32 at = 0; at < kAlarmTextBytes; at += kAlarmFieldBytes)
        if (!memchr(r.text + at, 0, kAlarmFieldBytes)) abort();
    static char out[16384];
    u32 n = alarm_format(&r, 1, out, sizeof out);
    if (n >= sizeof out || strlen(out) != n) abort();
    return std::string(out, n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string twice = round(round(text));
    if (round(twice) != twice) abort();
    return 0;
}
