// Natives of Object3D's object graph (find, references, duplicate, the engine queries) and of
// RayIntersection, the result of picking.
#include "native/javax/microedition/m3g/m3g_jni.h"
#include "native/stub_preamble.h"

namespace {

constexpr u32 kMaxReferences = 1024;

M3gObject* object_of(JNIEnv* env, JniRef self, bool* ok) {
    return m3g_self<M3gObject>(env, self, kSlotObject3D, M3G_OBJECT3D_BASE, ok);
}

M3gRayIntersection* ray_of(JNIEnv* env, JniRef self, bool* ok) {
    return m3g_self<M3gRayIntersection>(env, self, kSlotRay, M3G_RAY_INTERSECTION, ok);
}

template <typename R, typename F> R ray_get(ExecEnv* e, JniRef self, F read) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gRayIntersection* ri = ray_of(env, self, &ok);
    if (!ok) return R(0);
    m3g_lockEngine(env);
    R value = read(ri);
    m3g_unlockEngine(env);
    return value;
}

// Engine queries of op2.
enum : s32 { kQueryRefCount = 0, kQueryClass = 1, kQueryReferences = 2 };

} // namespace

// The first object with the user ID among this object and what it refers to, with a reference
// for the caller (0 for none).
extern "C" s32 m3g_Object3D_find(ExecEnv* e, JniRef self, s32 user_id) {
    return m3g_getObject<M3gObject>(e, self, M3G_OBJECT3D_BASE,
                                    [&](M3gObject* o) { return m3g_find(o, u32(user_id)); });
}
NATIVE_JNI("javax/microedition/m3g/Object3D", "findImpl", "(I)I", m3g_Object3D_find);

// The handles of the objects this one refers to, into the int[] (each with a reference for the
// caller) as far as it reaches; returns how many there are.
extern "C" s32 m3g_Object3D_getReferences(ExecEnv* e, JniRef self, JniRef handles) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gObject* o = object_of(env, self, &ok);
    if (!ok) return 0;
    M3gPin pin;
    if (!m3g_pin(env, handles, 4, s32(kMaxReferences), &pin)) return 0;
    M3gObject* found[kMaxReferences];
    m3g_lockEngine(env);
    u32 n = m3g_references(o, found, kMaxReferences);
    u32 given = n < pin.count ? n : pin.count;
    for (u32 i = 0; i < given; i++) {
        m3g_ref(found[i]);
        static_cast<s32*>(pin.data)[i] = s32(m3g_handle(found[i]));
    }
    m3g_unlockEngine(env);
    m3g_unpin(env, &pin);
    return s32(n);
}
NATIVE_JNI("javax/microedition/m3g/Object3D", "getReferencesImpl", "([I)I",
           m3g_Object3D_getReferences);

extern "C" s32 m3g_Object3D_duplicate(ExecEnv* e, JniRef self) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gObject* o = object_of(env, self, &ok);
    if (!ok) return 0;
    return m3g_made(env, [&] { return m3g_duplicate(o); });
}
NATIVE_JNI("javax/microedition/m3g/Object3D", "duplicateImpl", "()I", m3g_Object3D_duplicate);

// Drops the object's animation tracks.
extern "C" void m3g_Object3D_op1(ExecEnv* e, JniRef self) {
    m3g_set<M3gObject>(e, self, M3G_OBJECT3D_BASE, [](M3gObject* o) {
        while (o->track_count) {
            o->track_count--;
            m3g_unref(o->tracks[o->track_count]);
        }
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Object3D", "op1", "()V", m3g_Object3D_op1);

// An engine query of the object: its reference count, its class code or the number of objects
// it refers to.
extern "C" s32 m3g_Object3D_op2(ExecEnv* e, JniRef self, s32 what) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gObject* o = object_of(env, self, &ok);
    s32 value = 0;
    if (!ok || !m3g_call(env, [&] {
            switch (what) {
            case kQueryRefCount:
                value = s32(m3g_refCount(o));
                return true;
            case kQueryClass:
                value = s32(o->class_code);
                return true;
            case kQueryReferences:
                value = s32(m3g_references(o, nullptr, 0));
                return true;
            default:
                return m3g_fail(M3G_E_ARGUMENT);
            }
        }))
        return 0;
    return value;
}
NATIVE_JNI("javax/microedition/m3g/Object3D", "op2", "(I)I", m3g_Object3D_op2);

// An image's plane into a byte[]: the colour plane (0) as little-endian RGB565 words, or the
// alpha plane (1), row after row; returns the bytes written (as many as fit).
extern "C" s32 m3g_Object3D_op3(ExecEnv* e, JniRef self, s32 plane, JniRef out) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* img = m3g_self<M3gImage2D>(env, self, kSlotObject3D, M3G_IMAGE2D, &ok);
    if (!ok) return 0;
    if (!out) {
        m3g_raiseKind(env, M3G_E_NULL);
        return 0;
    }
    M3gPin pin;
    if (!m3g_pin(env, out, 1, -1, &pin)) return 0;
    s32 written = 0;
    m3g_call(env, [&] {
        if (plane != 0 && plane != 1) return m3g_fail(M3G_E_ARGUMENT);
        u8* to = static_cast<u8*>(pin.data);
        u32 size = plane == 0 ? 2 : 1;
        for (u32 y = 0; y < img->height; y++)
            for (u32 x = 0; x < img->width; x++) {
                u32 at = (y * img->width + x) * size;
                if (at + size > pin.count) return true;
                u32 i = y * img->pitch + x;
                if (plane == 0) {
                    to[at] = u8(img->colour[i]);
                    to[at + 1] = u8(img->colour[i] >> 8);
                } else {
                    to[at] = img->alpha[i];
                }
                written = s32(at + size);
            }
        return true;
    });
    m3g_unpin(env, &pin);
    return written;
}
NATIVE_JNI("javax/microedition/m3g/Object3D", "op3", "(I[B)I", m3g_Object3D_op3);

extern "C" s32 m3g_RayIntersection_create(ExecEnv* e, JniRef) {
    return m3g_made(jni_env(e), [] { return m3g_create(M3G_RAY_INTERSECTION); });
}
NATIVE_JNI("javax/microedition/m3g/RayIntersection", "create", "()I", m3g_RayIntersection_create);

extern "C" float m3g_RayIntersection_getDistance(ExecEnv* e, JniRef self) {
    return ray_get<float>(e, self, [](M3gRayIntersection* r) { return r->distance; });
}
NATIVE_JNI("javax/microedition/m3g/RayIntersection", "getDistance", "()F",
           m3g_RayIntersection_getDistance);

extern "C" s32 m3g_RayIntersection_getIntersected(ExecEnv* e, JniRef self) {
    return ray_get<s32>(e, self, [](M3gRayIntersection* r) {
        if (r->intersected) m3g_ref(r->intersected);
        return s32(m3g_handle(r->intersected));
    });
}
NATIVE_JNI("javax/microedition/m3g/RayIntersection", "getIntersectedImpl", "()I",
           m3g_RayIntersection_getIntersected);

extern "C" float m3g_RayIntersection_getNormalX(ExecEnv* e, JniRef self) {
    return ray_get<float>(e, self, [](M3gRayIntersection* r) { return r->normal[0]; });
}
NATIVE_JNI("javax/microedition/m3g/RayIntersection", "getNormalX", "()F",
           m3g_RayIntersection_getNormalX);

extern "C" float m3g_RayIntersection_getNormalY(ExecEnv* e, JniRef self) {
    return ray_get<float>(e, self, [](M3gRayIntersection* r) { return r->normal[1]; });
}
NATIVE_JNI("javax/microedition/m3g/RayIntersection", "getNormalY", "()F",
           m3g_RayIntersection_getNormalY);

extern "C" float m3g_RayIntersection_getNormalZ(ExecEnv* e, JniRef self) {
    return ray_get<float>(e, self, [](M3gRayIntersection* r) { return r->normal[2]; });
}
NATIVE_JNI("javax/microedition/m3g/RayIntersection", "getNormalZ", "()F",
           m3g_RayIntersection_getNormalZ);

extern "C" s32 m3g_RayIntersection_getSubmeshIndex(ExecEnv* e, JniRef self) {
    return ray_get<s32>(e, self, [](M3gRayIntersection* r) { return s32(r->submesh); });
}
NATIVE_JNI("javax/microedition/m3g/RayIntersection", "getSubmeshIndex", "()I",
           m3g_RayIntersection_getSubmeshIndex);

namespace {

float texture_coordinate(ExecEnv* e, JniRef self, s32 unit, float (M3gRayIntersection::*which)[2]) {
    JNIEnv* env = jni_env(e);
    if (unit < 0 || u32(unit) >= kM3gTextureUnits) {
        m3g_raiseKind(env, M3G_E_INDEX);
        return 0;
    }
    return ray_get<float>(e, self, [&](M3gRayIntersection* r) { return (r->*which)[unit]; });
}

} // namespace

extern "C" float m3g_RayIntersection_getTextureS(ExecEnv* e, JniRef self, s32 unit) {
    return texture_coordinate(e, self, unit, &M3gRayIntersection::s);
}
NATIVE_JNI("javax/microedition/m3g/RayIntersection", "getTextureS", "(I)F",
           m3g_RayIntersection_getTextureS);

extern "C" float m3g_RayIntersection_getTextureT(ExecEnv* e, JniRef self, s32 unit) {
    return texture_coordinate(e, self, unit, &M3gRayIntersection::t);
}
NATIVE_JNI("javax/microedition/m3g/RayIntersection", "getTextureT", "(I)F",
           m3g_RayIntersection_getTextureT);

// The picking ray: origin and direction, 6 floats.
extern "C" void m3g_RayIntersection_getRay(ExecEnv* e, JniRef self, JniRef ray) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gRayIntersection* ri = ray_of(env, self, &ok);
    if (!ok) return;
    float v[6];
    m3g_lockEngine(env);
    for (int i = 0; i < 6; i++)
        v[i] = ri->ray[i];
    m3g_unlockEngine(env);
    m3g_putFloats(env, ray, v, 6);
}
NATIVE_JNI("javax/microedition/m3g/RayIntersection", "getRay", "([F)V", m3g_RayIntersection_getRay);
