// Natives that take Java arrays with an offset and a count: VertexArray, Image2D and Transform.
// Offsets and counts are checked against the array before it is pinned.
#include "native/javax/microedition/m3g/m3g_jni.h"
#include "native/javax/microedition/m3g/m3g_peers.h"
#include "native/stub_preamble.h"

namespace {

M3gObject* self_of(JNIEnv* env, JniRef self, u32 slot, u32 class_code, bool* ok) {
    M3gObject* o = m3g_peer(env, self, slot, class_code, ok);
    if (*ok && !o) {
        m3g_raiseKind(env, M3G_E_NULL);
        *ok = false;
    }
    return o;
}

// Moves count vertices from first between the array and a Java array of values of size bytes
// (into the vertex array when set is true). The Java array must hold count × components values
// from its start; the engine copies straight into or out of the pinned elements.
void move_values(ExecEnv* e, JniRef self, s32 first, s32 count, JniRef values, u32 size, bool set) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* va =
        reinterpret_cast<M3gVertexArray*>(self_of(env, self, kSlotObject3D, M3G_VERTEX_ARRAY, &ok));
    if (!ok) return;
    if (!values) {
        m3g_raiseKind(env, M3G_E_NULL);
        return;
    }
    u32 length = u32(env->GetArrayLength(jni_ref<jarray>(values)));
    s64 needed = s64(count) * va->component_count;
    if (count < 0 || needed > s64(length)) {
        m3g_raiseKind(env, M3G_E_INDEX);
        return;
    }
    M3gPin pin;
    if (!m3g_pin(env, values, size, -1, &pin)) return;
    m3g_call(env, [&] {
        return set ? m3g_vertexArraySet(va, u32(first), u32(count), pin.data, size)
                   : m3g_vertexArrayGet(va, u32(first), u32(count), pin.data, size);
    });
    m3g_unpin(env, &pin);
}

} // namespace

extern "C" s32 m3g_VertexArray_create(ExecEnv* e, JniRef, s32 vertices, s32 components, s32 size) {
    M3gVertexArray* va = nullptr;
    m3g_call(jni_env(e), [&] {
        return (va = m3g_vertexArrayCreate(u32(vertices), u32(components), u32(size))) != nullptr;
    });
    return s32(m3g_handle(va));
}
NATIVE_JNI("javax/microedition/m3g/VertexArray", "create", "(III)I", m3g_VertexArray_create);

extern "C" void m3g_VertexArray_setShorts(ExecEnv* e, JniRef self, s32 first, s32 count,
                                          JniRef values) {
    move_values(e, self, first, count, values, 2, true);
}
NATIVE_JNI("javax/microedition/m3g/VertexArray", "setShorts", "(II[S)V", m3g_VertexArray_setShorts);

extern "C" void m3g_VertexArray_setBytes(ExecEnv* e, JniRef self, s32 first, s32 count,
                                         JniRef values) {
    move_values(e, self, first, count, values, 1, true);
}
NATIVE_JNI("javax/microedition/m3g/VertexArray", "setBytes", "(II[B)V", m3g_VertexArray_setBytes);

extern "C" void m3g_VertexArray_getShorts(ExecEnv* e, JniRef self, s32 first, s32 count,
                                          JniRef values) {
    move_values(e, self, first, count, values, 2, false);
}
NATIVE_JNI("javax/microedition/m3g/VertexArray", "getShorts", "(II[S)V", m3g_VertexArray_getShorts);

extern "C" void m3g_VertexArray_getBytes(ExecEnv* e, JniRef self, s32 first, s32 count,
                                         JniRef values) {
    move_values(e, self, first, count, values, 1, false);
}
NATIVE_JNI("javax/microedition/m3g/VertexArray", "getBytes", "(II[B)V", m3g_VertexArray_getBytes);

extern "C" s32 m3g_Image2D_createEmpty(ExecEnv* e, JniRef, s32 format, s32 width, s32 height) {
    M3gImage2D* img = nullptr;
    m3g_call(jni_env(e), [&] {
        if (width <= 0 || height <= 0) {
            m3g_setError(M3G_E_ARGUMENT);
            return false;
        }
        return (img = m3g_imageCreate(u32(format), u32(width), u32(height), true)) != nullptr;
    });
    return s32(m3g_handle(img));
}
NATIVE_JNI("javax/microedition/m3g/Image2D", "createEmpty", "(III)I", m3g_Image2D_createEmpty);

// Writes ARGB pixels into the image's planes without the engine lock, as the image's own
// queries and planes allow.
extern "C" void m3g_Image2D_setARGB(ExecEnv* e, JniRef self, JniRef argb, s32 x, s32 y, s32 width,
                                    s32 height, u8 luminance_alpha) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* img = reinterpret_cast<M3gImage2D*>(self_of(env, self, kSlotObject3D, M3G_IMAGE2D, &ok));
    if (!ok) return;
    if (!argb) {
        m3g_raiseKind(env, M3G_E_NULL);
        return;
    }
    M3gPin pin;
    if (!m3g_pin(env, argb, 4, -1, &pin)) return;
    bool fits = m3g_copyArgb(img, static_cast<const u32*>(pin.data), pin.count, x, y, width, height,
                             luminance_alpha != 0);
    m3g_unpin(env, &pin);
    if (!fits) m3g_raiseKind(env, M3G_E_INDEX);
}
NATIVE_JNI("javax/microedition/m3g/Image2D", "setARGB", "([IIIIIZ)V", m3g_Image2D_setARGB);

extern "C" s32 m3g_Transform_create(ExecEnv* e, JniRef) {
    M3gObject* t = nullptr;
    m3g_call(jni_env(e), [&] { return (t = m3g_create(M3G_TRANSFORM)) != nullptr; });
    return s32(m3g_handle(t));
}
NATIVE_JNI("javax/microedition/m3g/Transform", "create", "()I", m3g_Transform_create);

// The 16 matrix elements, row by row, from or into a float[] of at least 16.
extern "C" void m3g_Transform_get(ExecEnv* e, JniRef self, JniRef matrix) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* t =
        reinterpret_cast<M3gTransform*>(self_of(env, self, kSlotTransform, M3G_TRANSFORM, &ok));
    if (!ok) return;
    if (!matrix) {
        m3g_raiseKind(env, M3G_E_NULL);
        return;
    }
    if (!m3g_rangeOk(env, 0, 16, u32(env->GetArrayLength(jni_ref<jarray>(matrix))))) return;
    M3gPin pin;
    if (!m3g_pin(env, matrix, 4, 16, &pin)) return;
    float m[16];
    m3g_lockEngine(env);
    for (int i = 0; i < 16; i++)
        m[i] = t->m[i];
    m3g_unlockEngine(env);
    m3g_unpin(env, &pin);
    m3g_copyBack(env, &pin, m, 4);
}
NATIVE_JNI("javax/microedition/m3g/Transform", "get", "([F)V", m3g_Transform_get);

extern "C" void m3g_Transform_setArray(ExecEnv* e, JniRef self, JniRef matrix) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* t =
        reinterpret_cast<M3gTransform*>(self_of(env, self, kSlotTransform, M3G_TRANSFORM, &ok));
    if (!ok) return;
    if (!matrix) {
        m3g_raiseKind(env, M3G_E_NULL);
        return;
    }
    if (!m3g_rangeOk(env, 0, 16, u32(env->GetArrayLength(jni_ref<jarray>(matrix))))) return;
    M3gPin pin;
    if (!m3g_pin(env, matrix, 4, 16, &pin)) return;
    m3g_call(env, [&] {
        for (int i = 0; i < 16; i++)
            t->m[i] = static_cast<const float*>(pin.data)[i];
        return true;
    });
    m3g_unpin(env, &pin);
}
NATIVE_JNI("javax/microedition/m3g/Transform", "set", "([F)V", m3g_Transform_setArray);
