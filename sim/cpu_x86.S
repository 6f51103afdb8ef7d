/* The processor's register-level primitives: thread switch, first entry of a thread, the
   exception trampoline and its exact return, and running a function on another stack. */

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
        subq    $8, %rsp
        stmxcsr (%rsp)
        fnstcw  4(%rsp)
        movl    %esp, (%rdi)
        movl    (%rsi), %esp
        ldmxcsr (%rsp)
        fldcw   4(%rsp)
        addq    $8, %rsp
        popq    %r15
        popq    %r14
        popq    %r13
        popq    %r12
        popq    %rbx
        popq    %rbp
        ret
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
        call    sim_trap_body@PLT
        movq    %rbx, %rdi
        movq    160(%rdi), %rax
        movq    %rax, sim_return_rip(%rip)
        movq    168(%rdi), %rax
        movq    %rax, sim_return_rsp(%rip)
        movq    16(%rdi), %rcx
        testq   %rcx, %rcx
        jz      3f
        cmpb    $0, sim_xsave_enabled(%rip)
        je      1f
        movl    $-1, %eax
        movl    $-1, %edx
        xrstor64 (%rcx)
        jmp     3f
1:      fxrstor64 (%rcx)
3:      leaq    32(%rdi), %rsp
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
        movq    %rbx, 0(%rdi)
        movq    %rbp, 8(%rdi)
        movq    %r12, 16(%rdi)
        movq    %r13, 24(%rdi)
        movq    %r14, 32(%rdi)
        movq    %r15, 40(%rdi)
        leaq    8(%rsp), %rax
        movq    %rax, 48(%rdi)
        movq    (%rsp), %rax
        movq    %rax, 56(%rdi)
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
1:      movq    48(%rdi), %rsp
        subq    $16, %rsp
        movq    56(%rdi), %rcx
        movq    %rcx, (%rsp)
        movl    %eax, 8(%rsp)
        pushq   %rdi
        pushq   %rdi
        call    sim_jmp_restore_state@PLT
        popq    %rdi
        popq    %rdi
        movq    0(%rdi), %rbx
        movq    8(%rdi), %rbp
        movq    16(%rdi), %r12
        movq    24(%rdi), %r13
        movq    32(%rdi), %r14
        movq    40(%rdi), %r15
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
        .globl  sim_xsave_enabled
        .hidden sim_xsave_enabled
sim_xsave_enabled: .byte 0

        .section .note.GNU-stack,"",@progbits
