// Natives of javax.microedition.m3g.Loader: one engine loader per Loader object, fed the bytes
// of a scene file or a PNG picture and then asked for the objects no other object refers to. An
// external reference of the file is named to the Java side, which hands back its object.
#include "native/javax/microedition/m3g/m3g_jni.h"
#include "native/stub_preamble.h"

namespace {

M3gLoader* loader_of(JNIEnv* env, JniRef self, bool* ok) {
    M3gObject* o = m3g_peer(env, self, kSlotLoader, M3G_LOADER, ok);
    if (*ok && !o) {
        m3g_raiseKind(env, M3G_E_NULL);
        *ok = false;
    }
    return reinterpret_cast<M3gLoader*>(o);
}

} // namespace

extern "C" s32 m3g_Loader_create(ExecEnv* e, JniRef) {
    M3gLoader* l = nullptr;
    m3g_call(jni_env(e), [&] { return (l = m3g_loaderCreate()) != nullptr; });
    return s32(m3g_handle(l ? m3g_loaderAsObject(l) : nullptr));
}
NATIVE_JNI("javax/microedition/m3g/Loader", "create", "()I", m3g_Loader_create);

// Feeds length bytes from offset; returns the bytes taken.
extern "C" s32 m3g_Loader_feedBytes(ExecEnv* e, JniRef self, JniRef bytes, s32 offset, s32 length) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gLoader* l = loader_of(env, self, &ok);
    if (!ok) return 0;
    if (!bytes) {
        m3g_raiseKind(env, M3G_E_NULL);
        return 0;
    }
    if (!m3g_rangeOk(env, offset, length, u32(env->GetArrayLength(jni_ref<jarray>(bytes)))))
        return 0;
    M3gPin pin;
    if (!m3g_pin(env, bytes, 1, -1, &pin)) return 0;
    bool fed = m3g_call(env, [&] {
        return m3g_loaderFeed(l, static_cast<const u8*>(pin.data) + offset, u32(length));
    });
    m3g_unpin(env, &pin);
    return fed ? length : 0;
}
NATIVE_JNI("javax/microedition/m3g/Loader", "feedBytes", "([BII)I", m3g_Loader_feedBytes);

// Ends the input; returns the number of root objects, or -1 while the loading waits for the
// object of an external reference.
extern "C" s32 m3g_Loader_op1(ExecEnv* e, JniRef self, u8) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gLoader* l = loader_of(env, self, &ok);
    s32 roots = 0;
    if (!ok || !m3g_call(env, [&] {
            if (!m3g_loaderFinish(l)) return false;
            roots = m3g_loaderWaiting(l) ? -1 : s32(m3g_loaderRootCount(l));
            return true;
        }))
        return 0;
    return roots;
}
NATIVE_JNI("javax/microedition/m3g/Loader", "op1", "(Z)I", m3g_Loader_op1);

// The root object at index, with a reference for the caller.
extern "C" s32 m3g_Loader_op4(ExecEnv* e, JniRef self, s32 index) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gLoader* l = loader_of(env, self, &ok);
    M3gObject* o = nullptr;
    if (!ok || index < 0 || !m3g_call(env, [&] {
            o = m3g_loaderRoot(l, u32(index));
            m3g_ref(o);
            return o != nullptr;
        }))
        return 0;
    return s32(m3g_handle(o));
}
NATIVE_JNI("javax/microedition/m3g/Loader", "op4", "(I)I", m3g_Loader_op4);

// Whether the loader has refused its input.
extern "C" u8 m3g_Loader_query1(ExecEnv* e, JniRef self) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gLoader* l = loader_of(env, self, &ok);
    if (!ok) return 0;
    m3g_lockEngine(env);
    bool failed = m3g_loaderFailed(l);
    m3g_unlockEngine(env);
    return failed;
}
NATIVE_JNI("javax/microedition/m3g/Loader", "query1", "()Z", m3g_Loader_query1);

// The bytes the loader has taken so far.
extern "C" s32 m3g_Loader_query2(ExecEnv* e, JniRef self) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gLoader* l = loader_of(env, self, &ok);
    if (!ok) return 0;
    m3g_lockEngine(env);
    u32 length = m3g_loaderLength(l);
    m3g_unlockEngine(env);
    return s32(length);
}
NATIVE_JNI("javax/microedition/m3g/Loader", "query2", "()I", m3g_Loader_query2);

// The number of objects of the file, every one in file order (after the input has ended).
extern "C" s32 m3g_Loader_op2(ExecEnv* e, JniRef self) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gLoader* l = loader_of(env, self, &ok);
    u32 n = 0;
    if (!ok || !m3g_call(env, [&] {
            if (m3g_loaderFailed(l)) return m3g_fail(M3G_E_STATE);
            n = m3g_loaderObjectCount(l);
            return true;
        }))
        return 0;
    return s32(n);
}
NATIVE_JNI("javax/microedition/m3g/Loader", "op2", "()I", m3g_Loader_op2);

// Makes room for a file of the length given before it is fed.
extern "C" void m3g_Loader_op3(ExecEnv* e, JniRef self, s32 length) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gLoader* l = loader_of(env, self, &ok);
    if (ok)
        m3g_call(env, [&] {
            if (length < 0) return m3g_fail(M3G_E_ARGUMENT);
            return m3g_loaderReserve(l, u32(length));
        });
}
NATIVE_JNI("javax/microedition/m3g/Loader", "op3", "(I)V", m3g_Loader_op3);

// The name of the external reference the loading waits for, as many bytes as the array holds
// (none for a null array); returns the name's whole length, 0 when nothing is awaited.
extern "C" s32 m3g_Loader_readBytes(ExecEnv* e, JniRef self, JniRef bytes) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gLoader* l = loader_of(env, self, &ok);
    M3gPin pin;
    if (!ok || !m3g_pin(env, bytes, 1, -1, &pin)) return 0;
    u32 length = 0;
    m3g_call(env, [&] {
        length = m3g_loaderExternalName(l, static_cast<u8*>(pin.data), pin.count);
        return true;
    });
    m3g_unpin(env, &pin);
    return s32(length);
}
NATIVE_JNI("javax/microedition/m3g/Loader", "readBytes", "([B)I", m3g_Loader_readBytes);

// The object of the awaited external reference; null refuses the reference (IOException).
extern "C" void m3g_Loader_setObject(ExecEnv* e, JniRef self, JniRef object) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gLoader* l = loader_of(env, self, &ok);
    M3gObject* o = ok ? m3g_peer(env, object, kSlotObject3D, M3G_OBJECT3D_BASE, &ok) : nullptr;
    if (ok) m3g_call(env, [&] { return m3g_loaderSetExternal(l, o); });
}
NATIVE_JNI("javax/microedition/m3g/Loader", "setObject", "(Ljavax/microedition/m3g/Object3D;)V",
           m3g_Loader_setObject);
