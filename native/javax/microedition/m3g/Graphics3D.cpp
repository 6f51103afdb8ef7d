// Natives of javax.microedition.m3g.Graphics3D: the context, its pixel target and rendering.
#include "native/javax/microedition/m3g/m3g_jni.h"
#include "native/stub_preamble.h"

namespace {

M3gContext* context_of(JNIEnv* env, JniRef self, bool* ok) {
    M3gObject* o = m3g_peer(env, self, kSlotGraphics3D, M3G_GRAPHICS3D, ok);
    if (*ok && !o) {
        m3g_raiseKind(env, M3G_E_NULL);
        *ok = false;
    }
    return reinterpret_cast<M3gContext*>(o);
}

} // namespace

extern "C" s32 m3g_Graphics3D_create(ExecEnv* e, JniRef) {
    JNIEnv* env = jni_env(e);
    M3gContext* c = nullptr;
    m3g_call(env, [&] { return (c = m3g_contextCreate()) != nullptr; });
    return s32(m3g_handle(c ? m3g_contextAsObject(c) : nullptr));
}
NATIVE_JNI("javax/microedition/m3g/Graphics3D", "create", "()I", m3g_Graphics3D_create);

// The target: width × height pixels, rows stride pixels apart, from offset in the short[]; the
// rectangle must lie inside the array.
extern "C" void m3g_Graphics3D_bindPixels(ExecEnv* e, JniRef self, JniRef pixels, s32 offset,
                                          s32 width, s32 height, s32 stride, s32, s32, s32, s32) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gContext* c = context_of(env, self, &ok);
    if (!ok) return;
    if (!pixels) {
        m3g_raiseKind(env, M3G_E_NULL);
        return;
    }
    u32 length = u32(env->GetArrayLength(jni_ref<jarray>(pixels)));
    if (width <= 0 || height <= 0 || stride < width) {
        m3g_raiseKind(env, M3G_E_ARGUMENT);
        return;
    }
    // The last row needs only width pixels.
    if (!m3g_rangeOk(env, offset, s32(s64(stride) * (height - 1) + width), length)) return;
    M3gPin pin;
    if (!m3g_pin(env, pixels, 2, -1, &pin)) return;
    m3g_call(env, [&] {
        u16* at = static_cast<u16*>(pin.data) + offset;
        bool bound = m3g_contextBindPixels(c, u32(width), u32(height), u32(stride) * 2, at);
        // The array is pinned only for this call, so the context keeps the target's geometry
        // and never its address: renderWorld binds the array again while it renders.
        m3g_contextReleaseTarget(c);
        return bound;
    });
    m3g_unpin(env, &pin);
}
NATIVE_JNI("javax/microedition/m3g/Graphics3D", "bindPixels", "([SIIIIIIII)V",
           m3g_Graphics3D_bindPixels);

extern "C" void m3g_Graphics3D_setViewport(ExecEnv* e, JniRef self, s32 x, s32 y, s32 w, s32 h) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gContext* c = context_of(env, self, &ok);
    if (ok) m3g_call(env, [&] { return m3g_contextSetViewport(c, x, y, w, h); });
}
NATIVE_JNI("javax/microedition/m3g/Graphics3D", "setViewport", "(IIII)V",
           m3g_Graphics3D_setViewport);

extern "C" void m3g_Graphics3D_clear(ExecEnv* e, JniRef self, JniRef background) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gContext* c = context_of(env, self, &ok);
    auto* bg = m3g_peerAs<M3gBackground>(env, background, kSlotObject3D, M3G_BACKGROUND, &ok);
    if (ok) m3g_call(env, [&] { return m3g_contextClear(c, bg); });
}
NATIVE_JNI("javax/microedition/m3g/Graphics3D", "clear", "(Ljavax/microedition/m3g/Background;)V",
           m3g_Graphics3D_clear);

// Renders the world into the pixels of the short[] given, bound for this call only: the array
// stays pinned from the binding to the end of the rendering.
extern "C" void m3g_Graphics3D_renderWorld(ExecEnv* e, JniRef self, JniRef world, JniRef pixels,
                                           s32 width, s32 height) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gContext* c = context_of(env, self, &ok);
    auto* w = m3g_peerAs<M3gWorld>(env, world, kSlotObject3D, M3G_WORLD, &ok);
    if (!ok) return;
    if (!pixels || !w) {
        m3g_raiseKind(env, M3G_E_NULL);
        return;
    }
    if (width <= 0 || height <= 0) {
        m3g_raiseKind(env, M3G_E_ARGUMENT);
        return;
    }
    u32 length = u32(env->GetArrayLength(jni_ref<jarray>(pixels)));
    if (!m3g_rangeOk(env, 0, s32(s64(width) * height), length)) return;
    M3gPin pin;
    if (!m3g_pin(env, pixels, 2, -1, &pin)) return;
    m3g_call(env, [&] {
        return m3g_contextBindPixels(c, u32(width), u32(height), u32(width) * 2,
                                     static_cast<u16*>(pin.data)) &&
               m3g_renderWorld(c, w);
    });
    m3g_contextReleaseTarget(c);
    m3g_unpin(env, &pin);
}
NATIVE_JNI("javax/microedition/m3g/Graphics3D", "renderWorld",
           "(Ljavax/microedition/m3g/World;[SII)V", m3g_Graphics3D_renderWorld);
