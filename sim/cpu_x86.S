/* The processor's register-level primitives: thread switch, first entry of a thread, the
   exception trampoline and its exact return, and running a function on another stack. The
   frame offsets are those of frame_layout.h, held to the C++ records by static_asserts. */

#include "sim/frame_layout.h"

        .text

/* void arm_context_switch(ArmContext* save, const ArmContext* load) */
        .globl  arm_context_switch
        .type   arm_context_switch, @function
arm_context_switch:
        pushq   %rbp
        pushq   %rbx
        pushq   %r12
        pushq   %r13
        pushq   %r14
        pushq   %r15
        subq    $16, %rsp
        /* A stack pointer that does not fit the context's word stops the system loudly. */
        movq    %rsp, %rax
        shrq    $32, %rax
        jz      4f
        andq    $-16, %rsp
        call    sim_switch_from_high_stack@PLT
4:      stmxcsr SWITCH_MXCSR(%rsp)
        fnstcw  SWITCH_FPCW(%rsp)
        movl    SWITCH_MXCSR(%rsp), %r8d
        movzwl  SWITCH_FPCW(%rsp), %r9d
        movq    sim_innermost_trap(%rip), %rax
        movq    %rax, SWITCH_TRAP(%rsp)
        movl    %esp, (%rdi)
        movl    (%rsi), %esp
        /* Each thread keeps its own floating-point modes, but a load that changes the running
           value costs far more than the rest of the switch on some processors, so each of the
           two is loaded only when it differs from the running one. The MXCSR's exception flags
           (its low six bits) do not count: they are sticky, no system code reads them, and two
           threads in the same modes share them rather than pay a load at every switch; when the
           modes differ the resumed thread gets its own flags back with them. */
        movl    SWITCH_MXCSR(%rsp), %eax
        xorl    %r8d, %eax
        testl   $~MXCSR_FLAGS, %eax
        jz      5f
        ldmxcsr SWITCH_MXCSR(%rsp)
5:      movzwl  SWITCH_FPCW(%rsp), %eax
        cmpl    %r9d, %eax
        je      6f
        fldcw   SWITCH_FPCW(%rsp)
6:      movq    SWITCH_TRAP(%rsp), %rax
        movq    %rax, sim_innermost_trap(%rip)
        addq    $16, %rsp
        popq    %r15
        popq    %r14
        popq    %r13
        popq    %r12
        popq    %rbx
        popq    %rbp
        /* Resume by jump: a return here would always miss the return predictor, whose top
           entry is the suspended thread's call. */
        popq    %rcx
        jmp     *%rcx
        .size   arm_context_switch, .-arm_context_switch

/* First code of a new context: r12 = entry, r13 = argument. */
        .globl  sim_context_start
        .type   sim_context_start, @function
sim_context_start:
        movl    %r13d, %edi
        andq    $-16, %rsp
        xorl    %ebp, %ebp
        call    *%r12
        call    sim_context_returned@PLT
        ud2
        .size   sim_context_start, .-sim_context_start

/* Entered by rewriting a signal context: rdi = frame, rsp = below the saved state. */
        .globl  sim_trap_trampoline
        .type   sim_trap_trampoline, @function
sim_trap_trampoline:
        movq    %rdi, %rbx
        andq    $-16, %rsp
        /* The kernel gets a clean floating-point state: the interrupted code's x87 stack,
           rounding modes and direction flag stay in its frame. */
        fninit
        ldmxcsr sim_default_mxcsr(%rip)
        cld
        call    sim_trap_body@PLT
        movq    %rbx, %rdi
        movq    TRAP_RIP(%rdi), %rax
        movq    %rax, sim_return_rip(%rip)
        movq    TRAP_RSP(%rdi), %rax
        movq    %rax, sim_return_rsp(%rip)
        /* The floating-point state as the host saved it: exactly the components the signal
           frame names (its xfeatures), never "every component", since the CPU's full area may be
           several times the frame's and would be read past its end. */
        movq    TRAP_XSAVE(%rdi), %rcx
        testq   %rcx, %rcx
        jz      3f
        movq    TRAP_XFEATURES(%rdi), %rax
        testq   %rax, %rax
        jz      1f
        movq    %rax, %rdx
        shrq    $32, %rdx
        xrstor64 (%rcx)
        jmp     3f
1:      fxrstor64 (%rcx)
3:      leaq    TRAP_GPRS(%rdi), %rsp
        popq    %r15
        popq    %r14
        popq    %r13
        popq    %r12
        popq    %r11
        popq    %r10
        popq    %r9
        popq    %r8
        popq    %rdi
        popq    %rsi
        popq    %rbp
        popq    %rbx
        popq    %rdx
        popq    %rcx
        popq    %rax
        popfq
        movq    sim_return_rsp(%rip), %rsp
        jmp     *sim_return_rip(%rip)
        .size   sim_trap_trampoline, .-sim_trap_trampoline

/* void sim_call_on_stack(void (*fn)(void*), void* arg, uintptr_t stack_top) */
        .globl  sim_call_on_stack
        .type   sim_call_on_stack, @function
sim_call_on_stack:
        pushq   %rbp
        movq    %rsp, %rbp
        pushq   %rbx
        pushq   %r12
        movq    %rsp, %rbx
        movq    %rdx, %rsp
        andq    $-16, %rsp
        pushq   %rbx
        pushq   %rbx
        movq    %rdi, %rax
        movq    %rsi, %rdi
        call    *%rax
        popq    %rbx
        popq    %rbx
        movq    %rbx, %rsp
        popq    %r12
        popq    %rbx
        popq    %rbp
        ret
        .size   sim_call_on_stack, .-sim_call_on_stack


/* int arm_jmp_save(ArmJmpBuf* buf): rbx, rbp, r12-r15, the stack pointer after the return and
   the return address, then the status and domain-access registers; returns 0. */
        .globl  arm_jmp_save
        .type   arm_jmp_save, @function
arm_jmp_save:
        movq    %rbx, JMP_RBX(%rdi)
        movq    %rbp, JMP_RBP(%rdi)
        movq    %r12, JMP_R12(%rdi)
        movq    %r13, JMP_R13(%rdi)
        movq    %r14, JMP_R14(%rdi)
        movq    %r15, JMP_R15(%rdi)
        leaq    8(%rsp), %rax
        movq    %rax, JMP_RSP(%rdi)
        movq    (%rsp), %rax
        movq    %rax, JMP_RIP(%rdi)
        pushq   %rdi
        call    sim_jmp_note_state@PLT
        popq    %rdi
        xorl    %eax, %eax
        ret
        .size   arm_jmp_save, .-arm_jmp_save

/* void arm_jmp_restore(const ArmJmpBuf* buf, uint32_t value): resume where arm_jmp_save
   returned, with value (1 for 0) as its result and the saved status and domain access. */
        .globl  arm_jmp_restore
        .type   arm_jmp_restore, @function
arm_jmp_restore:
        movl    %esi, %eax
        testl   %eax, %eax
        jnz     1f
        movl    $1, %eax
1:      movq    JMP_RSP(%rdi), %rsp
        subq    $16, %rsp
        movq    JMP_RIP(%rdi), %rcx
        movq    %rcx, (%rsp)
        movl    %eax, 8(%rsp)
        pushq   %rdi
        pushq   %rdi
        call    sim_jmp_restore_state@PLT
        popq    %rdi
        popq    %rdi
        movq    JMP_RBX(%rdi), %rbx
        movq    JMP_RBP(%rdi), %rbp
        movq    JMP_R12(%rdi), %r12
        movq    JMP_R13(%rdi), %r13
        movq    JMP_R14(%rdi), %r14
        movq    JMP_R15(%rdi), %r15
        movl    8(%rsp), %eax
        movq    (%rsp), %rcx
        addq    $16, %rsp
        jmp     *%rcx
        .size   arm_jmp_restore, .-arm_jmp_restore

        .bss
        .align  8
        .globl  sim_return_rip
        .hidden sim_return_rip
sim_return_rip: .quad 0
        .globl  sim_return_rsp
        .hidden sim_return_rsp
sim_return_rsp: .quad 0
        .globl  sim_innermost_trap
        .hidden sim_innermost_trap
sim_innermost_trap: .quad 0
        .section .rodata
        .align  4
sim_default_mxcsr: .long DEFAULT_MXCSR

        .section .note.GNU-stack,"",@progbits
