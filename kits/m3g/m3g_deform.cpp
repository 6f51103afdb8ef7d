// Morphing and skinning of mesh vertices.
#include "kits/m3g/m3g_deform.h"

const M3gVertexArray* m3g_bufferArray(const M3gVertexBuffer* vb, u32 which) {
    switch (which) {
    case M3G_MORPH_POSITIONS:
        return vb->positions;
    case M3G_MORPH_NORMALS:
        return vb->normals;
    case M3G_MORPH_COLORS:
        return vb->colors;
    default:
        return which - M3G_MORPH_TEXCOORDS < kM3gTextureUnits
                   ? vb->texcoords[which - M3G_MORPH_TEXCOORDS]
                   : nullptr;
    }
}

namespace {

float raw(const M3gVertexArray* va, u32 which, u32 v, u32 k) {
    if (which == M3G_MORPH_COLORS)
        return float(static_cast<const u8*>(va->data)[v * va->component_count + k]);
    return m3g_vertexComponent(va, v, k);
}

} // namespace

float m3g_morphedComponent(const M3gMesh* mesh, const M3gVertexBuffer* vb, u32 which, u32 v,
                           u32 k) {
    float base = raw(m3g_bufferArray(vb, which), which, v, k), p = base;
    if (mesh && mesh->class_code == M3G_MORPHING_MESH) {
        auto* mm = static_cast<const M3gMorphingMesh*>(mesh);
        for (u32 t = 0; t < mm->target_count; t++) {
            const M3gVertexArray* ta = m3g_bufferArray(mm->targets[t], which);
            if (ta && v < ta->vertex_count && k < ta->component_count)
                p += mm->weights[t] * (raw(ta, which, v, k) - base);
        }
    }
    return p;
}

float m3g_meshPosition(const M3gMesh* mesh, const M3gVertexBuffer* vb, u32 v, u32 k) {
    return m3g_morphedComponent(mesh, vb, M3G_MORPH_POSITIONS, v, k) * vb->position_scale +
           vb->position_bias[k];
}

float* m3g_boneMatrices(const M3gMesh* mesh, bool* ok) {
    *ok = true;
    if (!mesh || mesh->class_code != M3G_SKINNED_MESH) return nullptr;
    auto* sm = static_cast<const M3gSkinnedMesh*>(mesh);
    if (!sm->bone_count) return nullptr;
    float* out = static_cast<float*>(m3g_alloc(sm->bone_count * 16 * sizeof(float)));
    if (!out) {
        *ok = false;
        return nullptr;
    }
    for (u32 b = 0; b < sm->bone_count; b++) {
        float to_mesh[16];
        if (!m3g_nodeTransformTo(sm->bones[b].node, sm, to_mesh)) m3g_matIdentity(to_mesh);
        m3g_matMul(out + 16 * b, to_mesh, sm->bones[b].rest);
    }
    return out;
}

void m3g_skinVertex(const M3gMesh* mesh, const float* bones, u32 v, float* xyz, float w) {
    auto* sm = static_cast<const M3gSkinnedMesh*>(mesh);
    float in[4] = {xyz[0], xyz[1], xyz[2], w}, sum[4] = {0, 0, 0, 0};
    s64 total = 0;
    for (u32 b = 0; b < sm->bone_count; b++) {
        const M3gSkinBone& bone = sm->bones[b];
        if (v < bone.first || v - bone.first >= bone.count) continue;
        float moved[4];
        m3g_matApply(bones + 16 * b, in, moved);
        for (int k = 0; k < 3; k++)
            sum[k] += float(bone.weight) * moved[k];
        total += bone.weight;
    }
    if (total <= 0) return;
    for (int k = 0; k < 3; k++)
        xyz[k] = sum[k] / float(total);
}
