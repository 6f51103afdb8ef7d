// Natives of the appearance's modes: Fog, CompositingMode and PolygonMode, and the
// Appearance setters that take them.
#include "native/javax/microedition/m3g/m3g_jni.h"
#include "native/stub_preamble.h"

namespace {

template <typename T> T* self_as(JNIEnv* env, JniRef self, u32 class_code, bool* ok) {
    M3gObject* o = m3g_peer(env, self, kSlotObject3D, class_code, ok);
    if (*ok && !o) {
        m3g_raiseKind(env, M3G_E_NULL);
        *ok = false;
    }
    return static_cast<T*>(o);
}

s32 created(JNIEnv* env, u32 class_code) {
    M3gObject* o = nullptr;
    m3g_call(env, [&] { return (o = m3g_create(class_code)) != nullptr; });
    return s32(m3g_handle(o));
}

bool in_range(s32 v, u32 lo, u32 hi) {
    if (v >= s32(lo) && v <= s32(hi)) return true;
    m3g_setError(M3G_E_ARGUMENT);
    return false;
}

// One setter of an object of the class: the body runs under the engine lock.
template <typename T, typename F> void set(ExecEnv* e, JniRef self, u32 class_code, F body) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    T* o = self_as<T>(env, self, class_code, &ok);
    if (ok) m3g_call(env, [&] { return body(o); });
}

} // namespace

extern "C" s32 m3g_Fog_create(ExecEnv* e, JniRef) {
    return created(jni_env(e), M3G_FOG);
}
NATIVE_JNI("javax/microedition/m3g/Fog", "create", "()I", m3g_Fog_create);

extern "C" void m3g_Fog_setMode(ExecEnv* e, JniRef self, s32 mode) {
    set<M3gFog>(e, self, M3G_FOG, [&](M3gFog* f) {
        return in_range(mode, M3G_FOG_EXPONENTIAL, M3G_FOG_LINEAR) && ((f->mode = u32(mode)), true);
    });
}
NATIVE_JNI("javax/microedition/m3g/Fog", "setMode", "(I)V", m3g_Fog_setMode);

extern "C" void m3g_Fog_setLinear(ExecEnv* e, JniRef self, float near_distance,
                                  float far_distance) {
    set<M3gFog>(e, self, M3G_FOG, [&](M3gFog* f) {
        f->near_distance = near_distance;
        f->far_distance = far_distance;
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Fog", "setLinear", "(FF)V", m3g_Fog_setLinear);

extern "C" void m3g_Fog_setDensity(ExecEnv* e, JniRef self, float density) {
    set<M3gFog>(e, self, M3G_FOG, [&](M3gFog* f) {
        if (!(density >= 0)) {
            m3g_setError(M3G_E_ARGUMENT);
            return false;
        }
        f->density = density;
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Fog", "setDensity", "(F)V", m3g_Fog_setDensity);

extern "C" void m3g_Fog_setColor(ExecEnv* e, JniRef self, s32 rgb) {
    set<M3gFog>(e, self, M3G_FOG,
                [&](M3gFog* f) { return (f->color = u32(rgb) & 0xFFFFFF), true; });
}
NATIVE_JNI("javax/microedition/m3g/Fog", "setColor", "(I)V", m3g_Fog_setColor);

extern "C" s32 m3g_CompositingMode_create(ExecEnv* e, JniRef) {
    return created(jni_env(e), M3G_COMPOSITING_MODE);
}
NATIVE_JNI("javax/microedition/m3g/CompositingMode", "create", "()I", m3g_CompositingMode_create);

extern "C" void m3g_CompositingMode_setBlending(ExecEnv* e, JniRef self, s32 mode) {
    set<M3gCompositingMode>(e, self, M3G_COMPOSITING_MODE, [&](M3gCompositingMode* c) {
        return in_range(mode, M3G_BLEND_ALPHA, M3G_BLEND_REPLACE) &&
               ((c->blending = u32(mode)), true);
    });
}
NATIVE_JNI("javax/microedition/m3g/CompositingMode", "setBlending", "(I)V",
           m3g_CompositingMode_setBlending);

extern "C" void m3g_CompositingMode_setAlphaThreshold(ExecEnv* e, JniRef self, float threshold) {
    set<M3gCompositingMode>(e, self, M3G_COMPOSITING_MODE, [&](M3gCompositingMode* c) {
        if (!(threshold >= 0 && threshold <= 1)) {
            m3g_setError(M3G_E_ARGUMENT);
            return false;
        }
        c->alpha_threshold = threshold;
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/CompositingMode", "setAlphaThreshold", "(F)V",
           m3g_CompositingMode_setAlphaThreshold);

extern "C" void m3g_CompositingMode_setDepthTestEnable(ExecEnv* e, JniRef self, u8 enable) {
    set<M3gCompositingMode>(e, self, M3G_COMPOSITING_MODE, [&](M3gCompositingMode* c) {
        return (c->depth_test = enable != 0), true;
    });
}
NATIVE_JNI("javax/microedition/m3g/CompositingMode", "setDepthTestEnable", "(Z)V",
           m3g_CompositingMode_setDepthTestEnable);

extern "C" s32 m3g_PolygonMode_create(ExecEnv* e, JniRef) {
    return created(jni_env(e), M3G_POLYGON_MODE);
}
NATIVE_JNI("javax/microedition/m3g/PolygonMode", "create", "()I", m3g_PolygonMode_create);

extern "C" void m3g_PolygonMode_setCulling(ExecEnv* e, JniRef self, s32 mode) {
    set<M3gPolygonMode>(e, self, M3G_POLYGON_MODE, [&](M3gPolygonMode* p) {
        return in_range(mode, M3G_CULL_BACK, M3G_CULL_NONE) && ((p->culling = u32(mode)), true);
    });
}
NATIVE_JNI("javax/microedition/m3g/PolygonMode", "setCulling", "(I)V", m3g_PolygonMode_setCulling);

extern "C" void m3g_PolygonMode_setShading(ExecEnv* e, JniRef self, s32 mode) {
    set<M3gPolygonMode>(e, self, M3G_POLYGON_MODE, [&](M3gPolygonMode* p) {
        return in_range(mode, M3G_SHADE_FLAT, M3G_SHADE_SMOOTH) && ((p->shading = u32(mode)), true);
    });
}
NATIVE_JNI("javax/microedition/m3g/PolygonMode", "setShading", "(I)V", m3g_PolygonMode_setShading);

namespace {

template <typename T>
void attach(ExecEnv* e, JniRef self, JniRef part, u32 class_code, T* M3gAppearance::*slot) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* a = self_as<M3gAppearance>(env, self, M3G_APPEARANCE, &ok);
    auto* p = m3g_peerAs<T>(env, part, kSlotObject3D, class_code, &ok);
    if (ok) m3g_call(env, [&] { return m3g_assign(&(a->*slot), p), true; });
}

} // namespace

extern "C" void m3g_Appearance_setFog(ExecEnv* e, JniRef self, JniRef fog) {
    attach(e, self, fog, M3G_FOG, &M3gAppearance::fog);
}
NATIVE_JNI("javax/microedition/m3g/Appearance", "setFogImpl", "(Ljavax/microedition/m3g/Fog;)V",
           m3g_Appearance_setFog);

extern "C" void m3g_Appearance_setCompositingMode(ExecEnv* e, JniRef self, JniRef mode) {
    attach(e, self, mode, M3G_COMPOSITING_MODE, &M3gAppearance::compositing);
}
NATIVE_JNI("javax/microedition/m3g/Appearance", "setCompositingModeImpl",
           "(Ljavax/microedition/m3g/CompositingMode;)V", m3g_Appearance_setCompositingMode);

extern "C" void m3g_Appearance_setPolygonMode(ExecEnv* e, JniRef self, JniRef mode) {
    attach(e, self, mode, M3G_POLYGON_MODE, &M3gAppearance::polygon);
}
NATIVE_JNI("javax/microedition/m3g/Appearance", "setPolygonModeImpl",
           "(Ljavax/microedition/m3g/PolygonMode;)V", m3g_Appearance_setPolygonMode);
