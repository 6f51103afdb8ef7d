// Picking: a ray against the triangles of the pickable meshes below a group, in the group's
// space, nearest hit first.
#include <cmath>

#include "kits/m3g/m3g_deform.h"

namespace {

struct Hit {
    const M3gMesh* mesh;
    float t;
    u32 submesh;
    float u, v; // barycentric weights of the second and third vertex
    u32 i0, i1, i2;
    float corner[3][3]; // the triangle as it stood, in the mesh's space
};

// The mesh's vertex positions as morph targets and bones place them, three floats each, in a
// block the caller frees; null when no memory is left.
float* deformed_positions(const M3gMesh* m, u32 count) {
    bool bones_ok;
    float* bones = m3g_boneMatrices(m, &bones_ok);
    if (!bones_ok) return nullptr;
    float* out = static_cast<float*>(m3g_alloc((count ? count : 1) * 3 * sizeof(float)));
    if (out)
        for (u32 v = 0; v < count; v++) {
            float* p = out + 3 * v;
            for (u32 k = 0; k < 3; k++)
                p[k] = m3g_meshPosition(m, m->vertices, v, k);
            if (bones) m3g_skinVertex(m, bones, v, p, 1);
        }
    m3g_free(bones);
    return out;
}

// Möller–Trumbore: the distance along the ray, or a negative value.
float intersect(const float* o, const float* d, const float* a, const float* b, const float* c,
                float* u, float* v) {
    float e1[3], e2[3], p[3], q[3], s[3];
    for (int i = 0; i < 3; i++) {
        e1[i] = b[i] - a[i];
        e2[i] = c[i] - a[i];
        s[i] = o[i] - a[i];
    }
    p[0] = d[1] * e2[2] - d[2] * e2[1];
    p[1] = d[2] * e2[0] - d[0] * e2[2];
    p[2] = d[0] * e2[1] - d[1] * e2[0];
    float det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
    if (std::fabs(det) < 1e-12f) return -1;
    float inv = 1 / det;
    *u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) * inv;
    if (*u < 0 || *u > 1) return -1;
    q[0] = s[1] * e1[2] - s[2] * e1[1];
    q[1] = s[2] * e1[0] - s[0] * e1[2];
    q[2] = s[0] * e1[1] - s[1] * e1[0];
    *v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) * inv;
    if (*v < 0 || *u + *v > 1) return -1;
    return (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) * inv;
}

// False when the mesh's vertices could not be placed for want of memory.
bool pick_mesh(const M3gMesh* m, const float* to_mesh, const float* origin, const float* dir,
               Hit& best) {
    if (!m->vertices || !m->vertices->positions) return true;
    float o4[4] = {origin[0], origin[1], origin[2], 1}, d4[4] = {dir[0], dir[1], dir[2], 0};
    m3g_matApply(to_mesh, o4, o4);
    m3g_matApply(to_mesh, d4, d4);
    u32 count = m->vertices->positions->vertex_count;
    float* at_vertex = deformed_positions(m, count);
    if (!at_vertex) return false;
    for (u32 s = 0; s < m->submesh_count; s++) {
        const M3gTriangleStripArray* ib = m->index_buffers[s];
        u32 at = 0;
        for (u32 strip = 0; strip < ib->strip_count; strip++) {
            for (u32 k = 0; k + 2 < ib->strips[strip]; k++) {
                const u32* strip_at = ib->indices + at + k;
                // Every second triangle of a strip turns the other way: its first two
                // vertices swap so that all face the same side.
                u32 idx[3] = {strip_at[k & 1], strip_at[1 - (k & 1)], strip_at[2]};
                if (idx[0] >= count || idx[1] >= count || idx[2] >= count) continue;
                const float *a = at_vertex + 3 * idx[0], *b = at_vertex + 3 * idx[1],
                            *c = at_vertex + 3 * idx[2];
                float u, v;
                float t = intersect(o4, d4, a, b, c, &u, &v);
                if (t >= 0 && (best.mesh == nullptr || t < best.t)) {
                    best = Hit{m, t, s, u, v, idx[0], idx[1], idx[2], {}};
                    for (int i = 0; i < 3; i++) {
                        best.corner[0][i] = a[i];
                        best.corner[1][i] = b[i];
                        best.corner[2][i] = c[i];
                    }
                }
            }
            at += ib->strips[strip];
        }
    }
    m3g_free(at_vertex);
    return true;
}

bool walk(const M3gNode* n, u32 scope, const float* group_to_node, const float* origin,
          const float* dir, Hit& best, u32 depth) {
    if (!n->picking || depth > 64) return true;
    if (m3g_isA(n, M3G_MESH) && (n->scope & scope)) {
        if (!pick_mesh(static_cast<const M3gMesh*>(n), group_to_node, origin, dir, best))
            return false;
    }
    auto child = [&](const M3gNode* c) {
        float local[16], inverse[16], next[16];
        m3g_composite(c, local);
        if (!m3g_matInvert(inverse, local)) return true;
        m3g_matMul(next, inverse, group_to_node);
        return walk(c, scope, next, origin, dir, best, depth + 1);
    };
    if (m3g_isA(n, M3G_GROUP)) {
        auto* g = static_cast<const M3gGroup*>(n);
        for (u32 i = 0; i < g->child_count; i++)
            if (!child(g->children[i])) return false;
    }
    // A skinned mesh's skeleton is its child: what hangs on the bones is picked too.
    if (n->class_code == M3G_SKINNED_MESH) {
        auto* sm = static_cast<const M3gSkinnedMesh*>(n);
        if (sm->skeleton && !child(sm->skeleton)) return false;
    }
    return true;
}

} // namespace
bool m3g_pickRay(M3gGroup* g, u32 scope, const float* origin, const float* direction,
                 M3gRayIntersection* result) {
    if (!g || !origin || !direction) {
        m3g_setError(M3G_E_NULL);
        return false;
    }
    if (direction[0] == 0 && direction[1] == 0 && direction[2] == 0) {
        m3g_setError(M3G_E_ARGUMENT);
        return false;
    }
    float identity[16];
    m3g_matIdentity(identity);
    Hit best{};
    if (!walk(g, scope, identity, origin, direction, best, 0)) return false;
    if (!best.mesh) return false;
    if (result) {
        m3g_assign(&result->intersected, static_cast<M3gNode*>(const_cast<M3gMesh*>(best.mesh)));
        result->distance = best.t;
        result->submesh = best.submesh;
        for (int i = 0; i < 3; i++) {
            result->ray[i] = origin[i];
            result->ray[3 + i] = direction[i];
        }
        const M3gVertexBuffer* vb = best.mesh->vertices;
        float w0 = 1 - best.u - best.v;
        for (u32 unit = 0; unit < 2; unit++) {
            const M3gVertexArray* tc = vb->texcoords[unit];
            result->s[unit] = result->t[unit] = 0;
            if (!tc) continue;
            auto at = [&](u32 i, u32 k) {
                return m3g_morphedComponent(best.mesh, vb, M3G_MORPH_TEXCOORDS + unit, i, k) *
                           vb->tex_scale[unit] +
                       vb->tex_bias[unit][k];
            };
            result->s[unit] =
                w0 * at(best.i0, 0) + best.u * at(best.i1, 0) + best.v * at(best.i2, 0);
            result->t[unit] =
                w0 * at(best.i0, 1) + best.u * at(best.i1, 1) + best.v * at(best.i2, 1);
        }
        float e1[3], e2[3];
        for (int i = 0; i < 3; i++) {
            e1[i] = best.corner[1][i] - best.corner[0][i];
            e2[i] = best.corner[2][i] - best.corner[0][i];
        }
        float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                      e1[0] * e2[1] - e1[1] * e2[0]};
        float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int i = 0; i < 3; i++)
            result->normal[i] = len > 0 ? n[i] / len : 0;
    }
    return true;
}

bool m3g_pickCamera(M3gGroup* g, u32 scope, float x, float y, M3gCamera* camera,
                    M3gRayIntersection* result) {
    if (!g || !camera) {
        m3g_setError(M3G_E_NULL);
        return false;
    }
    float proj[16], inverse[16], to_group[16];
    m3g_cameraProjection(camera, 1, proj);
    if (!m3g_matInvert(inverse, proj) || !m3g_nodeTransformTo(camera, g, to_group)) {
        if (!m3g_lastError()) m3g_setError(M3G_E_ARITHMETIC);
        return false;
    }
    float ndc_near[4] = {2 * x - 1, 1 - 2 * y, -1, 1}, ndc_far[4] = {2 * x - 1, 1 - 2 * y, 1, 1};
    float pn[4], pf[4];
    m3g_matApply(inverse, ndc_near, pn);
    m3g_matApply(inverse, ndc_far, pf);
    for (int i = 0; i < 4; i++) {
        pn[i] /= pn[3];
        pf[i] /= pf[3];
    }
    m3g_matApply(to_group, pn, pn);
    m3g_matApply(to_group, pf, pf);
    float dir[3] = {pf[0] - pn[0], pf[1] - pn[1], pf[2] - pn[2]};
    return m3g_pickRay(g, scope, pn, dir, result);
}
