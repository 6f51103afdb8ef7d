// Natives of javax.microedition.m3g.Transform: the matrix operations and the transformation of
// vectors and vertex arrays.
#include "native/javax/microedition/m3g/m3g_jni.h"
#include "native/stub_preamble.h"

namespace {

M3gTransform* self_of(JNIEnv* env, JniRef self, bool* ok) {
    return m3g_self<M3gTransform>(env, self, kSlotTransform, M3G_TRANSFORM, ok);
}

// Runs body on the receiver's matrix under the engine lock; its failure raises.
template <typename F> void change(ExecEnv* e, JniRef self, F body) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gTransform* t = self_of(env, self, &ok);
    if (ok) m3g_call(env, [&] { return body(t->m); });
}

// m = m × b.
void post(float* m, const float* b) {
    float out[16];
    m3g_matMul(out, m, b);
    for (int i = 0; i < 16; i++)
        m[i] = out[i];
}

} // namespace

extern "C" s32 m3g_Transform_createCopy(ExecEnv* e, JniRef, JniRef other) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* from = m3g_peerAs<M3gTransform>(env, other, kSlotTransform, M3G_TRANSFORM, &ok);
    if (!ok) return 0;
    return m3g_made(env, [&]() -> M3gObject* {
        if (!from) return m3g_fail(M3G_E_NULL), nullptr;
        auto* t = static_cast<M3gTransform*>(m3g_create(M3G_TRANSFORM));
        if (t)
            for (int i = 0; i < 16; i++)
                t->m[i] = from->m[i];
        return t;
    });
}
NATIVE_JNI("javax/microedition/m3g/Transform", "createCopy",
           "(Ljavax/microedition/m3g/Transform;)I", m3g_Transform_createCopy);

extern "C" void m3g_Transform_setTransform(ExecEnv* e, JniRef self, JniRef other) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gTransform* t = self_of(env, self, &ok);
    auto* from = m3g_peerAs<M3gTransform>(env, other, kSlotTransform, M3G_TRANSFORM, &ok);
    if (!ok) return;
    m3g_call(env, [&] {
        if (!from) return m3g_fail(M3G_E_NULL);
        for (int i = 0; i < 16; i++)
            t->m[i] = from->m[i];
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Transform", "setTransform",
           "(Ljavax/microedition/m3g/Transform;)V", m3g_Transform_setTransform);

extern "C" void m3g_Transform_setIdentity(ExecEnv* e, JniRef self) {
    change(e, self, [](float* m) { return m3g_matIdentity(m), true; });
}
NATIVE_JNI("javax/microedition/m3g/Transform", "setIdentity", "()V", m3g_Transform_setIdentity);

// A singular matrix stays as it was and raises ArithmeticException.
extern "C" void m3g_Transform_invert(ExecEnv* e, JniRef self) {
    change(e, self, [](float* m) {
        float out[16];
        if (!m3g_matInvert(out, m)) return m3g_fail(M3G_E_ARITHMETIC);
        for (int i = 0; i < 16; i++)
            m[i] = out[i];
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Transform", "invert", "()V", m3g_Transform_invert);

extern "C" void m3g_Transform_transpose(ExecEnv* e, JniRef self) {
    change(e, self, [](float* m) {
        float out[16];
        m3g_matTranspose(out, m);
        for (int i = 0; i < 16; i++)
            m[i] = out[i];
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Transform", "transpose", "()V", m3g_Transform_transpose);

extern "C" void m3g_Transform_postMultiply(ExecEnv* e, JniRef self, JniRef other) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gTransform* t = self_of(env, self, &ok);
    auto* b = m3g_peerAs<M3gTransform>(env, other, kSlotTransform, M3G_TRANSFORM, &ok);
    if (!ok) return;
    m3g_call(env, [&] {
        if (!b) return m3g_fail(M3G_E_NULL);
        float copy[16]; // the receiver may be its own argument
        for (int i = 0; i < 16; i++)
            copy[i] = b->m[i];
        post(t->m, copy);
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Transform", "postMultiply",
           "(Ljavax/microedition/m3g/Transform;)V", m3g_Transform_postMultiply);

extern "C" void m3g_Transform_postRotate(ExecEnv* e, JniRef self, float angle, float ax, float ay,
                                         float az) {
    change(e, self, [&](float* m) {
        if (angle != 0 && ax == 0 && ay == 0 && az == 0) return m3g_fail(M3G_E_ARGUMENT);
        float q[4], r[16];
        m3g_quatFromAxisAngle(q, angle, ax, ay, az);
        m3g_quatToMatrix(q, r);
        post(m, r);
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Transform", "postRotate", "(FFFF)V", m3g_Transform_postRotate);

extern "C" void m3g_Transform_postRotateQuat(ExecEnv* e, JniRef self, float qx, float qy, float qz,
                                             float qw) {
    change(e, self, [&](float* m) {
        if (qx == 0 && qy == 0 && qz == 0 && qw == 0) return m3g_fail(M3G_E_ARGUMENT);
        float q[4] = {qx, qy, qz, qw}, r[16];
        m3g_quatNormalize(q);
        m3g_quatToMatrix(q, r);
        post(m, r);
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Transform", "postRotateQuat", "(FFFF)V",
           m3g_Transform_postRotateQuat);

extern "C" void m3g_Transform_postScale(ExecEnv* e, JniRef self, float sx, float sy, float sz) {
    change(e, self, [&](float* m) {
        float s[16];
        m3g_matIdentity(s);
        s[0] = sx;
        s[5] = sy;
        s[10] = sz;
        post(m, s);
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Transform", "postScale", "(FFF)V", m3g_Transform_postScale);

extern "C" void m3g_Transform_postTranslate(ExecEnv* e, JniRef self, float tx, float ty, float tz) {
    change(e, self, [&](float* m) {
        float s[16];
        m3g_matIdentity(s);
        s[3] = tx;
        s[7] = ty;
        s[11] = tz;
        post(m, s);
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Transform", "postTranslate", "(FFF)V",
           m3g_Transform_postTranslate);

// Multiplies each 4-vector of the array (a length that is a multiple of 4) in place.
extern "C" void m3g_Transform_transformVectors(ExecEnv* e, JniRef self, JniRef vectors) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gTransform* t = self_of(env, self, &ok);
    if (!ok) return;
    if (!vectors) {
        m3g_raiseKind(env, M3G_E_NULL);
        return;
    }
    if (env->GetArrayLength(jni_ref<jarray>(vectors)) % 4) {
        m3g_raiseKind(env, M3G_E_ARGUMENT);
        return;
    }
    M3gPin pin;
    if (!m3g_pin(env, vectors, 4, -1, &pin)) return;
    m3g_call(env, [&] {
        float* v = static_cast<float*>(pin.data);
        for (u32 i = 0; i + 4 <= pin.count; i += 4) {
            float out[4];
            m3g_matApply(t->m, v + i, out);
            for (int k = 0; k < 4; k++)
                v[i + k] = out[k];
        }
        return true;
    });
    m3g_unpin(env, &pin);
}
NATIVE_JNI("javax/microedition/m3g/Transform", "transform", "([F)V",
           m3g_Transform_transformVectors);

// The vertices of a vertex array as 4-vectors (W 1 for points, 0 for directions; a missing Z is
// 0), transformed into out, 4 floats a vertex.
extern "C" void m3g_Transform_transform(ExecEnv* e, JniRef self, JniRef array, JniRef out,
                                        u8 points) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gTransform* t = self_of(env, self, &ok);
    auto* va = m3g_peerAs<M3gVertexArray>(env, array, kSlotObject3D, M3G_VERTEX_ARRAY, &ok);
    if (!ok) return;
    if (!va || !out) {
        m3g_raiseKind(env, M3G_E_NULL);
        return;
    }
    u32 length = u32(env->GetArrayLength(jni_ref<jarray>(out)));
    if (!m3g_rangeOk(env, 0, s32(va->vertex_count * 4), length)) return;
    M3gPin pin;
    if (!m3g_pin(env, out, 4, -1, &pin)) return;
    m3g_call(env, [&] {
        float* o = static_cast<float*>(pin.data);
        for (u32 v = 0; v < va->vertex_count; v++) {
            float in[4] = {0, 0, 0, points ? 1.0f : 0.0f};
            for (u32 k = 0; k < va->component_count && k < 4; k++)
                in[k] = m3g_vertexComponent(va, v, k);
            m3g_matApply(t->m, in, o + 4 * v);
        }
        return true;
    });
    m3g_unpin(env, &pin);
}
NATIVE_JNI("javax/microedition/m3g/Transform", "transformArray",
           "(Ljavax/microedition/m3g/VertexArray;[FZ)V", m3g_Transform_transform);
