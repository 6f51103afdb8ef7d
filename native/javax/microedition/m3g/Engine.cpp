// The frame natives of javax.microedition.m3g.Engine and the finalizers of the classes whose
// objects own engine objects.
#include "native/javax/microedition/m3g/m3g_jni.h"
#include "native/javax/microedition/m3g/m3g_peers.h"
#include "native/stub_preamble.h"
#include "nlib/swerve2/swerveglue.h"

namespace {

constexpr const char* kEngine = "javax/microedition/m3g/Engine";

struct XotAccess {
    JNIEnv* env;
    jobjectArray xot;
};

u32 xot_handle(void* owner, u32 index) {
    auto* a = static_cast<XotAccess*>(owner);
    jobject peer = a->env->GetObjectArrayElement(a->xot, jsize(index));
    return m3g_handleOf(a->env, reinterpret_cast<JniRef>(peer), kSlotObject3D);
}

void xot_move(void* owner, u32 from, u32 to) {
    auto* a = static_cast<XotAccess*>(owner);
    a->env->SetObjectArrayElement(a->xot, jsize(to),
                                  a->env->GetObjectArrayElement(a->xot, jsize(from)));
}

void xot_clear(void* owner, u32 index) {
    auto* a = static_cast<XotAccess*>(owner);
    a->env->SetObjectArrayElement(a->xot, jsize(index), nullptr);
}

// Drops the peer's reference and compacts the peer table.
void finalize_peer(JNIEnv* env, JniRef self, u32 slot) {
    jobject me = jni_ref<jobject>(self);
    u32 handle = m3g_handleOf(env, self, slot);
    if (handle) {
        if (M3gObject* o = m3g_object(handle)) m3g_unref(o);
        env->SetIntField(me, m3g_jni.handle_field[slot], 0);
    }
    if (!m3g_jni.engine_class) return;
    env->SetStaticBooleanField(m3g_jni.engine_class, m3g_jni.clean_peer_table, 1);
    auto xot =
        static_cast<jobjectArray>(env->GetStaticObjectField(m3g_jni.engine_class, m3g_jni.xot));
    if (!xot || env->MonitorEnter(xot) != JNI_OK) return;
    u32 count = u32(env->GetStaticIntField(m3g_jni.engine_class, m3g_jni.xot_length));
    u32 length = u32(env->GetArrayLength(xot));
    if (count > length) count = length;
    XotAccess access{env, xot};
    u32 left = m3g_compactPeers(M3gPeerTable{&access, xot_handle, xot_move, xot_clear}, count);
    if (left != count) env->SetStaticIntField(m3g_jni.engine_class, m3g_jni.xot_length, jint(left));
    env->MonitorExit(xot);
}

} // namespace

extern "C" void m3g_Engine_initEngine(ExecEnv*, JniRef) {
    if (!m3g_started()) m3g_start(swerveglue_services());
}
NATIVE_JNI("javax/microedition/m3g/Engine", "initEngine", "()V", m3g_Engine_initEngine);

extern "C" s32 m3g_Engine_property1(ExecEnv*, JniRef) {
    return m3g_properties().field[0];
}
NATIVE_JNI("javax/microedition/m3g/Engine", "property1", "()I", m3g_Engine_property1);
extern "C" s32 m3g_Engine_property2(ExecEnv*, JniRef) {
    return m3g_properties().field[1];
}
NATIVE_JNI("javax/microedition/m3g/Engine", "property2", "()I", m3g_Engine_property2);
extern "C" s32 m3g_Engine_property3(ExecEnv*, JniRef) {
    return m3g_properties().field[2];
}
NATIVE_JNI("javax/microedition/m3g/Engine", "property3", "()I", m3g_Engine_property3);
extern "C" s32 m3g_Engine_property4(ExecEnv*, JniRef) {
    return m3g_properties().field[3];
}
NATIVE_JNI("javax/microedition/m3g/Engine", "property4", "()I", m3g_Engine_property4);
extern "C" s32 m3g_Engine_property5(ExecEnv*, JniRef) {
    return m3g_properties().field[4];
}
NATIVE_JNI("javax/microedition/m3g/Engine", "property5", "()I", m3g_Engine_property5);

extern "C" void m3g_Engine_releaseHandle(ExecEnv* e, JniRef, s32 handle) {
    JNIEnv* env = jni_env(e);
    m3g_lockEngine(env);
    if (M3gObject* o = m3g_object(u32(handle))) m3g_unref(o);
    m3g_unlockEngine(env);
}
NATIVE_JNI("javax/microedition/m3g/Engine", "releaseHandle", "(I)V", m3g_Engine_releaseHandle);

extern "C" s32 m3g_Engine_objectType(ExecEnv*, JniRef, s32 handle, s32) {
    return s32(m3g_objectType(u32(handle)));
}
NATIVE_JNI("javax/microedition/m3g/Engine", "objectType", "(II)I", m3g_Engine_objectType);

extern "C" s32 m3g_Engine_zero(ExecEnv*, JniRef, s32) {
    return 0;
}
NATIVE_JNI("javax/microedition/m3g/Engine", "zero", "(I)I", m3g_Engine_zero);

extern "C" s32 m3g_Engine_initClass(ExecEnv* e, JniRef, JniRef cls, s32 slot) {
    JNIEnv* env = jni_env(e);
    if (!m3g_jni.engine_class) {
        jclass engine = env->FindClass(kEngine);
        if (!engine) return 0;
        m3g_jni.engine_class = static_cast<jclass>(env->NewGlobalRef(engine));
        m3g_jni.xot = env->GetStaticFieldID(engine, "XOT", "[Ljavax/microedition/m3g/Object3D;");
        m3g_jni.xot_length = env->GetStaticFieldID(engine, "XOTlength", "I");
        m3g_jni.clean_peer_table = env->GetStaticFieldID(engine, "cleanPeerTable", "Z");
    }
    if (!m3g_jni.lock) {
        jclass g3d = env->FindClass("javax/microedition/m3g/Graphics3D");
        if (!g3d) return 0;
        m3g_jni.lock = static_cast<jclass>(env->NewGlobalRef(g3d));
    }
    if (slot < 0 || slot >= s32(kSlots)) {
        m3g_raiseKind(env, M3G_E_ARGUMENT);
        return 0;
    }
    jfieldID id = env->GetFieldID(jni_ref<jclass>(cls), "swerveHandle", "I");
    m3g_jni.handle_field[slot] = id;
    return s32(ptr_word(id));
}
NATIVE_JNI("javax/microedition/m3g/Engine", "initClass", "(Ljava/lang/Class;I)I",
           m3g_Engine_initClass);

extern "C" void m3g_Object3D_finalize(ExecEnv* e, JniRef self) {
    finalize_peer(jni_env(e), self, kSlotObject3D);
}
NATIVE_JNI("javax/microedition/m3g/Object3D", "finalize", "()V", m3g_Object3D_finalize);

extern "C" void m3g_Graphics3D_finalize(ExecEnv* e, JniRef self) {
    finalize_peer(jni_env(e), self, kSlotGraphics3D);
}
NATIVE_JNI("javax/microedition/m3g/Graphics3D", "finalize", "()V", m3g_Graphics3D_finalize);

extern "C" void m3g_Loader_finalize(ExecEnv* e, JniRef self) {
    finalize_peer(jni_env(e), self, kSlotLoader);
}
NATIVE_JNI("javax/microedition/m3g/Loader", "finalize", "()V", m3g_Loader_finalize);

extern "C" void m3g_Transform_finalize(ExecEnv* e, JniRef self) {
    finalize_peer(jni_env(e), self, kSlotTransform);
}
NATIVE_JNI("javax/microedition/m3g/Transform", "finalize", "()V", m3g_Transform_finalize);

extern "C" void m3g_RayIntersection_finalize(ExecEnv* e, JniRef self) {
    finalize_peer(jni_env(e), self, kSlotRay);
}
NATIVE_JNI("javax/microedition/m3g/RayIntersection", "finalize", "()V",
           m3g_RayIntersection_finalize);
