// Natives of the drawable nodes and their data: Mesh with several submeshes, MorphingMesh,
// SkinnedMesh, Sprite3D, the VertexBuffer getters and Image2D.
#include "native/javax/microedition/m3g/m3g_jni.h"
#include "native/javax/microedition/m3g/m3g_peers.h"
#include "native/stub_preamble.h"

namespace {

constexpr u32 kMaxSubmeshes = 256;

// The engine objects of an int[] of handles, each a live object of the class (null allowed
// where nullable). Raises NullPointerException or IllegalArgumentException otherwise.
struct Handles {
    M3gObject* objects[kMaxSubmeshes];
    u32 count;
};

bool handles_of(JNIEnv* env, JniRef array, u32 class_code, bool nullable, Handles* out) {
    out->count = 0;
    if (!array) {
        m3g_raiseKind(env, M3G_E_NULL);
        return false;
    }
    M3gPin pin;
    if (!m3g_pin(env, array, 4, -1, &pin)) return false;
    u32 kind = pin.count > kMaxSubmeshes ? M3G_E_ARGUMENT : M3G_OK;
    for (u32 i = 0; kind == M3G_OK && i < pin.count; i++) {
        u32 h = u32(static_cast<const s32*>(pin.data)[i]);
        M3gObject* o = h ? m3g_objectOf(h, class_code) : nullptr;
        if (h && !o) kind = m3g_object(h) ? M3G_E_ARGUMENT : M3G_E_NULL;
        if (!h && !nullable) kind = M3G_E_NULL;
        out->objects[i] = o;
    }
    out->count = kind == M3G_OK ? pin.count : 0;
    m3g_unpin(env, &pin);
    if (kind != M3G_OK) m3g_raiseKind(env, kind);
    return kind == M3G_OK;
}

// A mesh of the class over the vertex buffer and n submeshes.
M3gMesh* make_mesh(u32 class_code, M3gVertexBuffer* vb, u32 n, M3gObject** strips,
                   M3gObject** appearances) {
    return m3g_meshCreate(class_code, vb, n, reinterpret_cast<M3gTriangleStripArray**>(strips),
                          reinterpret_cast<M3gAppearance**>(appearances));
}

// Gives a morphing mesh its targets, all with weight 0.
bool add_targets(M3gMorphingMesh* m, const Handles& targets) {
    if (targets.count == 0) return m3g_fail(M3G_E_ARGUMENT);
    m->targets = static_cast<M3gVertexBuffer**>(m3g_allocZero(targets.count * sizeof(void*)));
    m->weights = static_cast<float*>(m3g_allocZero(targets.count * 4));
    if (!m->targets || !m->weights) return m3g_fail(M3G_E_NO_MEMORY);
    for (u32 i = 0; i < targets.count; i++)
        m3g_assign(&m->targets[i], static_cast<M3gVertexBuffer*>(targets.objects[i]));
    m->target_count = targets.count;
    return true;
}

bool set_skeleton(M3gSkinnedMesh* m, M3gGroup* skeleton) {
    if (!skeleton) return m3g_fail(M3G_E_NULL);
    if (skeleton->parent || skeleton->class_code == M3G_WORLD) return m3g_fail(M3G_E_ARGUMENT);
    m3g_assign(&m->skeleton, skeleton);
    skeleton->parent = m;
    return true;
}

// Creation with submeshes given one (strip, appearance) or as arrays of handles, and the
// subclass's extra: a morphing mesh's targets or a skinned mesh's skeleton.
s32 create_mesh(JNIEnv* env, u32 class_code, JniRef vertices, JniRef strip, JniRef appearance,
                JniRef strips, JniRef appearances, JniRef extra) {
    bool ok = true;
    auto* vb = m3g_peerAs<M3gVertexBuffer>(env, vertices, kSlotObject3D, M3G_VERTEX_BUFFER, &ok);
    if (!ok) return 0;
    Handles ib, app, targets{};
    bool multi = strips != nullptr || appearances != nullptr;
    if (multi) {
        if (!handles_of(env, strips, M3G_TRIANGLE_STRIP_ARRAY, false, &ib)) return 0;
        if (appearances && !handles_of(env, appearances, M3G_APPEARANCE, true, &app)) return 0;
        if (!appearances) app.count = 0;
    } else {
        ib.objects[0] = m3g_peer(env, strip, kSlotObject3D, M3G_TRIANGLE_STRIP_ARRAY, &ok);
        app.objects[0] = m3g_peer(env, appearance, kSlotObject3D, M3G_APPEARANCE, &ok);
        if (!ok) return 0;
        if (!ib.objects[0]) {
            m3g_raiseKind(env, M3G_E_NULL);
            return 0;
        }
        ib.count = app.count = 1;
    }
    if (class_code == M3G_MORPHING_MESH &&
        !handles_of(env, extra, M3G_VERTEX_BUFFER, false, &targets))
        return 0;
    M3gGroup* skeleton = nullptr;
    if (class_code == M3G_SKINNED_MESH) {
        skeleton = m3g_peerAs<M3gGroup>(env, extra, kSlotObject3D, M3G_GROUP, &ok);
        if (!ok) return 0;
    }
    return m3g_made(env, [&]() -> M3gObject* {
        if (multi && appearances && app.count != ib.count) return m3g_fail(M3G_E_ARGUMENT), nullptr;
        if (class_code == M3G_SKINNED_MESH && !skeleton) return m3g_fail(M3G_E_NULL), nullptr;
        M3gMesh* m =
            make_mesh(class_code, vb, ib.count, ib.objects, app.count ? app.objects : nullptr);
        if (!m) return nullptr;
        bool done = class_code == M3G_MORPHING_MESH
                        ? add_targets(static_cast<M3gMorphingMesh*>(m), targets)
                    : class_code == M3G_SKINNED_MESH
                        ? set_skeleton(static_cast<M3gSkinnedMesh*>(m), skeleton)
                        : true;
        if (!done) {
            u32 kind = m3g_lastError();
            m3g_unref(m);
            m3g_setError(kind);
            return nullptr;
        }
        return m;
    });
}

M3gMesh* mesh_of(JNIEnv* env, JniRef self, bool* ok) {
    return m3g_self<M3gMesh>(env, self, kSlotObject3D, M3G_MESH, ok);
}

// The submesh's object of a mesh, with a reference for the caller.
template <typename F> s32 submesh_object(ExecEnv* e, JniRef self, s32 index, F pick) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gMesh* m = mesh_of(env, self, &ok);
    M3gObject* o = nullptr;
    if (!ok || !m3g_call(env, [&] {
            if (index < 0 || u32(index) >= m->submesh_count) return m3g_fail(M3G_E_INDEX);
            o = pick(m, u32(index));
            if (o) m3g_ref(o);
            return true;
        }))
        return 0;
    return s32(m3g_handle(o));
}

} // namespace

extern "C" s32 m3g_Mesh_createMulti(ExecEnv* e, JniRef, JniRef vertices, JniRef strips,
                                    JniRef appearances) {
    return create_mesh(jni_env(e), M3G_MESH, vertices, nullptr, nullptr, strips, appearances,
                       nullptr);
}
NATIVE_JNI("javax/microedition/m3g/Mesh", "createMulti",
           "(Ljavax/microedition/m3g/VertexBuffer;[I[I)I", m3g_Mesh_createMulti);

extern "C" s32 m3g_Mesh_getSubmeshCount(ExecEnv* e, JniRef self) {
    return m3g_get<M3gMesh, s32>(e, self, M3G_MESH,
                                 [](M3gMesh* m) { return s32(m->submesh_count); });
}
NATIVE_JNI("javax/microedition/m3g/Mesh", "getSubmeshCount", "()I", m3g_Mesh_getSubmeshCount);

extern "C" s32 m3g_Mesh_getVertexBuffer(ExecEnv* e, JniRef self) {
    return m3g_getObject<M3gMesh>(e, self, M3G_MESH, [](M3gMesh* m) { return m->vertices; });
}
NATIVE_JNI("javax/microedition/m3g/Mesh", "getVertexBufferImpl", "()I", m3g_Mesh_getVertexBuffer);

extern "C" s32 m3g_Mesh_getAppearance(ExecEnv* e, JniRef self, s32 index) {
    return submesh_object(e, self, index,
                          [](M3gMesh* m, u32 i) -> M3gObject* { return m->appearances[i]; });
}
NATIVE_JNI("javax/microedition/m3g/Mesh", "getAppearanceImpl", "(I)I", m3g_Mesh_getAppearance);

extern "C" s32 m3g_Mesh_getIndexBuffer(ExecEnv* e, JniRef self, s32 index) {
    return submesh_object(e, self, index,
                          [](M3gMesh* m, u32 i) -> M3gObject* { return m->index_buffers[i]; });
}
NATIVE_JNI("javax/microedition/m3g/Mesh", "getIndexBufferImpl", "(I)I", m3g_Mesh_getIndexBuffer);

extern "C" void m3g_Mesh_setAppearance(ExecEnv* e, JniRef self, s32 index, JniRef appearance) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gMesh* m = mesh_of(env, self, &ok);
    auto* a = m3g_peerAs<M3gAppearance>(env, appearance, kSlotObject3D, M3G_APPEARANCE, &ok);
    if (ok)
        m3g_call(env, [&] {
            if (index < 0 || u32(index) >= m->submesh_count) return m3g_fail(M3G_E_INDEX);
            m3g_assign(&m->appearances[index], a);
            return true;
        });
}
NATIVE_JNI("javax/microedition/m3g/Mesh", "setAppearanceImpl",
           "(ILjavax/microedition/m3g/Appearance;)V", m3g_Mesh_setAppearance);

extern "C" s32 m3g_MorphingMesh_create(ExecEnv* e, JniRef, JniRef vertices, JniRef strip,
                                       JniRef appearance, JniRef targets) {
    return create_mesh(jni_env(e), M3G_MORPHING_MESH, vertices, strip, appearance, nullptr, nullptr,
                       targets);
}
// clang-format off
NATIVE_JNI("javax/microedition/m3g/MorphingMesh", "create", "(Ljavax/microedition/m3g/VertexBuffer;Ljavax/microedition/m3g/TriangleStripArray;Ljavax/microedition/m3g/Appearance;[I)I", m3g_MorphingMesh_create);
// clang-format on

extern "C" s32 m3g_MorphingMesh_createMulti(ExecEnv* e, JniRef, JniRef vertices, JniRef strips,
                                            JniRef appearances, JniRef targets) {
    return create_mesh(jni_env(e), M3G_MORPHING_MESH, vertices, nullptr, nullptr, strips,
                       appearances, targets);
}
NATIVE_JNI("javax/microedition/m3g/MorphingMesh", "createMulti",
           "(Ljavax/microedition/m3g/VertexBuffer;[I[I[I)I", m3g_MorphingMesh_createMulti);

extern "C" s32 m3g_MorphingMesh_getMorphTargetCount(ExecEnv* e, JniRef self) {
    return m3g_get<M3gMorphingMesh, s32>(e, self, M3G_MORPHING_MESH,
                                         [](M3gMorphingMesh* m) { return s32(m->target_count); });
}
NATIVE_JNI("javax/microedition/m3g/MorphingMesh", "getMorphTargetCount", "()I",
           m3g_MorphingMesh_getMorphTargetCount);

extern "C" s32 m3g_MorphingMesh_getMorphTarget(ExecEnv* e, JniRef self, s32 index) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* m = m3g_self<M3gMorphingMesh>(env, self, kSlotObject3D, M3G_MORPHING_MESH, &ok);
    M3gVertexBuffer* t = nullptr;
    if (!ok || !m3g_call(env, [&] {
            if (index < 0 || u32(index) >= m->target_count) return m3g_fail(M3G_E_INDEX);
            t = m->targets[index];
            m3g_ref(t);
            return true;
        }))
        return 0;
    return s32(m3g_handle(t));
}
NATIVE_JNI("javax/microedition/m3g/MorphingMesh", "getMorphTargetImpl", "(I)I",
           m3g_MorphingMesh_getMorphTarget);

// The weights into a float[] of at least the target count.
extern "C" void m3g_MorphingMesh_getWeights(ExecEnv* e, JniRef self, JniRef weights) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* m = m3g_self<M3gMorphingMesh>(env, self, kSlotObject3D, M3G_MORPHING_MESH, &ok);
    if (!ok) return;
    float copy[kMaxSubmeshes];
    m3g_lockEngine(env);
    u32 n = m->target_count < kMaxSubmeshes ? m->target_count : kMaxSubmeshes;
    for (u32 i = 0; i < n; i++)
        copy[i] = m->weights[i];
    m3g_unlockEngine(env);
    m3g_putFloats(env, weights, copy, n);
}
NATIVE_JNI("javax/microedition/m3g/MorphingMesh", "getWeights", "([F)V",
           m3g_MorphingMesh_getWeights);

// One weight a target; an array shorter than the targets raises IllegalArgumentException.
extern "C" void m3g_MorphingMesh_setWeights(ExecEnv* e, JniRef self, JniRef weights) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* m = m3g_self<M3gMorphingMesh>(env, self, kSlotObject3D, M3G_MORPHING_MESH, &ok);
    if (!ok) return;
    if (!weights) {
        m3g_raiseKind(env, M3G_E_NULL);
        return;
    }
    M3gPin pin;
    if (!m3g_pin(env, weights, 4, -1, &pin)) return;
    m3g_call(env, [&] {
        if (pin.count < m->target_count) return m3g_fail(M3G_E_ARGUMENT);
        for (u32 i = 0; i < m->target_count; i++)
            m->weights[i] = static_cast<const float*>(pin.data)[i];
        return true;
    });
    m3g_unpin(env, &pin);
}
NATIVE_JNI("javax/microedition/m3g/MorphingMesh", "setWeights", "([F)V",
           m3g_MorphingMesh_setWeights);

extern "C" s32 m3g_SkinnedMesh_create(ExecEnv* e, JniRef, JniRef vertices, JniRef strip,
                                      JniRef appearance, JniRef skeleton) {
    return create_mesh(jni_env(e), M3G_SKINNED_MESH, vertices, strip, appearance, nullptr, nullptr,
                       skeleton);
}
// clang-format off
NATIVE_JNI("javax/microedition/m3g/SkinnedMesh", "create", "(Ljavax/microedition/m3g/VertexBuffer;Ljavax/microedition/m3g/TriangleStripArray;Ljavax/microedition/m3g/Appearance;Ljavax/microedition/m3g/Group;)I", m3g_SkinnedMesh_create);
// clang-format on

extern "C" s32 m3g_SkinnedMesh_createMulti(ExecEnv* e, JniRef, JniRef vertices, JniRef strips,
                                           JniRef appearances, JniRef skeleton) {
    return create_mesh(jni_env(e), M3G_SKINNED_MESH, vertices, nullptr, nullptr, strips,
                       appearances, skeleton);
}
NATIVE_JNI("javax/microedition/m3g/SkinnedMesh", "createMulti",
           "(Ljavax/microedition/m3g/VertexBuffer;[I[ILjavax/microedition/m3g/Group;)I",
           m3g_SkinnedMesh_createMulti);

extern "C" s32 m3g_SkinnedMesh_getSkeleton(ExecEnv* e, JniRef self) {
    return m3g_getObject<M3gSkinnedMesh>(e, self, M3G_SKINNED_MESH,
                                         [](M3gSkinnedMesh* m) { return m->skeleton; });
}
NATIVE_JNI("javax/microedition/m3g/SkinnedMesh", "getSkeletonImpl", "()I",
           m3g_SkinnedMesh_getSkeleton);

extern "C" void m3g_SkinnedMesh_addTransform(ExecEnv* e, JniRef self, JniRef bone, s32 weight,
                                             s32 first, s32 count) {
    m3g_setWith<M3gSkinnedMesh, M3gNode>(
        e, self, M3G_SKINNED_MESH, bone, M3G_NODE_BASE, [&](M3gSkinnedMesh* m, M3gNode* b) {
            if (first < 0 || count < 0) return m3g_fail(M3G_E_INDEX);
            return m3g_skinAddBone(m, b, weight, u32(first), u32(count));
        });
}
NATIVE_JNI("javax/microedition/m3g/SkinnedMesh", "addTransformImpl",
           "(Ljavax/microedition/m3g/Node;III)V", m3g_SkinnedMesh_addTransform);

// Sprite3D.
namespace {

bool sprite_image(M3gSprite3D* s, M3gImage2D* img) {
    if (!img) return m3g_fail(M3G_E_NULL);
    m3g_assign(&s->image, img);
    s->crop[0] = s->crop[1] = 0;
    s->crop[2] = s32(img->width);
    s->crop[3] = s32(img->height);
    return true;
}

template <typename F> s32 sprite_get(ExecEnv* e, JniRef self, F read) {
    return m3g_get<M3gSprite3D, s32>(e, self, M3G_SPRITE3D, read);
}

} // namespace

extern "C" s32 m3g_Sprite3D_create(ExecEnv* e, JniRef, u8 scaled, JniRef image, JniRef appearance) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* img = m3g_peerAs<M3gImage2D>(env, image, kSlotObject3D, M3G_IMAGE2D, &ok);
    auto* app = m3g_peerAs<M3gAppearance>(env, appearance, kSlotObject3D, M3G_APPEARANCE, &ok);
    if (!ok) return 0;
    return m3g_made(env, [&]() -> M3gObject* {
        if (!img) return m3g_fail(M3G_E_NULL), nullptr;
        auto* s = static_cast<M3gSprite3D*>(m3g_create(M3G_SPRITE3D));
        if (!s) return nullptr;
        s->scaled = scaled != 0;
        sprite_image(s, img);
        m3g_assign(&s->appearance, app);
        return s;
    });
}
// clang-format off
NATIVE_JNI("javax/microedition/m3g/Sprite3D", "create", "(ZLjavax/microedition/m3g/Image2D;Ljavax/microedition/m3g/Appearance;)I", m3g_Sprite3D_create);
// clang-format on

extern "C" s32 m3g_Sprite3D_getAppearance(ExecEnv* e, JniRef self) {
    return m3g_getObject<M3gSprite3D>(e, self, M3G_SPRITE3D,
                                      [](M3gSprite3D* s) { return s->appearance; });
}
NATIVE_JNI("javax/microedition/m3g/Sprite3D", "getAppearanceImpl", "()I",
           m3g_Sprite3D_getAppearance);

extern "C" s32 m3g_Sprite3D_getCropHeight(ExecEnv* e, JniRef self) {
    return sprite_get(e, self, [](M3gSprite3D* s) { return s->crop[3]; });
}
NATIVE_JNI("javax/microedition/m3g/Sprite3D", "getCropHeight", "()I", m3g_Sprite3D_getCropHeight);

extern "C" s32 m3g_Sprite3D_getCropWidth(ExecEnv* e, JniRef self) {
    return sprite_get(e, self, [](M3gSprite3D* s) { return s->crop[2]; });
}
NATIVE_JNI("javax/microedition/m3g/Sprite3D", "getCropWidth", "()I", m3g_Sprite3D_getCropWidth);

extern "C" s32 m3g_Sprite3D_getCropX(ExecEnv* e, JniRef self) {
    return sprite_get(e, self, [](M3gSprite3D* s) { return s->crop[0]; });
}
NATIVE_JNI("javax/microedition/m3g/Sprite3D", "getCropX", "()I", m3g_Sprite3D_getCropX);

extern "C" s32 m3g_Sprite3D_getCropY(ExecEnv* e, JniRef self) {
    return sprite_get(e, self, [](M3gSprite3D* s) { return s->crop[1]; });
}
NATIVE_JNI("javax/microedition/m3g/Sprite3D", "getCropY", "()I", m3g_Sprite3D_getCropY);

extern "C" s32 m3g_Sprite3D_getImage(ExecEnv* e, JniRef self) {
    return m3g_getObject<M3gSprite3D>(e, self, M3G_SPRITE3D,
                                      [](M3gSprite3D* s) { return s->image; });
}
NATIVE_JNI("javax/microedition/m3g/Sprite3D", "getImageImpl", "()I", m3g_Sprite3D_getImage);

extern "C" void m3g_Sprite3D_setAppearance(ExecEnv* e, JniRef self, JniRef appearance) {
    m3g_setWith<M3gSprite3D, M3gAppearance>(
        e, self, M3G_SPRITE3D, appearance, M3G_APPEARANCE,
        [](M3gSprite3D* s, M3gAppearance* a) { return m3g_assign(&s->appearance, a), true; });
}
NATIVE_JNI("javax/microedition/m3g/Sprite3D", "setAppearanceImpl",
           "(Ljavax/microedition/m3g/Appearance;)V", m3g_Sprite3D_setAppearance);

extern "C" void m3g_Sprite3D_setImage(ExecEnv* e, JniRef self, JniRef image) {
    m3g_setWith<M3gSprite3D, M3gImage2D>(e, self, M3G_SPRITE3D, image, M3G_IMAGE2D, sprite_image);
}
NATIVE_JNI("javax/microedition/m3g/Sprite3D", "setImageImpl", "(Ljavax/microedition/m3g/Image2D;)V",
           m3g_Sprite3D_setImage);

extern "C" u8 m3g_Sprite3D_isScaled(ExecEnv* e, JniRef self) {
    return m3g_get<M3gSprite3D, u8>(e, self, M3G_SPRITE3D,
                                    [](M3gSprite3D* s) { return u8(s->scaled); });
}
NATIVE_JNI("javax/microedition/m3g/Sprite3D", "isScaled", "()Z", m3g_Sprite3D_isScaled);

// A negative width or height flips the sprite; sides beyond 1024 are refused.
extern "C" void m3g_Sprite3D_setCrop(ExecEnv* e, JniRef self, s32 x, s32 y, s32 width, s32 height) {
    m3g_set<M3gSprite3D>(e, self, M3G_SPRITE3D, [&](M3gSprite3D* s) {
        if (width < -1024 || width > 1024 || height < -1024 || height > 1024)
            return m3g_fail(M3G_E_ARGUMENT);
        s->crop[0] = x;
        s->crop[1] = y;
        s->crop[2] = width;
        s->crop[3] = height;
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Sprite3D", "setCrop", "(IIII)V", m3g_Sprite3D_setCrop);

// VertexBuffer getters and colours.
namespace {

// A vertex array of the buffer with, for texture coordinates and positions, its scale and bias
// (4 floats) into a float[] when one is given.
s32 array_with(ExecEnv* e, JniRef self, JniRef scale_bias, s32 unit) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* vb = m3g_self<M3gVertexBuffer>(env, self, kSlotObject3D, M3G_VERTEX_BUFFER, &ok);
    if (!ok) return 0;
    if (unit < 0 || u32(unit) >= kM3gTextureUnits) {
        m3g_raiseKind(env, M3G_E_INDEX);
        return 0;
    }
    float v[4];
    m3g_lockEngine(env);
    M3gVertexArray* va = vb->texcoords[unit];
    v[0] = vb->tex_scale[unit];
    for (int i = 0; i < 3; i++)
        v[i + 1] = vb->tex_bias[unit][i];
    if (va) m3g_ref(va);
    m3g_unlockEngine(env);
    if (va && scale_bias) {
        u32 n = 1 + (va->component_count < 3 ? va->component_count : 3);
        if (!m3g_putFloats(env, scale_bias, v, n)) {
            m3g_unref(va);
            return 0;
        }
    }
    return s32(m3g_handle(va));
}

} // namespace

extern "C" s32 m3g_VertexBuffer_getColors(ExecEnv* e, JniRef self) {
    return m3g_getObject<M3gVertexBuffer>(e, self, M3G_VERTEX_BUFFER,
                                          [](M3gVertexBuffer* vb) { return vb->colors; });
}
NATIVE_JNI("javax/microedition/m3g/VertexBuffer", "getColorsImpl", "()I",
           m3g_VertexBuffer_getColors);

extern "C" s32 m3g_VertexBuffer_getDefaultColor(ExecEnv* e, JniRef self) {
    return m3g_get<M3gVertexBuffer, s32>(
        e, self, M3G_VERTEX_BUFFER, [](M3gVertexBuffer* vb) { return s32(vb->default_color); });
}
NATIVE_JNI("javax/microedition/m3g/VertexBuffer", "getDefaultColor", "()I",
           m3g_VertexBuffer_getDefaultColor);

extern "C" s32 m3g_VertexBuffer_getNormals(ExecEnv* e, JniRef self) {
    return m3g_getObject<M3gVertexBuffer>(e, self, M3G_VERTEX_BUFFER,
                                          [](M3gVertexBuffer* vb) { return vb->normals; });
}
NATIVE_JNI("javax/microedition/m3g/VertexBuffer", "getNormalsImpl", "()I",
           m3g_VertexBuffer_getNormals);

extern "C" s32 m3g_VertexBuffer_getVertexCount(ExecEnv* e, JniRef self) {
    return m3g_get<M3gVertexBuffer, s32>(
        e, self, M3G_VERTEX_BUFFER, [](M3gVertexBuffer* vb) { return s32(m3g_vertexCount(vb)); });
}
NATIVE_JNI("javax/microedition/m3g/VertexBuffer", "getVertexCount", "()I",
           m3g_VertexBuffer_getVertexCount);

extern "C" s32 m3g_VertexBuffer_getTexCoords(ExecEnv* e, JniRef self, s32 unit, JniRef scale_bias) {
    return array_with(e, self, scale_bias, unit);
}
NATIVE_JNI("javax/microedition/m3g/VertexBuffer", "getTexCoordsImpl", "(I[F)I",
           m3g_VertexBuffer_getTexCoords);

// Colours of 3 (RGB) or 4 (RGBA) components of bytes; null goes back to the default colour.
extern "C" void m3g_VertexBuffer_setColors(ExecEnv* e, JniRef self, JniRef colors) {
    m3g_setWith<M3gVertexBuffer, M3gVertexArray>(
        e, self, M3G_VERTEX_BUFFER, colors, M3G_VERTEX_ARRAY,
        [](M3gVertexBuffer* vb, M3gVertexArray* va) {
            if (va && (va->component_size != 1 || va->component_count < 3))
                return m3g_fail(M3G_E_ARGUMENT);
            u32 n = m3g_vertexCount(vb);
            if (va && n && va->vertex_count != n) return m3g_fail(M3G_E_ARGUMENT);
            m3g_assign(&vb->colors, va);
            return true;
        });
}
NATIVE_JNI("javax/microedition/m3g/VertexBuffer", "setColorsImpl",
           "(Ljavax/microedition/m3g/VertexArray;)V", m3g_VertexBuffer_setColors);

// Image2D.
namespace {

M3gImage2D* image_of(JNIEnv* env, JniRef self, bool* ok) {
    return m3g_self<M3gImage2D>(env, self, kSlotObject3D, M3G_IMAGE2D, ok);
}

bool valid_format(s32 format) {
    return format >= s32(M3G_ALPHA) && format <= s32(M3G_RGBA);
}

// An immutable image of the format, its pixels from bytes of the format (or, with a palette,
// from byte indices into palette entries of the format).
s32 image_from(JNIEnv* env, s32 format, s32 width, s32 height, JniRef bytes, JniRef palette) {
    if (!bytes) {
        m3g_raiseKind(env, M3G_E_NULL);
        return 0;
    }
    if (!valid_format(format) || width <= 0 || height <= 0 || width > 4096 || height > 4096) {
        m3g_raiseKind(env, M3G_E_ARGUMENT);
        return 0;
    }
    u32 bpp = m3g_imageBytesPerPixel(u32(format)), w = u32(width), h = u32(height);
    u32 needed = palette ? w * h : w * h * bpp;
    if (!m3g_rangeOk(env, 0, s32(needed), u32(env->GetArrayLength(jni_ref<jarray>(bytes)))))
        return 0;
    M3gPin pixels, entries;
    if (!m3g_pin(env, bytes, 1, -1, &pixels)) return 0;
    if (!m3g_pin(env, palette, 1, -1, &entries)) {
        m3g_unpin(env, &pixels);
        return 0;
    }
    s32 handle = m3g_made(env, [&]() -> M3gObject* {
        const u8* src = static_cast<const u8*>(pixels.data);
        const u8* pal = static_cast<const u8*>(entries.data);
        u32 palette_entries = palette ? entries.count / bpp : 0;
        if (palette_entries > 256) palette_entries = 256;
        if (palette && palette_entries == 0) return m3g_fail(M3G_E_ARGUMENT), nullptr;
        if (palette)
            for (u32 i = 0; i < w * h; i++)
                if (src[i] >= palette_entries) return m3g_fail(M3G_E_INDEX), nullptr;
        M3gImage2D* img = m3g_imageCreate(u32(format), w, h, false);
        if (!img) return nullptr;
        for (u32 y = 0; y < h; y++)
            for (u32 x = 0; x < w; x++) {
                u32 i = y * w + x;
                m3g_imageSetPixel(img, x, y, palette ? pal + src[i] * bpp : src + i * bpp);
            }
        return img;
    });
    m3g_unpin(env, &entries);
    m3g_unpin(env, &pixels);
    return handle;
}

} // namespace

extern "C" s32 m3g_Image2D_createFromBytes(ExecEnv* e, JniRef, s32 format, s32 width, s32 height,
                                           JniRef bytes) {
    return image_from(jni_env(e), format, width, height, bytes, nullptr);
}
NATIVE_JNI("javax/microedition/m3g/Image2D", "createFromBytes", "(III[B)I",
           m3g_Image2D_createFromBytes);

extern "C" s32 m3g_Image2D_createPalettised(ExecEnv* e, JniRef, s32 format, s32 width, s32 height,
                                            JniRef indices, JniRef palette) {
    JNIEnv* env = jni_env(e);
    if (!palette) {
        m3g_raiseKind(env, M3G_E_NULL);
        return 0;
    }
    return image_from(env, format, width, height, indices, palette);
}
NATIVE_JNI("javax/microedition/m3g/Image2D", "createPalettised", "(III[B[B)I",
           m3g_Image2D_createPalettised);

// An immutable image of the format from width × height ARGB pixels, rows after each other (the
// pixels of a picture of the handset's graphics).
extern "C" s32 m3g_Image2D_createFromImage(ExecEnv* e, JniRef, s32 format, s32 width, s32 height,
                                           JniRef argb) {
    JNIEnv* env = jni_env(e);
    if (!argb) {
        m3g_raiseKind(env, M3G_E_NULL);
        return 0;
    }
    if (!valid_format(format) || width <= 0 || height <= 0) {
        m3g_raiseKind(env, M3G_E_ARGUMENT);
        return 0;
    }
    M3gPin pin;
    if (!m3g_pin(env, argb, 4, -1, &pin)) return 0;
    M3gImage2D* made = nullptr;
    m3g_call(env, [&] {
        made = m3g_imageCreate(u32(format), u32(width), u32(height), false);
        return made != nullptr;
    });
    // The new image is seen by nothing else yet: its planes are written without the lock.
    if (made && !m3g_copyArgb(made, static_cast<const u32*>(pin.data), pin.count, 0, 0, width,
                              height, false)) {
        m3g_unref(made);
        made = nullptr;
        m3g_raiseKind(env, M3G_E_INDEX);
    }
    m3g_unpin(env, &pin);
    return s32(m3g_handle(made));
}
NATIVE_JNI("javax/microedition/m3g/Image2D", "createFromImage", "(III[I)I",
           m3g_Image2D_createFromImage);

extern "C" s32 m3g_Image2D_getFormat(ExecEnv* e, JniRef self) {
    return m3g_get<M3gImage2D, s32>(e, self, M3G_IMAGE2D,
                                    [](M3gImage2D* i) { return s32(i->format); });
}
NATIVE_JNI("javax/microedition/m3g/Image2D", "getFormat", "()I", m3g_Image2D_getFormat);

extern "C" s32 m3g_Image2D_getHeight(ExecEnv* e, JniRef self) {
    return m3g_get<M3gImage2D, s32>(e, self, M3G_IMAGE2D,
                                    [](M3gImage2D* i) { return s32(i->height); });
}
NATIVE_JNI("javax/microedition/m3g/Image2D", "getHeight", "()I", m3g_Image2D_getHeight);

extern "C" s32 m3g_Image2D_getWidth(ExecEnv* e, JniRef self) {
    return m3g_get<M3gImage2D, s32>(e, self, M3G_IMAGE2D,
                                    [](M3gImage2D* i) { return s32(i->width); });
}
NATIVE_JNI("javax/microedition/m3g/Image2D", "getWidth", "()I", m3g_Image2D_getWidth);

extern "C" u8 m3g_Image2D_isMutable(ExecEnv* e, JniRef self) {
    return m3g_get<M3gImage2D, u8>(e, self, M3G_IMAGE2D,
                                   [](M3gImage2D* i) { return u8(i->is_mutable); });
}
NATIVE_JNI("javax/microedition/m3g/Image2D", "isMutable", "()Z", m3g_Image2D_isMutable);

// Pixels in the image's own format into a rectangle of a mutable image.
extern "C" void m3g_Image2D_set(ExecEnv* e, JniRef self, s32 x, s32 y, s32 width, s32 height,
                                JniRef bytes) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    M3gImage2D* img = image_of(env, self, &ok);
    if (!ok) return;
    if (!bytes) {
        m3g_raiseKind(env, M3G_E_NULL);
        return;
    }
    if (!img->is_mutable) {
        m3g_raiseKind(env, M3G_E_STATE);
        return;
    }
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || u64(x) + u64(width) > img->width ||
        u64(y) + u64(height) > img->height) {
        m3g_raiseKind(env, M3G_E_ARGUMENT);
        return;
    }
    u32 bpp = m3g_imageBytesPerPixel(img->format);
    if (!m3g_rangeOk(env, 0, s32(u32(width) * u32(height) * bpp),
                     u32(env->GetArrayLength(jni_ref<jarray>(bytes)))))
        return;
    M3gPin pin;
    if (!m3g_pin(env, bytes, 1, -1, &pin)) return;
    m3g_call(env, [&] {
        const u8* src = static_cast<const u8*>(pin.data);
        for (s32 row = 0; row < height; row++)
            for (s32 col = 0; col < width; col++)
                m3g_imageSetPixel(img, u32(x + col), u32(y + row),
                                  src + (u32(row) * u32(width) + u32(col)) * bpp);
        return true;
    });
    m3g_unpin(env, &pin);
}
NATIVE_JNI("javax/microedition/m3g/Image2D", "set", "(IIII[B)V", m3g_Image2D_set);
