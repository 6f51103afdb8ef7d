// The renderer: vertices to eye space, per-vertex lighting with the material model, projection,
// clipping against the near and far planes, culling, and the triangles to the rasteriser; and
// the walk of a world or node in layer order.
#include <cmath>

#include "kits/m3g/m3g_deform.h"
#include "kits/m3g/m3g_render_internal.h"

namespace {

struct Processed {
    float clip[4];
    float eye[3];
    float attr[M3G_ATTR_COUNT];
    float back[4]; // colour lit from the back (two-sided lighting)
};

struct EyeLight {
    const M3gLight* light;
    float position[3];
    float direction[3]; // where the light shines
};

float ch(u32 argb, int shift) {
    return float((argb >> shift) & 0xFF) / 255.0f;
}

void normalize3(float* v) {
    float n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (n > 0)
        for (int i = 0; i < 3; i++)
            v[i] /= n;
}

float dot3(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

u32 eye_lights(const M3gContext* c, EyeLight* out) {
    u32 n = 0;
    for (u32 i = 0; i < c->light_count; i++) {
        const M3gContextLight& cl = c->lights[i];
        if (!cl.light) continue;
        float m[16];
        m3g_matMul(m, c->view, cl.transform);
        float o[4] = {0, 0, 0, 1}, d[4] = {0, 0, -1, 0};
        m3g_matApply(m, o, o);
        m3g_matApply(m, d, d);
        EyeLight& e = out[n++];
        e.light = cl.light;
        for (int k = 0; k < 3; k++) {
            e.position[k] = o[3] != 0 ? o[k] / o[3] : o[k];
            e.direction[k] = d[k];
        }
        normalize3(e.direction);
    }
    return n;
}

// The lit colour of a vertex: emissive + ambient light × ambient + per light (diffuse and
// specular terms) × attenuation × spot factor.
void light_vertex(const M3gMaterial* m, const EyeLight* lights, u32 count, const float* pos,
                  const float* normal, const float* vcolor, bool local_viewer, float* out) {
    float amb[3], dif[4];
    for (int i = 0; i < 3; i++) {
        int shift = 16 - 8 * i;
        amb[i] = m->vertex_color_tracking ? vcolor[i] : ch(m->ambient, shift);
        dif[i] = m->vertex_color_tracking ? vcolor[i] : ch(m->diffuse, shift);
        out[i] = ch(m->emissive, shift);
    }
    dif[3] = m->vertex_color_tracking ? vcolor[3] : ch(m->diffuse, 24);
    float view[3] = {0, 0, 1};
    if (local_viewer) {
        for (int i = 0; i < 3; i++)
            view[i] = -pos[i];
        normalize3(view);
    }
    for (u32 l = 0; l < count; l++) {
        const M3gLight* light = lights[l].light;
        float lc[3];
        for (int i = 0; i < 3; i++)
            lc[i] = ch(light->color, 16 - 8 * i) * light->intensity;
        if (light->mode == M3G_LIGHT_AMBIENT) {
            for (int i = 0; i < 3; i++)
                out[i] += amb[i] * lc[i];
            continue;
        }
        float to_light[3], att = 1, spot = 1;
        if (light->mode == M3G_LIGHT_DIRECTIONAL) {
            for (int i = 0; i < 3; i++)
                to_light[i] = -lights[l].direction[i];
        } else {
            for (int i = 0; i < 3; i++)
                to_light[i] = lights[l].position[i] - pos[i];
            float d = std::sqrt(dot3(to_light, to_light));
            normalize3(to_light);
            float k =
                light->attenuation[0] + light->attenuation[1] * d + light->attenuation[2] * d * d;
            att = k > 0 ? 1 / k : 1;
            if (light->mode == M3G_LIGHT_SPOT) {
                float cosine = -dot3(to_light, lights[l].direction);
                float cutoff = std::cos(light->spot_angle * 3.14159265358979f / 180.0f);
                spot = cosine < cutoff ? 0 : std::pow(cosine, light->spot_exponent);
            }
        }
        float nl = dot3(normal, to_light);
        if (nl <= 0) continue;
        float half[3] = {to_light[0] + view[0], to_light[1] + view[1], to_light[2] + view[2]};
        normalize3(half);
        float nh = dot3(normal, half);
        float highlight =
            nh > 0 && m->shininess > 0 ? std::pow(nh, m->shininess) : (nh > 0 ? 1 : 0);
        for (int i = 0; i < 3; i++)
            out[i] += att * spot *
                      (nl * dif[i] * lc[i] + highlight * ch(m->specular, 16 - 8 * i) * lc[i]);
    }
    for (int i = 0; i < 3; i++)
        out[i] = out[i] > 1 ? 1 : out[i];
    out[3] = dif[3];
}

struct Draw {
    M3gContext* c;
    M3gRasterState st;
    float proj[16];
    float depth_near, depth_far;
    s32 vp[4];
};

void to_window(const Draw& d, const float* clip, const float* attr, M3gRasterVertex* out) {
    float iw = 1.0f / clip[3];
    out->x = float(d.vp[0]) + (clip[0] * iw + 1) * 0.5f * float(d.vp[2]);
    out->y = float(d.vp[1]) + (1 - clip[1] * iw) * 0.5f * float(d.vp[3]);
    out->z = d.depth_near + (clip[2] * iw + 1) * 0.5f * (d.depth_far - d.depth_near);
    out->inv_w = iw;
    for (u32 i = 0; i < M3G_ATTR_COUNT; i++)
        out->attr[i] = attr[i];
}

constexpr u32 kClipMax = 8;
struct ClipVertex {
    float clip[4];
    float attr[M3G_ATTR_COUNT];
};

// Keeps the part of the polygon where sign × z <= w.
u32 clip_plane(const ClipVertex* in, u32 n, ClipVertex* out, float sign) {
    u32 m = 0;
    for (u32 i = 0; i < n; i++) {
        const ClipVertex& a = in[i];
        const ClipVertex& b = in[(i + 1) % n];
        float da = a.clip[3] - sign * a.clip[2], db = b.clip[3] - sign * b.clip[2];
        if (da >= 0 && m < kClipMax) out[m++] = a;
        if ((da >= 0) != (db >= 0) && m < kClipMax) {
            float t = da / (da - db);
            ClipVertex& v = out[m++];
            for (int k = 0; k < 4; k++)
                v.clip[k] = a.clip[k] + t * (b.clip[k] - a.clip[k]);
            for (u32 k = 0; k < M3G_ATTR_COUNT; k++)
                v.attr[k] = a.attr[k] + t * (b.attr[k] - a.attr[k]);
        }
    }
    return m;
}

void draw_triangle(const Draw& d, const Processed* p[3], const M3gPolygonMode* pm, bool two_sided) {
    // Facing from the window-space winding before clipping (w > 0 for every vertex then).
    float sx[3], sy[3];
    bool all_in_front = true;
    for (int i = 0; i < 3; i++) {
        all_in_front &= p[i]->clip[3] > 0;
        sx[i] = p[i]->clip[0] / p[i]->clip[3];
        sy[i] = p[i]->clip[1] / p[i]->clip[3];
    }
    bool front = true;
    if (all_in_front) {
        float area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sy[1] - sy[0]) * (sx[2] - sx[0]);
        bool ccw = area > 0;
        front = pm && pm->winding == M3G_WINDING_CW ? !ccw : ccw;
        u32 culling = pm ? pm->culling : M3G_CULL_BACK;
        if ((culling == M3G_CULL_BACK && !front) || (culling == M3G_CULL_FRONT && front)) return;
    }
    ClipVertex a[kClipMax], b[kClipMax];
    for (int i = 0; i < 3; i++) {
        for (int k = 0; k < 4; k++)
            a[i].clip[k] = p[i]->clip[k];
        for (u32 k = 0; k < M3G_ATTR_COUNT; k++)
            a[i].attr[k] = p[i]->attr[k];
        if (two_sided && !front)
            for (int k = 0; k < 4; k++)
                a[i].attr[M3G_ATTR_R + k] = p[i]->back[k];
    }
    u32 n = clip_plane(a, 3, b, -1); // near: -w <= z
    n = clip_plane(b, n, a, 1);      // far: z <= w
    if (n < 3) return;
    M3gRasterVertex w[kClipMax];
    for (u32 i = 0; i < n; i++)
        to_window(d, a[i].clip, a[i].attr, &w[i]);
    for (u32 i = 1; i + 1 < n; i++)
        m3g_rasterTriangle(d.st, &w[0], &w[i], &w[i + 1]);
}

void fill_state(Draw& d, const M3gAppearance* app) {
    M3gRasterState& st = d.st;
    const M3gCompositingMode* cm = app->compositing;
    // Without a depth buffer nothing is tested against it or written to it.
    st.depth_test = d.c->depth_enabled && (cm ? cm->depth_test : true);
    st.depth_write = d.c->depth_enabled && (cm ? cm->depth_write : true);
    st.color_write = cm ? cm->color_write : true;
    st.blending = cm ? cm->blending : M3G_BLEND_REPLACE;
    st.alpha_threshold = cm ? cm->alpha_threshold : 0;
    st.depth_factor = cm ? cm->depth_offset_factor : 0;
    st.depth_units = cm ? cm->depth_offset_units : 0;
    const M3gPolygonMode* pm = app->polygon;
    st.flat = pm && pm->shading == M3G_SHADE_FLAT;
    st.perspective = !pm || pm->perspective_correction;
    const M3gFog* fog = app->fog;
    st.fog = fog != nullptr;
    if (fog) {
        st.fog_mode = fog->mode;
        for (int i = 0; i < 3; i++)
            st.fog_color[i] = ch(fog->color, 16 - 8 * i);
        st.fog_density = fog->density;
        st.fog_near = fog->near_distance;
        st.fog_far = fog->far_distance;
    }
    for (u32 u = 0; u < kM3gTextureUnits; u++) {
        const M3gTexture2D* t = app->textures[u];
        M3gRasterTexture& rt = st.texture[u];
        rt = M3gRasterTexture{};
        if (!t || !t->image) continue;
        rt.image = t->image;
        rt.function = t->blending;
        rt.blend_color = t->blend_color;
        rt.repeat_s = t->wrap_s == M3G_WRAP_REPEAT;
        rt.repeat_t = t->wrap_t == M3G_WRAP_REPEAT;
        rt.linear = t->image_filter == M3G_FILTER_LINEAR;
    }
}

bool begin(M3gContext* c, Draw& d) {
    d = Draw{};
    d.c = c;
    if (!m3g_contextTarget(c, d.st.clip)) return false;
    if (!c->camera) {
        m3g_setError(M3G_E_STATE);
        return false;
    }
    d.st.pixels = c->pixels;
    d.st.stride = c->stride;
    d.st.depth = c->depth;
    for (int i = 0; i < 4; i++)
        d.vp[i] = c->viewport[i];
    d.depth_near = c->depth_near;
    d.depth_far = c->depth_far;
    m3g_cameraProjection(c->camera, float(c->viewport[2]) / float(c->viewport[3]), d.proj);
    return true;
}

bool submesh(Draw& d, const M3gMesh* mesh, const M3gVertexBuffer* vb,
             const M3gTriangleStripArray* ib, const M3gAppearance* app, const float* model,
             float alpha_factor) {
    if (!app) return true;
    if (!vb->positions) {
        m3g_setError(M3G_E_STATE);
        return false;
    }
    u32 count = vb->positions->vertex_count;
    for (u32 i = 0; i < ib->index_count; i++)
        if (ib->indices[i] >= count) {
            m3g_setError(M3G_E_INDEX);
            return false;
        }
    fill_state(d, app);
    float mv[16], nm[16];
    m3g_matMul(mv, d.c->view, model);
    if (!m3g_matInvert(nm, mv)) return true; // a degenerate transform draws nothing
    m3g_matTranspose(nm, nm);
    EyeLight lights[kM3gMaxLights];
    u32 nlights = app->material ? eye_lights(d.c, lights) : 0;
    const M3gPolygonMode* pm = app->polygon;
    bool two_sided = pm && pm->two_sided && app->material;
    bool local = pm && pm->local_camera;
    bool bones_ok;
    float* bones = m3g_boneMatrices(mesh, &bones_ok);
    if (!bones_ok) return false;
    Processed* pv = static_cast<Processed*>(m3g_alloc(count * sizeof(Processed)));
    if (!pv) {
        m3g_free(bones);
        return false;
    }
    for (u32 v = 0; v < count; v++) {
        Processed& p = pv[v];
        float obj[4] = {m3g_meshPosition(mesh, vb, v, 0), m3g_meshPosition(mesh, vb, v, 1),
                        m3g_meshPosition(mesh, vb, v, 2), 1};
        if (bones) m3g_skinVertex(mesh, bones, v, obj, 1);
        float eye[4];
        m3g_matApply(mv, obj, eye);
        for (int k = 0; k < 3; k++)
            p.eye[k] = eye[k];
        m3g_matApply(d.proj, eye, p.clip);
        float vc[4];
        if (vb->colors) {
            for (u32 k = 0; k < 4; k++) {
                float byte = k < vb->colors->component_count
                                 ? m3g_morphedComponent(mesh, vb, M3G_MORPH_COLORS, v, k)
                                 : 255.0f;
                vc[k] = std::fmin(std::fmax(byte, 0.0f), 255.0f) / 255.0f;
            }
        } else {
            vc[0] = ch(vb->default_color, 16);
            vc[1] = ch(vb->default_color, 8);
            vc[2] = ch(vb->default_color, 0);
            vc[3] = ch(vb->default_color, 24);
        }
        float* rgba = &p.attr[M3G_ATTR_R];
        if (app->material) {
            float n[4] = {0, 0, 1, 0};
            if (vb->normals)
                for (int k = 0; k < 3; k++)
                    n[k] = m3g_morphedComponent(mesh, vb, M3G_MORPH_NORMALS, v, k);
            if (bones) m3g_skinVertex(mesh, bones, v, n, 0);
            m3g_matApply(nm, n, n);
            normalize3(n);
            light_vertex(app->material, lights, nlights, p.eye, n, vc, local, rgba);
            if (two_sided) {
                for (int k = 0; k < 3; k++)
                    n[k] = -n[k];
                light_vertex(app->material, lights, nlights, p.eye, n, vc, local, p.back);
                p.back[3] *= alpha_factor;
            }
        } else {
            for (int k = 0; k < 4; k++)
                rgba[k] = vc[k];
        }
        rgba[3] *= alpha_factor;
        for (u32 u = 0; u < kM3gTextureUnits; u++) {
            const M3gVertexArray* tc = vb->texcoords[u];
            const M3gTexture2D* tex = app->textures[u];
            float st[4] = {0, 0, 0, 1};
            if (tc)
                for (u32 k = 0; k < tc->component_count && k < 3; k++)
                    st[k] = m3g_morphedComponent(mesh, vb, M3G_MORPH_TEXCOORDS + u, v, k) *
                                vb->tex_scale[u] +
                            vb->tex_bias[u][k];
            if (tex) {
                float tm[16];
                m3g_composite(tex, tm);
                m3g_matApply(tm, st, st);
                if (st[3] != 0 && st[3] != 1) {
                    st[0] /= st[3];
                    st[1] /= st[3];
                }
            }
            p.attr[M3G_ATTR_S0 + 2 * u] = st[0];
            p.attr[M3G_ATTR_T0 + 2 * u] = st[1];
        }
        p.attr[M3G_ATTR_FOG] = -p.eye[2];
    }
    u32 at = 0;
    for (u32 s = 0; s < ib->strip_count; s++) {
        for (u32 k = 0; k + 2 < ib->strips[s]; k++) {
            const u32* idx = ib->indices + at + k;
            const Processed* tri[3] = {&pv[idx[0]], &pv[idx[1]], &pv[idx[2]]};
            if (k & 1) {
                const Processed* t = tri[0];
                tri[0] = tri[1];
                tri[1] = t;
            }
            draw_triangle(d, tri, pm, two_sided);
        }
        at += ib->strips[s];
    }
    m3g_free(pv);
    m3g_free(bones);
    return true;
}

bool sprite(Draw& d, const M3gSprite3D* s, const float* model, float alpha_factor) {
    if (!s->image || !s->appearance) return true;
    fill_state(d, s->appearance);
    float mv[16];
    m3g_matMul(mv, d.c->view, model);
    float centre[4] = {0, 0, 0, 1}, eye[4], clip[4];
    m3g_matApply(mv, centre, eye);
    m3g_matApply(d.proj, eye, clip);
    if (clip[3] <= 0 || clip[2] < -clip[3] || clip[2] > clip[3]) return true;
    M3gRasterVertex c;
    float attr[M3G_ATTR_COUNT] = {};
    attr[M3G_ATTR_FOG] = -eye[2];
    to_window(d, clip, attr, &c);
    float half_w, half_h;
    s32 cw = s->crop[2], chh = s->crop[3];
    if (s->scaled) {
        float sx = std::sqrt(mv[0] * mv[0] + mv[4] * mv[4] + mv[8] * mv[8]);
        float sy = std::sqrt(mv[1] * mv[1] + mv[5] * mv[5] + mv[9] * mv[9]);
        float edge[4] = {eye[0] + sx * 0.5f, eye[1] + sy * 0.5f, eye[2], 1}, ec[4];
        m3g_matApply(d.proj, edge, ec);
        M3gRasterVertex e;
        to_window(d, ec, attr, &e);
        half_w = std::fabs(e.x - c.x);
        half_h = std::fabs(e.y - c.y);
    } else {
        half_w = std::fabs(float(cw)) * 0.5f;
        half_h = std::fabs(float(chh)) * 0.5f;
    }
    if (cw == 0 || chh == 0) return true;
    const M3gImage2D* img = s->image;
    // The covered pixel centres, held inside the target before they become integers.
    float fx0 = std::fmax(std::ceil(c.x - half_w - 0.5f), float(d.st.clip[0]));
    float fx1 = std::fmin(std::floor(c.x + half_w - 0.5f), float(d.st.clip[2] - 1));
    float fy0 = std::fmax(std::ceil(c.y - half_h - 0.5f), float(d.st.clip[1]));
    float fy1 = std::fmin(std::floor(c.y + half_h - 0.5f), float(d.st.clip[3] - 1));
    if (!(fx0 <= fx1 && fy0 <= fy1) || !(half_w > 0 && half_h > 0)) return true;
    s32 x0 = s32(fx0), x1 = s32(fx1), y0 = s32(fy0), y1 = s32(fy1);
    bool alpha =
        img->format == M3G_ALPHA || img->format == M3G_LUMINANCE_ALPHA || img->format == M3G_RGBA;
    for (s32 y = y0; y <= y1; y++)
        for (s32 x = x0; x <= x1; x++) {
            float u = (float(x) + 0.5f - (c.x - half_w)) / (2 * half_w);
            float v = (float(y) + 0.5f - (c.y - half_h)) / (2 * half_h);
            double fx = double(s->crop[0]) + std::floor(double(u) * double(cw));
            double fy = double(s->crop[1]) + std::floor(double(v) * double(chh));
            if (!(fx >= 0 && fy >= 0 && fx < double(img->width) && fy < double(img->height)))
                continue;
            s32 ix = s32(fx), iy = s32(fy);
            u32 at = u32(iy) * img->pitch + u32(ix);
            u16 p = img->colour[at];
            attr[M3G_ATTR_R] = float(p >> 11) / 31.0f;
            attr[M3G_ATTR_G] = float((p >> 5) & 63) / 63.0f;
            attr[M3G_ATTR_B] = float(p & 31) / 31.0f;
            attr[M3G_ATTR_A] = (alpha ? float(img->alpha[at]) / 255.0f : 1.0f) * alpha_factor;
            M3gRasterState st = d.st;
            st.texture[0].image = st.texture[1].image = nullptr;
            m3g_shadeFragment(st, x, y, c.z, attr);
        }
    return true;
}

struct Item {
    const M3gNode* node;
    u32 submesh;
    s32 layer;
    float alpha;
    float model[16];
};

struct Collector {
    Item* items;
    u32 count, capacity;
    bool failed;
};

void collect(Collector& out, const M3gNode* n, const float* parent, float alpha, u32 depth) {
    if (!n->rendering || depth > 64 || out.failed) return;
    float model[16];
    float local[16];
    m3g_composite(n, local);
    m3g_matMul(model, parent, local);
    alpha *= n->alpha_factor;
    auto add = [&](u32 submesh, s32 layer) {
        if (out.count == out.capacity) {
            u32 capacity = out.capacity ? out.capacity * 2 : 32;
            Item* grown = static_cast<Item*>(m3g_alloc(capacity * sizeof(Item)));
            if (!grown) {
                out.failed = true;
                return;
            }
            for (u32 i = 0; i < out.count; i++)
                grown[i] = out.items[i];
            m3g_free(out.items);
            out.items = grown;
            out.capacity = capacity;
        }
        Item& it = out.items[out.count++];
        it.node = n;
        it.submesh = submesh;
        it.layer = layer;
        it.alpha = alpha;
        for (int i = 0; i < 16; i++)
            it.model[i] = model[i];
    };
    if (m3g_isA(n, M3G_MESH)) {
        auto* m = static_cast<const M3gMesh*>(n);
        for (u32 i = 0; i < m->submesh_count; i++)
            if (m->appearances[i]) add(i, m->appearances[i]->layer);
    } else if (n->class_code == M3G_SPRITE3D) {
        auto* s = static_cast<const M3gSprite3D*>(n);
        if (s->appearance) add(0, s->appearance->layer);
    }
    if (m3g_isA(n, M3G_GROUP)) {
        auto* g = static_cast<const M3gGroup*>(n);
        for (u32 i = 0; i < g->child_count; i++)
            collect(out, g->children[i], model, alpha, depth + 1);
    }
    // What hangs on a skinned mesh's bones draws with the mesh, as its child.
    if (n->class_code == M3G_SKINNED_MESH) {
        auto* sm = static_cast<const M3gSkinnedMesh*>(n);
        if (sm->skeleton) collect(out, sm->skeleton, model, alpha, depth + 1);
    }
}

bool draw_items(Draw& d, const M3gNode* root, const float* transform) {
    Collector col{};
    float base[16];
    if (transform)
        for (int i = 0; i < 16; i++)
            base[i] = transform[i];
    else
        m3g_matIdentity(base);
    collect(col, root, base, 1, 0);
    bool ok = !col.failed;
    // Lower layers first; the order of the scene within a layer.
    for (u32 i = 1; ok && i < col.count; i++)
        for (u32 j = i; j > 0 && col.items[j - 1].layer > col.items[j].layer; j--) {
            Item t = col.items[j];
            col.items[j] = col.items[j - 1];
            col.items[j - 1] = t;
        }
    for (u32 i = 0; ok && i < col.count; i++) {
        const Item& it = col.items[i];
        if (it.node->class_code == M3G_SPRITE3D) {
            ok = sprite(d, static_cast<const M3gSprite3D*>(it.node), it.model, it.alpha);
        } else {
            auto* m = static_cast<const M3gMesh*>(it.node);
            ok = submesh(d, m, m->vertices, m->index_buffers[it.submesh],
                         m->appearances[it.submesh], it.model, it.alpha);
        }
    }
    m3g_free(col.items);
    return ok;
}

void gather_lights(M3gContext* c, const M3gNode* n, u32 depth) {
    if (!n->rendering || depth > 64) return;
    if (n->class_code == M3G_LIGHT && c->light_count < kM3gMaxLights) {
        float t[16];
        m3g_nodeToWorld(n, t);
        m3g_contextAddLight(c, const_cast<M3gLight*>(static_cast<const M3gLight*>(n)), t);
    }
    if (m3g_isA(n, M3G_GROUP)) {
        auto* g = static_cast<const M3gGroup*>(n);
        for (u32 i = 0; i < g->child_count; i++)
            gather_lights(c, g->children[i], depth + 1);
    }
    if (n->class_code == M3G_SKINNED_MESH) {
        auto* sm = static_cast<const M3gSkinnedMesh*>(n);
        if (sm->skeleton) gather_lights(c, sm->skeleton, depth + 1);
    }
}

} // namespace

bool m3g_renderWorld(M3gContext* c, M3gWorld* world) {
    if (!c || !world) {
        m3g_setError(M3G_E_NULL);
        return false;
    }
    M3gCamera* cam = world->active_camera;
    if (!cam) {
        m3g_setError(M3G_E_STATE);
        return false;
    }
    const M3gNode* top = cam;
    while (top->parent)
        top = top->parent;
    if (top != world) {
        m3g_setError(M3G_E_STATE);
        return false;
    }
    float cam_world[16];
    m3g_nodeToWorld(cam, cam_world);
    if (!m3g_contextClear(c, world->background)) return false;
    if (!m3g_contextSetCamera(c, cam, cam_world)) return false;
    m3g_contextResetLights(c);
    gather_lights(c, world, 0);
    Draw d;
    bool ok = begin(c, d) && draw_items(d, world, nullptr);
    return ok;
}

bool m3g_renderNode(M3gContext* c, M3gNode* node, const float* transform) {
    if (!c || !node) {
        m3g_setError(M3G_E_NULL);
        return false;
    }
    Draw d;
    return begin(c, d) && draw_items(d, node, transform);
}

bool m3g_renderSubmesh(M3gContext* c, M3gVertexBuffer* vb, M3gTriangleStripArray* ib,
                       M3gAppearance* app, const float* transform, u32) {
    if (!c || !vb || !ib || !app) {
        m3g_setError(M3G_E_NULL);
        return false;
    }
    Draw d;
    if (!begin(c, d)) return false;
    float model[16];
    if (transform)
        for (int i = 0; i < 16; i++)
            model[i] = transform[i];
    else
        m3g_matIdentity(model);
    return submesh(d, nullptr, vb, ib, app, model, 1);
}
