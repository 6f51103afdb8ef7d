// The system-call table and the supervisor-call entry code.
#include "ruda/arm/exceptions/swi.h"

#include "ruda/arm/crash/panic.h"
#include "ruda/arm/exceptions/jmpbuf.h"
#include "ruda/arm/exceptions/vectors.h"

u32 swi_table[SWI_SLOTS];

// The steps of work left in the current block (ruda/arm/cpu.h): 0 at start, so that the first
// step asks the processor for its first block.
s32 arm_steps_left;

// Where the entry code parks the caller's status and return address while it changes mode.
static u32 swi_scratch[2];

void swi_register(u32 slot, SwiHandler handler) { swi_table[slot] = fn_word(handler); }

u64 swi_unimplemented(u32, u32, u32, u32) {
    panic("ruda/arm/swi", 19, "SWI not implemented!");
}

u64 swi_nop(u32 r0, u32 r1, u32, u32) { return swi_result(r0, r1); }

u64 swi_entry(u32 r0, u32 r1, u32 r2, u32 r3) {
    // 1. In supervisor mode: the caller's status and return address into the scratch words.
    swi_scratch[0] = arm_spsr_read();
    swi_scratch[1] = arm_exception_lr();
    // 2. System mode with IRQs masked, FIQs as they were; from here on the caller's stack.
    arm_cpsr_write((arm_cpsr_read() & ~(PSR_MODE_MASK | PSR_T)) | PSR_SYS | PSR_I);
    // 3. Stack probe: touch the page below when the stack pointer is just above a page boundary,
    // so that a stack growth fault is taken here and not inside the handler.
    uptr sp = arm_sp();
    if ((sp & 0xF80) == 0) *reinterpret_cast<volatile u32*>(sp - 128) = u32(sp);
    // 4. The saved status and return address, kept on the caller's stack.
    volatile u32 saved_psr = swi_scratch[0];
    volatile u32 saved_lr = swi_scratch[1];
    // 5. The slot number from the instruction that raised the call.
    u32 number = arm_swi_immediate();
    // 6. The handler.
    u32 h = number < SWI_SLOTS ? swi_table[number] : 0;
    SwiHandler handler = h ? word_fn<u64(u32, u32, u32, u32)>(h) : swi_unimplemented;
    u64 result = handler(r0, r1, r2, r3);
    // 7. Back to the caller's mode and interrupt mask.
    (void)saved_lr;
    arm_cpsr_write(saved_psr);
    return result;
}

void swi_init() {
    for (u32 i = 0; i < SWI_SLOTS; i++)
        if (!swi_table[i]) swi_table[i] = fn_word(swi_unimplemented);
    swi_register(0, swi_nop);
    jmpbuf_swi_register();
    panic_swi_register();
    vector_install(VEC_SWI, fn_word(swi_entry));
}
