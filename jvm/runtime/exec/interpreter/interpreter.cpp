// The interpreter: one loop over one dispatch table. The registers are pc, the operand-stack top,
// the current frame and its locals; the frame's last pc and top are stored before anything that
// calls out (under a debugger the pc before every instruction). A few instructions carry out
// the next one with them when its byte follows (a double result and the dstore of it, a
// double element and the multiply or add after it, an iinc and the load of its local, a bipush
// and the compare-and-branch after it); a jump to the second one, or a breakpoint on it, runs it
// alone. Invokers push the callee's frame and the loop goes on in it; a return pops
// the frame and goes on in the caller; the loop returns when the frame it was entered with is
// left. Longs and doubles occupy two stack words in the host's own layout (low word first).
// An instruction that refers to the constant pool rewrites itself, once its entry is resolved
// and checked, into a quick form (0xcb to 0xe8) that carries what it needs (a word offset, a
// method-table slot, the resolved entry) and skips resolution from then on; the switches
// convert their tables to native byte order.
#include "jvm/runtime/exec/interpreter.h"

#include <cstring>

#include "jvm/runtime/classes/poolresolve.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/debugagent.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/exec/arith.h"
#include "jvm/runtime/exec/quicken.h"
#include "jvm/runtime/exec/typetest.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/jthread.h"
#include "jvm/runtime/util/names.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/mon.h"
#include "ruda/port/errors/errors.h"

namespace {

constexpr u32 kNativeStackReserve = 2048;
// The word of a Thread object's data that the debugger sets while it steps the thread.
constexpr u32 kThreadSteppingWord = 16;

inline s64 get_long(const u32* at) {
    s64 v;
    memcpy(&v, at, 8);
    return v;
}
inline void put_long(u32* at, s64 v) {
    memcpy(at, &v, 8);
}
inline double get_double(const u32* at) {
    double v;
    memcpy(&v, at, 8);
    return v;
}
inline void put_double(u32* at, double v) {
    memcpy(at, &v, 8);
}
// A long or double moved as one 8-byte access: a later 8-byte read of it (the arithmetic's)
// then takes the value straight from the store instead of waiting for two 4-byte stores.
inline void copy_pair(u32* to, const u32* from) {
    u64 v;
    memcpy(&v, from, 8);
    memcpy(to, &v, 8);
}
inline float get_float(const u32* at) {
    float v;
    memcpy(&v, at, 4);
    return v;
}
inline void put_float(u32* at, float v) {
    memcpy(at, &v, 4);
}

// The word of a pc inside a method's code, which lies in handset memory (below 4 GB, as
// word_ptr of the method's code word made it): no range check on every instruction.
inline u32 pc_word(const u8* pc) {
    return static_cast<u32>(reinterpret_cast<uptr>(pc));
}

inline u32 u16_at(const u8* p) {
    return u32(p[0]) << 8 | p[1];
}
inline s32 s16_at(const u8* p) {
    return s16(u16_at(p));
}
inline s32 s32_at(const u8* p) {
    return s32(u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]);
}

inline ObjHandle* method_class(const VmMethod* m) {
    return word_ptr<ObjHandle>(m->clazz);
}

// Masks of the pool tags an instruction accepts (one bit per tag).
constexpr u32 kMaskClass = 1u << kPoolClass;
constexpr u32 kMaskConstant = 1u << kPoolInteger | 1u << kPoolFloat | 1u << kPoolString;
constexpr u32 kMaskPair = 1u << kPoolLong | 1u << kPoolDouble;
constexpr u32 kMaskField = 1u << kPoolFieldref;
constexpr u32 kMaskMethod = 1u << kPoolMethodref;
constexpr u32 kMaskInterfaceMethod = 1u << kPoolInterfaceMethodref;

// The resolved value of the pool entry, whose tag must be one of mask; false with an exception
// pending.
bool resolved(VmMethod* method, u32* pool, u32 index, u32 mask, u32* value) {
    u8 tag = pool_tags(pool)[index] & ~kPoolResolved;
    if (tag >= 32 || !(mask & (1u << tag))) {
        vm_throwByClassName(nullptr, "java/lang/VerifyError", "bad constant pool entry %u", index);
        return false;
    }
    if (!(pool_tags(pool)[index] & kPoolResolved) &&
        !vm_resolvePoolEntry(method ? method_class(method) : nullptr, pool, index))
        return false;
    *value = pool[index];
    return true;
}

// The opcode at pc as it executes: the one a breakpoint replaced when there is one, after the
// breakpoint is reported (the thread may stay suspended there, so no lock is held).
u8 opcode_at(const u8* pc) {
    if (*pc != 0xca) return *pc;
    return jvmdi_originalOpcode(pc, 1);
}

inline bool class_ready(ObjHandle* clazz) {
    return (class_of_handle(clazz)->state & kClassInitialised) || vm_initClassIfNeeded(clazz);
}

// The word of the static field: final statics live in the class, the others in the running
// Java process's copy (null with OutOfMemoryError pending when it cannot be made).
inline u32* static_slot(const VmField* f) {
    return vm_staticFieldAddress(f);
}

inline bool two_words(const VmField* f) {
    char c = *word_ptr<const char>(f->signature);
    return c == 'J' || c == 'D';
}

inline u32* method_table_of(const ObjHandle* object) {
    if (handle_is_array(object))
        return word_ptr<u32>(class_of_handle(vm_objectClass)->method_table);
    return word_ptr<u32>(object->method_table);
}

// Element width of an array by its type code (object arrays: 4).
inline u32 element_shift(u32 type) {
    return type == kTypeObject ? 2 : (type & 3);
}

// The native stack pointer is too close to the end of the running thread's kernel stack.
bool native_stack_exhausted() {
    KernelThread* t = thr_current();
    if (!t || !t->stack_base) return false;
    uptr sp = reinterpret_cast<uptr>(__builtin_frame_address(0));
    uptr base = t->stack_base;
    return sp >= base && sp < base + kNativeStackReserve;
}

// The debugger's field watches: a read, or a write of the value on top of the stack (below sp).
void watch_field(bool write, ObjHandle* object, VmField* f, const u32* sp) {
    if (!(write ? debugger_step_flags[1] : debugger_step_flags[2]) || !vm_currentProcessDebugged())
        return;
    if (!write) {
        jvmdi_notifyFieldAccess(object, f);
        return;
    }
    char type = *word_ptr<const char>(f->signature);
    u64 value;
    if (type == 'J' || type == 'D') {
        value = u64(sp[-2]) | u64(sp[-1]) << 32;
    } else {
        u32 word = sp[-1];
        value = type == 'B'                  ? (word & 0xFF)
                : type == 'C' || type == 'S' ? (word & 0xFFFF)
                : type == 'Z'                ? (word != 0)
                                             : word;
    }
    jvmdi_notifyFieldModification(object, f, value);
}

// The implementation of interface method im in the receiver's class, or null with
// IncompatibleClassChangeError pending.
VmMethod* interface_target(ObjHandle* receiver, VmMethod* im) {
    u32* table = method_table_of(receiver);
    ObjHandle* clazz = word_ptr<ObjHandle>(table[0]);
    auto* itable = word_ptr<VmInterfaceTable>(class_of_handle(clazz)->interface_table);
    for (u32 e = itable ? itable->count : 0; e-- > 0;) {
        if (itable->entries[e].interface_class != im->clazz) continue;
        u32 slot = word_ptr<u32>(itable->entries[e].slots)[im->slot];
        return word_ptr<VmMethod>(table[1 + slot]);
    }
    vm_throwNoInterface(nullptr, clazz, method_class(im));
    return nullptr;
}

inline s32 native_s32(const u8* p) {
    s32 v;
    memcpy(&v, p, 4);
    return v;
}

} // namespace

u8* vm_findExceptionHandler(JavaFrame* frame, const u8* pc) {
    auto* method = word_ptr<VmMethod>(frame->method);
    if (!method || (method->access & kAccNative) || !method->handler_count) return nullptr;
    ExecEnv* env = vm_currentEnv();
    auto* exception = word_ptr<ObjHandle>(env->exception);
    if (!exception) return nullptr;
    u32 offset = u32(pc - word_ptr<u8>(method->code));
    auto* handlers = word_ptr<VmHandler>(method->handlers);
    ObjHandle* thrown_class = instance_class(exception);
    bool death = vm_exception_word & kThreadDeathPending;
    for (u32 i = 0; i < method->handler_count; i++) {
        VmHandler* h = &handlers[i];
        if (offset < h->start_pc || offset >= h->end_pc) continue;
        if (h->catch_type) {
            if (!h->catch_class) {
                u32 word = vm_exception_word;
                vm_exception_word = 0;
                env->exception = 0;
                u32 value;
                if (!resolved(method, word_ptr<u32>(frame->pool), h->catch_type, kMaskClass,
                              &value))
                    return nullptr;
                h->catch_class = value;
                vm_exception_word = word;
                env->exception = ptr_word(exception);
            }
            if (death && class_loader(method_class(method))) continue;
            if (!vm_isAssignable(thrown_class, word_ptr<ObjHandle>(h->catch_class))) continue;
        } else if (death && class_loader(method_class(method))) {
            continue;
        }
        env->exception = 0;
        return word_ptr<u8>(method->code) + h->handler_pc;
    }
    return nullptr;
}

namespace {

// The loop, with the debugger's checks before every instruction (kDebug, while a debugger is
// served) or without any (so that the plain loop pays nothing for them).
// Every instruction's code starts a cache line of its own, the loop's first one too: the
// indirect jumps that end the instructions then never share a line, and where they lie does
// not change with the code around the loop. Packed as the compiler places them, one layout ran
// the prime sieve in 1.6 times the time of another that differed only by where the loop began.
template <bool kDebug>
[[gnu::aligned(64), gnu::optimize("align-labels=64")]] u8 interpret(const u8* start_pc) {
    if (native_stack_exhausted()) {
        vm_throwByClassName(nullptr, "java/lang/StackOverflowError", nullptr);
        return false;
    }
    ExecEnv* env = vm_currentEnv();
    JavaFrame* const entry = env_frame(env);
    JavaFrame* frame = entry;
    u8* pc = const_cast<u8*>(start_pc);
    u32* sp = word_ptr<u32>(frame->top);
    u32* locals = word_ptr<u32>(frame->locals);
    // Arguments of the call being made.
    VmMethod* callee = nullptr;
    ObjHandle* receiver = nullptr;
    u32 length = 0;
    // The opcode being executed (the one a breakpoint replaced, under a breakpoint).
    u32 op;
    // The exception last reported to the debugger, reported once however far it unwinds.
    u32 reported = 0;
    // The breakpoint just reported, while its instruction runs (again after quickening).
    const u8* resumed_breakpoint = nullptr;

// The running method and its class's constant pool are read from the frame where they are
// needed, which leaves the host's registers to pc, the operand-stack top and the locals.
#define POOL (word_ptr<u32>(frame->pool))
#define METHOD (word_ptr<VmMethod>(frame->method))
#define LOAD_FRAME()                                                                               \
    do {                                                                                           \
        frame = env_frame(env);                                                                    \
        sp = word_ptr<u32>(frame->top);                                                            \
        locals = word_ptr<u32>(frame->locals);                                                     \
    } while (0)
// Anything that may call out of the loop (resolution, class loading and initialisation, raising,
// allocation, blocking) first stores the operand-stack top, above which calls from native code
// build their frames and up to which the collector reads the operands, and the instruction's
// address, which stack traces and the debugger read as the frame's last pc.
#define SAVE_TOP() (frame->top = ptr_word(sp), frame->last_pc = pc_word(pc))
#define RESOLVED(index, mask, value)                                                               \
    ((pool_tags(POOL)[index] & kPoolResolved)                                                      \
         ? (*(value) = POOL[index], true)                                                          \
         : (SAVE_TOP(), resolved(METHOD, POOL, index, mask, value)))
#define THROW(call)                                                                                \
    do {                                                                                           \
        SAVE_TOP();                                                                                \
        call;                                                                                      \
        goto exception;                                                                            \
    } while (0)
#define CHECK_PENDING()                                                                            \
    do {                                                                                           \
        if (vm_exception_word) goto exception;                                                     \
    } while (0)
#define NULL_CHECK(h)                                                                              \
    do {                                                                                           \
        if (!(h)) THROW(vm_throwNullPointerException(nullptr));                                    \
    } while (0)
// A step of work (arm_steps_left), counted at backward branches, calls and returns, where
// asynchronous exceptions are taken: when a block of steps ends, an interrupt may be taken and
// other threads may run (and read this thread's frames) before the loop goes on.
#define STEP()                                                                                     \
    do {                                                                                           \
        if (__builtin_expect(--arm_steps_left < 0, 0)) {                                           \
            SAVE_TOP();                                                                            \
            arm_steps_done(&arm_steps_left);                                                       \
            CHECK_PENDING();                                                                       \
        }                                                                                          \
    } while (0)
#define BRANCH(offset)                                                                             \
    do {                                                                                           \
        s32 offset_ = (offset);                                                                    \
        pc += offset_;                                                                             \
        if (offset_ <= 0) {                                                                        \
            STEP();                                                                                \
            CHECK_PENDING();                                                                       \
        }                                                                                          \
        DISPATCH();                                                                                \
    } while (0)

    // Threaded dispatch: every instruction ends by jumping through the table to the next one.
    static void* const dispatch[256] = {
        &&op_00,        &&op_01,        &&op_02,        &&op_03,        &&op_04,
        &&op_05,        &&op_06,        &&op_07,        &&op_08,        &&op_09,
        &&op_0a,        &&op_0b,        &&op_0c,        &&op_0d,        &&op_0e,
        &&op_0f,        &&op_10,        &&op_11,        &&op_12,        &&op_13,
        &&op_14,        &&op_15,        &&op_16,        &&op_17,        &&op_18,
        &&op_19,        &&op_1a,        &&op_1b,        &&op_1c,        &&op_1d,
        &&op_1e,        &&op_1f,        &&op_20,        &&op_21,        &&op_22,
        &&op_23,        &&op_24,        &&op_25,        &&op_26,        &&op_27,
        &&op_28,        &&op_29,        &&op_2a,        &&op_2b,        &&op_2c,
        &&op_2d,        &&op_2e,        &&op_2f,        &&op_30,        &&op_31,
        &&op_32,        &&op_33,        &&op_34,        &&op_35,        &&op_36,
        &&op_37,        &&op_38,        &&op_39,        &&op_3a,        &&op_3b,
        &&op_3c,        &&op_3d,        &&op_3e,        &&op_3f,        &&op_40,
        &&op_41,        &&op_42,        &&op_43,        &&op_44,        &&op_45,
        &&op_46,        &&op_47,        &&op_48,        &&op_49,        &&op_4a,
        &&op_4b,        &&op_4c,        &&op_4d,        &&op_4e,        &&op_4f,
        &&op_50,        &&op_51,        &&op_52,        &&op_53,        &&op_54,
        &&op_55,        &&op_56,        &&op_57,        &&op_58,        &&op_59,
        &&op_5a,        &&op_5b,        &&op_5c,        &&op_5d,        &&op_5e,
        &&op_5f,        &&op_60,        &&op_61,        &&op_62,        &&op_63,
        &&op_64,        &&op_65,        &&op_66,        &&op_67,        &&op_68,
        &&op_69,        &&op_6a,        &&op_6b,        &&op_6c,        &&op_6d,
        &&op_6e,        &&op_6f,        &&op_70,        &&op_71,        &&op_72,
        &&op_73,        &&op_74,        &&op_75,        &&op_76,        &&op_77,
        &&op_78,        &&op_79,        &&op_7a,        &&op_7b,        &&op_7c,
        &&op_7d,        &&op_7e,        &&op_7f,        &&op_80,        &&op_81,
        &&op_82,        &&op_83,        &&op_84,        &&op_85,        &&op_86,
        &&op_87,        &&op_88,        &&op_89,        &&op_8a,        &&op_8b,
        &&op_8c,        &&op_8d,        &&op_8e,        &&op_8f,        &&op_90,
        &&op_91,        &&op_92,        &&op_93,        &&op_94,        &&op_95,
        &&op_96,        &&op_97,        &&op_98,        &&op_99,        &&op_9a,
        &&op_9b,        &&op_9c,        &&op_9d,        &&op_9e,        &&op_9f,
        &&op_a0,        &&op_a1,        &&op_a2,        &&op_a3,        &&op_a4,
        &&op_a5,        &&op_a6,        &&op_a7,        &&op_a8,        &&op_a9,
        &&op_aa,        &&op_ab,        &&op_ac,        &&op_ad,        &&op_ae,
        &&op_af,        &&op_b0,        &&op_b1,        &&op_b2,        &&op_b3,
        &&op_b4,        &&op_b5,        &&op_b6,        &&op_b7,        &&op_b8,
        &&op_b9,        &&op_undefined, &&op_bb,        &&op_bc,        &&op_bd,
        &&op_be,        &&op_bf,        &&op_c0,        &&op_c1,        &&op_c2,
        &&op_c3,        &&op_c4,        &&op_c5,        &&op_c6,        &&op_c7,
        &&op_c8,        &&op_c9,        &&op_ca,        &&op_cb,        &&op_cc,
        &&op_cd,        &&op_ce,        &&op_cf,        &&op_d0,        &&op_d1,
        &&op_d2,        &&op_d3,        &&op_d4,        &&op_d5,        &&op_d6,
        &&op_d7,        &&op_d8,        &&op_d9,        &&op_da,        &&op_db,
        &&op_dc,        &&op_dd,        &&op_de,        &&op_df,        &&op_e0,
        &&op_e1,        &&op_e2,        &&op_e3,        &&op_e4,        &&op_e5,
        &&op_e6,        &&op_e7,        &&op_e8,        &&op_undefined, &&op_undefined,
        &&op_undefined, &&op_undefined, &&op_undefined, &&op_undefined, &&op_undefined,
        &&op_undefined, &&op_undefined, &&op_undefined, &&op_undefined, &&op_undefined,
        &&op_undefined, &&op_undefined, &&op_undefined, &&op_undefined, &&op_undefined,
        &&op_undefined, &&op_undefined, &&op_undefined, &&op_undefined, &&op_undefined,
        &&op_undefined,
    };
// The next instruction. The plain loop keeps the pc in its register (SAVE_TOP, a call and the
// exception path store it in the frame); under a debugger every instruction's address is stored
// first, since the debugger reads a thread's location from its frame at any instruction.
#define DISPATCH()                                                                                 \
    do {                                                                                           \
        if constexpr (kDebug) {                                                                    \
            frame->last_pc = pc_word(pc);                                                          \
            goto debug_check;                                                                      \
        } else {                                                                                   \
            goto* dispatch[*pc];                                                                   \
        }                                                                                          \
    } while (0)

    // The first instruction; each one then dispatches the next.
    frame->last_pc = ptr_word(pc);
    if constexpr (kDebug)
        goto debug_check;
    else
        goto* dispatch[*pc];
    // The cases by family of opcodes, one file each beside this one.
    switch (op) {
#include "jvm/runtime/exec/interpreter/ops_constants_locals.inc"
#include "jvm/runtime/exec/interpreter/ops_arithmetic.inc"
#include "jvm/runtime/exec/interpreter/ops_conversions.inc"
#include "jvm/runtime/exec/interpreter/ops_compare_branch.inc"
#include "jvm/runtime/exec/interpreter/ops_fields.inc"
#include "jvm/runtime/exec/interpreter/ops_invokes.inc"
#include "jvm/runtime/exec/interpreter/ops_objects_arrays.inc"
#include "jvm/runtime/exec/interpreter/ops_monitors_exceptions.inc"
    case 0xca:
    op_ca: // breakpoint: the instruction it replaced runs as it now stands
        SAVE_TOP();
        if constexpr (kDebug) {
            // An instruction quickened under the breakpoint runs again: reported once.
            bool again = pc == resumed_breakpoint;
            resumed_breakpoint = pc;
            op = again ? jvmdi_originalOpcode(pc, 0) : opcode_at(pc);
            // A thread that its breakpoint report suspended stops before the instruction.
            if (env->flags & kEnvDebuggerRequest) {
                jdwp_threadControlLock();
                jdwp_handlePendingRequest();
                jdwp_threadControlUnlock();
            }
        } else {
            op = opcode_at(pc);
        }
        if (vm_exception_word) goto exception;
        if (op == 0xca) THROW(vm_throwInternalError("Phantom breakpoint"));
        goto* dispatch[op];
    default:
    op_undefined:
        THROW(vm_throwInternalError("undefined opcode"));
    }

debug_check:
    __attribute__((unused));
    // Single stepping reports every instruction of a method in a thread whose stepping word is
    // set; a pending request is handled (the thread may be suspended inside).
    SAVE_TOP();
    if (pc != resumed_breakpoint) resumed_breakpoint = nullptr;
    if (debugger_step_flags[0] > 0 && METHOD && env->thread &&
        object_data(word_ptr<ObjHandle>(env->thread))[kThreadSteppingWord])
        jvmdi_notifySingleStep(pc);
    if (env->flags & kEnvDebuggerRequest) {
        jdwp_threadControlLock();
        jdwp_handlePendingRequest();
        jdwp_threadControlUnlock();
    }
    op = *pc;
    goto* dispatch[op];

invoke:
    // The call: the caller resumes after the instruction (an unrewritten call, length 0, is
    // re-examined first); the invoker builds the callee's frame (the loop goes on in it) or runs
    // a native to completion.
    frame->resume_pc = length ? ptr_word(pc + length) : 0;
    frame->top = ptr_word(sp);
    frame->last_pc = pc_word(pc);
    STEP();
    {
        u8 ok = word_fn<u8(ObjHandle*, VmMethod*, u32*, ExecEnv*)>(callee->invoker)(
            receiver, callee, sp - callee->argument_words, env);
        JavaFrame* caller = frame;
        LOAD_FRAME();
        if (!ok) {
            pc = word_ptr<u8>(frame->last_pc);
            goto exception;
        }
        if (frame == caller) {
            // A native ran to completion.
            if (!frame->resume_pc) {
                pc = vm_requickenCall(frame);
                CHECK_PENDING();
            } else {
                pc = word_ptr<u8>(frame->resume_pc);
            }
            if (__builtin_expect(debugger_enabled, 0) && vm_currentProcessDebugged())
                jvmdi_notifyExceptionCatch(pc, nullptr);
            DISPATCH();
        }
        pc = word_ptr<u8>(frame->resume_pc);
        DISPATCH();
    }

leave:
    // A return: the value lies at the locals, which become the caller's operand-stack top. Its
    // step comes in the caller, once the frame is left and the caller's pc is set.
    {
        if (__builtin_expect(debugger_enabled, 0) && frame != entry &&
            vm_currentProcessDebugged()) {
            SAVE_TOP();
            jvmdi_notifyFramePop();
        }
        JavaFrame* caller = word_ptr<JavaFrame>(frame->previous);
        // The return of a call's transient code leaves the result in its own local frame.
        if (frame->method) caller->top = ptr_word(sp);
        if (frame->monitor && mon_exit(object_monitor(word_ptr<ObjHandle>(frame->monitor))) != 0) {
            frame->last_pc = pc_word(pc);
            vm_throwMonitorExitFailed();
        }
        env->current_frame = ptr_word(caller);
        if (frame == entry) return !vm_exception_word;
        LOAD_FRAME();
        if (vm_exception_word) {
            pc = word_ptr<u8>(frame->last_pc);
            goto exception;
        }
        if (!frame->resume_pc) {
            pc = vm_requickenCall(frame);
            CHECK_PENDING();
            STEP();
            DISPATCH();
        }
        pc = word_ptr<u8>(frame->resume_pc);
        STEP();
        DISPATCH();
    }

exception:
    frame->top = ptr_word(sp);
    frame->last_pc = pc_word(pc);
    if (!env->exception && env->async_exception) vm_materializeAsyncException();
    {
        u32 thrown = env->exception;
        bool debugged = debugger_enabled && vm_currentProcessDebugged();
        if (debugged && thrown != reported) {
            reported = thrown;
            jvmdi_notifyException(pc, word_ptr<ObjHandle>(thrown));
        }
        u8* handler = vm_findExceptionHandler(frame, pc);
        if (handler) {
            vm_exception_word = 0;
            sp = frame_stack_base(frame);
            *sp++ = thrown;
            pc = handler;
            reported = 0;
            if (debugged) jvmdi_notifyExceptionCatch(pc, word_ptr<ObjHandle>(thrown));
            if (env->async_exception) vm_afterAsyncExceptionCaught();
            DISPATCH();
        }
        if (debugged && frame != entry) jvmdi_notifyFramePop();
        JavaFrame* caller = word_ptr<JavaFrame>(frame->previous);
        if (frame->monitor) mon_exit(object_monitor(word_ptr<ObjHandle>(frame->monitor)));
        env->current_frame = ptr_word(caller);
        if (frame == entry) return false;
        LOAD_FRAME();
        pc = word_ptr<u8>(frame->last_pc);
        goto exception;
    }
#undef LOAD_FRAME
#undef POOL
#undef METHOD
#undef THROW
#undef SAVE_TOP
#undef RESOLVED
#undef CHECK_PENDING
#undef NULL_CHECK
#undef STEP
#undef BRANCH
#undef DISPATCH
}

} // namespace

u8 vm_interpret(const u8* start_pc) {
    return debugger_enabled ? interpret<true>(start_pc) : interpret<false>(start_pc);
}

s32 vm_compareFloats(float a, float b, u32 opcode) {
    return java_compare(a, b, opcode == 0x95 ? -1 : 1);
}

s32 vm_compareDoubles(double a, double b, u32 opcode) {
    return java_compare(a, b, opcode == 0x97 ? -1 : 1);
}
