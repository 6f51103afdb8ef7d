/* Offsets of the simulator's host frames, shared by the assembly (cpu_x86.S) and the C++ records
   (internal.h), where static_asserts hold each one to its field. */
#pragma once

/* ArmTrapFrame: the state an exception saved, restored by the trampoline. */
#define TRAP_KIND 0
#define TRAP_FAULT_ADDR 8
#define TRAP_XSAVE 16
#define TRAP_PSR 24
#define TRAP_GPRS 32 /* r15, r14, r13, r12, r11, r10, r9, r8, rdi, rsi, rbp, rbx, rdx, rcx, rax */
#define TRAP_RFLAGS 152
#define TRAP_RIP 160
#define TRAP_RSP 168
#define TRAP_OUTER 176 /* the trap frame this one interrupted */
#define TRAP_ACCESS 184 /* of an abort: the access that faulted (ACC_*) */
#define TRAP_XFEATURES 192 /* the state components saved at TRAP_XSAVE (0: a legacy 512-byte area) */
#define TRAP_SIZE 208

/* SwitchFrame: what arm_context_switch leaves on a suspended thread's stack, from its saved
   stack pointer up. */
#define SWITCH_MXCSR 0
#define SWITCH_FPCW 4
#define SWITCH_TRAP 8 /* the innermost trap frame of the suspended context */
#define SWITCH_R15 16
#define SWITCH_R14 24
#define SWITCH_R13 32
#define SWITCH_R12 40
#define SWITCH_RBX 48
#define SWITCH_RBP 56
#define SWITCH_RIP 64
#define SWITCH_SIZE 72

/* The floating-point state the trampoline gives the kernel: all exceptions masked, round to
   nearest, 64-bit x87 precision. */
#define DEFAULT_MXCSR 0x1F80
#define DEFAULT_FPCW 0x037F
/* The MXCSR's exception flags; the bits above are its modes. */
#define MXCSR_FLAGS 0x3F

/* ArmJmpBuf (ruda/arm/cpu.h): rbx, rbp, r12-r15, stack pointer, resume address. */
#define JMP_RBX 0
#define JMP_RBP 8
#define JMP_R12 16
#define JMP_R13 24
#define JMP_R14 32
#define JMP_R15 40
#define JMP_RSP 48
#define JMP_RIP 56
