// The objects of a scene file: each type's data after its base classes' data, every length and
// count checked against the object's bytes and every reference against the objects before it.
#include <cmath>

#include "kits/m3g/m3g_loader_internal.h"

namespace {

using Table = M3gLoadTable;

bool read_object3d(Table* t, M3gReader& r, M3gObject* o) {
    o->user_id = r.u32le();
    u32 tracks = r.count(4);
    for (u32 i = 0; i < tracks && !r.bad; i++) {
        auto* track = m3g_loadRefAs<M3gAnimationTrack>(t, r, M3G_ANIMATION_TRACK);
        if (!track) r.bad = true;
        if (!r.bad && !m3g_objectAddTrack(o, track)) return false;
    }
    u32 params = r.count(8);
    for (u32 i = 0; i < params && !r.bad; i++) {
        r.u32le();
        r.skip(r.count(1));
    }
    return !r.bad;
}

// The Object3D data of a class whose animation tracks have no target here: read, checked and
// let go; the user ID is kept.
bool read_untracked(Table* t, M3gReader& r, u32* user_id) {
    M3gObject scratch{};
    bool ok = read_object3d(t, r, &scratch);
    for (u32 i = 0; i < scratch.track_count; i++)
        m3g_unref(scratch.tracks[i]);
    m3g_free(scratch.tracks);
    *user_id = scratch.user_id;
    if (!ok) r.bad = true;
    return ok;
}

void read_matrix(M3gReader& r, float* m) {
    for (int i = 0; i < 16; i++)
        m[i] = r.f32();
}

bool read_transformable(Table* t, M3gReader& r, M3gTransformable* o) {
    if (!read_object3d(t, r, o)) return false;
    if (r.boolean()) {
        for (float& v : o->translation)
            v = r.f32();
        for (float& v : o->scale)
            v = r.f32();
        float angle = r.f32();
        float axis[3] = {r.f32(), r.f32(), r.f32()};
        if (angle != 0 && axis[0] == 0 && axis[1] == 0 && axis[2] == 0) r.bad = true;
        m3g_quatFromAxisAngle(o->orientation, angle, axis[0], axis[1], axis[2]);
    }
    o->has_matrix = r.boolean();
    if (o->has_matrix) read_matrix(r, o->matrix);
    return !r.bad;
}

bool read_node(Table* t, M3gReader& r, M3gNode* n) {
    if (!read_transformable(t, r, n)) return false;
    n->rendering = r.boolean();
    n->picking = r.boolean();
    n->alpha_factor = float(r.byte()) / 255.0f;
    n->scope = r.u32le();
    if (r.boolean()) {
        n->z_target = r.byte();
        n->y_target = r.byte();
        m3g_assign(&n->z_reference, m3g_loadRefAs<M3gNode>(t, r, M3G_NODE_BASE));
        m3g_assign(&n->y_reference, m3g_loadRefAs<M3gNode>(t, r, M3G_NODE_BASE));
        auto target_ok = [](u32 v) { return v >= 144 && v <= 147; };
        if (!target_ok(n->z_target) || !target_ok(n->y_target)) r.bad = true;
    }
    return !r.bad;
}

bool read_group(Table* t, M3gReader& r, M3gGroup* g) {
    if (!read_node(t, r, g)) return false;
    u32 n = r.count(4);
    for (u32 i = 0; i < n && !r.bad; i++) {
        M3gNode* child = m3g_loadRefAs<M3gNode>(t, r, M3G_NODE_BASE);
        // A node has one parent, and a world is no one's child.
        if (!child || child->parent || child->class_code == M3G_WORLD) r.bad = true;
        if (!r.bad && !m3g_groupAddChild(g, child)) r.bad = true;
    }
    return !r.bad;
}

bool in_set(u32 v, u32 lo, u32 hi) {
    return v >= lo && v <= hi;
}

M3gObject* parse_mesh_like(Table* t, u32 type, M3gReader& r) {
    // The node data comes first, so read it into a scratch node and copy it over afterwards.
    M3gNode head{};
    m3g_transformableInit(&head);
    head.class_code = M3G_MESH;
    head.alpha_factor = 1;
    bool ok = read_node(t, r, &head);
    M3gVertexBuffer* vb = m3g_loadRefAs<M3gVertexBuffer>(t, r, M3G_VERTEX_BUFFER);
    u32 n = r.count(8);
    if (n == 0 || n > 256) r.bad = true;
    M3gTriangleStripArray* ibs[256];
    M3gAppearance* apps[256];
    for (u32 i = 0; i < n && !r.bad; i++) {
        ibs[i] = m3g_loadRefAs<M3gTriangleStripArray>(t, r, M3G_TRIANGLE_STRIP_ARRAY);
        apps[i] = m3g_loadRefAs<M3gAppearance>(t, r, M3G_APPEARANCE);
        if (!ibs[i]) r.bad = true;
    }
    if (!vb) r.bad = true;
    M3gMesh* m = nullptr;
    if (ok && !r.bad) m = m3g_meshCreate(type, vb, n, ibs, apps);
    if (m) {
        // Take over the scratch node's tracks and references.
        m->user_id = head.user_id;
        m->track_count = head.track_count;
        m->tracks = head.tracks;
        head.tracks = nullptr;
        head.track_count = 0;
        for (int i = 0; i < 3; i++) {
            m->translation[i] = head.translation[i];
            m->scale[i] = head.scale[i];
        }
        for (int i = 0; i < 4; i++)
            m->orientation[i] = head.orientation[i];
        m->has_matrix = head.has_matrix;
        for (int i = 0; i < 16; i++)
            m->matrix[i] = head.matrix[i];
        m->rendering = head.rendering;
        m->picking = head.picking;
        m->alpha_factor = head.alpha_factor;
        m->scope = head.scope;
        m->z_target = head.z_target;
        m->y_target = head.y_target;
        m->z_reference = head.z_reference;
        m->y_reference = head.y_reference;
        head.z_reference = head.y_reference = nullptr;
    }
    for (u32 i = 0; i < head.track_count; i++)
        m3g_unref(head.tracks[i]);
    m3g_free(head.tracks);
    m3g_unref(head.z_reference);
    m3g_unref(head.y_reference);
    if (!m) return nullptr;
    if (type == M3G_MORPHING_MESH) {
        auto* mm = static_cast<M3gMorphingMesh*>(m);
        u32 targets = r.count(8);
        mm->targets = static_cast<M3gVertexBuffer**>(m3g_allocZero(targets * sizeof(void*)));
        mm->weights = static_cast<float*>(m3g_allocZero(targets * 4));
        if (!mm->targets || !mm->weights) r.bad = true;
        for (u32 i = 0; i < targets && !r.bad; i++) {
            M3gVertexBuffer* target = m3g_loadRefAs<M3gVertexBuffer>(t, r, M3G_VERTEX_BUFFER);
            if (!target) r.bad = true;
            m3g_assign(&mm->targets[i], target);
            mm->target_count = i + 1;
            mm->weights[i] = r.f32();
        }
    } else if (type == M3G_SKINNED_MESH) {
        auto* sm = static_cast<M3gSkinnedMesh*>(m);
        M3gGroup* skeleton = m3g_loadRefAs<M3gGroup>(t, r, M3G_GROUP);
        if (!skeleton || skeleton->parent) r.bad = true;
        if (!r.bad) {
            m3g_assign(&sm->skeleton, skeleton);
            skeleton->parent = sm;
        }
        u32 bones = r.count(16);
        for (u32 i = 0; i < bones && !r.bad; i++) {
            auto* bone = m3g_loadRefAs<M3gNode>(t, r, M3G_NODE_BASE);
            u32 first = r.u32le(), count = r.u32le();
            s32 weight = r.s32le();
            // A bone of the skeleton, over vertices of the mesh, with a positive weight.
            if (r.bad || !bone || !m3g_skinAddBone(sm, bone, weight, first, count)) r.bad = true;
        }
    }
    if (r.bad) {
        m3g_unref(m);
        return nullptr;
    }
    return m;
}

M3gObject* parse_image(Table* t, M3gReader& r) {
    u32 user_id = 0;
    if (!read_untracked(t, r, &user_id)) return nullptr;
    u32 format = r.byte();
    bool is_mutable = r.boolean();
    u32 w = r.u32le(), h = r.u32le();
    u32 bpp = m3g_imageBytesPerPixel(format);
    if (r.bad || !bpp || w == 0 || h == 0 || w > 1024 || h > 1024) {
        r.bad = true;
        return nullptr;
    }
    const u8* palette = nullptr;
    u32 entries = 0;
    const u8* pixels = nullptr;
    if (!is_mutable) {
        u32 palette_bytes = r.count(1);
        palette = r.p;
        r.skip(palette_bytes);
        if (palette_bytes % bpp || palette_bytes / bpp > 256) r.bad = true;
        entries = palette_bytes / bpp;
        u32 pixel_bytes = r.count(1);
        pixels = r.p;
        r.skip(pixel_bytes);
        if (pixel_bytes != w * h * (entries ? 1 : bpp)) r.bad = true;
    }
    if (r.bad) return nullptr;
    M3gImage2D* img = m3g_imageCreate(format, w, h, is_mutable);
    if (img) img->user_id = user_id;
    if (!img || is_mutable) return img;
    for (u32 y = 0; y < h; y++)
        for (u32 x = 0; x < w; x++) {
            u32 at = y * w + x;
            if (entries) {
                if (pixels[at] >= entries) {
                    r.bad = true;
                    m3g_unref(img);
                    return nullptr;
                }
                m3g_imageSetPixel(img, x, y, palette + pixels[at] * bpp);
            } else {
                m3g_imageSetPixel(img, x, y, pixels + at * bpp);
            }
        }
    return img;
}

M3gObject* parse_vertex_array(Table* t, M3gReader& r) {
    u32 user_id = 0;
    bool ok = read_untracked(t, r, &user_id);
    u32 size = r.byte(), comps = r.byte(), encoding = r.byte(), vertices = r.u16le();
    if (!ok || r.bad || encoding > 1 || !in_set(size, 1, 2) || !in_set(comps, 2, 4) ||
        vertices == 0 || !r.need(vertices * comps * size)) {
        r.bad = true;
        return nullptr;
    }
    M3gVertexArray* va = m3g_vertexArrayCreate(vertices, comps, size);
    if (!va) return nullptr;
    va->user_id = user_id;
    s32 previous[4] = {};
    for (u32 v = 0; v < vertices; v++)
        for (u32 c = 0; c < comps; c++) {
            s32 value = size == 1 ? s32(s8(r.byte())) : s32(s16(r.u16le()));
            if (encoding == 1) {
                value += previous[c];
                value = size == 1 ? s32(s8(value)) : s32(s16(value));
                previous[c] = value;
            }
            if (size == 1)
                static_cast<s8*>(va->data)[v * comps + c] = s8(value);
            else
                static_cast<s16*>(va->data)[v * comps + c] = s16(value);
        }
    return va;
}

M3gObject* parse_strips(Table* t, M3gReader& r) {
    u32 user_id = 0;
    bool ok = read_untracked(t, r, &user_id);
    u32 encoding = r.byte();
    u32 first = 0, count = 0;
    const u8* explicit_at = nullptr;
    u32 element = 0;
    switch (encoding) {
    case 0:
        first = r.u32le();
        break;
    case 1:
        first = r.byte();
        break;
    case 2:
        first = r.u16le();
        break;
    case 128:
    case 129:
    case 130:
        element = encoding == 128 ? 4 : (encoding == 129 ? 1 : 2);
        count = r.count(element);
        explicit_at = r.p;
        r.skip(count * element);
        break;
    default:
        r.bad = true;
    }
    u32 strip_count = r.count(4);
    if (!ok || r.bad || strip_count == 0) {
        r.bad = true;
        return nullptr;
    }
    u32* strips = static_cast<u32*>(m3g_alloc(strip_count * 4));
    u32* indices = explicit_at ? static_cast<u32*>(m3g_alloc(count ? count * 4 : 4)) : nullptr;
    M3gObject* result = nullptr;
    if (strips && (indices || !explicit_at)) {
        for (u32 i = 0; i < strip_count; i++)
            strips[i] = r.u32le();
        M3gReader ir{explicit_at, explicit_at + count * element, false};
        for (u32 i = 0; indices && i < count; i++)
            indices[i] = element == 4 ? ir.u32le() : (element == 1 ? ir.byte() : ir.u16le());
        result = m3g_stripsCreate(indices, count, first, strips, strip_count);
        if (result) result->user_id = user_id;
        if (!result) r.bad = true;
    }
    m3g_free(strips);
    m3g_free(indices);
    return result;
}

M3gObject* parse_sequence(Table* t, M3gReader& r) {
    u32 user_id = 0;
    bool ok = read_untracked(t, r, &user_id);
    u32 interpolation = r.byte(), repeat = r.byte(), encoding = r.byte();
    u32 duration = r.u32le(), first = r.u32le(), last = r.u32le();
    u32 comps = r.u32le(), keys = r.u32le();
    if (!ok || r.bad || encoding > 2 || !in_set(repeat, M3G_REPEAT_CONSTANT, M3G_REPEAT_LOOP) ||
        comps == 0 || comps > 16 || keys == 0 || first >= keys || last >= keys ||
        !r.need(keys * (4 + comps))) {
        r.bad = true;
        return nullptr;
    }
    float bias[16] = {}, scale[16] = {};
    if (encoding) {
        for (u32 c = 0; c < comps; c++)
            bias[c] = r.f32();
        for (u32 c = 0; c < comps; c++)
            scale[c] = r.f32();
    }
    M3gKeyframeSequence* s = m3g_sequenceCreate(keys, comps, interpolation);
    if (!s) {
        r.bad = m3g_lastError() != M3G_E_NO_MEMORY;
        return nullptr;
    }
    s->repeat_mode = repeat;
    s->duration = duration;
    s->valid_first = first;
    s->valid_last = last;
    s32 previous = -1;
    for (u32 k = 0; k < keys && !r.bad; k++) {
        s->times[k] = s32(r.u32le());
        if (s->times[k] < previous) r.bad = true; // times never decrease
        previous = s->times[k];
        for (u32 c = 0; c < comps; c++) {
            float v = encoding == 0   ? r.f32()
                      : encoding == 1 ? bias[c] + scale[c] * float(r.byte()) / 255.0f
                                      : bias[c] + scale[c] * float(r.u16le()) / 65535.0f;
            s->values[k * comps + c] = v;
        }
    }
    if (r.bad || (repeat == M3G_REPEAT_LOOP && duration == 0)) {
        r.bad = true;
        m3g_unref(s);
        return nullptr;
    }
    s->user_id = user_id;
    return s;
}

template <typename T> T* fresh(u32 class_code) {
    return static_cast<T*>(m3g_create(class_code));
}

} // namespace

M3gObject* m3g_parseObject(M3gLoadTable* t, u32 type, M3gReader& r) {
    M3gObject* o = nullptr;
    switch (type) {
    case M3G_IMAGE2D:
        return parse_image(t, r);
    case M3G_VERTEX_ARRAY:
        return parse_vertex_array(t, r);
    case M3G_TRIANGLE_STRIP_ARRAY:
        return parse_strips(t, r);
    case M3G_KEYFRAME_SEQUENCE:
        return parse_sequence(t, r);
    case M3G_MESH:
    case M3G_MORPHING_MESH:
    case M3G_SKINNED_MESH:
        return parse_mesh_like(t, type, r);
    case M3G_ANIMATION_CONTROLLER: {
        auto* a = fresh<M3gAnimationController>(type);
        o = a;
        if (!a || !read_object3d(t, r, a)) {
            r.bad = true;
            break;
        }
        a->speed = r.f32();
        a->weight = r.f32();
        a->active_start = r.s32le();
        a->active_end = r.s32le();
        a->ref_sequence_time = r.f32();
        a->ref_world_time = r.s32le();
        o = a;
        break;
    }
    case M3G_ANIMATION_TRACK: {
        u32 user_id = 0;
        bool ok = read_untracked(t, r, &user_id);
        auto* s = m3g_loadRefAs<M3gKeyframeSequence>(t, r, M3G_KEYFRAME_SEQUENCE);
        auto* c = m3g_loadRefAs<M3gAnimationController>(t, r, M3G_ANIMATION_CONTROLLER);
        u32 property = r.u32le();
        if (!ok || r.bad || !s) {
            r.bad = true;
            return nullptr;
        }
        M3gAnimationTrack* track = m3g_trackCreate(s, property);
        if (!track) {
            r.bad = true;
            return nullptr;
        }
        track->user_id = user_id;
        m3g_assign(&track->controller, c);
        return track;
    }
    case M3G_APPEARANCE: {
        auto* a = fresh<M3gAppearance>(type);
        o = a;
        if (!a || !read_object3d(t, r, a)) {
            r.bad = true;
            break;
        }
        a->layer = s8(r.byte());
        m3g_assign(&a->compositing, m3g_loadRefAs<M3gCompositingMode>(t, r, M3G_COMPOSITING_MODE));
        m3g_assign(&a->fog, m3g_loadRefAs<M3gFog>(t, r, M3G_FOG));
        m3g_assign(&a->polygon, m3g_loadRefAs<M3gPolygonMode>(t, r, M3G_POLYGON_MODE));
        m3g_assign(&a->material, m3g_loadRefAs<M3gMaterial>(t, r, M3G_MATERIAL));
        u32 n = r.count(4);
        if (n > kM3gTextureUnits) r.bad = true;
        for (u32 i = 0; i < n && !r.bad; i++)
            m3g_assign(&a->textures[i], m3g_loadRefAs<M3gTexture2D>(t, r, M3G_TEXTURE2D));
        o = a;
        break;
    }
    case M3G_BACKGROUND: {
        auto* b = fresh<M3gBackground>(type);
        o = b;
        if (!b || !read_object3d(t, r, b)) {
            r.bad = true;
            break;
        }
        b->color = r.rgba();
        m3g_assign(&b->image, m3g_loadRefAs<M3gImage2D>(t, r, M3G_IMAGE2D));
        b->mode_x = r.byte();
        b->mode_y = r.byte();
        for (s32& v : b->crop)
            v = r.s32le();
        b->depth_clear = r.boolean();
        b->color_clear = r.boolean();
        if (!in_set(b->mode_x, 32, 33) || !in_set(b->mode_y, 32, 33)) r.bad = true;
        o = b;
        break;
    }
    case M3G_CAMERA: {
        auto* c = fresh<M3gCamera>(type);
        o = c;
        if (!c || !read_node(t, r, c)) {
            r.bad = true;
            break;
        }
        c->projection = r.byte();
        if (c->projection == M3G_PROJ_GENERIC) {
            read_matrix(r, c->generic);
        } else if (in_set(c->projection, M3G_PROJ_PARALLEL, M3G_PROJ_PERSPECTIVE)) {
            c->fovy = r.f32();
            c->aspect = r.f32();
            c->near_plane = r.f32();
            c->far_plane = r.f32();
        } else {
            r.bad = true;
        }
        o = c;
        break;
    }
    case M3G_COMPOSITING_MODE: {
        auto* c = fresh<M3gCompositingMode>(type);
        o = c;
        if (!c || !read_object3d(t, r, c)) {
            r.bad = true;
            break;
        }
        c->depth_test = r.boolean();
        c->depth_write = r.boolean();
        c->color_write = r.boolean();
        c->alpha_write = r.boolean();
        c->blending = r.byte();
        c->alpha_threshold = float(r.byte()) / 255.0f;
        c->depth_offset_factor = r.f32();
        c->depth_offset_units = r.f32();
        if (!in_set(c->blending, M3G_BLEND_ALPHA, M3G_BLEND_REPLACE)) r.bad = true;
        o = c;
        break;
    }
    case M3G_FOG: {
        auto* f = fresh<M3gFog>(type);
        o = f;
        if (!f || !read_object3d(t, r, f)) {
            r.bad = true;
            break;
        }
        f->color = r.rgb();
        f->mode = r.byte();
        if (f->mode == M3G_FOG_EXPONENTIAL)
            f->density = r.f32();
        else if (f->mode == M3G_FOG_LINEAR) {
            f->near_distance = r.f32();
            f->far_distance = r.f32();
        } else
            r.bad = true;
        o = f;
        break;
    }
    case M3G_POLYGON_MODE: {
        auto* p = fresh<M3gPolygonMode>(type);
        o = p;
        if (!p || !read_object3d(t, r, p)) {
            r.bad = true;
            break;
        }
        p->culling = r.byte();
        p->shading = r.byte();
        p->winding = r.byte();
        p->two_sided = r.boolean();
        p->local_camera = r.boolean();
        p->perspective_correction = r.boolean();
        if (!in_set(p->culling, M3G_CULL_BACK, M3G_CULL_NONE) ||
            !in_set(p->shading, M3G_SHADE_FLAT, M3G_SHADE_SMOOTH) ||
            !in_set(p->winding, M3G_WINDING_CCW, M3G_WINDING_CW))
            r.bad = true;
        o = p;
        break;
    }
    case M3G_GROUP:
    case M3G_WORLD: {
        auto* g = fresh<M3gGroup>(type);
        if (!g || !read_group(t, r, g)) {
            o = g;
            r.bad = true;
            break;
        }
        if (type == M3G_WORLD) {
            auto* w = static_cast<M3gWorld*>(g);
            m3g_assign(&w->active_camera, m3g_loadRefAs<M3gCamera>(t, r, M3G_CAMERA));
            m3g_assign(&w->background, m3g_loadRefAs<M3gBackground>(t, r, M3G_BACKGROUND));
        }
        o = g;
        break;
    }
    case M3G_LIGHT: {
        auto* l = fresh<M3gLight>(type);
        o = l;
        if (!l || !read_node(t, r, l)) {
            r.bad = true;
            break;
        }
        for (float& a : l->attenuation)
            a = r.f32();
        l->color = r.rgb();
        l->mode = r.byte();
        l->intensity = r.f32();
        l->spot_angle = r.f32();
        l->spot_exponent = r.f32();
        if (!in_set(l->mode, M3G_LIGHT_AMBIENT, M3G_LIGHT_SPOT)) r.bad = true;
        o = l;
        break;
    }
    case M3G_MATERIAL: {
        auto* m = fresh<M3gMaterial>(type);
        o = m;
        if (!m || !read_object3d(t, r, m)) {
            r.bad = true;
            break;
        }
        m->ambient = r.rgb();
        m->diffuse = r.rgba();
        m->emissive = r.rgb();
        m->specular = r.rgb();
        m->shininess = r.f32();
        m->vertex_color_tracking = r.boolean();
        if (m->shininess < 0 || m->shininess > 128) r.bad = true;
        o = m;
        break;
    }
    case M3G_TEXTURE2D: {
        auto* tex = static_cast<M3gTexture2D*>(m3g_newObject(type, sizeof(M3gTexture2D)));
        if (!tex) break;
        m3g_transformableInit(tex);
        o = tex;
        if (!read_transformable(t, r, tex)) {
            r.bad = true;
            break;
        }
        M3gImage2D* img = m3g_loadRefAs<M3gImage2D>(t, r, M3G_IMAGE2D);
        if (!img) r.bad = true;
        m3g_assign(&tex->image, img);
        tex->blend_color = r.rgb();
        tex->blending = r.byte();
        tex->wrap_s = r.byte();
        tex->wrap_t = r.byte();
        tex->level_filter = r.byte();
        tex->image_filter = r.byte();
        if (!in_set(tex->blending, M3G_FUNC_ADD, M3G_FUNC_REPLACE) ||
            !in_set(tex->wrap_s, M3G_WRAP_CLAMP, M3G_WRAP_REPEAT) ||
            !in_set(tex->wrap_t, M3G_WRAP_CLAMP, M3G_WRAP_REPEAT) ||
            !in_set(tex->level_filter, M3G_FILTER_BASE_LEVEL, M3G_FILTER_NEAREST) ||
            !in_set(tex->image_filter, M3G_FILTER_LINEAR, M3G_FILTER_NEAREST))
            r.bad = true;
        break;
    }
    case M3G_SPRITE3D: {
        auto* s = fresh<M3gSprite3D>(type);
        if (!s || !read_node(t, r, s)) {
            o = s;
            break;
        }
        M3gImage2D* img = m3g_loadRefAs<M3gImage2D>(t, r, M3G_IMAGE2D);
        M3gAppearance* app = m3g_loadRefAs<M3gAppearance>(t, r, M3G_APPEARANCE);
        if (!img) r.bad = true;
        m3g_assign(&s->image, img);
        m3g_assign(&s->appearance, app);
        s->scaled = r.boolean();
        for (s32& v : s->crop)
            v = r.s32le();
        o = s;
        break;
    }
    case M3G_VERTEX_BUFFER: {
        M3gVertexBuffer* vb = m3g_vertexBufferCreate();
        if (!vb || !read_object3d(t, r, vb)) {
            o = vb;
            break;
        }
        o = vb;
        vb->default_color = r.rgba();
        M3gVertexArray* pos = m3g_loadRefAs<M3gVertexArray>(t, r, M3G_VERTEX_ARRAY);
        float bias[3] = {r.f32(), r.f32(), r.f32()};
        float scale = r.f32();
        if (!r.bad && pos && !m3g_vertexBufferSetPositions(vb, pos, scale, 3, bias)) r.bad = true;
        M3gVertexArray* normals = m3g_loadRefAs<M3gVertexArray>(t, r, M3G_VERTEX_ARRAY);
        M3gVertexArray* colors = m3g_loadRefAs<M3gVertexArray>(t, r, M3G_VERTEX_ARRAY);
        u32 n = pos ? pos->vertex_count : 0;
        auto fits = [&](M3gVertexArray* a, u32 comps_lo, u32 comps_hi) {
            return !a || (a->vertex_count == n && in_set(a->component_count, comps_lo, comps_hi));
        };
        if (!fits(normals, 3, 3) || !fits(colors, 3, 4) || (colors && colors->component_size != 1))
            r.bad = true;
        m3g_assign(&vb->normals, normals);
        m3g_assign(&vb->colors, colors);
        u32 units = r.count(20);
        if (units > kM3gTextureUnits) r.bad = true;
        for (u32 i = 0; i < units && !r.bad; i++) {
            M3gVertexArray* tc = m3g_loadRefAs<M3gVertexArray>(t, r, M3G_VERTEX_ARRAY);
            for (float& b : vb->tex_bias[i])
                b = r.f32();
            vb->tex_scale[i] = r.f32();
            if (!fits(tc, 2, 3)) r.bad = true;
            m3g_assign(&vb->texcoords[i], tc);
        }
        break;
    }
    default:
        r.bad = true;
        return nullptr;
    }
    if (o && r.bad) {
        m3g_unref(o);
        return nullptr;
    }
    if (!o && m3g_lastError() != M3G_E_NO_MEMORY) r.bad = true;
    return o;
}
