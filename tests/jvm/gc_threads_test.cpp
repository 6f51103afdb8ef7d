// The collector's scan of other threads' stacks: a collection started by a thread that is not a
// Java thread reads every other thread's saved context, whatever state that thread is in, and a
// thread that is not stopped (outside the virtual machine's group) cannot run while it is read.
#include <cstring>
#include <string>

#include "jvm/runtime/gc.h"
#include "jvm/runtime/gc/gc_entry.h"
#include "jvm/runtime/vmclass.h"
#include "ruda/arm/sched/group.h"
#include "ruda/port/dev/chardev.h"
#include "ruda/port/print/print.h"
#include "sim/internal.h"
#include "tests/jvm/vm_boot.h"

namespace {

using vmtest::run;

// Kept apart from the handle word, so that the image's data holds no root of it.
constexpr u32 kHidden = 0x5A5A5A5Au;
volatile u32 g_hidden_handle;
Semaphore* g_release;

u32 holds_array_while_blocked(u32) {
    volatile u32 keep = ptr_word(gc_newArray(kTypeInt, 4));
    g_hidden_handle = keep ^ kHidden;
    while (sem_wait(g_release) == ERR_INTERRUPTED) {
    }
    return keep == (g_hidden_handle ^ kHidden) ? 0 : 1;
}

// Switched away deep in its stack, then that part of the stack is overwritten with words that
// are no address at all, and the thread ends shallow: the words at its last switch are gone.
__attribute__((noinline)) void yield_deep() {
    volatile u8 pad[6000];
    pad[0] = 1;
    thr_yield();
    pad[sizeof pad - 1] = pad[0];
}

__attribute__((noinline)) void scribble() {
    volatile u64 words[1536];
    for (volatile u64& w : words)
        w = 0x8000DEAD8000DEADull;
}

u32 yields_then_scribbles(u32) {
    yield_deep();
    scribble();
    return 7;
}

TEST(CollectorThreadScan, ABlockedThreadsStackKeepsItsObjects) {
    run([] {
        g_release = sem_create();
        KernelThread* t = thr_create(nullptr, holds_array_while_blocked, 0);
        KCHECK(!is_error_ptr(t) && thr_joinable(t) == 0);
        thr_set_priority(t, 11);
        thr_yield(); // t allocates and blocks
        u32 h = g_hidden_handle ^ kHidden;
        KCHECK(gc_isValidHandle(h) && word_ptr<ObjHandle>(h)->data);
        gc_collectGarbage(1);
        KCHECK(gc_isValidHandle(h) && word_ptr<ObjHandle>(h)->data);
        sem_signal(g_release);
        KCHECK(thr_join(t) == 0);
    });
}

TEST(CollectorThreadScan, AnExitedThreadNotYetJoinedIsNoContextToRead) {
    run([] {
        KernelThread* t = thr_create(nullptr, yields_then_scribbles, 0);
        KCHECK(!is_error_ptr(t) && thr_joinable(t) == 0);
        thr_set_priority(t, 10);
        thr_yield(); // t switches away deep in its stack
        thr_yield(); // t overwrites that part of its stack and exits
        KCHECK(t->state == THR_ZOMBIE);
        gc_collectGarbage(1);
        ArmContext ctx = {t->jmpbuf[JB_SP]};
        u32 regs[16];
        KCHECK(!arm_context_regs(&ctx, regs) && !arm_context_trap_frame(&ctx));
        KCHECK(thr_join(t) == 7);
    });
}

// --- threads that run on while the collector marks -------------------------------------------

// The heap dump goes to the collecting group's standard output, kept here. When it prints the
// line of the watched handle, the spinner is let go and the write waits until the spinner has
// overwritten its exception stack and blocked.
std::string g_dump;
std::string g_watched_line;
bool g_spinner_released;
volatile u32 g_spinning, g_spin_release;
Semaphore* g_scribbled;
Semaphore* g_spinner_end;
uptr g_frame_from, g_frame_to;

s32 dump_transfer(CharDevice*, u32, IoVector* out, IoVector*) {
    if (!out) return 0;
    std::string line(word_ptr<const char>(out->buffer), out->length);
    g_dump += line;
    if (!g_spinner_released && !g_watched_line.empty() &&
        line.compare(0, g_watched_line.size(), g_watched_line) == 0) {
        g_spinner_released = true;
        g_spin_release = 1;
        while (sem_wait(g_scribbled) == ERR_INTERRUPTED) {
        }
    }
    return s32(out->length);
}
CharDevice g_dump_device;

void dump_to_test_device() {
    g_dump.clear();
    g_dump_device.transfer = ptr_word(reinterpret_cast<void*>(&dump_transfer));
    group_set_std_device(word_ptr<ThreadGroup>(group_current_word), 1, ptr_word(&g_dump_device));
}

std::string root_line(const char* kind, u32 handle) {
    char text[64];
    ksnprintf(text, sizeof text, "%s\t%ux\t0\t", kind, handle);
    return text;
}

// Spins with the hidden handle only in one register (ARM r4) until released; then overwrites
// the part of its exception stack where the interrupt that preempted it left its frame, and
// blocks outside any exception.
__attribute__((noinline)) u32 spins_holding_the_handle(u32) {
    asm volatile("movl %[hidden], %%r8d\n\txorl %[key], %%r8d\n\tmovl $1, %[s]\n"
                 "1: cmpl $0, %[r]\n\tje 1b\n\txorl %%r8d, %%r8d"
                 : [s] "=m"(g_spinning)
                 : [r] "m"(g_spin_release), [hidden] "m"(g_hidden_handle), [key] "i"(kHidden)
                 : "r8", "cc");
    u32 psr = arm_irq_save();
    for (uptr a = g_frame_from; a + 8 <= g_frame_to; a += 8)
        *reinterpret_cast<volatile u64*>(a) = 0x8000DEAD8000DEADull;
    arm_irq_restore(psr);
    sem_signal(g_scribbled);
    while (sem_wait(g_spinner_end) == ERR_INTERRUPTED) {
    }
    return 0;
}

void ack_timer(ArmTrapFrame*) {
    reg_write32(kt::test_timer_reg(), 0);
}
volatile bool g_timer_on;
u64 timer_period() {
    return g_timer_on ? sim::kTicksPerSecond / 10000 : sim::kTicksPerSecond * 3600;
}

// Runs the spinner t beside this thread until the test timer preempts it (back here only then),
// and lifts this thread above it: the spinner stays switched away inside that interrupt while
// this thread runs.
void preempt_spinner(KernelThread* t) {
    irq_dispatch_hook = ack_timer;
    thr_set_priority(t, 5);
    thr_set_priority(thr_current(), 5);
    g_timer_on = true;
    kt::start_test_timer(timer_period);
    while (!g_spinning)
        thr_yield();
    thr_yield();
    thr_set_priority(thr_current(), 6);
    g_timer_on = false;
}

// The body on a booted VM, in wall time (the test timer preempts by the host clock).
void run_wall(void (*body)()) {
    static void (*current)();
    current = body;
    sim::testing::RunOptions wall;
    wall.virtual_time = false;
    wall.timeout_s = 60;
    sim::testing::RunResult r = sim::testing::run_kernel(
        [] {
            vmtest::boot_vm();
            current();
            return 0;
        },
        wall);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(CollectorThreadScan, AThreadThatIsNotStoppedCannotRunWhileItIsRead) {
    static void (*body)() = [] {
        g_scribbled = sem_create();
        g_spinner_end = sem_create();
        g_hidden_handle = ptr_word(gc_newArray(kTypeInt, 4)) ^ kHidden;
        u32 handle = g_hidden_handle ^ kHidden;
        KernelThread* t = thr_create(nullptr, spins_holding_the_handle, 0);
        KCHECK(!is_error_ptr(t) && thr_joinable(t) == 0);
        preempt_spinner(t);
        ArmContext ctx = {t->jmpbuf[JB_SP]};
        const ArmTrapFrame* frame = arm_context_trap_frame(&ctx);
        KCHECK(frame && arm_frame_reg(frame, 4) == handle);
        g_frame_from = reinterpret_cast<uptr>(frame);
        g_frame_to = t->irq_stack_top;
        KCHECK(g_frame_from < g_frame_to && g_frame_to - g_frame_from < 16384);

        dump_to_test_device();
        g_watched_line = root_line("NATIVE_FRAME:", handle);
        gc_dumpHeap(0);
        KCHECK(g_spinner_released);
        KCHECK(g_dump.find(g_watched_line) != std::string::npos);
        KCHECK(gc_isValidHandle(handle) && word_ptr<ObjHandle>(handle)->data);
        sem_signal(g_spinner_end);
        KCHECK(thr_join(t) == 0);
    };
    run_wall(body);
}

// --- a Java thread preempted in the middle of a method ---------------------------------------

// A Java environment of its own for a spinner: its innermost frame runs a boot class's method
// with room for two operands, and the frame's stored top is where the test puts it.
ExecEnv g_java_env;
JavaFrame* g_java_frame;
u32 g_register_word; // what the spinner keeps in its register
volatile u32 g_object_hidden;

void make_java_environment() {
    VmClass* c = class_of_handle(vm_findClass("java/lang/String", false, true, nullptr, true,
                                              nullptr));
    VmMethod* method = nullptr;
    for (u32 i = 0; i < c->method_count && !method; i++) {
        VmMethod* m = &class_methods(c)[i];
        if (!(m->access & kAccNative) && m->max_stack >= 2) method = m;
    }
    KCHECK(method);
    memset(&g_java_env, 0, sizeof g_java_env);
    g_java_env.stack_base = vm_newJavaStack();
    KCHECK(g_java_env.stack_base);
    vm_initFrames(&g_java_env);
    auto* first = word_ptr<NativeFrame>(g_java_env.current_frame);
    u32* locals = word_ptr<u32>(first->frame.top);
    memset(locals, 0, 4 * method->max_locals);
    auto* f = reinterpret_cast<JavaFrame*>(locals + method->max_locals);
    memset(f, 0, sizeof *f + 4 * method->max_stack);
    f->pool = c->constant_pool;
    f->locals = ptr_word(locals);
    f->previous = ptr_word(first);
    f->method = ptr_word(method);
    f->last_pc = method->code;
    f->top = ptr_word(frame_stack_base(f));
    g_java_env.current_frame = ptr_word(f);
    g_java_frame = f;
}

u32 max_stack() {
    return word_ptr<VmMethod>(g_java_frame->method)->max_stack;
}

// A new array's handle in operand word `slot` of the spinner's frame, and hidden; the handle is
// left in no register and no live stack word of the caller.
__attribute__((noinline)) void push_new_array(u32 slot) {
    u32 h = ptr_word(gc_newArray(kTypeInt, 4));
    frame_stack_base(g_java_frame)[slot] = h;
    g_object_hidden = h ^ kHidden;
}

// Spins with g_register_word in one register (REG, a host register) and every register the
// call before may have left the handle in cleared, until released.
#define SPINNER_HOLDING_IN(name, REG)                                                              \
    __attribute__((noinline)) u32 name(u32 slot) {                                                 \
        push_new_array(slot);                                                                      \
        asm volatile("xorl %%eax, %%eax\n\txorl %%ecx, %%ecx\n\txorl %%edx, %%edx\n\t"            \
                     "xorl %%esi, %%esi\n\txorl %%edi, %%edi\n\txorl %%r8d, %%r8d\n\t"             \
                     "xorl %%r9d, %%r9d\n\txorl %%r10d, %%r10d\n\txorl %%r11d, %%r11d\n\t"         \
                     "movl %[word], %%" REG "d\n\tmovl $1, %[s]\n"                                 \
                     "1: cmpl $0, %[r]\n\tje 1b\n\txorl %%" REG "d, %%" REG "d"                    \
                     : [s] "=m"(g_spinning)                                                        \
                     : [r] "m"(g_spin_release), [word] "m"(g_register_word)                        \
                     : REG, "rax", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11", "cc");    \
        while (sem_wait(g_spinner_end) == ERR_INTERRUPTED) {                                       \
        }                                                                                          \
        return 0;                                                                                  \
    }
SPINNER_HOLDING_IN(spins_holding_in_r14, "r14")
SPINNER_HOLDING_IN(spins_holding_in_r9, "r9")

// The spinner runs as a Java thread in the frame made above, pushes the array into operand word
// `slot`, and is preempted by the timer while it spins; then this thread collects. True when the
// array is still there afterwards.
bool array_outlives_collection_of_preempted(u32 (*spinner)(u32), u32 slot) {
    g_spinner_end = sem_create();
    g_spinning = 0;
    g_spin_release = 0;
    KernelThread* t = thr_create(nullptr, spinner, slot);
    KCHECK(!is_error_ptr(t) && thr_joinable(t) == 0);
    t->vm_env = ptr_word(&g_java_env);
    preempt_spinner(t);
    ArmContext ctx = {t->jmpbuf[JB_SP]};
    KCHECK(arm_context_trap_frame(&ctx));
    gc_collectGarbage(1);
    u32 h = g_object_hidden ^ kHidden;
    bool alive = gc_isValidHandle(h) && word_ptr<ObjHandle>(h)->data;
    g_spin_release = 1;
    sem_signal(g_spinner_end);
    KCHECK(thr_join(t) == 0);
    return alive;
}

// The interpreter keeps the operand-stack top in a register: a word pushed since the top was
// last stored is a root, up to a full operand stack.
TEST(CollectorThreadScan, AnOperandPushedAboveAPreemptedThreadsStoredTopStays) {
    run_wall([] {
        make_java_environment();
        u32 words = max_stack();
        g_register_word = g_java_frame->top + 4 * words; // the operand stack full
        KCHECK(array_outlives_collection_of_preempted(spins_holding_in_r9, words - 1));
        KCHECK(frame_stack_base(g_java_frame)[words - 1] == (g_object_hidden ^ kHidden));
    });
}

// The plain loop keeps the top in a host register that has no ARM number (r14): it is read with
// the others of the trap frame.
TEST(CollectorThreadScan, AnOperandPushedAboveTheTopHeldInAHostOnlyRegisterStays) {
    run_wall([] {
        make_java_environment();
        g_register_word = g_java_frame->top + 4; // one word pushed
        KCHECK(array_outlives_collection_of_preempted(spins_holding_in_r14, 0));
    });
}

// Words above the stored top that no saved register reaches past are stale: what only they
// hold is garbage.
TEST(CollectorThreadScan, AnOperandAboveTheStoredTopThatNoRegisterReachesIsGarbage) {
    run_wall([] {
        make_java_environment();
        g_java_frame->top += 4;
        g_register_word = g_java_frame->top; // at the stored top
        KCHECK(!array_outlives_collection_of_preempted(spins_holding_in_r14, 1));
        make_java_environment();
        g_java_frame->top += 4;
        g_register_word = g_java_frame->top - 4; // below it
        KCHECK(!array_outlives_collection_of_preempted(spins_holding_in_r14, 1));
        make_java_environment();
        g_register_word = g_java_frame->top + 4 * max_stack() + 4; // past the operand stack
        KCHECK(!array_outlives_collection_of_preempted(spins_holding_in_r14, 0));
    });
}

// A thread switched away outside any trap keeps the callee-saved registers of its switch in the
// frame at its saved stack pointer, below the stack pointer it resumes with: a handle that only
// such a register holds across the block is a root. Two arrays, neither kept by the thread's own
// words: the one written into its switch frame's saved r14 stays, the other is garbage.
volatile u32 g_kept_hidden, g_control_hidden;

__attribute__((noinline)) void make_two_hidden_arrays() {
    g_kept_hidden = ptr_word(gc_newArray(kTypeInt, 4)) ^ kHidden;
    g_control_hidden = ptr_word(gc_newArray(kTypeInt, 4)) ^ kHidden;
}

u32 makes_two_arrays_and_blocks(u32) {
    make_two_hidden_arrays();
    scribble(); // no copy of either handle is left in the stack below
    while (sem_wait(g_release) == ERR_INTERRUPTED) {
    }
    return 0;
}

// The collecting thread keeps neither handle in its own words: each is worked out from its
// hidden copy inside a call that has returned.
u64 g_saved_r14;

__attribute__((noinline)) void put_kept_handle_in_switch_frame(KernelThread* t) {
    auto* frame = word_ptr<sim::SwitchFrame>(t->jmpbuf[JB_SP]);
    g_saved_r14 = frame->r14;
    frame->r14 = g_kept_hidden ^ kHidden;
}

__attribute__((noinline)) void restore_switch_frame(KernelThread* t) {
    word_ptr<sim::SwitchFrame>(t->jmpbuf[JB_SP])->r14 = g_saved_r14;
}

__attribute__((noinline)) bool alive(volatile u32* hidden) {
    u32 h = *hidden ^ kHidden;
    return gc_isValidHandle(h) && word_ptr<ObjHandle>(h)->data;
}

TEST(CollectorThreadScan, AHandleOnlyInABlockedThreadsSwitchFrameStays) {
    run([] {
        g_release = sem_create();
        KernelThread* t = thr_create(nullptr, makes_two_arrays_and_blocks, 0);
        KCHECK(!is_error_ptr(t) && thr_joinable(t) == 0);
        thr_set_priority(t, 11);
        thr_yield(); // t allocates and blocks
        KCHECK(!arm_context_trap_frame(reinterpret_cast<const ArmContext*>(&t->jmpbuf[JB_SP])));
        put_kept_handle_in_switch_frame(t);
        gc_collectGarbage(1);
        restore_switch_frame(t); // t resumes with its own register
        bool kept_alive = alive(&g_kept_hidden), control_alive = alive(&g_control_hidden);
        sem_signal(g_release);
        KCHECK(thr_join(t) == 0);
        KCHECK(kept_alive);
        KCHECK(!control_alive);
    });
}

// A Java thread blocked at a call-out stored its top: a stale word above it is no root.
u32 pushes_then_blocks(u32) {
    push_new_array(0);
    while (sem_wait(g_release) == ERR_INTERRUPTED) {
    }
    return 0;
}

TEST(CollectorThreadScan, AnOperandAboveABlockedJavaThreadsStoredTopIsGarbage) {
    run([] {
        make_java_environment();
        g_release = sem_create();
        KernelThread* t = thr_create(nullptr, pushes_then_blocks, 0);
        KCHECK(!is_error_ptr(t) && thr_joinable(t) == 0);
        t->vm_env = ptr_word(&g_java_env);
        thr_set_priority(t, 11);
        thr_yield(); // t allocates and blocks
        gc_collectGarbage(1);
        u32 h = g_object_hidden ^ kHidden;
        KCHECK(!(gc_isValidHandle(h) && word_ptr<ObjHandle>(h)->data));
        sem_signal(g_release);
        KCHECK(thr_join(t) == 0);
    });
}

// More roots on a running thread's stack than a dump holds while interrupts are masked: each is
// printed once and each object stays.
constexpr u32 kManyRoots = 1300;
u32 g_hidden_roots[kManyRoots];
Semaphore* g_roots_release;

u32 holds_many_handles(u32) {
    volatile u32 keep[kManyRoots];
    for (u32 i = 0; i < kManyRoots; i++) {
        keep[i] = ptr_word(gc_newArray(kTypeByte, 1));
        g_hidden_roots[i] = keep[i] ^ kHidden;
    }
    while (sem_wait(g_roots_release) == ERR_INTERRUPTED) {
    }
    for (u32 i = 0; i < kManyRoots; i++)
        if (keep[i] != (g_hidden_roots[i] ^ kHidden)) return 1;
    return 0;
}

TEST(CollectorThreadScan, ADumpPrintsEveryRootOfARunningThreadOnce) {
    run([] {
        g_roots_release = sem_create();
        KernelThread* t = thr_create(nullptr, holds_many_handles, 0);
        KCHECK(!is_error_ptr(t) && thr_joinable(t) == 0);
        thr_set_priority(t, 11);
        thr_yield(); // t allocates and blocks
        dump_to_test_device();
        gc_dumpHeap(0);
        u32 missing = 0, repeated = 0;
        for (u32 i = 0; i < kManyRoots; i++) {
            u32 h = g_hidden_roots[i] ^ kHidden;
            std::string line = root_line("NATIVE_FRAME:", h);
            size_t at = g_dump.find(line);
            if (at == std::string::npos) missing++;
            else if (g_dump.find(line, at + 1) != std::string::npos) repeated++;
            KCHECK(gc_isValidHandle(h) && word_ptr<ObjHandle>(h)->data);
        }
        KCHECK(missing == 0 && repeated == 0);
        gc_collectGarbage(0);
        sem_signal(g_roots_release);
        KCHECK(thr_join(t) == 0);
    });
}

} // namespace
