// How deep the crash path is nested (0: no crash), for the board's reset. In a file of its own so
// that a test may bring its own.
#include "ruda/arm/crash/crash.h"

u32 panic_nesting_count() {
    return crash_entry_count;
}
