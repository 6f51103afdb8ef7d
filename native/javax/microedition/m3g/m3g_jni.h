// What every 3D native shares: the field table of "swerveHandle", the engine lock, the pinning
// of Java arrays, engine handles read from Java objects and the exceptions of error kinds.
#pragma once

#include "jvm/runtime/jni/jni.h"
#include "kits/m3g/m3g_engine.h"
#include "native/jni_conv.h"

// Field table slots: Object3D and its subclasses, Graphics3D, Loader, RayIntersection, Transform.
enum : u32 { kSlotObject3D, kSlotGraphics3D, kSlotLoader, kSlotRay, kSlotTransform, kSlots };

struct M3gJni {
    jfieldID handle_field[kSlots];
    jclass engine_class; // global references
    jclass lock;         // the class object of Graphics3D, whose monitor is the engine lock
    jfieldID xot, xot_length, clean_peer_table;
};
extern M3gJni m3g_jni;

// The engine handle in the object's "swerveHandle" (0 for a null object).
u32 m3g_handleOf(JNIEnv* env, JniRef object, u32 slot);
// The engine object behind a Java object, checked to be live and of the class. A null Java
// object gives null with success; a handle that names no live object of the class raises
// NullPointerException (no object) or IllegalArgumentException (another class) and sets *ok.
M3gObject* m3g_peer(JNIEnv* env, JniRef object, u32 slot, u32 class_code, bool* ok);
template <typename T>
inline T* m3g_peerAs(JNIEnv* env, JniRef object, u32 slot, u32 class_code, bool* ok) {
    return static_cast<T*>(m3g_peer(env, object, slot, class_code, ok));
}

// The engine lock around one engine call.
void m3g_lockEngine(JNIEnv* env);
void m3g_unlockEngine(JNIEnv* env);

// Raises the exception of the engine's last error kind with an empty message (nothing for kind
// 0 or above 16); a throw that fails is fatal.
void m3g_raiseLastError(JNIEnv* env);
void m3g_raiseKind(JNIEnv* env, u32 kind);

// A pinned Java array: a null array pins nothing with success; count is the array's length cut
// to the maximum (-1: none).
struct M3gPin {
    jarray array;
    void* data;
    u32 count;
    u32 length; // the whole array's length
};
bool m3g_pin(JNIEnv* env, JniRef array, u32 element_size, s32 maximum, M3gPin* pin);
void m3g_unpin(JNIEnv* env, M3gPin* pin);
// Copies count × element_size bytes back into the array when the engine answered in a buffer of
// its own.
void m3g_copyBack(JNIEnv* env, M3gPin* pin, const void* result, u32 element_size);
// An offset and count inside an array of length elements; raises IndexOutOfBoundsException
// otherwise.
bool m3g_rangeOk(JNIEnv* env, s32 offset, s32 count, u32 length);

// One engine operation under the engine lock; its failure raises the exception of its error
// kind after the lock is left. Returns the operation's result.
template <typename F> inline bool m3g_call(JNIEnv* env, F operation) {
    m3g_lockEngine(env);
    m3g_clearError();
    bool ok = operation();
    u32 kind = m3g_lastError();
    m3g_unlockEngine(env);
    if (!ok) m3g_raiseKind(env, kind ? kind : M3G_E_RUNTIME);
    return ok;
}

// The receiver of an instance native: a live engine object of the class, or NullPointerException
// (also for a receiver without an engine object) and *ok cleared.
template <typename T>
inline T* m3g_self(JNIEnv* env, JniRef self, u32 slot, u32 class_code, bool* ok) {
    M3gObject* o = m3g_peer(env, self, slot, class_code, ok);
    if (*ok && !o) {
        m3g_raiseKind(env, M3G_E_NULL);
        *ok = false;
    }
    return static_cast<T*>(o);
}

// Leaves an error kind for the last-error query and reports failure.
inline bool m3g_fail(u32 kind) {
    m3g_setError(kind);
    return false;
}

// The handle of a newly made engine object (0 when making it failed, which raised).
template <typename F> inline s32 m3g_made(JNIEnv* env, F make) {
    M3gObject* o = nullptr;
    m3g_call(env, [&] { return (o = make()) != nullptr; });
    return s32(m3g_handle(o));
}

// A getter of a scene object: the value read under the engine lock (0 when the receiver is not
// an object of the class, which raised).
template <typename T, typename R, typename F>
inline R m3g_get(ExecEnv* e, JniRef self, u32 class_code, F read) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    T* o = m3g_self<T>(env, self, kSlotObject3D, class_code, &ok);
    if (!ok) return R(0);
    m3g_lockEngine(env);
    R value = read(o);
    m3g_unlockEngine(env);
    return value;
}

// A getter of an object: its handle with one engine reference for the caller (0 for none).
template <typename T, typename F>
inline s32 m3g_getObject(ExecEnv* e, JniRef self, u32 class_code, F read) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    T* o = m3g_self<T>(env, self, kSlotObject3D, class_code, &ok);
    if (!ok) return 0;
    m3g_lockEngine(env);
    M3gObject* out = read(o);
    if (out) m3g_ref(out);
    m3g_unlockEngine(env);
    return s32(m3g_handle(out));
}

// A setter or operation of a scene object: body runs under the engine lock and its failure
// raises.
template <typename T, typename F>
inline void m3g_set(ExecEnv* e, JniRef self, u32 class_code, F body) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    T* o = m3g_self<T>(env, self, kSlotObject3D, class_code, &ok);
    if (ok) m3g_call(env, [&] { return body(o); });
}

// A setter that takes one engine object argument of arg_class (null passes as null).
template <typename T, typename A, typename F>
inline void m3g_setWith(ExecEnv* e, JniRef self, u32 class_code, JniRef arg, u32 arg_class,
                        F body) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    T* o = m3g_self<T>(env, self, kSlotObject3D, class_code, &ok);
    A* a = m3g_peerAs<A>(env, arg, kSlotObject3D, arg_class, &ok);
    if (ok) m3g_call(env, [&] { return body(o, a); });
}

// Copies n floats of the engine into a Java float[] that must hold at least n; raises
// NullPointerException or IndexOutOfBoundsException otherwise.
bool m3g_putFloats(JNIEnv* env, JniRef array, const float* values, u32 n);
// Reads n floats of a Java float[] that must hold at least n (raising like m3g_putFloats).
bool m3g_takeFloats(JNIEnv* env, JniRef array, float* values, u32 n);
