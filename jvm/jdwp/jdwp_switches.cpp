// The switches the VM reads before its debugger checks.
#include "jvm/runtime/debugagent.h"

u8 debugger_enabled;
s8 debugger_step_flags[3];
