// Stand-in for the Java side's IrDA device event, whose real post is the class library's
// natives (weak here: links without the natives, the stack's tests, keep the last state).
#include "native/os_entry.h"

u32 g_irda_event_standin = 0xFFFFFFFFu;

__attribute__((weak)) void irdaEvent_post(u32 state) {
    g_irda_event_standin = state;
}
