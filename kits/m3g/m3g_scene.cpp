// Creation of the scene objects with their defaults, and the operations that link them.
#include "kits/m3g/m3g_engine.h"

namespace {

template <typename T> T* make(u32 class_code) {
    return static_cast<T*>(m3g_newObject(class_code, sizeof(T)));
}

void node_init(M3gNode* n) {
    m3g_transformableInit(n);
    n->rendering = true;
    n->picking = true;
    n->alpha_factor = 1;
    n->scope = 0xFFFFFFFFu;
    n->z_target = n->y_target = 144;
}

template <typename T> T* make_node(u32 class_code) {
    T* n = make<T>(class_code);
    if (n) node_init(n);
    return n;
}

bool within(u32 index, u32 count) {
    if (index < count) return true;
    m3g_setError(M3G_E_INDEX);
    return false;
}

} // namespace

M3gObject* m3g_create(u32 class_code) {
    switch (class_code) {
    case M3G_GROUP:
        return make_node<M3gGroup>(M3G_GROUP);
    case M3G_WORLD:
        return make_node<M3gWorld>(M3G_WORLD);
    case M3G_CAMERA: {
        M3gCamera* c = make_node<M3gCamera>(M3G_CAMERA);
        if (c) {
            c->projection = M3G_PROJ_GENERIC;
            m3g_matIdentity(c->generic);
        }
        return c;
    }
    case M3G_LIGHT: {
        M3gLight* l = make_node<M3gLight>(M3G_LIGHT);
        if (l) {
            l->mode = M3G_LIGHT_DIRECTIONAL;
            l->color = 0xFFFFFF;
            l->intensity = 1;
            l->attenuation[0] = 1;
            l->spot_angle = 45;
        }
        return l;
    }
    case M3G_SPRITE3D:
        return make_node<M3gSprite3D>(M3G_SPRITE3D);
    case M3G_APPEARANCE:
        return make<M3gAppearance>(M3G_APPEARANCE);
    case M3G_BACKGROUND: {
        M3gBackground* b = make<M3gBackground>(M3G_BACKGROUND);
        if (b) {
            b->mode_x = b->mode_y = 32; // BORDER
            b->depth_clear = b->color_clear = true;
        }
        return b;
    }
    case M3G_COMPOSITING_MODE: {
        M3gCompositingMode* c = make<M3gCompositingMode>(M3G_COMPOSITING_MODE);
        if (c) {
            c->depth_test = c->depth_write = c->color_write = c->alpha_write = true;
            c->blending = M3G_BLEND_REPLACE;
        }
        return c;
    }
    case M3G_POLYGON_MODE: {
        M3gPolygonMode* p = make<M3gPolygonMode>(M3G_POLYGON_MODE);
        if (p) {
            p->culling = M3G_CULL_BACK;
            p->shading = M3G_SHADE_SMOOTH;
            p->winding = M3G_WINDING_CCW;
            p->perspective_correction = true;
        }
        return p;
    }
    case M3G_MATERIAL: {
        M3gMaterial* m = make<M3gMaterial>(M3G_MATERIAL);
        if (m) {
            m->ambient = 0x00333333;
            m->diffuse = 0xFFCCCCCC;
            m->emissive = 0;
            m->specular = 0;
        }
        return m;
    }
    case M3G_FOG: {
        M3gFog* f = make<M3gFog>(M3G_FOG);
        if (f) {
            f->mode = M3G_FOG_LINEAR;
            f->density = 1;
            f->far_distance = 1;
        }
        return f;
    }
    case M3G_ANIMATION_CONTROLLER: {
        M3gAnimationController* a = make<M3gAnimationController>(M3G_ANIMATION_CONTROLLER);
        if (a) a->speed = a->weight = 1;
        return a;
    }
    case M3G_RAY_INTERSECTION:
        return make<M3gRayIntersection>(M3G_RAY_INTERSECTION);
    case M3G_TRANSFORM: {
        M3gTransform* t = make<M3gTransform>(M3G_TRANSFORM);
        if (t) m3g_matIdentity(t->m);
        return t;
    }
    default:
        m3g_setError(M3G_E_ARGUMENT);
        return nullptr;
    }
}

M3gImage2D* m3g_imageCreate(u32 format, u32 width, u32 height, bool is_mutable) {
    if (format < M3G_ALPHA || format > M3G_RGBA || width == 0 || height == 0 || width > 4096 ||
        height > 4096) {
        m3g_setError(M3G_E_ARGUMENT);
        return nullptr;
    }
    M3gImage2D* img = make<M3gImage2D>(M3G_IMAGE2D);
    if (!img) return nullptr;
    img->format = format;
    img->is_mutable = is_mutable;
    img->width = width;
    img->height = height;
    img->pitch = width;
    img->colour = static_cast<u16*>(m3g_alloc(width * height * 2));
    img->alpha = static_cast<u8*>(m3g_alloc(width * height));
    if (!img->colour || !img->alpha) {
        m3g_unref(img);
        m3g_setError(M3G_E_NO_MEMORY);
        return nullptr;
    }
    // A new image is opaque white; an alpha image stays white, so its texels change only the
    // alpha of what they cover.
    m3g_services()->fill(img->alpha, 0xFF, width * height);
    m3g_services()->fill(img->colour, 0xFF, width * height * 2);
    return img;
}

u32 m3g_imageBytesPerPixel(u32 format) {
    switch (format) {
    case M3G_ALPHA:
    case M3G_LUMINANCE:
        return 1;
    case M3G_LUMINANCE_ALPHA:
        return 2;
    case M3G_RGB:
        return 3;
    case M3G_RGBA:
        return 4;
    default:
        return 0;
    }
}

void m3g_imageSetPixel(M3gImage2D* img, u32 x, u32 y, const u8* p) {
    u32 at = y * img->pitch + x;
    auto rgb = [](u32 r, u32 g, u32 b) { return u16((r >> 3) << 11 | (g >> 2) << 5 | b >> 3); };
    switch (img->format) {
    case M3G_ALPHA:
        img->alpha[at] = p[0];
        img->colour[at] = 0xFFFF;
        break;
    case M3G_LUMINANCE:
        img->colour[at] = rgb(p[0], p[0], p[0]);
        break;
    case M3G_LUMINANCE_ALPHA:
        img->colour[at] = rgb(p[0], p[0], p[0]);
        img->alpha[at] = p[1];
        break;
    case M3G_RGB:
        img->colour[at] = rgb(p[0], p[1], p[2]);
        break;
    case M3G_RGBA:
        img->colour[at] = rgb(p[0], p[1], p[2]);
        img->alpha[at] = p[3];
        break;
    }
}

M3gVertexArray* m3g_vertexArrayCreate(u32 vertex_count, u32 component_count, u32 component_size) {
    if (vertex_count < 1 || vertex_count > 65535 || component_count < 2 || component_count > 4 ||
        component_size < 1 || component_size > 2) {
        m3g_setError(M3G_E_ARGUMENT);
        return nullptr;
    }
    M3gVertexArray* va = make<M3gVertexArray>(M3G_VERTEX_ARRAY);
    if (!va) return nullptr;
    va->vertex_count = vertex_count;
    va->component_count = component_count;
    va->component_size = component_size;
    va->data = m3g_allocZero(vertex_count * component_count * component_size);
    if (!va->data) {
        m3g_unref(va);
        m3g_setError(M3G_E_NO_MEMORY);
        return nullptr;
    }
    return va;
}

namespace {

// Whether values of value_size bytes may pass between the array's vertices first..first+count
// and a caller's block (the error kind left when not).
bool vertex_range_ok(const M3gVertexArray* va, u32 first, u32 count, const void* values,
                     u32 value_size) {
    if (!va || !values) {
        m3g_setError(M3G_E_NULL);
        return false;
    }
    if (value_size != va->component_size) {
        m3g_setError(M3G_E_STATE);
        return false;
    }
    if (first > va->vertex_count || count > va->vertex_count - first) {
        m3g_setError(M3G_E_INDEX);
        return false;
    }
    return true;
}

} // namespace

bool m3g_vertexArraySet(M3gVertexArray* va, u32 first, u32 count, const void* values,
                        u32 value_size) {
    if (!vertex_range_ok(va, first, count, values, value_size)) return false;
    u32 stride = va->component_count * va->component_size;
    m3g_services()->copy(static_cast<u8*>(va->data) + first * stride, values, count * stride);
    return true;
}

bool m3g_vertexArrayGet(const M3gVertexArray* va, u32 first, u32 count, void* values,
                        u32 value_size) {
    if (!vertex_range_ok(va, first, count, values, value_size)) return false;
    u32 stride = va->component_count * va->component_size;
    m3g_services()->copy(values, static_cast<const u8*>(va->data) + first * stride, count * stride);
    return true;
}

float m3g_vertexComponent(const M3gVertexArray* va, u32 vertex, u32 component) {
    u32 at = vertex * va->component_count + component;
    if (va->component_size == 1) return float(static_cast<const s8*>(va->data)[at]);
    return float(static_cast<const s16*>(va->data)[at]);
}

M3gVertexBuffer* m3g_vertexBufferCreate() {
    M3gVertexBuffer* vb = make<M3gVertexBuffer>(M3G_VERTEX_BUFFER);
    if (!vb) return nullptr;
    vb->default_color = 0xFFFFFFFF;
    vb->position_scale = 1;
    vb->tex_scale[0] = vb->tex_scale[1] = 1;
    return vb;
}

u32 m3g_vertexCount(const M3gVertexBuffer* vb) {
    return vb && vb->positions ? vb->positions->vertex_count : 0;
}

bool m3g_vertexBufferSetPositions(M3gVertexBuffer* vb, M3gVertexArray* va, float scale,
                                  u32 bias_count, const float* bias) {
    if (!vb) {
        m3g_setError(M3G_E_NULL);
        return false;
    }
    if (va && (va->component_count != 3 || (bias && bias_count < 3))) {
        m3g_setError(M3G_E_ARGUMENT);
        return false;
    }
    m3g_assign(&vb->positions, va);
    vb->position_scale = scale;
    for (u32 i = 0; i < 3; i++)
        vb->position_bias[i] = bias && i < bias_count ? bias[i] : 0;
    return true;
}

M3gTriangleStripArray* m3g_stripsCreate(const u32* indices, u32 index_count, u32 first,
                                        const u32* strips, u32 strip_count) {
    u32 total = 0;
    for (u32 i = 0; i < strip_count; i++) {
        if (strips[i] < 3 || strips[i] > 65536 * 4) {
            m3g_setError(M3G_E_ARGUMENT);
            return nullptr;
        }
        total += strips[i];
    }
    if (strip_count == 0 || (indices && total > index_count) ||
        (!indices && u64(first) + total > 65536)) {
        m3g_setError(indices ? M3G_E_INDEX : M3G_E_ARGUMENT);
        return nullptr;
    }
    M3gTriangleStripArray* t = make<M3gTriangleStripArray>(M3G_TRIANGLE_STRIP_ARRAY);
    if (!t) return nullptr;
    t->index_count = total;
    t->indices = static_cast<u32*>(m3g_alloc(total * 4));
    t->strip_count = strip_count;
    t->strips = static_cast<u32*>(m3g_alloc(strip_count * 4));
    if (!t->indices || !t->strips) {
        m3g_unref(t);
        m3g_setError(M3G_E_NO_MEMORY);
        return nullptr;
    }
    for (u32 i = 0; i < total; i++)
        t->indices[i] = indices ? indices[i] : first + i;
    for (u32 i = 0; i < strip_count; i++)
        t->strips[i] = strips[i];
    return t;
}

M3gMesh* m3g_meshCreate(u32 class_code, M3gVertexBuffer* vb, u32 count,
                        M3gTriangleStripArray** index_buffers, M3gAppearance** appearances) {
    if (!vb || !index_buffers) {
        m3g_setError(M3G_E_NULL);
        return nullptr;
    }
    if (count == 0 || count > 256) {
        m3g_setError(M3G_E_ARGUMENT);
        return nullptr;
    }
    for (u32 i = 0; i < count; i++)
        if (!index_buffers[i]) {
            m3g_setError(M3G_E_NULL);
            return nullptr;
        }
    u32 bytes = class_code == M3G_MORPHING_MESH  ? sizeof(M3gMorphingMesh)
                : class_code == M3G_SKINNED_MESH ? sizeof(M3gSkinnedMesh)
                                                 : sizeof(M3gMesh);
    M3gMesh* m = static_cast<M3gMesh*>(m3g_newObject(class_code, bytes));
    if (!m) return nullptr;
    node_init(m);
    m->index_buffers = static_cast<M3gTriangleStripArray**>(m3g_allocZero(count * sizeof(void*)));
    m->appearances = static_cast<M3gAppearance**>(m3g_allocZero(count * sizeof(void*)));
    if (!m->index_buffers || !m->appearances) {
        m3g_unref(m);
        m3g_setError(M3G_E_NO_MEMORY);
        return nullptr;
    }
    m->submesh_count = count;
    m3g_assign(&m->vertices, vb);
    for (u32 i = 0; i < count; i++) {
        m3g_assign(&m->index_buffers[i], index_buffers[i]);
        if (appearances) m3g_assign(&m->appearances[i], appearances[i]);
    }
    return m;
}

bool m3g_groupAddChild(M3gGroup* g, M3gNode* child) {
    if (!g || !child) {
        m3g_setError(M3G_E_NULL);
        return false;
    }
    bool ancestor = false;
    for (M3gNode* n = g; n; n = n->parent)
        ancestor |= n == child;
    if (ancestor || child->parent || child->class_code == M3G_WORLD) {
        m3g_setError(M3G_E_ARGUMENT);
        return false;
    }
    M3gNode** grown = static_cast<M3gNode**>(m3g_alloc((g->child_count + 1) * sizeof(void*)));
    if (!grown) return false;
    for (u32 i = 0; i < g->child_count; i++)
        grown[i] = g->children[i];
    m3g_free(g->children);
    g->children = grown;
    m3g_ref(child);
    g->children[g->child_count++] = child;
    child->parent = g;
    return true;
}

bool m3g_groupRemoveChild(M3gGroup* g, M3gNode* child) {
    if (!g) {
        m3g_setError(M3G_E_NULL);
        return false;
    }
    for (u32 i = 0; i < g->child_count; i++) {
        if (g->children[i] != child) continue;
        for (u32 j = i + 1; j < g->child_count; j++)
            g->children[j - 1] = g->children[j];
        g->child_count--;
        child->parent = nullptr;
        m3g_unref(child);
        return true;
    }
    return true;
}

M3gNode* m3g_groupChild(const M3gGroup* g, u32 index) {
    if (!within(index, g->child_count)) return nullptr;
    return g->children[index];
}

bool m3g_objectAddTrack(M3gObject* o, M3gAnimationTrack* track) {
    if (!o || !track) {
        m3g_setError(M3G_E_NULL);
        return false;
    }
    for (u32 i = 0; i < o->track_count; i++)
        if (o->tracks[i] == track) {
            m3g_setError(M3G_E_ARGUMENT);
            return false;
        }
    M3gAnimationTrack** grown =
        static_cast<M3gAnimationTrack**>(m3g_alloc((o->track_count + 1) * sizeof(void*)));
    if (!grown) return false;
    for (u32 i = 0; i < o->track_count; i++)
        grown[i] = o->tracks[i];
    m3g_free(o->tracks);
    o->tracks = grown;
    m3g_ref(track);
    o->tracks[o->track_count++] = track;
    return true;
}
