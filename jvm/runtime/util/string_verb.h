// The kernel print verb for Java strings (%S).
#pragma once

#include "ruda/port/print/print.h"

int vm_printStringVerb(va_list* args, FmtState* state, u32 entry, const FmtTable* table);
// Installs %S in the kernel print engine; 0, or -1 when the verb table is full.
int vm_installStringVerb();
