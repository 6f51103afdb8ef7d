// The JNI convention as the natives see it, and the adapter through which a VM that calls every
// native in the stack convention reaches a JNI native.
//
// A JNI native is (environment, reference to the receiver or to the class of a static method,
// the declared arguments): int, short, byte, boolean and char as s32, s16, s8, u8 and u16,
// long as s64, float and double as themselves, objects as references. A reference is the address
// of a 32-bit slot holding the object's handle, null for a null object; objects it returns must
// be references too (jni_newLocalRef).
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/vmclass.h"
#include "native/native_args.h"

using JniRef = u32*;

inline ObjHandle* jni_handle(JniRef ref) {
    return ref ? word_ptr<ObjHandle>(*ref) : nullptr;
}
// A local reference to object for the running native call (null for null); null with
// OutOfMemoryError pending when there is no room for it.
JniRef jni_newLocalRef(ExecEnv* env, ObjHandle* object);

// The class of the method depth frames up the stack from a JNI native's own frame (depth 1 is the
// native's caller). A native called through its stack adapter has no frame of its own.
ObjHandle* jni_callerClass(ExecEnv* env, s32 depth);

namespace jni_detail {

template <typename T> constexpr u32 words() {
    return std::is_same_v<T, s64> || std::is_same_v<T, double> ? 2 : 1;
}

template <typename T> T read(u32* word) {
    if constexpr (std::is_same_v<T, JniRef>)
        return *word ? word : nullptr;
    else if constexpr (std::is_same_v<T, s64>)
        return native_long(word);
    else if constexpr (std::is_same_v<T, double>)
        return native_double(word);
    else if constexpr (std::is_same_v<T, float>)
        return native_float(*word);
    else
        return T(*word);
}

// Stores a result where the arguments began, as a stack native would.
template <typename R> void write(u32* p, R value) {
    if constexpr (std::is_same_v<R, JniRef>)
        p[0] = value ? *value : 0;
    else if constexpr (std::is_same_v<R, s64>)
        native_returnLong(p, value);
    else if constexpr (std::is_same_v<R, double>)
        native_returnDouble(p, value);
    else if constexpr (std::is_same_v<R, float>)
        native_returnFloat(p, value);
    else if constexpr (std::is_same_v<R, u8>)
        p[0] = value ? 1 : 0;
    else if constexpr (std::is_signed_v<R>)
        p[0] = u32(s32(value));
    else
        p[0] = u32(value);
}

template <typename... A> constexpr std::array<u32, sizeof...(A) + 1> offsets() {
    std::array<u32, sizeof...(A) + 1> at{};
    u32 sizes[] = {words<A>()..., 0};
    for (size_t i = 0; i < sizeof...(A); i++)
        at[i + 1] = at[i] + sizes[i];
    return at;
}

} // namespace jni_detail

template <auto F> struct JniAdapter;

template <typename R, typename... A, R (*F)(ExecEnv*, JniRef, A...)> struct JniAdapter<F> {
    template <size_t... I>
    static R invoke(ExecEnv* env, JniRef self, [[maybe_unused]] u32* in,
                    std::index_sequence<I...>) {
        [[maybe_unused]] constexpr auto at = jni_detail::offsets<A...>();
        return F(env, self, jni_detail::read<A>(in + at[I])...);
    }

    // receiver is the object, or the class for a static method; args its argument words (the
    // receiver's word first for an instance method). The result goes to args[0] (and args[1]).
    static u8 call(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env) {
        bool is_static = method && (method->access & kAccStatic);
        u32 class_word = ptr_word(receiver);
        JniRef self = is_static ? &class_word : args;
        u32* in = is_static ? args : args + 1;
        if constexpr (std::is_void_v<R>) {
            invoke(env, self, in, std::index_sequence_for<A...>{});
        } else {
            R result = invoke(env, self, in, std::index_sequence_for<A...>{});
            jni_detail::write<R>(args, result);
        }
        return !vm_exceptionPending();
    }
};
