// Natives of javax.microedition.m3g.Graphics3D: the context, its pixel target and rendering.
#include "native/javax/microedition/m3g/m3g_jni.h"
#include "native/stub_preamble.h"

namespace {

constexpr u32 kMaxLightsExposed = 8; // the context's light table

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

namespace {

M3gTransform* transform_arg(JNIEnv* env, JniRef t, bool* ok) {
    return m3g_peerAs<M3gTransform>(env, t, kSlotTransform, M3G_TRANSFORM, ok);
}

// Runs one drawing operation on the context. With a short[], the array is pinned and bound (from
// offset, with the geometry of the last bindPixels) for this call only, and must hold the whole
// target; without one, the context draws into the image bound as its target.
template <typename F>
void draw(JNIEnv* env, M3gContext* c, JniRef pixels, s32 offset, F operation) {
    if (!pixels) {
        m3g_call(env, operation);
        return;
    }
    m3g_lockEngine(env);
    u32 extent = m3g_contextTargetExtent(c);
    m3g_unlockEngine(env);
    if (!extent) {
        m3g_raiseKind(env, M3G_E_STATE);
        return;
    }
    u32 length = u32(env->GetArrayLength(jni_ref<jarray>(pixels)));
    if (!m3g_rangeOk(env, offset, s32(extent), length)) return;
    M3gPin pin;
    if (!m3g_pin(env, pixels, 2, -1, &pin)) return;
    m3g_call(env, [&] {
        // Another thread may have bound other geometry since it was checked above.
        if (m3g_contextTargetExtent(c) > pin.length - u32(offset)) return m3g_fail(M3G_E_INDEX);
        bool done = m3g_contextBindAgain(c, static_cast<u16*>(pin.data) + offset) && operation();
        m3g_contextReleaseTarget(c);
        return done;
    });
    m3g_unpin(env, &pin);
}

const float* matrix_of(const M3gTransform* t) {
    return t ? t->m : nullptr;
}

} // namespace

extern "C" void m3g_Graphics3D_clear(ExecEnv* e, JniRef self, JniRef background, JniRef pixels,
                                     s32 offset) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gContext* c = context_of(env, self, &ok);
    auto* bg = m3g_peerAs<M3gBackground>(env, background, kSlotObject3D, M3G_BACKGROUND, &ok);
    if (ok) draw(env, c, pixels, offset, [&] { return m3g_contextClear(c, bg); });
}
NATIVE_JNI("javax/microedition/m3g/Graphics3D", "clearImpl",
           "(Ljavax/microedition/m3g/Background;[SI)V", m3g_Graphics3D_clear);

extern "C" void m3g_Graphics3D_renderWorld(ExecEnv* e, JniRef self, JniRef world, JniRef pixels,
                                           s32 offset) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gContext* c = context_of(env, self, &ok);
    auto* w = m3g_peerAs<M3gWorld>(env, world, kSlotObject3D, M3G_WORLD, &ok);
    if (!ok) return;
    if (!w) {
        m3g_raiseKind(env, M3G_E_NULL);
        return;
    }
    draw(env, c, pixels, offset, [&] { return m3g_renderWorld(c, w); });
}
NATIVE_JNI("javax/microedition/m3g/Graphics3D", "renderWorldImpl",
           "(Ljavax/microedition/m3g/World;[SI)V", m3g_Graphics3D_renderWorld);

extern "C" void m3g_Graphics3D_renderNode(ExecEnv* e, JniRef self, JniRef node, JniRef transform,
                                          JniRef pixels, s32 offset) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gContext* c = context_of(env, self, &ok);
    auto* n = m3g_peerAs<M3gNode>(env, node, kSlotObject3D, M3G_NODE_BASE, &ok);
    auto* t = transform_arg(env, transform, &ok);
    if (!ok) return;
    if (!n) {
        m3g_raiseKind(env, M3G_E_NULL);
        return;
    }
    draw(env, c, pixels, offset, [&] { return m3g_renderNode(c, n, matrix_of(t)); });
}
NATIVE_JNI("javax/microedition/m3g/Graphics3D", "renderNodeImpl",
           "(Ljavax/microedition/m3g/Node;Ljavax/microedition/m3g/Transform;[SI)V",
           m3g_Graphics3D_renderNode);

extern "C" void m3g_Graphics3D_renderSubmesh(ExecEnv* e, JniRef self, JniRef vertices,
                                             JniRef strips, JniRef appearance, JniRef transform,
                                             s32 scope, JniRef pixels, s32 offset) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gContext* c = context_of(env, self, &ok);
    auto* vb = m3g_peerAs<M3gVertexBuffer>(env, vertices, kSlotObject3D, M3G_VERTEX_BUFFER, &ok);
    auto* ib = m3g_peerAs<M3gTriangleStripArray>(env, strips, kSlotObject3D,
                                                 M3G_TRIANGLE_STRIP_ARRAY, &ok);
    auto* app = m3g_peerAs<M3gAppearance>(env, appearance, kSlotObject3D, M3G_APPEARANCE, &ok);
    auto* t = transform_arg(env, transform, &ok);
    if (!ok) return;
    if (!vb || !ib || !app) {
        m3g_raiseKind(env, M3G_E_NULL);
        return;
    }
    draw(env, c, pixels, offset,
         [&] { return m3g_renderSubmesh(c, vb, ib, app, matrix_of(t), u32(scope)); });
}
// clang-format off
NATIVE_JNI("javax/microedition/m3g/Graphics3D", "renderSubmeshImpl", "(Ljavax/microedition/m3g/VertexBuffer;Ljavax/microedition/m3g/IndexBuffer;Ljavax/microedition/m3g/Appearance;Ljavax/microedition/m3g/Transform;I[SI)V", m3g_Graphics3D_renderSubmesh);
// clang-format on

// Binds an image as the target (null unbinds it); the engine keeps a reference to it.
extern "C" void m3g_Graphics3D_bindObject(ExecEnv* e, JniRef self, JniRef image) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gContext* c = context_of(env, self, &ok);
    auto* img = m3g_peerAs<M3gImage2D>(env, image, kSlotObject3D, M3G_IMAGE2D, &ok);
    if (ok) m3g_call(env, [&] { return m3g_contextBindImage(c, img); });
}
NATIVE_JNI("javax/microedition/m3g/Graphics3D", "bindObject", "(Ljavax/microedition/m3g/Image2D;)V",
           m3g_Graphics3D_bindObject);

// Whether the target has a depth buffer (exactly 1 is true) and the rendering hints.
extern "C" void m3g_Graphics3D_setMode(ExecEnv* e, JniRef self, u8 depth_buffer, s32 hints) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gContext* c = context_of(env, self, &ok);
    if (ok)
        m3g_call(env, [&] {
            if (hints & ~0x1E) return m3g_fail(M3G_E_ARGUMENT);
            m3g_contextSetMode(c, depth_buffer == 1, u32(hints));
            return true;
        });
}
NATIVE_JNI("javax/microedition/m3g/Graphics3D", "setMode", "(ZI)V", m3g_Graphics3D_setMode);

extern "C" void m3g_Graphics3D_setDepthRange(ExecEnv* e, JniRef self, float near_depth,
                                             float far_depth) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gContext* c = context_of(env, self, &ok);
    if (ok) m3g_call(env, [&] { return m3g_contextSetDepthRange(c, near_depth, far_depth); });
}
NATIVE_JNI("javax/microedition/m3g/Graphics3D", "setDepthRange", "(FF)V",
           m3g_Graphics3D_setDepthRange);

// The camera and its transform to world space (null: identity); a singular transform raises
// ArithmeticException.
extern "C" void m3g_Graphics3D_setCamera(ExecEnv* e, JniRef self, JniRef camera, JniRef transform) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gContext* c = context_of(env, self, &ok);
    auto* cam = m3g_peerAs<M3gCamera>(env, camera, kSlotObject3D, M3G_CAMERA, &ok);
    auto* t = transform_arg(env, transform, &ok);
    if (ok) m3g_call(env, [&] { return m3g_contextSetCamera(c, cam, matrix_of(t)); });
}
NATIVE_JNI("javax/microedition/m3g/Graphics3D", "setCameraImpl",
           "(Ljavax/microedition/m3g/Camera;Ljavax/microedition/m3g/Transform;)V",
           m3g_Graphics3D_setCamera);

extern "C" void m3g_Graphics3D_setLight(ExecEnv* e, JniRef self, s32 index, JniRef light,
                                        JniRef transform) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gContext* c = context_of(env, self, &ok);
    auto* l = m3g_peerAs<M3gLight>(env, light, kSlotObject3D, M3G_LIGHT, &ok);
    auto* t = transform_arg(env, transform, &ok);
    if (ok)
        m3g_call(env, [&] {
            if (index < 0) return m3g_fail(M3G_E_INDEX);
            return m3g_contextSetLight(c, u32(index), l, matrix_of(t));
        });
}
NATIVE_JNI("javax/microedition/m3g/Graphics3D", "setLightImpl",
           "(ILjavax/microedition/m3g/Light;Ljavax/microedition/m3g/Transform;)V",
           m3g_Graphics3D_setLight);

// Returns the new light's index.
extern "C" s32 m3g_Graphics3D_addLight(ExecEnv* e, JniRef self, JniRef light, JniRef transform) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gContext* c = context_of(env, self, &ok);
    auto* l = m3g_peerAs<M3gLight>(env, light, kSlotObject3D, M3G_LIGHT, &ok);
    auto* t = transform_arg(env, transform, &ok);
    s32 index = -1;
    if (ok)
        m3g_call(env, [&] {
            if (!m3g_contextAddLight(c, l, matrix_of(t))) return false;
            index = s32(m3g_contextLightCount(c)) - 1;
            return true;
        });
    return index;
}
NATIVE_JNI("javax/microedition/m3g/Graphics3D", "addLightImpl",
           "(Ljavax/microedition/m3g/Light;Ljavax/microedition/m3g/Transform;)I",
           m3g_Graphics3D_addLight);

extern "C" void m3g_Graphics3D_resetLights(ExecEnv* e, JniRef self) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gContext* c = context_of(env, self, &ok);
    if (ok) m3g_call(env, [&] { return m3g_contextResetLights(c), true; });
}
NATIVE_JNI("javax/microedition/m3g/Graphics3D", "resetLightsImpl", "()V",
           m3g_Graphics3D_resetLights);

// The rendering properties by number: anti-aliasing, dithering, true colour, local camera
// lighting, the largest light count, viewport side, texture side and sprite crop side, and the
// number of texture units.
extern "C" s32 m3g_Graphics3D_staticOp(ExecEnv* e, JniRef, s32 which) {
    static const s32 kProperties[] = {
        0, 0, 1, 0, s32(kMaxLightsExposed), 2048, 4096, 1024, s32(kM3gTextureUnits)};
    if (which < 0 || which >= s32(sizeof kProperties / sizeof kProperties[0])) {
        m3g_raiseKind(jni_env(e), M3G_E_ARGUMENT);
        return 0;
    }
    return kProperties[which];
}
NATIVE_JNI("javax/microedition/m3g/Graphics3D", "staticOp", "(I)I", m3g_Graphics3D_staticOp);
