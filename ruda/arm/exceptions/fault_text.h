// One-line descriptions of the saved data or prefetch abort, for the crash report.
#pragma once

#include "ruda/port/types.h"

// Written by the abort entry.
struct SavedFault {
    u32 status;  // fault status word
    u32 address; // fault address
    u32 sp, pc;  // stack pointer and pc at the fault
};
extern SavedFault saved_fault;

void fault_describe_data(char* buffer, int length);
void fault_describe_prefetch(char* buffer, int length);
