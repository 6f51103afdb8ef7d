#include "ruda/arm/exceptions/vectors.h"

#include "ruda/arm/crash/crash.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/exceptions/abort.h"
#include "ruda/arm/vmem/vmem.h"

u32 vector_base() {
    return (cp15_read(CP15_CONTROL) & CP15_CTRL_V) ? VECTOR_HIGH_BASE : 0;
}

void vector_install(ArmVector vector, u32 handler) {
    u32 at = vector_base() + 4 * vector;
    *word_ptr<volatile u32>(at + 0x100) = handler;
    *word_ptr<volatile u32>(at) = vector_ldr_pc(0x100 - 8);
}

void vectors_init() {
    vmem_map_vectors();
    u32 base = vector_base();
    // An undefined instruction everywhere, so a vector nobody installed stops the system.
    for (u32 i = 0; i < 1024; i++)
        word_ptr<volatile u32>(base)[i] = 0xE7FFFFFFu;
    undefined_vector_install();
    prefetch_vector_install();
    abort_vector_install();
    // Alignment checking on; bit 10 off; only the defined bits 0 to 13 kept; the V bit
    // follows where the vector page lies.
    u32 ctrl = (cp15_read(CP15_CONTROL) & ~(1u << 10) & 0x3FFFu) | CP15_CTRL_A;
    if (base == 0)
        ctrl &= ~CP15_CTRL_V;
    else if (base == VECTOR_HIGH_BASE)
        ctrl |= CP15_CTRL_V;
    else
        panic("ruda/arm/abort", 751, "Invalid vector base %p", (void*)uptr(base));
    cp15_write(CP15_CONTROL, ctrl);
    // The page the crash report is written to; it survives the reset.
    crash_page_map();
}
