#include "ruda/arm/vectors.h"

u32 vector_base() { return (cp15_read(CP15_CONTROL) & CP15_CTRL_V) ? VECTOR_HIGH_BASE : 0; }

void vector_install(ArmVector vector, u32 handler) {
    u32 at = vector_base() + 4 * vector;
    *word_ptr<volatile u32>(at + 0x100) = handler;
    *word_ptr<volatile u32>(at) = vector_ldr_pc(0x100 - 8);
}
