// The audio gateway's AT lines from a headset or hands-free unit: every line handed on stays
// within the line bound and holds no control byte, its command parses without reading past it,
// and a result code built from any number stays one line.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kits/btstack/ag/ag_at.h"

namespace {

void line(const char* l, u32 n, void*) {
    if (!l) return;
    if (n == 0 || n >= agat::kLineMax || l[n] != 0) __builtin_trap();
    for (u32 i = 0; i < n; i++)
        if (u8(l[i]) < 0x20) __builtin_trap();
    agat::Command c = agat::parse(l, n);
    if (strlen(c.text) > agat::kNumberMax) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    agat::LineBuffer b = {};
    agat::feed(&b, data, u32(size), line, nullptr);
    char out[96];
    u32 n = agat::format_clip(reinterpret_cast<const char*>(data), u32(size), out, sizeof out);
    // One line: CR LF only at its two ends, and the number's quotes only around it.
    u32 quotes = 0;
    for (u32 i = 2; i + 2 < n; i++) {
        if (out[i] == '\r' || out[i] == '\n') __builtin_trap();
        quotes += out[i] == '"';
    }
    if (n && quotes != 2) __builtin_trap();
    return 0;
}
