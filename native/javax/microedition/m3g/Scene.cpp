// Natives of the scene classes: Object3D, Transformable, Group, World and Camera.
#include "native/javax/microedition/m3g/m3g_jni.h"
#include "native/stub_preamble.h"

namespace {

M3gObject* self_of(JNIEnv* env, JniRef self, u32 class_code, bool* ok) {
    M3gObject* o = m3g_peer(env, self, kSlotObject3D, class_code, ok);
    if (*ok && !o) {
        m3g_raiseKind(env, M3G_E_NULL);
        *ok = false;
    }
    return o;
}

s32 create(JNIEnv* env, u32 class_code) {
    M3gObject* o = nullptr;
    m3g_call(env, [&] { return (o = m3g_create(class_code)) != nullptr; });
    return s32(m3g_handle(o));
}

} // namespace

extern "C" s32 m3g_Object3D_getUserID(ExecEnv* e, JniRef self) {
    bool ok = true;
    M3gObject* o = self_of(jni_env(e), self, M3G_OBJECT3D_BASE, &ok);
    return ok ? s32(o->user_id) : 0;
}
NATIVE_JNI("javax/microedition/m3g/Object3D", "getUserIDImpl", "()I", m3g_Object3D_getUserID);

extern "C" void m3g_Object3D_setUserID(ExecEnv* e, JniRef self, s32 id) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gObject* o = self_of(env, self, M3G_OBJECT3D_BASE, &ok);
    if (ok) m3g_call(env, [&] { return (o->user_id = u32(id)), true; });
}
NATIVE_JNI("javax/microedition/m3g/Object3D", "setUserIDImpl", "(I)V", m3g_Object3D_setUserID);

extern "C" s32 m3g_Object3D_animate(ExecEnv* e, JniRef self, s32 time) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gObject* o = self_of(env, self, M3G_OBJECT3D_BASE, &ok);
    if (ok) m3g_call(env, [&] { return m3g_animate(o, time); });
    return 0x7FFFFFFF;
}
NATIVE_JNI("javax/microedition/m3g/Object3D", "animateImpl", "(I)I", m3g_Object3D_animate);

extern "C" void m3g_Transformable_setTranslation(ExecEnv* e, JniRef self, float x, float y,
                                                 float z) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* t = reinterpret_cast<M3gTransformable*>(self_of(env, self, M3G_TRANSFORMABLE_BASE, &ok));
    if (ok)
        m3g_call(env, [&] {
            t->translation[0] = x;
            t->translation[1] = y;
            t->translation[2] = z;
            return true;
        });
}
NATIVE_JNI("javax/microedition/m3g/Transformable", "setTranslation", "(FFF)V",
           m3g_Transformable_setTranslation);

extern "C" void m3g_Transformable_setOrientation(ExecEnv* e, JniRef self, float angle, float ax,
                                                 float ay, float az) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* t = reinterpret_cast<M3gTransformable*>(self_of(env, self, M3G_TRANSFORMABLE_BASE, &ok));
    if (ok)
        m3g_call(env, [&] {
            if (angle != 0 && ax == 0 && ay == 0 && az == 0) {
                m3g_setError(M3G_E_ARGUMENT);
                return false;
            }
            m3g_quatFromAxisAngle(t->orientation, angle, ax, ay, az);
            return true;
        });
}
NATIVE_JNI("javax/microedition/m3g/Transformable", "setOrientation", "(FFFF)V",
           m3g_Transformable_setOrientation);

extern "C" s32 m3g_Group_create(ExecEnv* e, JniRef) {
    return create(jni_env(e), M3G_GROUP);
}
NATIVE_JNI("javax/microedition/m3g/Group", "create", "()I", m3g_Group_create);

extern "C" void m3g_Group_addChild(ExecEnv* e, JniRef self, JniRef child) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* g = reinterpret_cast<M3gGroup*>(self_of(env, self, M3G_GROUP, &ok));
    auto* c = m3g_peerAs<M3gNode>(env, child, kSlotObject3D, M3G_NODE_BASE, &ok);
    if (ok) m3g_call(env, [&] { return m3g_groupAddChild(g, c); });
}
NATIVE_JNI("javax/microedition/m3g/Group", "addChildImpl", "(Ljavax/microedition/m3g/Node;)V",
           m3g_Group_addChild);

extern "C" s32 m3g_World_create(ExecEnv* e, JniRef) {
    return create(jni_env(e), M3G_WORLD);
}
NATIVE_JNI("javax/microedition/m3g/World", "create", "()I", m3g_World_create);

extern "C" void m3g_World_setActiveCamera(ExecEnv* e, JniRef self, JniRef camera) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* w = reinterpret_cast<M3gWorld*>(self_of(env, self, M3G_WORLD, &ok));
    auto* c = m3g_peerAs<M3gCamera>(env, camera, kSlotObject3D, M3G_CAMERA, &ok);
    if (ok)
        m3g_call(env, [&] {
            if (!c) {
                m3g_setError(M3G_E_NULL);
                return false;
            }
            m3g_assign(&w->active_camera, c);
            return true;
        });
}
NATIVE_JNI("javax/microedition/m3g/World", "setActiveCameraImpl",
           "(Ljavax/microedition/m3g/Camera;)V", m3g_World_setActiveCamera);

// The active camera's handle with a reference for the caller (0 for none).
extern "C" s32 m3g_World_getActiveCamera(ExecEnv* e, JniRef self) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* w = reinterpret_cast<M3gWorld*>(self_of(env, self, M3G_WORLD, &ok));
    if (!ok) return 0;
    m3g_lockEngine(env);
    M3gCamera* c = w->active_camera;
    m3g_ref(c);
    m3g_unlockEngine(env);
    return s32(m3g_handle(c));
}
NATIVE_JNI("javax/microedition/m3g/World", "getActiveCameraImpl", "()I", m3g_World_getActiveCamera);

extern "C" s32 m3g_Camera_create(ExecEnv* e, JniRef) {
    return create(jni_env(e), M3G_CAMERA);
}
NATIVE_JNI("javax/microedition/m3g/Camera", "create", "()I", m3g_Camera_create);

extern "C" void m3g_Camera_setPerspective(ExecEnv* e, JniRef self, float fovy, float aspect,
                                          float near_plane, float far_plane) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* c = reinterpret_cast<M3gCamera*>(self_of(env, self, M3G_CAMERA, &ok));
    if (ok)
        m3g_call(env, [&] {
            if (!(fovy > 0 && fovy < 180 && aspect > 0 && near_plane > 0 && far_plane > 0 &&
                  near_plane != far_plane)) {
                m3g_setError(M3G_E_ARGUMENT);
                return false;
            }
            c->projection = M3G_PROJ_PERSPECTIVE;
            c->fovy = fovy;
            c->aspect = aspect;
            c->near_plane = near_plane;
            c->far_plane = far_plane;
            return true;
        });
}
NATIVE_JNI("javax/microedition/m3g/Camera", "setPerspective", "(FFFF)V", m3g_Camera_setPerspective);

extern "C" void m3g_Transformable_setScale(ExecEnv* e, JniRef self, float sx, float sy, float sz) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* t = reinterpret_cast<M3gTransformable*>(self_of(env, self, M3G_TRANSFORMABLE_BASE, &ok));
    if (ok)
        m3g_call(env, [&] {
            t->scale[0] = sx;
            t->scale[1] = sy;
            t->scale[2] = sz;
            return true;
        });
}
NATIVE_JNI("javax/microedition/m3g/Transformable", "setScale", "(FFF)V",
           m3g_Transformable_setScale);

extern "C" void m3g_World_setBackground(ExecEnv* e, JniRef self, JniRef background) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* w = reinterpret_cast<M3gWorld*>(self_of(env, self, M3G_WORLD, &ok));
    auto* b = m3g_peerAs<M3gBackground>(env, background, kSlotObject3D, M3G_BACKGROUND, &ok);
    if (ok) m3g_call(env, [&] { return m3g_assign(&w->background, b), true; });
}
NATIVE_JNI("javax/microedition/m3g/World", "setBackgroundImpl",
           "(Ljavax/microedition/m3g/Background;)V", m3g_World_setBackground);
