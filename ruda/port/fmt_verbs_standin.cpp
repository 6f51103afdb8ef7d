// Provisional verb tables until the kernel's print engine lands: installation only (the
// provisional engine in print.cpp does not call installed verbs yet).
#include "ruda/port/print.h"

namespace {

constexpr u32 kVerbCodes = 512;
constexpr u32 kEntries = 40;
constexpr u32 kFirstInstalled = 6; // 0 unknown verbs, 1-5 built in

u8 verb_index[kVerbCodes];
FmtVerbFunction functions[kEntries];
u32 used = kFirstInstalled;

} // namespace

int fmt_install_verb(u32 verb, FmtVerbFunction function) {
    if (verb >= kVerbCodes || used >= kEntries) return -1;
    functions[used] = function;
    verb_index[verb] = u8(used);
    used++;
    return 0;
}
