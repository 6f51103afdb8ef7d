// java.lang.reflect.Field, Method and Constructor natives (JNI convention; the receiver is the
// reflection object): thin natives over the VM's reflection operations, which make the access,
// type and argument checks and raise the exceptions. Primitive values travel as the VM's
// canonical values: byte and short sign-extended, char zero-extended, boolean 0 or 1, float and
// double as their bits.
#include <cstring>

#include "jvm/runtime/jni/vminterface.h"
#include "native/stub_preamble.h"

namespace {

u64 get(ExecEnv* env, JniRef self, JniRef object, u32 type) {
    return vm_reflectFieldGetPrimitive(env, self, object, type);
}

void set(ExecEnv* env, JniRef self, JniRef object, u32 type, u64 value) {
    vm_reflectFieldSetPrimitive(env, self, object, type, value);
}

float as_float(u64 bits) {
    u32 word = u32(bits);
    float f;
    memcpy(&f, &word, 4);
    return f;
}

double as_double(u64 bits) {
    double d;
    memcpy(&d, &bits, 8);
    return d;
}

} // namespace

extern "C" JniRef field_get(ExecEnv* env, JniRef self, JniRef object) {
    return vm_reflectFieldGet(env, self, object);
}
NATIVE_JNI("java/lang/reflect/Field", "get", "(Ljava/lang/Object;)Ljava/lang/Object;", field_get);

extern "C" void field_set(ExecEnv* env, JniRef self, JniRef object, JniRef value) {
    vm_reflectFieldSet(env, self, object, value);
}
NATIVE_JNI("java/lang/reflect/Field", "set", "(Ljava/lang/Object;Ljava/lang/Object;)V", field_set);

extern "C" u8 field_getBoolean(ExecEnv* env, JniRef self, JniRef object) {
    return u8(get(env, self, object, kTypeBoolean) & 1);
}
NATIVE_JNI("java/lang/reflect/Field", "getBoolean", "(Ljava/lang/Object;)Z", field_getBoolean);

extern "C" s8 field_getByte(ExecEnv* env, JniRef self, JniRef object) {
    return s8(get(env, self, object, kTypeByte));
}
NATIVE_JNI("java/lang/reflect/Field", "getByte", "(Ljava/lang/Object;)B", field_getByte);

extern "C" u16 field_getChar(ExecEnv* env, JniRef self, JniRef object) {
    return u16(get(env, self, object, kTypeChar));
}
NATIVE_JNI("java/lang/reflect/Field", "getChar", "(Ljava/lang/Object;)C", field_getChar);

extern "C" s16 field_getShort(ExecEnv* env, JniRef self, JniRef object) {
    return s16(get(env, self, object, kTypeShort));
}
NATIVE_JNI("java/lang/reflect/Field", "getShort", "(Ljava/lang/Object;)S", field_getShort);

extern "C" s32 field_getInt(ExecEnv* env, JniRef self, JniRef object) {
    return s32(get(env, self, object, kTypeInt));
}
NATIVE_JNI("java/lang/reflect/Field", "getInt", "(Ljava/lang/Object;)I", field_getInt);

extern "C" s64 field_getLong(ExecEnv* env, JniRef self, JniRef object) {
    return s64(get(env, self, object, kTypeLong));
}
NATIVE_JNI("java/lang/reflect/Field", "getLong", "(Ljava/lang/Object;)J", field_getLong);

extern "C" float field_getFloat(ExecEnv* env, JniRef self, JniRef object) {
    return as_float(get(env, self, object, kTypeFloat));
}
NATIVE_JNI("java/lang/reflect/Field", "getFloat", "(Ljava/lang/Object;)F", field_getFloat);

extern "C" double field_getDouble(ExecEnv* env, JniRef self, JniRef object) {
    return as_double(get(env, self, object, kTypeDouble));
}
NATIVE_JNI("java/lang/reflect/Field", "getDouble", "(Ljava/lang/Object;)D", field_getDouble);

extern "C" void field_setBoolean(ExecEnv* env, JniRef self, JniRef object, u8 value) {
    set(env, self, object, kTypeBoolean, value ? 1 : 0);
}
NATIVE_JNI("java/lang/reflect/Field", "setBoolean", "(Ljava/lang/Object;Z)V", field_setBoolean);

extern "C" void field_setByte(ExecEnv* env, JniRef self, JniRef object, s8 value) {
    set(env, self, object, kTypeByte, u64(s64(value)));
}
NATIVE_JNI("java/lang/reflect/Field", "setByte", "(Ljava/lang/Object;B)V", field_setByte);

extern "C" void field_setChar(ExecEnv* env, JniRef self, JniRef object, u16 value) {
    set(env, self, object, kTypeChar, value);
}
NATIVE_JNI("java/lang/reflect/Field", "setChar", "(Ljava/lang/Object;C)V", field_setChar);

extern "C" void field_setShort(ExecEnv* env, JniRef self, JniRef object, s16 value) {
    set(env, self, object, kTypeShort, u64(s64(value)));
}
NATIVE_JNI("java/lang/reflect/Field", "setShort", "(Ljava/lang/Object;S)V", field_setShort);

extern "C" void field_setInt(ExecEnv* env, JniRef self, JniRef object, s32 value) {
    set(env, self, object, kTypeInt, u64(s64(value)));
}
NATIVE_JNI("java/lang/reflect/Field", "setInt", "(Ljava/lang/Object;I)V", field_setInt);

extern "C" void field_setLong(ExecEnv* env, JniRef self, JniRef object, s64 value) {
    set(env, self, object, kTypeLong, u64(value));
}
NATIVE_JNI("java/lang/reflect/Field", "setLong", "(Ljava/lang/Object;J)V", field_setLong);

extern "C" void field_setFloat(ExecEnv* env, JniRef self, JniRef object, float value) {
    u32 bits;
    memcpy(&bits, &value, 4);
    set(env, self, object, kTypeFloat, bits);
}
NATIVE_JNI("java/lang/reflect/Field", "setFloat", "(Ljava/lang/Object;F)V", field_setFloat);

extern "C" void field_setDouble(ExecEnv* env, JniRef self, JniRef object, double value) {
    u64 bits;
    memcpy(&bits, &value, 8);
    set(env, self, object, kTypeDouble, bits);
}
NATIVE_JNI("java/lang/reflect/Field", "setDouble", "(Ljava/lang/Object;D)V", field_setDouble);

extern "C" JniRef method_invoke(ExecEnv* env, JniRef self, JniRef receiver, JniRef arguments) {
    return vm_reflectInvoke(env, self, receiver, arguments);
}
NATIVE_JNI("java/lang/reflect/Method", "invoke",
           "(Ljava/lang/Object;[Ljava/lang/Object;)Ljava/lang/Object;", method_invoke);

extern "C" JniRef constructor_newInstance(ExecEnv* env, JniRef self, JniRef arguments) {
    return vm_reflectNewInstance(env, self, arguments);
}
NATIVE_JNI("java/lang/reflect/Constructor", "newInstance",
           "([Ljava/lang/Object;)Ljava/lang/Object;", constructor_newInstance);
