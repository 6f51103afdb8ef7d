// The processor as the kernel sees it: program status register, the supervisor-call instruction,
// wait-for-interrupt, coprocessor 15, the exception vector page and the register save of a thread
// switch. Everything here stands for one or a few ARM instructions.
#pragma once

#include <cstdint>

#include "ruda/port/int_types.h"

// Program status register bits.
enum : u32 {
    PSR_MODE_MASK = 0x1f,
    PSR_USR = 0x10,
    PSR_FIQ = 0x11,
    PSR_IRQ = 0x12,
    PSR_SVC = 0x13,
    PSR_ABT = 0x17,
    PSR_UND = 0x1b,
    PSR_SYS = 0x1f,
    PSR_T = 0x20,
    PSR_F = 0x40,
    PSR_I = 0x80,
};

// Coprocessor 15 registers and operations that the kernel uses.
enum Cp15Reg : u32 {
    CP15_MAIN_ID = 0,      // c0: main ID (ARM926EJ-S)
    CP15_CONTROL = 1,      // c1: M (bit 0), C (2), S (8), R (9), I (12), V (13, high vectors)
    CP15_TTB = 2,          // c2: translation table base (16 KB aligned physical address)
    CP15_DACR = 3,         // c3: domain access control, 2 bits per domain
    CP15_FSR = 5,          // c5: data fault status
    CP15_IFSR = 6,         // c5 opcode2 1: instruction (prefetch) fault status
    CP15_FAR = 7,          // c6: fault address
    CP15_TLB_INV_ALL = 8,  // c8: invalidate the whole TLB (write only)
    CP15_TLB_INV_MVA = 9,  // c8: invalidate the TLB entry of one virtual address (write only)
    CP15_DCACHE_CLEAN_INV_ALL = 10,  // c7: clean and invalidate the data cache (write only)
    CP15_DCACHE_CLEAN_ALL = 11,      // c7: clean the data cache (write only)
    CP15_DCACHE_INV_MVA = 12,        // c7: invalidate one data-cache line (write only)
    CP15_ICACHE_INV_ALL = 13,        // c7: invalidate the instruction cache (write only)
    CP15_DRAIN_WB = 14,              // c7: drain the write buffer (write only)
    CP15_PID = 15,                   // c13: process id (fast context switch extension)
};

enum : u32 {
    CP15_CTRL_M = 1u << 0,
    CP15_CTRL_A = 1u << 1,
    CP15_CTRL_C = 1u << 2,
    CP15_CTRL_S = 1u << 8,
    CP15_CTRL_R = 1u << 9,
    CP15_CTRL_Z = 1u << 11, // branch prediction
    CP15_CTRL_I = 1u << 12,
    CP15_CTRL_V = 1u << 13,
};

// Fault status codes (bits 0-3 of the fault status registers); bits 4-7 hold the domain.
enum : u32 {
    FSR_ALIGNMENT = 0x1,
    FSR_TRANSLATION_SECTION = 0x5,
    FSR_TRANSLATION_PAGE = 0x7,
    FSR_DOMAIN_SECTION = 0x9,
    FSR_DOMAIN_PAGE = 0xb,
    FSR_PERMISSION_SECTION = 0xd,
    FSR_PERMISSION_PAGE = 0xf,
    FSR_EXTERNAL = 0x8,
};

// Exception vectors: the vector page (0x00000000, or 0xFFFF0000 with CP15_CTRL_V) holds at offset
// 4*n an instruction "ldr pc, [pc, #imm]" (vector_ldr_pc(imm)), which takes the handler's address
// from the word at 4*n + 8 + imm.
enum ArmVector : u32 {
    VEC_RESET = 0,
    VEC_UNDEFINED = 1,
    VEC_SWI = 2,
    VEC_PREFETCH_ABORT = 3,
    VEC_DATA_ABORT = 4,
    VEC_RESERVED = 5,
    VEC_IRQ = 6,
    VEC_FIQ = 7,
};
constexpr u32 vector_ldr_pc(u32 imm) { return 0xE59FF000u | (imm & 0xFFF); }
constexpr u32 VECTOR_HIGH_BASE = 0xFFFF0000u;

// Register state saved by an exception (interrupt, abort, undefined instruction). The handler may
// read and change it; it is restored when the handler returns. The layout is the processor's;
// use the accessors.
struct ArmTrapFrame;
constexpr u32 ARM_FRAME_WORDS = 36;

// Handler types stored in the vector page's handler table.
using ArmSwiVector = u64 (*)(u32 r0, u32 r1, u32 r2, u32 r3);
using ArmTrapVector = void (*)(ArmTrapFrame* frame);

// The saved state of a suspended thread: its stack pointer; the callee-saved registers are on
// the stack itself.
struct ArmContext {
    u32 sp;
};
using ArmThreadEntry = void (*)(u32 arg);

// A jump buffer: the callee-saved registers, stack pointer and resume address at the
// processor's full width, then the status register and the domain-access value, and the innermost exception
// frame at the save (a restore leaves the frames entered since).
struct ArmJmpBuf {
    u64 host_regs[8];  // callee-saved registers, stack pointer, resume address
    u32 psr;
    u32 dacr;
    u64 trap;
};

// The swap instruction (SWP): exchanges a word with memory in one instruction, so that no
// interrupt or exception of this processor falls between the read and the write. The handset has
// one processor and nothing else writes lock words, so this needs no bus lock.
inline u32 arm_swap(volatile u32* word, u32 value) {
#if defined(__x86_64__)
    // A plain read and write (a locked or compared exchange costs several times more) behind
    // the swap's mark, a nine-byte no-op with displacement 0x5357, in these registers so that
    // the bytes are always the same: the exception entry resumes an interrupt or abort taken
    // between the read and the write at the read, so none falls inside the swap.
    u32 old;
    asm volatile(".byte 0x66, 0x0f, 0x1f, 0x84, 0x00, 0x57, 0x53, 0x00, 0x00\n\t"
                 "movl (%%rdx), %%eax\n\t"
                 "movl %%ecx, (%%rdx)"
                 : "=&a"(old)
                 : "d"(word), "c"(value)
                 : "memory");
    return old;
#else
    return __atomic_exchange_n(word, value, __ATOMIC_SEQ_CST);
#endif
}

extern "C" {

// Status registers. Writing a status word that clears the I bit takes a pending interrupt at once.
u32 arm_cpsr_read(void);
void arm_cpsr_write(u32 psr);
u32 arm_spsr_read(void);  // saved status of the current exception mode
void arm_spsr_write(u32 psr);

// Mask IRQs and return the previous status; restore a status returned by it.
u32 arm_irq_save(void);
void arm_irq_restore(u32 psr);

// The supervisor-call instruction with an immediate number and four argument registers; the two
// result registers come back as the low and high word.
u64 arm_swi(u32 number, u32 r0, u32 r1, u32 r2, u32 r3);
// Inside the supervisor-call entry: the immediate field of the instruction that raised the call.
u32 arm_swi_immediate(void);
// Inside an exception entry: the link register of the exception mode (the return address).
u32 arm_exception_lr(void);
// Current stack pointer.
uptr arm_sp(void);

// Wait for interrupt: returns when an interrupt is pending (also while IRQs are masked), and may
// return early.
void arm_wfi(void);

// Steps of work. Code that may compute for long without a supervisor call (the Java
// interpreter, at its backward branches, calls and returns) counts each step down from
// arm_steps_left, a word of the system's own data; when the count runs out, it stores what an
// interrupt handler may look at and calls arm_steps_done(&arm_steps_left), which sets the
// count of the next block of steps and takes what fell due meanwhile. The handset's clock runs
// by itself, and the count only costs its decrement.
extern s32 arm_steps_left;
void arm_steps_done(s32* steps_left);

// Coprocessor 15.
u32 cp15_read(Cp15Reg reg);
void cp15_write(Cp15Reg reg, u32 value);

// The last steps of a boot trampoline, in supervisor mode with the caches off: the memory unit
// and alignment checking off, then the boot image of length bytes at physical address image
// goes where it runs and is entered with r0 and r1. An ELF image's loadable segments are copied
// to their (physical) addresses and it is entered at its entry point; any other image is
// copied to 0x10400000 and entered there. The progress register (physical 0x04000016) gets
// 0x2100 with the memory unit off, 0x2200 before each segment and 0x2300 at the entry, or
// 0x2400 and 0x2500 around the copy of other images. Never returns.
[[noreturn]] void arm_boot_image(u32 image, u32 length, u32 r0, u32 r1);

// Thread switch: save the callee-saved registers on the current stack and its stack pointer in
// `save`, then resume `load`. Returns when something switches back to `save`.
void arm_context_switch(ArmContext* save, const ArmContext* load);
// Prepare a context that, when first switched to, calls entry(arg) on the given stack (whose
// highest address is stack_top). entry must never return.
void arm_context_init(ArmContext* ctx, uptr stack_top, ArmThreadEntry entry, u32 arg);
// Registers of a suspended context in ARM numbering: those a switch keeps (r7, r10, r11, r12),
// the stack pointer after its resume (13) and the resume address (15); the rest read as 0.
// False when its stack is not readable.
bool arm_context_regs(const ArmContext* ctx, u32 regs[16]);

// The innermost exception frame of a suspended context (the interrupt or abort in which it was
// switched away, with all registers of the code it interrupted), or null when it was switched
// away outside any exception; of the running code; and the frame that a frame interrupted.
const ArmTrapFrame* arm_context_trap_frame(const ArmContext* ctx);
const ArmTrapFrame* arm_trap_frame_innermost(void);
const ArmTrapFrame* arm_frame_outer(const ArmTrapFrame* frame);

// The banked stack pointers of the exception modes, set for the running thread at every switch:
// interrupts start their frame at irq_top, aborts and undefined instructions at abort_top. An
// exception taken while the stack pointer already lies in [bottom, the higher top) nests below
// it. The area must stay mapped; 0 for all three: no banked stacks.
void arm_exception_stacks_set(u32 irq_top, u32 abort_top, u32 bottom);

// Jump buffers: save returns 0; restore resumes there with value (1 when 0), restoring the
// status register (mode and interrupt mask) and the domain-access register.
int arm_jmp_save(ArmJmpBuf* buf) __attribute__((returns_twice));
[[noreturn]] void arm_jmp_restore(const ArmJmpBuf* buf, u32 value);

// Saved state of an exception frame, as ARM registers: r0-r12, sp (13), lr (14), pc (15).
u32 arm_frame_reg(const ArmTrapFrame* frame, u32 n);
u32 arm_frame_psr(const ArmTrapFrame* frame);  // status of the interrupted code
// Every word of the saved register state of the frame, for a conservative scan of roots: up to
// room words into words; the number written (ARM_FRAME_WORDS for the whole state).
u32 arm_frame_words(const ArmTrapFrame* frame, u32* words, u32 room);
void arm_frame_set_pc(ArmTrapFrame* frame, uptr pc);
// The address whose access raised the abort of the frame (for instruction fetches too).
u32 arm_frame_fault_address(const ArmTrapFrame* frame);

// One record of the frame-pointer chain (the kernel is built with frame pointers): for the frame
// pointer fp of a function, the frame pointer, stack pointer and return address of its caller.
// False when the record is not readable.
bool arm_frame_record(uptr fp, uptr* caller_fp, uptr* return_pc, uptr* caller_sp);
}

// Words and pointers. The processor's addresses are 32 bits wide: a pointer stored in a word must
// lie below 4 GB, and one that does not stops the processor (word_range_fault).
extern "C" [[noreturn]] void word_range_fault(uptr value);

// A pointer stored in a 32-bit word.
inline u32 ptr_word(const void* p) {
    uptr v = reinterpret_cast<uptr>(p);
    if (v > 0xFFFFFFFFu) word_range_fault(v);
    return static_cast<u32>(v);
}

template <typename T = void>
inline T* word_ptr(u32 w) {
    return reinterpret_cast<T*>(static_cast<uptr>(w));
}

// A function address stored in a 32-bit word (the image text lies below 4 GB).
template <typename F>
inline u32 fn_word(F* f) {
    return ptr_word(reinterpret_cast<const void*>(f));
}

template <typename F>
inline F* word_fn(u32 w) {
    return reinterpret_cast<F*>(static_cast<uptr>(w));
}
