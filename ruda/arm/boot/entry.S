/* Entry code of the images: the first instruction the boot code enters, with the two argument
   registers in r0 (edi) and r1 (esi). The boot stack is the first object of the zero-initialised
   data, which is why this file is the first of every image. The host ran the constructors
   before the boot code entered, on data that step 5 clears, so they run again here. */

        .bss
        .align  16
        .globl  boot_stack
boot_stack:
        .skip   8192
        .globl  boot_stack_top
boot_stack_top:

/* A mark far above 4 GB, so that the host's program break begins there and never runs into
   the handset's memory. Nothing refers to it: kept ("R") by a link that drops unused sections. */
        .section .hostbrk,"awR",@nobits
        .skip   16

        .text
        .globl  image_entry
        .type   image_entry, @function
image_entry:
        /* 2. keep the two argument registers */
        movl    %edi, %r12d
        movl    %esi, %r13d
        /* 1. system mode, IRQ and FIQ masked */
        movl    $0xDF, %edi
        call    arm_cpsr_write@PLT
        /* 3. memory-management unit on: clean the cache, turn caches and the unit off */
        movl    $1, %edi
        call    cp15_read@PLT
        testl   $1, %eax
        jz      1f
        call    mmu_disable
1:      /* 4. boot stack; no link or frame register */
        movq    $boot_stack_top, %rsp
        xorl    %ebp, %ebp
        /* 5. clear the zero-initialised data, word by word, without a stack; the bytes after
           the last whole word too (the data need not start on a word) */
        movq    $__bss_start, %rdi
        movq    $_end, %rdx
        subq    %rdi, %rdx
        movq    %rdx, %rcx
        shrq    $3, %rcx
        xorl    %eax, %eax
        rep stosq
        movq    %rdx, %rcx
        andq    $7, %rcx
        rep stosb
        /* 5b. the static constructors: objects whose first value is computed (locks, lists,
           tables of word pointers) get it again now that their data is clear */
        movq    $__init_array_start, %rbx
        movq    $__init_array_end, %r14
3:      cmpq    %r14, %rbx
        jae     4f
        movq    (%rbx), %rax
        addq    $8, %rbx
        testq   %rax, %rax
        jz      3b
        cmpq    $-1, %rax
        je      3b
        call    *%rax
        jmp     3b
4:
        /* 6. __start(r0, r1); should it return, loop for ever */
        movl    %r12d, %edi
        movl    %r13d, %esi
        call    __start
2:      jmp     2b
        .size   image_entry, .-image_entry

        .section .note.GNU-stack,"",@progbits
