// The exception vector page.
#pragma once

#include "ruda/arm/cpu.h"

// Install a vector: "ldr pc, [pc, #0xF8]" at the vector's offset and the handler's address
// 0x100 bytes further on, in the vector page the control register selects.
void vector_install(ArmVector vector, u32 handler);
u32 vector_base();
// Kernel init routine: maps the vector page, fills it with undefined instructions, installs
// the abort entries, sets the control register's vector and alignment bits and maps the crash
// page.
void vectors_init();
