// The interpreter: one loop over one dispatch table. The registers are pc, the operand-stack top,
// the current frame, its locals and its constant pool; the frame's last pc is stored before
// every instruction. Invokers push the callee's frame and the loop goes on in it; a return pops
// the frame and goes on in the caller; the loop returns when the frame it was entered with is
// left. Longs and doubles occupy two stack words in the host's own layout (low word first).
// An instruction that refers to the constant pool rewrites itself, once its entry is resolved
// and checked, into a quick form (0xcb to 0xe8) that carries what it needs (a word offset, a
// method-table slot, the resolved entry) and skips resolution from then on; the switches
// convert their tables to native byte order.
#include "jvm/runtime/exec/interpreter.h"

#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/debugagent.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/exec/quicken.h"
#include "jvm/runtime/jthread.h"
#include "jvm/runtime/exec/arith.h"
#include "jvm/runtime/exec/typetest.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/classes/poolresolve.h"
#include "ruda/arm/sync/mon.h"
#include "ruda/arm/sched/thread.h"
#include "jvm/runtime/util/names.h"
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
inline float get_float(const u32* at) {
    float v;
    memcpy(&v, at, 4);
    return v;
}
inline void put_float(u32* at, float v) {
    memcpy(at, &v, 4);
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

// The opcode at pc as it executes: the one a breakpoint replaced when there is one.
u8 opcode_at(const u8* pc) {
    if (*pc != 0xca) return *pc;
    vm_lockCode();
    u8 op = jvmdi_originalOpcode(pc, 1);
    vm_unlockCode();
    return op;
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
template <bool kDebug> u8 interpret(const u8* start_pc) {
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
    u32* pool = word_ptr<u32>(frame->pool);
    VmMethod* method = word_ptr<VmMethod>(frame->method);
    // Arguments of the call being made.
    VmMethod* callee = nullptr;
    ObjHandle* receiver = nullptr;
    u32 length = 0;
    // The opcode being executed (the one a breakpoint replaced, under a breakpoint).
    u32 op;
    // The exception last reported to the debugger, reported once however far it unwinds.
    u32 reported = 0;

#define LOAD_FRAME()                                                                               \
    do {                                                                                           \
        frame = env_frame(env);                                                                    \
        sp = word_ptr<u32>(frame->top);                                                            \
        locals = word_ptr<u32>(frame->locals);                                                     \
        pool = word_ptr<u32>(frame->pool);                                                         \
        method = word_ptr<VmMethod>(frame->method);                                                \
    } while (0)
// Anything that may call out of the loop (resolution, class loading and initialisation, raising)
// first stores the operand-stack top, above which calls from native code build their frames.
#define SAVE_TOP() (frame->top = ptr_word(sp))
#define RESOLVED(index, mask, value)                                                               \
    ((pool_tags(pool)[index] & kPoolResolved)                                                      \
         ? (*(value) = pool[index], true)                                                          \
         : (SAVE_TOP(), resolved(method, pool, index, mask, value)))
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
#define BRANCH(offset)                                                                             \
    do {                                                                                           \
        s32 offset_ = (offset);                                                                    \
        pc += offset_;                                                                             \
        if (offset_ <= 0) CHECK_PENDING();                                                         \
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
// Before every instruction: its address as the frame's last pc.
#define DISPATCH()                                                                                 \
    do {                                                                                           \
        frame->last_pc = ptr_word(pc);                                                             \
        op = *pc;                                                                                  \
        if constexpr (kDebug)                                                                      \
            goto debug_check;                                                                      \
        else                                                                                       \
            goto* dispatch[op];                                                                    \
    } while (0)

    // The first instruction; each one then dispatches the next.
    frame->last_pc = ptr_word(pc);
    op = *pc;
    if constexpr (kDebug)
        goto debug_check;
    else
        goto* dispatch[op];
    switch (op) {
    case 0x00:
    op_00: // nop
        pc++;
        DISPATCH();
    case 0x01:
    op_01: // aconst_null
        *sp++ = 0;
        pc++;
        DISPATCH();
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07:
    case 0x08: // iconst_m1..5
    op_02:
    op_03:
    op_04:
    op_05:
    op_06:
    op_07:
    op_08:
        *sp++ = u32(s32(op) - 3);
        pc++;
        DISPATCH();
    case 0x09:
    case 0x0a:
    op_09:
    op_0a: // lconst_0, lconst_1
        put_long(sp, op - 0x09);
        sp += 2;
        pc++;
        DISPATCH();
    case 0x0b:
    case 0x0c:
    case 0x0d:
    op_0b:
    op_0c:
    op_0d: // fconst_0..2
        put_float(sp++, float(op - 0x0b));
        pc++;
        DISPATCH();
    case 0x0e:
    case 0x0f:
    op_0e:
    op_0f: // dconst_0, dconst_1
        put_double(sp, double(op - 0x0e));
        sp += 2;
        pc++;
        DISPATCH();
    case 0x10:
    op_10: // bipush
        *sp++ = u32(s32(s8(pc[1])));
        pc += 2;
        DISPATCH();
    case 0x11:
    op_11: // sipush
        *sp++ = u32(s16_at(pc + 1));
        pc += 3;
        DISPATCH();
    case 0x12:
    case 0x13:
    op_12:
    op_13 : { // ldc, ldc_w
        u32 index = op == 0x12 ? pc[1] : u16_at(pc + 1);
        u32 value;
        if (!RESOLVED(index, kMaskConstant, &value)) goto exception;
        vm_quickenSimple(pc, u8(op), u8(op == 0x12 ? 0xcb : 0xcc));
        DISPATCH();
    }
    case 0x14:
    op_14 : // ldc2_w
    {
        u32 value;
        if (!RESOLVED(u16_at(pc + 1), kMaskPair, &value)) goto exception;
        vm_quickenSimple(pc, 0x14, 0xcd);
        DISPATCH();
    }
    case 0xcb:
    op_cb: // q_ldc
        *sp++ = pool[pc[1]];
        pc += 2;
        DISPATCH();
    case 0xcc:
    op_cc: // q_ldc_w
        *sp++ = pool[u16_at(pc + 1)];
        pc += 3;
        DISPATCH();
    case 0xcd:
    op_cd : { // q_ldc2_w
        u32 index = u16_at(pc + 1);
        sp[0] = pool[index];
        sp[1] = pool[index + 1];
        sp += 2;
        pc += 3;
        DISPATCH();
    }
    case 0x15:
    case 0x17:
    case 0x19:
    op_15:
    op_17:
    op_19: // iload, fload, aload
        *sp++ = locals[pc[1]];
        pc += 2;
        DISPATCH();
    case 0x16:
    case 0x18:
    op_16:
    op_18: // lload, dload
        sp[0] = locals[pc[1]];
        sp[1] = locals[pc[1] + 1];
        sp += 2;
        pc += 2;
        DISPATCH();
    case 0x1a:
    case 0x1b:
    case 0x1c:
    case 0x1d:
    op_1a:
    op_1b:
    op_1c:
    op_1d: // iload_0..3
        *sp++ = locals[op - 0x1a];
        pc++;
        DISPATCH();
    case 0x1e:
    case 0x1f:
    case 0x20:
    case 0x21:
    op_1e:
    op_1f:
    op_20:
    op_21: // lload_0..3
        sp[0] = locals[op - 0x1e];
        sp[1] = locals[op - 0x1e + 1];
        sp += 2;
        pc++;
        DISPATCH();
    case 0x22:
    case 0x23:
    case 0x24:
    case 0x25:
    op_22:
    op_23:
    op_24:
    op_25: // fload_0..3
        *sp++ = locals[op - 0x22];
        pc++;
        DISPATCH();
    case 0x26:
    case 0x27:
    case 0x28:
    case 0x29:
    op_26:
    op_27:
    op_28:
    op_29: // dload_0..3
        sp[0] = locals[op - 0x26];
        sp[1] = locals[op - 0x26 + 1];
        sp += 2;
        pc++;
        DISPATCH();
    case 0x2a:
    case 0x2b:
    case 0x2c:
    case 0x2d:
    op_2a:
    op_2b:
    op_2c:
    op_2d: // aload_0..3
        *sp++ = locals[op - 0x2a];
        pc++;
        DISPATCH();
    case 0x2e:
    case 0x2f:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x33:
    case 0x34:
    case 0x35:
    op_2e:
    op_2f:
    op_30:
    op_31:
    op_32:
    op_33:
    op_34:
    op_35 : {
        // iaload laload faload daload aaload baload caload saload
        u32 index = sp[-1];
        auto* array = word_ptr<ObjHandle>(sp[-2]);
        NULL_CHECK(array);
        if (index >= handle_array_length(array)) THROW(vm_throwArrayIndexOutOfBoundsAt(s32(index)));
        u8* data = word_ptr<u8>(array->data);
        sp -= 2;
        switch (op) {
        case 0x2e:
        case 0x30:
        case 0x32:
            *sp++ = reinterpret_cast<u32*>(data)[index];
            break;
        case 0x2f:
        case 0x31:
            memcpy(sp, data + index * 8, 8);
            sp += 2;
            break;
        case 0x33:
            *sp++ = u32(s32(s8(data[index])));
            break;
        case 0x34:
            *sp++ = reinterpret_cast<u16*>(data)[index];
            break;
        default:
            *sp++ = u32(s32(reinterpret_cast<s16*>(data)[index]));
            break;
        }
        pc++;
        DISPATCH();
    }
    case 0x36:
    case 0x38:
    case 0x3a:
    op_36:
    op_38:
    op_3a: // istore, fstore, astore
        locals[pc[1]] = *--sp;
        pc += 2;
        DISPATCH();
    case 0x37:
    case 0x39:
    op_37:
    op_39: // lstore, dstore
        sp -= 2;
        locals[pc[1]] = sp[0];
        locals[pc[1] + 1] = sp[1];
        pc += 2;
        DISPATCH();
    case 0x3b:
    case 0x3c:
    case 0x3d:
    case 0x3e:
    op_3b:
    op_3c:
    op_3d:
    op_3e: // istore_0..3
        locals[op - 0x3b] = *--sp;
        pc++;
        DISPATCH();
    case 0x3f:
    case 0x40:
    case 0x41:
    case 0x42:
    op_3f:
    op_40:
    op_41:
    op_42: // lstore_0..3
        sp -= 2;
        locals[op - 0x3f] = sp[0];
        locals[op - 0x3f + 1] = sp[1];
        pc++;
        DISPATCH();
    case 0x43:
    case 0x44:
    case 0x45:
    case 0x46:
    op_43:
    op_44:
    op_45:
    op_46: // fstore_0..3
        locals[op - 0x43] = *--sp;
        pc++;
        DISPATCH();
    case 0x47:
    case 0x48:
    case 0x49:
    case 0x4a:
    op_47:
    op_48:
    op_49:
    op_4a: // dstore_0..3
        sp -= 2;
        locals[op - 0x47] = sp[0];
        locals[op - 0x47 + 1] = sp[1];
        pc++;
        DISPATCH();
    case 0x4b:
    case 0x4c:
    case 0x4d:
    case 0x4e:
    op_4b:
    op_4c:
    op_4d:
    op_4e: // astore_0..3
        locals[op - 0x4b] = *--sp;
        pc++;
        DISPATCH();
    case 0x4f:
    case 0x50:
    case 0x51:
    case 0x52:
    case 0x53:
    case 0x54:
    case 0x55:
    case 0x56:
    op_4f:
    op_50:
    op_51:
    op_52:
    op_53:
    op_54:
    op_55:
    op_56 : {
        // iastore lastore fastore dastore aastore bastore castore sastore
        u32 words = (op == 0x50 || op == 0x52) ? 2 : 1;
        u32* value = sp - words;
        u32 index = value[-1];
        auto* array = word_ptr<ObjHandle>(value[-2]);
        NULL_CHECK(array);
        if (index >= handle_array_length(array)) THROW(vm_throwArrayIndexOutOfBoundsAt(s32(index)));
        u8* data = word_ptr<u8>(array->data);
        switch (op) {
        case 0x4f:
        case 0x51:
            reinterpret_cast<u32*>(data)[index] = value[0];
            break;
        case 0x50:
        case 0x52:
            memcpy(data + index * 8, value, 8);
            break;
        case 0x53: {
            auto* element = word_ptr<ObjHandle>(value[0]);
            SAVE_TOP();
            if (element && !vm_isInstanceOf(element, array_element_class(array)))
                THROW(vm_throwArrayStoreException());
            reinterpret_cast<u32*>(data)[index] = value[0];
            break;
        }
        case 0x54:
            data[index] = u8(value[0]);
            break;
        default:
            reinterpret_cast<u16*>(data)[index] = u16(value[0]);
            break;
        }
        sp = value - 2;
        pc++;
        DISPATCH();
    }
    case 0x57:
    op_57: // pop
        sp--;
        pc++;
        DISPATCH();
    case 0x58:
    op_58: // pop2
        sp -= 2;
        pc++;
        DISPATCH();
    case 0x59:
    op_59: // dup
        sp[0] = sp[-1];
        sp++;
        pc++;
        DISPATCH();
    case 0x5a:
    op_5a : { // dup_x1
        u32 a = sp[-1], b = sp[-2];
        sp[-2] = a;
        sp[-1] = b;
        sp[0] = a;
        sp++;
        pc++;
        DISPATCH();
    }
    case 0x5b:
    op_5b : { // dup_x2
        u32 a = sp[-1], b = sp[-2], c = sp[-3];
        sp[-3] = a;
        sp[-2] = c;
        sp[-1] = b;
        sp[0] = a;
        sp++;
        pc++;
        DISPATCH();
    }
    case 0x5c:
    op_5c: // dup2
        sp[0] = sp[-2];
        sp[1] = sp[-1];
        sp += 2;
        pc++;
        DISPATCH();
    case 0x5d:
    op_5d : { // dup2_x1
        u32 a = sp[-1], b = sp[-2], c = sp[-3];
        sp[-3] = b;
        sp[-2] = a;
        sp[-1] = c;
        sp[0] = b;
        sp[1] = a;
        sp += 2;
        pc++;
        DISPATCH();
    }
    case 0x5e:
    op_5e : { // dup2_x2
        u32 a = sp[-1], b = sp[-2], c = sp[-3], d = sp[-4];
        sp[-4] = b;
        sp[-3] = a;
        sp[-2] = d;
        sp[-1] = c;
        sp[0] = b;
        sp[1] = a;
        sp += 2;
        pc++;
        DISPATCH();
    }
    case 0x5f:
    op_5f : { // swap
        u32 a = sp[-1];
        sp[-1] = sp[-2];
        sp[-2] = a;
        pc++;
        DISPATCH();
    }
    case 0x60:
    op_60:
        sp--;
        sp[-1] = sp[-1] + sp[0];
        pc++;
        DISPATCH(); // iadd
    case 0x64:
    op_64:
        sp--;
        sp[-1] = sp[-1] - sp[0];
        pc++;
        DISPATCH(); // isub
    case 0x68:
    op_68:
        sp--;
        sp[-1] = sp[-1] * sp[0];
        pc++;
        DISPATCH(); // imul
    case 0x61:
    op_61:
        sp -= 2;
        put_long(sp - 2, s64(u64(get_long(sp - 2)) + u64(get_long(sp))));
        pc++;
        DISPATCH();
    case 0x65:
    op_65:
        sp -= 2;
        put_long(sp - 2, s64(u64(get_long(sp - 2)) - u64(get_long(sp))));
        pc++;
        DISPATCH();
    case 0x69:
    op_69:
        sp -= 2;
        put_long(sp - 2, s64(u64(get_long(sp - 2)) * u64(get_long(sp))));
        pc++;
        DISPATCH();
    case 0x62:
    op_62:
        sp--;
        put_float(sp - 1, get_float(sp - 1) + get_float(sp));
        pc++;
        DISPATCH();
    case 0x66:
    op_66:
        sp--;
        put_float(sp - 1, get_float(sp - 1) - get_float(sp));
        pc++;
        DISPATCH();
    case 0x6a:
    op_6a:
        sp--;
        put_float(sp - 1, get_float(sp - 1) * get_float(sp));
        pc++;
        DISPATCH();
    case 0x6e:
    op_6e:
        sp--;
        put_float(sp - 1, get_float(sp - 1) / get_float(sp));
        pc++;
        DISPATCH();
    case 0x72:
    op_72:
        sp--;
        put_float(sp - 1, vm_frem(get_float(sp - 1), get_float(sp)));
        pc++;
        DISPATCH();
    case 0x63:
    op_63:
        sp -= 2;
        put_double(sp - 2, get_double(sp - 2) + get_double(sp));
        pc++;
        DISPATCH();
    case 0x67:
    op_67:
        sp -= 2;
        put_double(sp - 2, get_double(sp - 2) - get_double(sp));
        pc++;
        DISPATCH();
    case 0x6b:
    op_6b:
        sp -= 2;
        put_double(sp - 2, get_double(sp - 2) * get_double(sp));
        pc++;
        DISPATCH();
    case 0x6f:
    op_6f:
        sp -= 2;
        put_double(sp - 2, get_double(sp - 2) / get_double(sp));
        pc++;
        DISPATCH();
    case 0x73:
    op_73:
        sp -= 2;
        put_double(sp - 2, vm_drem(get_double(sp - 2), get_double(sp)));
        pc++;
        DISPATCH();
    case 0x6c:
    case 0x70:
    op_6c:
    op_70 : { // idiv, irem
        s32 b = s32(sp[-1]);
        if (b == 0) THROW(vm_throwDivideByZero());
        s32 a = s32(sp[-2]);
        sp--;
        sp[-1] = u32(op == 0x6c ? java_idiv(a, b) : java_irem(a, b));
        pc++;
        DISPATCH();
    }
    case 0x6d:
    case 0x71:
    op_6d:
    op_71 : { // ldiv, lrem
        s64 b = get_long(sp - 2);
        if (b == 0) THROW(vm_throwDivideByZero());
        s64 a = get_long(sp - 4);
        sp -= 2;
        put_long(sp - 2, op == 0x6d ? java_ldiv(a, b) : java_lrem(a, b));
        pc++;
        DISPATCH();
    }
    case 0x74:
    op_74:
        sp[-1] = 0u - sp[-1];
        pc++;
        DISPATCH(); // ineg
    case 0x75:
    op_75:
        put_long(sp - 2, s64(0ull - u64(get_long(sp - 2))));
        pc++;
        DISPATCH();
    case 0x76:
    op_76:
        put_float(sp - 1, -get_float(sp - 1));
        pc++;
        DISPATCH();
    case 0x77:
    op_77:
        put_double(sp - 2, -get_double(sp - 2));
        pc++;
        DISPATCH();
    case 0x78:
    op_78:
        sp--;
        sp[-1] = sp[-1] << (sp[0] & 31);
        pc++;
        DISPATCH(); // ishl
    case 0x7a:
    op_7a:
        sp--;
        sp[-1] = u32(s32(sp[-1]) >> (sp[0] & 31));
        pc++;
        DISPATCH(); // ishr
    case 0x7c:
    op_7c:
        sp--;
        sp[-1] = sp[-1] >> (sp[0] & 31);
        pc++;
        DISPATCH(); // iushr
    case 0x79:
    op_79:
        sp--;
        put_long(sp - 2, s64(u64(get_long(sp - 2)) << (sp[0] & 63)));
        pc++;
        DISPATCH();
    case 0x7b:
    op_7b:
        sp--;
        put_long(sp - 2, get_long(sp - 2) >> (sp[0] & 63));
        pc++;
        DISPATCH();
    case 0x7d:
    op_7d:
        sp--;
        put_long(sp - 2, s64(u64(get_long(sp - 2)) >> (sp[0] & 63)));
        pc++;
        DISPATCH();
    case 0x7e:
    op_7e:
        sp--;
        sp[-1] &= sp[0];
        pc++;
        DISPATCH(); // iand
    case 0x80:
    op_80:
        sp--;
        sp[-1] |= sp[0];
        pc++;
        DISPATCH(); // ior
    case 0x82:
    op_82:
        sp--;
        sp[-1] ^= sp[0];
        pc++;
        DISPATCH(); // ixor
    case 0x7f:
    op_7f:
        sp -= 2;
        sp[-2] &= sp[0];
        sp[-1] &= sp[1];
        pc++;
        DISPATCH(); // land
    case 0x81:
    op_81:
        sp -= 2;
        sp[-2] |= sp[0];
        sp[-1] |= sp[1];
        pc++;
        DISPATCH(); // lor
    case 0x83:
    op_83:
        sp -= 2;
        sp[-2] ^= sp[0];
        sp[-1] ^= sp[1];
        pc++;
        DISPATCH(); // lxor
    case 0x84:
    op_84: // iinc
        locals[pc[1]] += u32(s32(s8(pc[2])));
        pc += 3;
        DISPATCH();
    case 0x85:
    op_85:
        put_long(sp - 1, s32(sp[-1]));
        sp++;
        pc++;
        DISPATCH(); // i2l
    case 0x86:
    op_86:
        put_float(sp - 1, float(s32(sp[-1])));
        pc++;
        DISPATCH(); // i2f
    case 0x87:
    op_87:
        put_double(sp - 1, double(s32(sp[-1])));
        sp++;
        pc++;
        DISPATCH(); // i2d
    case 0x88:
    op_88:
        sp--;
        pc++;
        DISPATCH(); // l2i: the low word stays
    case 0x89:
    op_89:
        put_float(sp - 2, float(get_long(sp - 2)));
        sp--;
        pc++;
        DISPATCH(); // l2f
    case 0x8a:
    op_8a:
        put_double(sp - 2, double(get_long(sp - 2)));
        pc++;
        DISPATCH(); // l2d
    case 0x8b:
    op_8b:
        sp[-1] = u32(java_d2i(get_float(sp - 1)));
        pc++;
        DISPATCH(); // f2i
    case 0x8c:
    op_8c:
        put_long(sp - 1, java_d2l(get_float(sp - 1)));
        sp++;
        pc++;
        DISPATCH(); // f2l
    case 0x8d:
    op_8d:
        put_double(sp - 1, double(get_float(sp - 1)));
        sp++;
        pc++;
        DISPATCH(); // f2d
    case 0x8e:
    op_8e:
        sp[-2] = u32(java_d2i(get_double(sp - 2)));
        sp--;
        pc++;
        DISPATCH(); // d2i
    case 0x8f:
    op_8f:
        put_long(sp - 2, java_d2l(get_double(sp - 2)));
        pc++;
        DISPATCH(); // d2l
    case 0x90:
    op_90:
        put_float(sp - 2, float(get_double(sp - 2)));
        sp--;
        pc++;
        DISPATCH(); // d2f
    case 0x91:
    op_91:
        sp[-1] = u32(s32(s8(sp[-1])));
        pc++;
        DISPATCH(); // i2b
    case 0x92:
    op_92:
        sp[-1] &= 0xFFFF;
        pc++;
        DISPATCH(); // i2c
    case 0x93:
    op_93:
        sp[-1] = u32(s32(s16(sp[-1])));
        pc++;
        DISPATCH(); // i2s
    case 0x94:
    op_94 : { // lcmp
        s64 b = get_long(sp - 2), a = get_long(sp - 4);
        sp -= 3;
        sp[-1] = u32(a < b ? -1 : a > b ? 1 : 0);
        pc++;
        DISPATCH();
    }
    case 0x95:
    case 0x96:
    op_95:
    op_96: // fcmpl, fcmpg
        sp--;
        sp[-1] = u32(java_compare(get_float(sp - 1), get_float(sp), op == 0x95 ? -1 : 1));
        pc++;
        DISPATCH();
    case 0x97:
    case 0x98:
    op_97:
    op_98: // dcmpl, dcmpg
        sp -= 3;
        sp[-1] = u32(java_compare(get_double(sp - 1), get_double(sp + 1), op == 0x97 ? -1 : 1));
        pc++;
        DISPATCH();
    case 0x99:
    case 0x9a:
    case 0x9b:
    case 0x9c:
    case 0x9d:
    case 0x9e:
    op_99:
    op_9a:
    op_9b:
    op_9c:
    op_9d:
    op_9e : { // ifeq..ifle
        s32 v = s32(*--sp);
        bool taken;
        switch (op) {
        case 0x99:
            taken = v == 0;
            break;
        case 0x9a:
            taken = v != 0;
            break;
        case 0x9b:
            taken = v < 0;
            break;
        case 0x9c:
            taken = v >= 0;
            break;
        case 0x9d:
            taken = v > 0;
            break;
        default:
            taken = v <= 0;
            break;
        }
        if (taken) BRANCH(s16_at(pc + 1));
        pc += 3;
        DISPATCH();
    }
    case 0x9f:
    case 0xa0:
    case 0xa1:
    case 0xa2:
    case 0xa3:
    case 0xa4:
    op_9f:
    op_a0:
    op_a1:
    op_a2:
    op_a3:
    op_a4 : { // if_icmpeq..if_icmple
        sp -= 2;
        s32 a = s32(sp[0]), b = s32(sp[1]);
        bool taken;
        switch (op) {
        case 0x9f:
            taken = a == b;
            break;
        case 0xa0:
            taken = a != b;
            break;
        case 0xa1:
            taken = a < b;
            break;
        case 0xa2:
            taken = a >= b;
            break;
        case 0xa3:
            taken = a > b;
            break;
        default:
            taken = a <= b;
            break;
        }
        if (taken) BRANCH(s16_at(pc + 1));
        pc += 3;
        DISPATCH();
    }
    case 0xa5:
    case 0xa6:
    op_a5:
    op_a6 : { // if_acmpeq, if_acmpne
        sp -= 2;
        bool taken = (sp[0] == sp[1]) == (op == 0xa5);
        if (taken) BRANCH(s16_at(pc + 1));
        pc += 3;
        DISPATCH();
    }
    case 0xc6:
    case 0xc7:
    op_c6:
    op_c7 : { // ifnull, ifnonnull
        bool taken = (*--sp == 0) == (op == 0xc6);
        if (taken) BRANCH(s16_at(pc + 1));
        pc += 3;
        DISPATCH();
    }
    case 0xa7:
    op_a7: // goto
        BRANCH(s16_at(pc + 1));
    case 0xc8:
    op_c8: // goto_w
        BRANCH(s32_at(pc + 1));
    case 0xa8:
    op_a8: // jsr
        *sp++ = ptr_word(pc + 3);
        BRANCH(s16_at(pc + 1));
    case 0xc9:
    op_c9: // jsr_w
        *sp++ = ptr_word(pc + 5);
        BRANCH(s32_at(pc + 1));
    case 0xa9:
    op_a9: // ret
        pc = word_ptr<u8>(locals[pc[1]]);
        CHECK_PENDING();
        DISPATCH();
    case 0xaa:
    case 0xab:
    op_aa:
    op_ab: // tableswitch, lookupswitch
        if (op == 0xaa)
            vm_quickenTableSwitch(pc);
        else
            vm_quickenLookupSwitch(pc);
        DISPATCH();
    case 0xe8:
    op_e8 : { // q_tableswitch
        const u8* table = word_ptr<u8>((ptr_word(pc) + 4) & ~3u);
        u32 index = sp[-1] - u32(native_s32(table + 4));
        sp--;
        s32 by = index <= u32(native_s32(table + 8)) ? native_s32(table + 12 + 4 * index)
                                                     : native_s32(table);
        BRANCH(by);
    }
    case 0xe7:
    op_e7 : { // q_lookupswitch
        const u8* table = word_ptr<u8>((ptr_word(pc) + 4) & ~3u);
        s32 key = s32(*--sp);
        s32 pairs = native_s32(table + 4);
        s32 by = native_s32(table);
        for (s32 i = 0; i < pairs; i++)
            if (native_s32(table + 8 + 8 * i) == key) {
                by = native_s32(table + 12 + 8 * i);
                break;
            }
        BRANCH(by);
    }
    case 0xac:
    case 0xae:
    case 0xb0:
    op_ac:
    op_ae:
    op_b0: // ireturn, freturn, areturn
        locals[0] = sp[-1];
        sp = locals + 1;
        goto leave;
    case 0xad:
    case 0xaf:
    op_ad:
    op_af: // lreturn, dreturn
        locals[0] = sp[-2];
        locals[1] = sp[-1];
        sp = locals + 2;
        goto leave;
    case 0xb1:
    op_b1: // return
        sp = locals;
        goto leave;
    case 0xb2:
    case 0xb3:
    op_b2:
    op_b3 : { // getstatic, putstatic
        SAVE_TOP();
        auto* f = static_cast<VmField*>(vm_resolveMemberAt(pc, u8(op), pool, kMaskField));
        if (!f) {
            if (vm_exception_word) goto exception;
            DISPATCH(); // rewritten by another thread
        }
        if (vm_quickenStaticAccess(u8(op), pc, f, method) < 0) goto exception;
        DISPATCH();
    }
    case 0xd2:
    case 0xd3:
    case 0xd4:
    case 0xd5:
    op_d2:
    op_d3:
    op_d4:
    op_d5 : { // q_getstatic/q_putstatic word and pair
        auto* f = word_ptr<VmField>(pool[u16_at(pc + 1)]);
        ObjHandle* owner = word_ptr<ObjHandle>(f->clazz);
        VmClass* oc = class_of_handle(owner);
        if (!(oc->state & kClassInitialised) && oc->initialising_thread != ptr_word(env) &&
            !(SAVE_TOP(), vm_initClassIfNeeded(owner)))
            goto exception;
        u32* slot = static_slot(f);
        if (!slot) THROW((void)0);
        if (__builtin_expect(debugger_enabled, 0)) {
            SAVE_TOP();
            watch_field(op == 0xd3 || op == 0xd5, nullptr, f, sp);
        }
        switch (op) {
        case 0xd2:
            *sp++ = slot[0];
            break;
        case 0xd3:
            slot[0] = *--sp;
            break;
        case 0xd4:
            sp[0] = slot[0];
            sp[1] = slot[1];
            sp += 2;
            break;
        default:
            sp -= 2;
            slot[0] = sp[0];
            slot[1] = sp[1];
            break;
        }
        pc += 3;
        DISPATCH();
    }
    case 0xb4:
    case 0xb5:
    op_b4:
    op_b5 : { // getfield, putfield
        SAVE_TOP();
        auto* f = static_cast<VmField*>(vm_resolveMemberAt(pc, u8(op), pool, kMaskField));
        if (!f) {
            if (vm_exception_word) goto exception;
            DISPATCH();
        }
        if (vm_quickenFieldAccess(u8(op), pc, f, method) < 0) goto exception;
        DISPATCH();
    }
    case 0xce:
    op_ce : { // q_getfield_word
        auto* object = word_ptr<ObjHandle>(sp[-1]);
        NULL_CHECK(object);
        sp[-1] = word_ptr<u32>(object->data)[pc[1]];
        pc += 3;
        DISPATCH();
    }
    case 0xcf:
    op_cf : { // q_putfield_word
        sp -= 2;
        auto* object = word_ptr<ObjHandle>(sp[0]);
        if (!object) {
            sp += 2;
            THROW(vm_throwNullPointerException(nullptr));
        }
        word_ptr<u32>(object->data)[pc[1]] = sp[1];
        pc += 3;
        DISPATCH();
    }
    case 0xd0:
    op_d0 : { // q_getfield_pair
        auto* object = word_ptr<ObjHandle>(sp[-1]);
        NULL_CHECK(object);
        u32* at = word_ptr<u32>(object->data) + pc[1];
        sp[-1] = at[0];
        *sp++ = at[1];
        pc += 3;
        DISPATCH();
    }
    case 0xd1:
    op_d1 : { // q_putfield_pair
        auto* object = word_ptr<ObjHandle>(sp[-3]);
        NULL_CHECK(object);
        u32* at = word_ptr<u32>(object->data) + pc[1];
        at[0] = sp[-2];
        at[1] = sp[-1];
        sp -= 3;
        pc += 3;
        DISPATCH();
    }
    case 0xe3:
    case 0xe4:
    op_e3:
    op_e4 : { // q_getfield_wide, q_putfield_wide
        auto* f = word_ptr<VmField>(pool[u16_at(pc + 1)]);
        u32 words = two_words(f) ? 2 : 1;
        if (__builtin_expect(debugger_enabled, 0)) {
            SAVE_TOP();
            u32* object_word = op == 0xe3 ? sp - 1 : sp - words - 1;
            if (*object_word) watch_field(op == 0xe4, word_ptr<ObjHandle>(*object_word), f, sp);
        }
        if (op == 0xe3) {
            auto* object = word_ptr<ObjHandle>(sp[-1]);
            NULL_CHECK(object);
            u32* at = word_ptr<u32>(object->data + f->position);
            sp[-1] = at[0];
            if (words == 2) *sp++ = at[1];
        } else {
            sp -= words + 1;
            auto* object = word_ptr<ObjHandle>(sp[0]);
            NULL_CHECK(object);
            u32* at = word_ptr<u32>(object->data + f->position);
            at[0] = sp[1];
            if (words == 2) at[1] = sp[2];
        }
        pc += 3;
        DISPATCH();
    }
    case 0xb6:
    case 0xb7:
    case 0xb8:
    op_b6:
    op_b7:
    op_b8 : { // invokevirtual, invokespecial, invokestatic
        SAVE_TOP();
        auto* m = static_cast<VmMethod*>(vm_resolveMemberAt(pc, u8(op), pool, kMaskMethod));
        if (!m) {
            if (vm_exception_word) goto exception;
            DISPATCH();
        }
        if (!debugger_enabled) {
            s32 r = vm_quickenInvoke(u8(op), pc, m, frame);
            if (r < 0) goto exception;
            if (r > 0 || opcode_at(pc) != op) DISPATCH();
        }
        // The call stays as it is (the inliner put it off, or a debugger is served): made
        // directly from the resolved method, offered for quickening again when it returns.
        if (op == 0xb8) {
            callee = m;
            receiver = method_class(m);
        } else {
            receiver = word_ptr<ObjHandle>(sp[-s32(m->argument_words)]);
            NULL_CHECK(receiver);
            if (op == 0xb7)
                callee = vm_superMethod(frame, m);
            else if (m->slot && !(m->access & kAccPrivate))
                callee = word_ptr<VmMethod>(method_table_of(receiver)[1 + m->slot]);
            else
                callee = m;
        }
        length = 0;
        goto invoke;
    }
    case 0xd6:
    case 0xdb:
    op_d6:
    op_db: // q_invokevirtual_slot, q_invokevirtual_object
        receiver = word_ptr<ObjHandle>(sp[-s32(pc[2])]);
        NULL_CHECK(receiver);
        callee = word_ptr<VmMethod>(method_table_of(receiver)[1 + pc[1]]);
        length = 3;
        goto invoke;
    case 0xe2:
    op_e2 : { // q_invokevirtual_wide
        auto* m = word_ptr<VmMethod>(pool[u16_at(pc + 1)]);
        receiver = word_ptr<ObjHandle>(sp[-s32(m->argument_words)]);
        NULL_CHECK(receiver);
        callee = word_ptr<VmMethod>(method_table_of(receiver)[1 + m->slot]);
        length = 3;
        goto invoke;
    }
    case 0xd7:
    op_d7: // q_invokedirect
        callee = word_ptr<VmMethod>(pool[u16_at(pc + 1)]);
        receiver = word_ptr<ObjHandle>(sp[-s32(callee->argument_words)]);
        NULL_CHECK(receiver);
        length = 3;
        goto invoke;
    case 0xd8:
    op_d8 : { // q_invokesuper_slot
        VmClass* c = class_of_handle(method_class(method));
        VmClass* super = class_of_handle(word_ptr<ObjHandle>(c->superclass));
        callee = word_ptr<VmMethod>(word_ptr<u32>(super->method_table)[1 + u16_at(pc + 1)]);
        receiver = word_ptr<ObjHandle>(sp[-s32(callee->argument_words)]);
        NULL_CHECK(receiver);
        length = 3;
        goto invoke;
    }
    case 0xd9:
    op_d9: // q_invokestatic
        callee = word_ptr<VmMethod>(pool[u16_at(pc + 1)]);
        receiver = method_class(callee);
        length = 3;
        goto invoke;
    case 0xb9:
    op_b9 : { // invokeinterface
        SAVE_TOP();
        auto* m = static_cast<VmMethod*>(vm_resolveMemberAt(pc, 0xb9, pool, kMaskInterfaceMethod));
        if (!m) {
            if (vm_exception_word) goto exception;
            DISPATCH();
        }
        vm_quickenInterfaceCall(pc, m);
        DISPATCH();
    }
    case 0xda:
    op_da : { // q_invokeinterface
        auto* m = word_ptr<VmMethod>(pool[u16_at(pc + 1)]);
        receiver = word_ptr<ObjHandle>(sp[-s32(pc[3])]);
        NULL_CHECK(receiver);
        u32* table = method_table_of(receiver);
        auto* itable = word_ptr<VmInterfaceTable>(
            class_of_handle(word_ptr<ObjHandle>(table[0]))->interface_table);
        u32 cached = pc[4];
        if (itable && cached < itable->count &&
            itable->entries[cached].interface_class == m->clazz) {
            callee = word_ptr<VmMethod>(
                table[1 + word_ptr<u32>(itable->entries[cached].slots)[m->slot]]);
        } else {
            callee = nullptr;
            for (u32 e = itable ? itable->count : 0; e-- > 0;)
                if (itable->entries[e].interface_class == m->clazz) {
                    if (e <= 255) pc[4] = u8(e);
                    callee = word_ptr<VmMethod>(
                        table[1 + word_ptr<u32>(itable->entries[e].slots)[m->slot]]);
                    break;
                }
            if (!callee) THROW(interface_target(receiver, m));
        }
        length = 5;
        goto invoke;
    }
    case 0xbb:
    op_bb : { // new
        u32 value;
        if (!RESOLVED(u16_at(pc + 1), kMaskClass, &value)) goto exception;
        auto* clazz = word_ptr<ObjHandle>(value);
        if (class_of_handle(clazz)->access & (kAccInterface | kAccAbstract))
            THROW(vm_throwInstantiationError(clazz));
        if (!(SAVE_TOP(), class_ready(clazz))) goto exception;
        vm_quickenSimple(pc, 0xbb, 0xdd);
        DISPATCH();
    }
    case 0xdd:
    op_dd : { // q_new
        auto* clazz = word_ptr<ObjHandle>(pool[u16_at(pc + 1)]);
        SAVE_TOP();
        ObjHandle* object = gc_newObject(clazz);
        if (!object) THROW(vm_throwOutOfMemoryError());
        *sp++ = ptr_word(object);
        pc += 3;
        DISPATCH();
    }
    case 0xbc:
    op_bc : { // newarray
        s32 n = s32(sp[-1]);
        if (n < 0) THROW(vm_throwNegativeArraySizeException());
        ObjHandle* array = gc_newArray(pc[1], u32(n));
        if (!array) THROW(vm_throwOutOfMemoryError());
        sp[-1] = ptr_word(array);
        pc += 2;
        DISPATCH();
    }
    case 0xbd:
    op_bd : { // anewarray
        u32 value;
        if (!RESOLVED(u16_at(pc + 1), kMaskClass, &value)) goto exception;
        vm_quickenSimple(pc, 0xbd, 0xde);
        DISPATCH();
    }
    case 0xde:
    op_de : { // q_anewarray
        u32 value = pool[u16_at(pc + 1)];
        s32 n = s32(sp[-1]);
        if (n < 0) THROW(vm_throwNegativeArraySizeException());
        ObjHandle* array = gc_newObjectArray(word_ptr<ObjHandle>(value), n);
        if (!array) THROW(vm_throwOutOfMemoryError());
        sp[-1] = ptr_word(array);
        pc += 3;
        DISPATCH();
    }
    case 0xbe:
    op_be : { // arraylength
        auto* array = word_ptr<ObjHandle>(sp[-1]);
        NULL_CHECK(array);
        sp[-1] = handle_array_length(array);
        pc++;
        DISPATCH();
    }
    case 0xbf:
    op_bf: // athrow
        vm_throwException(word_ptr<ObjHandle>(*--sp));
        goto exception;
    case 0xc0:
    case 0xc1:
    op_c0:
    op_c1 : { // checkcast, instanceof
        u32 value;
        if (!RESOLVED(u16_at(pc + 1), kMaskClass, &value)) goto exception;
        vm_quickenSimple(pc, u8(op), u8(op + 0x20));
        DISPATCH();
    }
    case 0xe0:
    case 0xe1:
    op_e0:
    op_e1 : { // q_checkcast, q_instanceof
        u32 value = pool[u16_at(pc + 1)];
        auto* object = word_ptr<ObjHandle>(sp[-1]);
        SAVE_TOP();
        bool fits = object && vm_isInstanceOf(object, word_ptr<ObjHandle>(value));
        if (op == 0xe1)
            sp[-1] = fits;
        else if (object && !fits)
            THROW(vm_throwClassCastExceptionFor(object));
        pc += 3;
        DISPATCH();
    }
    case 0xc2:
    op_c2 : { // monitorenter
        auto* object = word_ptr<ObjHandle>(sp[-1]);
        NULL_CHECK(object);
        if (mon_enter_interruptible(object_monitor(object)) != 0) goto exception;
        sp--;
        pc++;
        DISPATCH();
    }
    case 0xc3:
    op_c3 : { // monitorexit
        auto* object = word_ptr<ObjHandle>(sp[-1]);
        NULL_CHECK(object);
        if (mon_exit(object_monitor(object)) != 0)
            THROW(vm_throwByClassName(nullptr, "java/lang/IllegalMonitorStateException",
                                      "monitor exit failed"));
        sp--;
        pc++;
        DISPATCH();
    }
    case 0xc4:
    op_c4 : { // wide
        u32 index = u16_at(pc + 2);
        switch (pc[1]) {
        case 0x15:
        case 0x17:
        case 0x19:
            *sp++ = locals[index];
            break;
        case 0x16:
        case 0x18:
            sp[0] = locals[index];
            sp[1] = locals[index + 1];
            sp += 2;
            break;
        case 0x36:
        case 0x38:
        case 0x3a:
            locals[index] = *--sp;
            break;
        case 0x37:
        case 0x39:
            sp -= 2;
            locals[index] = sp[0];
            locals[index + 1] = sp[1];
            break;
        case 0x84:
            locals[index] += u32(s16_at(pc + 4));
            pc += 6;
            DISPATCH();
        case 0xa9:
            pc = word_ptr<u8>(locals[index]);
            CHECK_PENDING();
            DISPATCH();
        default:
            THROW(vm_throwInternalError("undefined opcode"));
        }
        pc += 4;
        DISPATCH();
    }
    case 0xc5:
    op_c5 : { // multianewarray
        u32 value;
        if (!RESOLVED(u16_at(pc + 1), kMaskClass, &value)) goto exception;
        vm_quickenSimple(pc, 0xc5, 0xdf);
        DISPATCH();
    }
    case 0xdf:
    op_df : { // q_multianewarray
        u32 value = pool[u16_at(pc + 1)];
        u32 depth = pc[3];
        s32* dims = reinterpret_cast<s32*>(sp - depth);
        for (u32 i = 0; i < depth; i++)
            if (dims[i] < 0) THROW(vm_throwNegativeArraySizeException());
        SAVE_TOP();
        ObjHandle* array = vm_newMultiArrayOfClass(depth, word_ptr<ObjHandle>(value), dims);
        if (!array) goto exception;
        sp -= depth;
        *sp++ = ptr_word(array);
        pc += 4;
        DISPATCH();
    }
    case 0xdc:
    op_dc : { // q_invoke_empty: an invocation inlined away
        sp -= pc[1];
        if (pc[2] && !sp[0]) THROW(vm_throwNullPointerException(nullptr));
        pc += 3;
        DISPATCH();
    }
    case 0xe5:
    op_e5: // q_nonnull
        if (!*--sp) THROW(vm_throwNullPointerException(nullptr));
        pc++;
        DISPATCH();
    case 0xe6:
    op_e6: // q_getstatic_stdstream: the running process's own stream
        *sp++ = vm_processStream(pc[1]);
        pc += 3;
        DISPATCH();
    case 0xca:
    op_ca: // breakpoint: the instruction it replaced runs as it now stands
        SAVE_TOP();
        op = opcode_at(pc);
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
    if (debugger_step_flags[0] > 0 && method && env->thread &&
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
    // A return: the value lies at the locals, which become the caller's operand-stack top.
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
            vm_exception_word = 0;
            vm_throwByClassName(nullptr, "java/lang/IllegalMonitorStateException",
                                "monitor exit failed");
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
            DISPATCH();
        }
        pc = word_ptr<u8>(frame->resume_pc);
        DISPATCH();
    }

exception:
    frame->top = ptr_word(sp);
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
#undef THROW
#undef SAVE_TOP
#undef RESOLVED
#undef CHECK_PENDING
#undef NULL_CHECK
#undef BRANCH
#undef DISPATCH
}

} // namespace

u8 vm_interpret(const u8* start_pc) {
    return debugger_enabled ? interpret<true>(start_pc) : interpret<false>(start_pc);
}

double vm_fmod(double a, double b) {
    return __builtin_fmod(a, b);
}

s32 vm_compareFloats(float a, float b, u32 opcode) {
    return java_compare(a, b, opcode == 0x95 ? -1 : 1);
}

s32 vm_compareDoubles(double a, double b, u32 opcode) {
    return java_compare(a, b, opcode == 0x97 ? -1 : 1);
}
