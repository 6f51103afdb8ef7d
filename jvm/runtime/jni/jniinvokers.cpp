// Calling JNI natives: the generic call shim for any terse signature, the generic and
// synchronized invokers over it, and the specialised invokers of the 14 common signatures.
//
// The shim follows this host's calling convention (System V x86-64): integer-class arguments
// (the environment, references, ints, longs) fill six registers in order and floating-point ones
// (floats, doubles) eight vector registers, each class counted on its own; an argument that finds
// its class's registers full takes the next stack slot of 8 bytes, in argument order. So one call
// through a function type of six integers, eight doubles and a run of stack words places every
// argument of any signature where the native expects it; the native reads only its own.
#include <algorithm>
#include <array>
#include <type_traits>
#include <cstring>
#include <utility>

#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/invokers.h"
#include "jvm/runtime/jni/jni_internal.h"
#include "jvm/runtime/util/utf8.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sync/mon.h"

namespace {

constexpr u32 kIntRegisters = 6, kFpRegisters = 8, kStackSlots = 32;

struct HostCall {
    u64 ints[kIntRegisters] = {};
    double fps[kFpRegisters] = {};
    u64 stack[kStackSlots] = {};
    u32 n_int = 0, n_fp = 0, n_stack = 0;

    void overflow(u64 bits) {
        if (n_stack == kStackSlots)
            panic("jvm/runtime/jni", __LINE__, "JNI native with more than %d stack arguments",
                  int(kStackSlots));
        stack[n_stack++] = bits;
    }
    void integer(u64 v) {
        if (n_int < kIntRegisters)
            ints[n_int++] = v;
        else
            overflow(v);
    }
    void fp(u64 bits) {
        if (n_fp < kFpRegisters)
            memcpy(&fps[n_fp++], &bits, 8);
        else
            overflow(bits);
    }
};

#define SIX_INTS u64, u64, u64, u64, u64, u64
#define EIGHT_FPS double, double, double, double, double, double, double, double
#define EIGHT_STACK u64, u64, u64, u64, u64, u64, u64, u64
using IntCall0 = u64(SIX_INTS, EIGHT_FPS);
using FpCall0 = double(SIX_INTS, EIGHT_FPS);
using IntCall32 = u64(SIX_INTS, EIGHT_FPS, EIGHT_STACK, EIGHT_STACK, EIGHT_STACK, EIGHT_STACK);
using FpCall32 = double(SIX_INTS, EIGHT_FPS, EIGHT_STACK, EIGHT_STACK, EIGHT_STACK, EIGHT_STACK);
#undef SIX_INTS
#undef EIGHT_FPS
#undef EIGHT_STACK

#define REGS(c)                                                                                    \
    c.ints[0], c.ints[1], c.ints[2], c.ints[3], c.ints[4], c.ints[5], c.fps[0], c.fps[1],          \
        c.fps[2], c.fps[3], c.fps[4], c.fps[5], c.fps[6], c.fps[7]
#define STACK8(c, b)                                                                               \
    c.stack[b], c.stack[b + 1], c.stack[b + 2], c.stack[b + 3], c.stack[b + 4], c.stack[b + 5],    \
        c.stack[b + 6], c.stack[b + 7]

// The result registers: the integer one, and the bits of the first vector register.
struct HostResult {
    u64 integer;
    u64 fp_bits;
};

HostResult host_call(void* fn, const HostCall& c, bool fp_result) {
    HostResult r = {0, 0};
    uptr f = reinterpret_cast<uptr>(fn);
    if (!c.n_stack) {
        if (fp_result) {
            double d = reinterpret_cast<FpCall0*>(f)(REGS(c));
            memcpy(&r.fp_bits, &d, 8);
        } else {
            r.integer = reinterpret_cast<IntCall0*>(f)(REGS(c));
        }
    } else if (fp_result) {
        double d = reinterpret_cast<FpCall32*>(f)(REGS(c), STACK8(c, 0), STACK8(c, 8),
                                                  STACK8(c, 16), STACK8(c, 24));
        memcpy(&r.fp_bits, &d, 8);
    } else {
        r.integer = reinterpret_cast<IntCall32*>(f)(REGS(c), STACK8(c, 0), STACK8(c, 8),
                                                    STACK8(c, 16), STACK8(c, 24));
    }
    return r;
}
#undef REGS
#undef STACK8

u64 pair(const u32* at) {
    return u64(at[0]) | u64(at[1]) << 32;
}

u64 address(const void* p) {
    return reinterpret_cast<uptr>(p);
}

// The handle behind a returned reference.
u32 dereference(u64 ref) {
    return ref ? *reinterpret_cast<const u32*>(uptr(ref)) : 0;
}

// Stores a native's result at `at` by its terse code; the words stored.
u32 store_result(u32* at, u8 code, HostResult r) {
    switch (code) {
    case kTerseVoid:
        return 0;
    case kTerseObject:
        at[0] = dereference(r.integer);
        return 1;
    case kTerseLong:
        memcpy(at, &r.integer, 8);
        return 2;
    case kTerseDouble:
        memcpy(at, &r.fp_bits, 8);
        return 2;
    case kTerseFloat:
        at[0] = u32(r.fp_bits);
        return 1;
    case kTerseBoolean:
        at[0] = u8(r.integer);
        return 1;
    case kTerseByte:
        at[0] = u32(s32(s8(r.integer)));
        return 1;
    case kTerseShort:
        at[0] = u32(s32(s16(r.integer)));
        return 1;
    case kTerseChar:
        at[0] = u16(r.integer);
        return 1;
    case kTerseInt:
        at[0] = u32(r.integer);
        return 1;
    default:
        __builtin_trap();
    }
}

} // namespace

u32* vm_callJniNative(JNIEnv* env, void* function, u32* args, const char* terse, u32,
                      u32* class_ref) {
    HostCall call;
    call.integer(address(env));
    u32* a = args;
    if (class_ref) {
        call.integer(address(class_ref));
    } else {
        call.integer(address(a));
        a++;
    }
    const u8* t = reinterpret_cast<const u8*>(terse);
    for (; *t != kTerseEnd; t++) {
        switch (*t) {
        case kTerseObject:
            call.integer(*a ? address(a) : 0);
            a++;
            break;
        case kTerseLong:
            call.integer(pair(a));
            a += 2;
            break;
        case kTerseDouble:
            call.fp(pair(a));
            a += 2;
            break;
        case kTerseFloat:
            call.fp(a[0]);
            a++;
            break;
        case kTerseBoolean:
        case kTerseChar:
            call.integer(a[0]);
            a++;
            break;
        case kTerseByte:
        case kTerseShort:
        case kTerseInt:
            call.integer(u64(s64(s32(a[0]))));
            a++;
            break;
        default:
            __builtin_trap();
        }
    }
    u8 code = t[1];
    if (code < kTerseObject || code > kTerseVoid) __builtin_trap();
    HostResult r = host_call(function, call, code == kTerseFloat || code == kTerseDouble);
    return args + store_result(args, code, r);
}

namespace {

bool is_static(const VmMethod* m) {
    return m->access & kAccStatic;
}

u8 call_jni(ObjHandle*, VmMethod* method, u32* args, ExecEnv* env) {
    JavaFrame* caller = env_frame(env);
    vm_pushNativeFrame(env, caller, method->argument_words, method);
    u32 class_word = method->clazz;
    u32* top = vm_callJniNative(jni_env(env), word_ptr(method->code), args,
                                word_ptr<const char>(method->terse_signature),
                                method->argument_words, is_static(method) ? &class_word : nullptr);
    caller->top = ptr_word(top);
    env->current_frame = ptr_word(caller);
    return !vm_exceptionPending();
}

// --- the specialised invokers ----------------------------------------------------------------

template <typename T> constexpr u32 words_of() {
    return std::is_same_v<T, jlong> || std::is_same_v<T, jdouble> ? 2 : 1;
}

template <typename T> T argument(u32* at);
template <> jint argument(u32* at) {
    return s32(at[0]);
}
template <> jobject argument(u32* at) {
    return at[0] ? jni_ref(at) : nullptr;
}
template <> jdouble argument(u32* at) {
    jdouble d;
    memcpy(&d, at, 8);
    return d;
}

template <typename R> u32 write_result(u32* at, R value);
template <> u32 write_result(u32* at, jint value) {
    at[0] = u32(value);
    return 1;
}
template <> u32 write_result(u32* at, jboolean value) {
    at[0] = u8(value);
    return 1;
}
template <> u32 write_result(u32* at, jobject value) {
    at[0] = value ? *reinterpret_cast<const u32*>(value) : 0;
    return 1;
}
template <> u32 write_result(u32* at, jlong value) {
    memcpy(at, &value, 8);
    return 2;
}
template <> u32 write_result(u32* at, jdouble value) {
    memcpy(at, &value, 8);
    return 2;
}

template <typename... A> constexpr std::array<u32, sizeof...(A) + 1> offsets() {
    std::array<u32, sizeof...(A) + 1> o{};
    u32 sizes[] = {words_of<A>()..., 0};
    for (size_t i = 0; i < sizeof...(A); i++)
        o[i + 1] = o[i] + sizes[i];
    return o;
}

template <typename R, typename... A, size_t... I>
u32 call_special(void* fn, JNIEnv* env, jobject self, u32* at, std::index_sequence<I...>) {
    constexpr auto off = offsets<A...>();
    auto* native = reinterpret_cast<R (*)(JNIEnv*, jobject, A...)>(fn);
    if constexpr (std::is_void_v<R>) {
        native(env, self, argument<A>(at + off[I])...);
        return 0;
    } else {
        return write_result<R>(at, native(env, self, argument<A>(at + off[I])...));
    }
}

template <typename R, typename... A>
u8 special(ObjHandle*, VmMethod* method, u32* args, ExecEnv* env) {
    JavaFrame* caller = env_frame(env);
    vm_pushNativeFrame(env, caller, method->argument_words, method);
    u32 self = is_static(method) ? method->clazz : args[0];
    u32* first = is_static(method) ? args : args + 1;
    u32 words = call_special<R, A...>(word_ptr(method->code), jni_env(env), jni_ref(&self), first,
                                      std::index_sequence_for<A...>{});
    if (words && first != args) memmove(args, first, words * 4);
    caller->top = ptr_word(args + words);
    env->current_frame = ptr_word(caller);
    return !vm_exceptionPending();
}

struct SpecialInvoker {
    const char* terse;
    VmInvoker invoker;
};

SpecialInvoker specials[] = {
    {"\x0b\x0a", special<void>},
    {"\x08\x08\x08\x08\x0b\x0a", special<void, jint, jint, jint, jint>},
    {"\x01\x08\x08\x0b\x08", special<jint, jobject, jint, jint>},
    {"\x01\x01\x0b\x01", special<jobject, jobject, jobject>},
    {"\x0b\x01", special<jobject>},
    {"\x01\x0b\x0a", special<void, jobject>},
    {"\x01\x08\x08\x0b\x0a", special<void, jobject, jint, jint>},
    {"\x0b\x02", special<jlong>},
    {"\x01\x08\x01\x08\x08\x0b\x0a", special<void, jobject, jint, jobject, jint, jint>},
    {"\x08\x0b\x0a", special<void, jint>},
    {"\x0b\x08", special<jint>},
    {"\x01\x0b\x01", special<jobject, jobject>},
    {"\x03\x0b\x03", special<jdouble, jdouble>},
    {"\x0b\x04", special<jboolean>},
};
bool specials_sorted;

int compare_terse(const void* key, const void* element) {
    return strcmp(static_cast<const char*>(key),
                  static_cast<const SpecialInvoker*>(element)->terse);
}

} // namespace

u8 vm_invokeJNIMethod(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env) {
    return call_jni(receiver, method, args, env);
}

u8 vm_invokeSynchronizedJNIMethod(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env) {
    ObjHandle* owner =
        is_static(method) ? word_ptr<ObjHandle>(method->clazz) : word_ptr<ObjHandle>(args[0]);
    mon_enter(object_monitor(owner));
    u8 ok = call_jni(receiver, method, args, env);
    mon_exit(object_monitor(owner));
    return ok;
}

VmInvoker vm_lookupJNIInvoker(const char* terse_signature) {
    if (!specials_sorted) {
        std::sort(std::begin(specials), std::end(specials),
                  [](const SpecialInvoker& a, const SpecialInvoker& b) {
                      return strcmp(a.terse, b.terse) < 0;
                  });
        specials_sorted = true;
    }
    auto* hit = static_cast<SpecialInvoker*>(vm_bsearch(terse_signature, specials,
                                                        sizeof specials / sizeof specials[0],
                                                        sizeof specials[0], compare_terse));
    return hit ? hit->invoker : nullptr;
}
