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

// Fog getters.
extern "C" s32 m3g_Fog_getColor(ExecEnv* e, JniRef self) {
    return m3g_get<M3gFog, s32>(e, self, M3G_FOG, [](M3gFog* f) { return s32(f->color); });
}
NATIVE_JNI("javax/microedition/m3g/Fog", "getColor", "()I", m3g_Fog_getColor);

extern "C" float m3g_Fog_getDensity(ExecEnv* e, JniRef self) {
    return m3g_get<M3gFog, float>(e, self, M3G_FOG, [](M3gFog* f) { return f->density; });
}
NATIVE_JNI("javax/microedition/m3g/Fog", "getDensity", "()F", m3g_Fog_getDensity);

extern "C" float m3g_Fog_getFarDistance(ExecEnv* e, JniRef self) {
    return m3g_get<M3gFog, float>(e, self, M3G_FOG, [](M3gFog* f) { return f->far_distance; });
}
NATIVE_JNI("javax/microedition/m3g/Fog", "getFarDistance", "()F", m3g_Fog_getFarDistance);

extern "C" s32 m3g_Fog_getMode(ExecEnv* e, JniRef self) {
    return m3g_get<M3gFog, s32>(e, self, M3G_FOG, [](M3gFog* f) { return s32(f->mode); });
}
NATIVE_JNI("javax/microedition/m3g/Fog", "getMode", "()I", m3g_Fog_getMode);

extern "C" float m3g_Fog_getNearDistance(ExecEnv* e, JniRef self) {
    return m3g_get<M3gFog, float>(e, self, M3G_FOG, [](M3gFog* f) { return f->near_distance; });
}
NATIVE_JNI("javax/microedition/m3g/Fog", "getNearDistance", "()F", m3g_Fog_getNearDistance);

// CompositingMode getters and the remaining setters.
namespace {

template <typename R, typename F> R cm_get(ExecEnv* e, JniRef self, F read) {
    return m3g_get<M3gCompositingMode, R>(e, self, M3G_COMPOSITING_MODE, read);
}

void cm_flag(ExecEnv* e, JniRef self, bool M3gCompositingMode::*flag, u8 enable) {
    set<M3gCompositingMode>(e, self, M3G_COMPOSITING_MODE,
                            [&](M3gCompositingMode* c) { return (c->*flag = enable != 0), true; });
}

} // namespace

extern "C" float m3g_CompositingMode_getAlphaThreshold(ExecEnv* e, JniRef self) {
    return cm_get<float>(e, self, [](M3gCompositingMode* c) { return c->alpha_threshold; });
}
NATIVE_JNI("javax/microedition/m3g/CompositingMode", "getAlphaThreshold", "()F",
           m3g_CompositingMode_getAlphaThreshold);

extern "C" s32 m3g_CompositingMode_getBlending(ExecEnv* e, JniRef self) {
    return cm_get<s32>(e, self, [](M3gCompositingMode* c) { return s32(c->blending); });
}
NATIVE_JNI("javax/microedition/m3g/CompositingMode", "getBlending", "()I",
           m3g_CompositingMode_getBlending);

extern "C" float m3g_CompositingMode_getDepthOffsetFactor(ExecEnv* e, JniRef self) {
    return cm_get<float>(e, self, [](M3gCompositingMode* c) { return c->depth_offset_factor; });
}
NATIVE_JNI("javax/microedition/m3g/CompositingMode", "getDepthOffsetFactor", "()F",
           m3g_CompositingMode_getDepthOffsetFactor);

extern "C" float m3g_CompositingMode_getDepthOffsetUnits(ExecEnv* e, JniRef self) {
    return cm_get<float>(e, self, [](M3gCompositingMode* c) { return c->depth_offset_units; });
}
NATIVE_JNI("javax/microedition/m3g/CompositingMode", "getDepthOffsetUnits", "()F",
           m3g_CompositingMode_getDepthOffsetUnits);

extern "C" u8 m3g_CompositingMode_isAlphaWriteEnabled(ExecEnv* e, JniRef self) {
    return cm_get<u8>(e, self, [](M3gCompositingMode* c) { return u8(c->alpha_write); });
}
NATIVE_JNI("javax/microedition/m3g/CompositingMode", "isAlphaWriteEnabled", "()Z",
           m3g_CompositingMode_isAlphaWriteEnabled);

extern "C" u8 m3g_CompositingMode_isColorWriteEnabled(ExecEnv* e, JniRef self) {
    return cm_get<u8>(e, self, [](M3gCompositingMode* c) { return u8(c->color_write); });
}
NATIVE_JNI("javax/microedition/m3g/CompositingMode", "isColorWriteEnabled", "()Z",
           m3g_CompositingMode_isColorWriteEnabled);

extern "C" u8 m3g_CompositingMode_isDepthTestEnabled(ExecEnv* e, JniRef self) {
    return cm_get<u8>(e, self, [](M3gCompositingMode* c) { return u8(c->depth_test); });
}
NATIVE_JNI("javax/microedition/m3g/CompositingMode", "isDepthTestEnabled", "()Z",
           m3g_CompositingMode_isDepthTestEnabled);

extern "C" u8 m3g_CompositingMode_isDepthWriteEnabled(ExecEnv* e, JniRef self) {
    return cm_get<u8>(e, self, [](M3gCompositingMode* c) { return u8(c->depth_write); });
}
NATIVE_JNI("javax/microedition/m3g/CompositingMode", "isDepthWriteEnabled", "()Z",
           m3g_CompositingMode_isDepthWriteEnabled);

extern "C" void m3g_CompositingMode_setAlphaWriteEnable(ExecEnv* e, JniRef self, u8 enable) {
    cm_flag(e, self, &M3gCompositingMode::alpha_write, enable);
}
NATIVE_JNI("javax/microedition/m3g/CompositingMode", "setAlphaWriteEnable", "(Z)V",
           m3g_CompositingMode_setAlphaWriteEnable);

extern "C" void m3g_CompositingMode_setColorWriteEnable(ExecEnv* e, JniRef self, u8 enable) {
    cm_flag(e, self, &M3gCompositingMode::color_write, enable);
}
NATIVE_JNI("javax/microedition/m3g/CompositingMode", "setColorWriteEnable", "(Z)V",
           m3g_CompositingMode_setColorWriteEnable);

extern "C" void m3g_CompositingMode_setDepthWriteEnable(ExecEnv* e, JniRef self, u8 enable) {
    cm_flag(e, self, &M3gCompositingMode::depth_write, enable);
}
NATIVE_JNI("javax/microedition/m3g/CompositingMode", "setDepthWriteEnable", "(Z)V",
           m3g_CompositingMode_setDepthWriteEnable);

extern "C" void m3g_CompositingMode_setDepthOffset(ExecEnv* e, JniRef self, float factor,
                                                   float units) {
    set<M3gCompositingMode>(e, self, M3G_COMPOSITING_MODE, [&](M3gCompositingMode* c) {
        c->depth_offset_factor = factor;
        c->depth_offset_units = units;
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/CompositingMode", "setDepthOffset", "(FF)V",
           m3g_CompositingMode_setDepthOffset);

// PolygonMode getters and the remaining setters.
namespace {

void pm_flag(ExecEnv* e, JniRef self, bool M3gPolygonMode::*flag, u8 enable) {
    set<M3gPolygonMode>(e, self, M3G_POLYGON_MODE,
                        [&](M3gPolygonMode* p) { return (p->*flag = enable != 0), true; });
}

} // namespace

extern "C" s32 m3g_PolygonMode_getCulling(ExecEnv* e, JniRef self) {
    return m3g_get<M3gPolygonMode, s32>(e, self, M3G_POLYGON_MODE,
                                        [](M3gPolygonMode* p) { return s32(p->culling); });
}
NATIVE_JNI("javax/microedition/m3g/PolygonMode", "getCulling", "()I", m3g_PolygonMode_getCulling);

extern "C" s32 m3g_PolygonMode_getShading(ExecEnv* e, JniRef self) {
    return m3g_get<M3gPolygonMode, s32>(e, self, M3G_POLYGON_MODE,
                                        [](M3gPolygonMode* p) { return s32(p->shading); });
}
NATIVE_JNI("javax/microedition/m3g/PolygonMode", "getShading", "()I", m3g_PolygonMode_getShading);

extern "C" s32 m3g_PolygonMode_getWinding(ExecEnv* e, JniRef self) {
    return m3g_get<M3gPolygonMode, s32>(e, self, M3G_POLYGON_MODE,
                                        [](M3gPolygonMode* p) { return s32(p->winding); });
}
NATIVE_JNI("javax/microedition/m3g/PolygonMode", "getWinding", "()I", m3g_PolygonMode_getWinding);

extern "C" u8 m3g_PolygonMode_isTwoSidedLightingEnabled(ExecEnv* e, JniRef self) {
    return m3g_get<M3gPolygonMode, u8>(e, self, M3G_POLYGON_MODE,
                                       [](M3gPolygonMode* p) { return u8(p->two_sided); });
}
NATIVE_JNI("javax/microedition/m3g/PolygonMode", "isTwoSidedLightingEnabled", "()Z",
           m3g_PolygonMode_isTwoSidedLightingEnabled);

extern "C" void m3g_PolygonMode_setWinding(ExecEnv* e, JniRef self, s32 mode) {
    set<M3gPolygonMode>(e, self, M3G_POLYGON_MODE, [&](M3gPolygonMode* p) {
        return in_range(mode, M3G_WINDING_CCW, M3G_WINDING_CW) && ((p->winding = u32(mode)), true);
    });
}
NATIVE_JNI("javax/microedition/m3g/PolygonMode", "setWinding", "(I)V", m3g_PolygonMode_setWinding);

extern "C" void m3g_PolygonMode_setTwoSidedLightingEnable(ExecEnv* e, JniRef self, u8 enable) {
    pm_flag(e, self, &M3gPolygonMode::two_sided, enable);
}
NATIVE_JNI("javax/microedition/m3g/PolygonMode", "setTwoSidedLightingEnable", "(Z)V",
           m3g_PolygonMode_setTwoSidedLightingEnable);

extern "C" void m3g_PolygonMode_setLocalCameraLightingEnable(ExecEnv* e, JniRef self, u8 enable) {
    pm_flag(e, self, &M3gPolygonMode::local_camera, enable);
}
NATIVE_JNI("javax/microedition/m3g/PolygonMode", "setLocalCameraLightingEnable", "(Z)V",
           m3g_PolygonMode_setLocalCameraLightingEnable);

extern "C" void m3g_PolygonMode_setPerspectiveCorrectionEnable(ExecEnv* e, JniRef self, u8 enable) {
    pm_flag(e, self, &M3gPolygonMode::perspective_correction, enable);
}
NATIVE_JNI("javax/microedition/m3g/PolygonMode", "setPerspectiveCorrectionEnable", "(Z)V",
           m3g_PolygonMode_setPerspectiveCorrectionEnable);
