// Natives of the classes a mesh is made of: VertexBuffer, TriangleStripArray, Appearance,
// Material, Texture2D, Mesh, Light and Background.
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

template <typename T> T* arg_as(JNIEnv* env, JniRef object, u32 class_code, bool* ok) {
    return m3g_peerAs<T>(env, object, kSlotObject3D, class_code, ok);
}

s32 created(JNIEnv* env, u32 class_code) {
    M3gObject* o = nullptr;
    m3g_call(env, [&] { return (o = m3g_create(class_code)) != nullptr; });
    return s32(m3g_handle(o));
}

bool needs(bool present) {
    if (!present) m3g_setError(M3G_E_NULL);
    return present;
}

} // namespace

extern "C" s32 m3g_VertexBuffer_create(ExecEnv* e, JniRef) {
    M3gVertexBuffer* vb = nullptr;
    m3g_call(jni_env(e), [&] { return (vb = m3g_vertexBufferCreate()) != nullptr; });
    return s32(m3g_handle(vb));
}
NATIVE_JNI("javax/microedition/m3g/VertexBuffer", "create", "()I", m3g_VertexBuffer_create);

// The bias array passes at most its first 3 elements.
extern "C" void m3g_VertexBuffer_setPositions(ExecEnv* e, JniRef self, JniRef array, float scale,
                                              JniRef bias) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* vb = self_as<M3gVertexBuffer>(env, self, M3G_VERTEX_BUFFER, &ok);
    auto* va = arg_as<M3gVertexArray>(env, array, M3G_VERTEX_ARRAY, &ok);
    if (!ok) return;
    M3gPin pin;
    if (!m3g_pin(env, bias, 4, 3, &pin)) return;
    m3g_call(env, [&] {
        return m3g_vertexBufferSetPositions(vb, va, scale, pin.count,
                                            static_cast<const float*>(pin.data));
    });
    m3g_unpin(env, &pin);
}
NATIVE_JNI("javax/microedition/m3g/VertexBuffer", "setPositionsImpl",
           "(Ljavax/microedition/m3g/VertexArray;F[F)V", m3g_VertexBuffer_setPositions);

// The positions' scale and bias into a float[] of 4 (scale, then the bias), and the array's
// handle with a reference for the caller.
extern "C" s32 m3g_VertexBuffer_getPositions(ExecEnv* e, JniRef self, JniRef scale_bias) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* vb = self_as<M3gVertexBuffer>(env, self, M3G_VERTEX_BUFFER, &ok);
    if (!ok) return 0;
    if (scale_bias &&
        !m3g_rangeOk(env, 0, 4, u32(env->GetArrayLength(jni_ref<jarray>(scale_bias)))))
        return 0;
    float values[4];
    m3g_lockEngine(env);
    values[0] = vb->position_scale;
    for (int i = 0; i < 3; i++)
        values[i + 1] = vb->position_bias[i];
    M3gVertexArray* va = vb->positions;
    m3g_ref(va);
    m3g_unlockEngine(env);
    M3gPin pin;
    if (m3g_pin(env, scale_bias, 4, 4, &pin)) {
        m3g_unpin(env, &pin);
        m3g_copyBack(env, &pin, values, 4);
    }
    return s32(m3g_handle(va));
}
NATIVE_JNI("javax/microedition/m3g/VertexBuffer", "getPositionsImpl", "([F)I",
           m3g_VertexBuffer_getPositions);

extern "C" void m3g_VertexBuffer_setTexCoords(ExecEnv* e, JniRef self, s32 unit, JniRef array,
                                              float scale, JniRef bias) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* vb = self_as<M3gVertexBuffer>(env, self, M3G_VERTEX_BUFFER, &ok);
    auto* va = arg_as<M3gVertexArray>(env, array, M3G_VERTEX_ARRAY, &ok);
    if (!ok) return;
    M3gPin pin;
    if (!m3g_pin(env, bias, 4, 3, &pin)) return;
    m3g_call(env, [&] {
        if (unit < 0 || u32(unit) >= kM3gTextureUnits) {
            m3g_setError(M3G_E_INDEX);
            return false;
        }
        if (va && (va->component_count > 3 || (pin.data && pin.count < va->component_count))) {
            m3g_setError(M3G_E_ARGUMENT);
            return false;
        }
        m3g_assign(&vb->texcoords[unit], va);
        vb->tex_scale[unit] = scale;
        for (u32 i = 0; i < 3; i++)
            vb->tex_bias[unit][i] =
                pin.data && i < pin.count ? static_cast<float*>(pin.data)[i] : 0;
        return true;
    });
    m3g_unpin(env, &pin);
}
NATIVE_JNI("javax/microedition/m3g/VertexBuffer", "setTexCoordsImpl",
           "(ILjavax/microedition/m3g/VertexArray;F[F)V", m3g_VertexBuffer_setTexCoords);

extern "C" void m3g_VertexBuffer_setNormals(ExecEnv* e, JniRef self, JniRef array) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* vb = self_as<M3gVertexBuffer>(env, self, M3G_VERTEX_BUFFER, &ok);
    auto* va = arg_as<M3gVertexArray>(env, array, M3G_VERTEX_ARRAY, &ok);
    if (ok)
        m3g_call(env, [&] {
            if (va && va->component_count != 3) {
                m3g_setError(M3G_E_ARGUMENT);
                return false;
            }
            m3g_assign(&vb->normals, va);
            return true;
        });
}
NATIVE_JNI("javax/microedition/m3g/VertexBuffer", "setNormalsImpl",
           "(Ljavax/microedition/m3g/VertexArray;)V", m3g_VertexBuffer_setNormals);

extern "C" void m3g_VertexBuffer_setDefaultColor(ExecEnv* e, JniRef self, s32 argb) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* vb = self_as<M3gVertexBuffer>(env, self, M3G_VERTEX_BUFFER, &ok);
    if (ok) m3g_call(env, [&] { return (vb->default_color = u32(argb)), true; });
}
NATIVE_JNI("javax/microedition/m3g/VertexBuffer", "setDefaultColor", "(I)V",
           m3g_VertexBuffer_setDefaultColor);

namespace {

// Strips over indices, or (indices null) over consecutive indices from first.
s32 strips_create(JNIEnv* env, JniRef indices, s32 first, JniRef strips) {
    if (!strips) {
        m3g_raiseKind(env, M3G_E_NULL);
        return 0;
    }
    M3gPin ip, sp;
    if (!m3g_pin(env, indices, 4, -1, &ip)) return 0;
    if (!m3g_pin(env, strips, 4, -1, &sp)) {
        m3g_unpin(env, &ip);
        return 0;
    }
    M3gTriangleStripArray* t = nullptr;
    m3g_call(env, [&] {
        if (first < 0 || sp.count == 0) {
            m3g_setError(M3G_E_ARGUMENT);
            return false;
        }
        const s32* s = static_cast<const s32*>(sp.data);
        for (u32 i = 0; i < sp.count; i++)
            if (s[i] < 0) {
                m3g_setError(M3G_E_ARGUMENT);
                return false;
            }
        const s32* idx = static_cast<const s32*>(ip.data);
        for (u32 i = 0; idx && i < ip.count; i++)
            if (idx[i] < 0 || idx[i] > 65535) {
                m3g_setError(M3G_E_ARGUMENT);
                return false;
            }
        t = m3g_stripsCreate(reinterpret_cast<const u32*>(idx), ip.count, u32(first),
                             reinterpret_cast<const u32*>(s), sp.count);
        return t != nullptr;
    });
    m3g_unpin(env, &sp);
    m3g_unpin(env, &ip);
    return s32(m3g_handle(t));
}

} // namespace

extern "C" s32 m3g_TriangleStripArray_createImplicit(ExecEnv* e, JniRef, s32 first, JniRef strips) {
    return strips_create(jni_env(e), nullptr, first, strips);
}
NATIVE_JNI("javax/microedition/m3g/TriangleStripArray", "createImplicit", "(I[I)I",
           m3g_TriangleStripArray_createImplicit);

extern "C" s32 m3g_TriangleStripArray_createExplicit(ExecEnv* e, JniRef, JniRef indices,
                                                     JniRef strips) {
    JNIEnv* env = jni_env(e);
    if (!indices) {
        m3g_raiseKind(env, M3G_E_NULL);
        return 0;
    }
    return strips_create(env, indices, 0, strips);
}
NATIVE_JNI("javax/microedition/m3g/TriangleStripArray", "createExplicit", "([I[I)I",
           m3g_TriangleStripArray_createExplicit);

extern "C" s32 m3g_Appearance_create(ExecEnv* e, JniRef) {
    return created(jni_env(e), M3G_APPEARANCE);
}
NATIVE_JNI("javax/microedition/m3g/Appearance", "create", "()I", m3g_Appearance_create);

extern "C" void m3g_Appearance_setMaterial(ExecEnv* e, JniRef self, JniRef material) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* a = self_as<M3gAppearance>(env, self, M3G_APPEARANCE, &ok);
    auto* m = arg_as<M3gMaterial>(env, material, M3G_MATERIAL, &ok);
    if (ok) m3g_call(env, [&] { return m3g_assign(&a->material, m), true; });
}
NATIVE_JNI("javax/microedition/m3g/Appearance", "setMaterialImpl",
           "(Ljavax/microedition/m3g/Material;)V", m3g_Appearance_setMaterial);

extern "C" void m3g_Appearance_setTexture(ExecEnv* e, JniRef self, s32 unit, JniRef texture) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* a = self_as<M3gAppearance>(env, self, M3G_APPEARANCE, &ok);
    auto* t = arg_as<M3gTexture2D>(env, texture, M3G_TEXTURE2D, &ok);
    if (ok)
        m3g_call(env, [&] {
            if (unit < 0 || u32(unit) >= kM3gTextureUnits) {
                m3g_setError(M3G_E_INDEX);
                return false;
            }
            m3g_assign(&a->textures[unit], t);
            return true;
        });
}
NATIVE_JNI("javax/microedition/m3g/Appearance", "setTextureImpl",
           "(ILjavax/microedition/m3g/Texture2D;)V", m3g_Appearance_setTexture);

extern "C" s32 m3g_Material_create(ExecEnv* e, JniRef) {
    return created(jni_env(e), M3G_MATERIAL);
}
NATIVE_JNI("javax/microedition/m3g/Material", "create", "()I", m3g_Material_create);

// target: an OR of AMBIENT 1024, DIFFUSE 2048, EMISSIVE 4096, SPECULAR 8192.
extern "C" void m3g_Material_setColor(ExecEnv* e, JniRef self, s32 target, s32 argb) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* m = self_as<M3gMaterial>(env, self, M3G_MATERIAL, &ok);
    if (ok)
        m3g_call(env, [&] {
            u32 t = u32(target), all = M3G_COLOR_AMBIENT | M3G_COLOR_DIFFUSE | M3G_COLOR_EMISSIVE |
                                       M3G_COLOR_SPECULAR;
            if (t == 0 || (t & ~all)) {
                m3g_setError(M3G_E_ARGUMENT);
                return false;
            }
            if (t & M3G_COLOR_AMBIENT) m->ambient = u32(argb) & 0xFFFFFF;
            if (t & M3G_COLOR_DIFFUSE) m->diffuse = u32(argb);
            if (t & M3G_COLOR_EMISSIVE) m->emissive = u32(argb) & 0xFFFFFF;
            if (t & M3G_COLOR_SPECULAR) m->specular = u32(argb) & 0xFFFFFF;
            return true;
        });
}
NATIVE_JNI("javax/microedition/m3g/Material", "setColor", "(II)V", m3g_Material_setColor);

extern "C" s32 m3g_Texture2D_create(ExecEnv* e, JniRef, JniRef image) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* img = arg_as<M3gImage2D>(env, image, M3G_IMAGE2D, &ok);
    M3gTexture2D* t = nullptr;
    if (ok)
        m3g_call(env, [&] {
            if (!needs(img != nullptr)) return false;
            t = static_cast<M3gTexture2D*>(m3g_newObject(M3G_TEXTURE2D, sizeof(M3gTexture2D)));
            if (!t) return false;
            m3g_transformableInit(t);
            m3g_assign(&t->image, img);
            t->blending = M3G_FUNC_MODULATE;
            t->wrap_s = t->wrap_t = M3G_WRAP_REPEAT;
            t->level_filter = M3G_FILTER_BASE_LEVEL;
            t->image_filter = M3G_FILTER_NEAREST;
            return true;
        });
    return s32(m3g_handle(t));
}
NATIVE_JNI("javax/microedition/m3g/Texture2D", "create", "(Ljavax/microedition/m3g/Image2D;)I",
           m3g_Texture2D_create);

extern "C" s32 m3g_Mesh_create(ExecEnv* e, JniRef, JniRef vertices, JniRef strips,
                               JniRef appearance) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* vb = arg_as<M3gVertexBuffer>(env, vertices, M3G_VERTEX_BUFFER, &ok);
    auto* ib = arg_as<M3gTriangleStripArray>(env, strips, M3G_TRIANGLE_STRIP_ARRAY, &ok);
    auto* app = arg_as<M3gAppearance>(env, appearance, M3G_APPEARANCE, &ok);
    M3gMesh* m = nullptr;
    if (ok)
        m3g_call(env, [&] {
            if (!needs(ib != nullptr)) return false;
            return (m = m3g_meshCreate(M3G_MESH, vb, 1, &ib, &app)) != nullptr;
        });
    return s32(m3g_handle(m));
}
// clang-format off
NATIVE_JNI("javax/microedition/m3g/Mesh", "create", "(Ljavax/microedition/m3g/VertexBuffer;Ljavax/microedition/m3g/TriangleStripArray;Ljavax/microedition/m3g/Appearance;)I", m3g_Mesh_create);
// clang-format on

extern "C" s32 m3g_Light_create(ExecEnv* e, JniRef) {
    return created(jni_env(e), M3G_LIGHT);
}
NATIVE_JNI("javax/microedition/m3g/Light", "create", "()I", m3g_Light_create);

extern "C" void m3g_Light_setMode(ExecEnv* e, JniRef self, s32 mode) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* l = self_as<M3gLight>(env, self, M3G_LIGHT, &ok);
    if (ok)
        m3g_call(env, [&] {
            if (mode < s32(M3G_LIGHT_AMBIENT) || mode > s32(M3G_LIGHT_SPOT)) {
                m3g_setError(M3G_E_ARGUMENT);
                return false;
            }
            l->mode = u32(mode);
            return true;
        });
}
NATIVE_JNI("javax/microedition/m3g/Light", "setMode", "(I)V", m3g_Light_setMode);

extern "C" s32 m3g_Background_create(ExecEnv* e, JniRef) {
    return created(jni_env(e), M3G_BACKGROUND);
}
NATIVE_JNI("javax/microedition/m3g/Background", "create", "()I", m3g_Background_create);

extern "C" void m3g_Background_setColor(ExecEnv* e, JniRef self, s32 argb) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* b = self_as<M3gBackground>(env, self, M3G_BACKGROUND, &ok);
    if (ok) m3g_call(env, [&] { return (b->color = u32(argb)), true; });
}
NATIVE_JNI("javax/microedition/m3g/Background", "setColor", "(I)V", m3g_Background_setColor);
