// Provisional OS event queue until the real one lands: posting an event only logs it.
#include "ruda/port/print.h"

void osEventPost(const char* kind, const char* event, u32 number) {
    kprintf("event %s %s %u\n", kind, event, number);
}
