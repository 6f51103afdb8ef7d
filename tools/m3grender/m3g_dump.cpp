#include "tools/m3grender/m3g_dump.h"

namespace {

const char* class_name(u32 c) {
    static const char* names[] = {"None",
                                  "AnimationController",
                                  "AnimationTrack",
                                  "Appearance",
                                  "Background",
                                  "Camera",
                                  "CompositingMode",
                                  "Fog",
                                  "PolygonMode",
                                  "Group",
                                  "Image2D",
                                  "TriangleStripArray",
                                  "Light",
                                  "Material",
                                  "Mesh",
                                  "MorphingMesh",
                                  "SkinnedMesh",
                                  "Texture2D",
                                  "Sprite3D",
                                  "KeyframeSequence",
                                  "VertexArray",
                                  "VertexBuffer",
                                  "World"};
    return c < sizeof names / sizeof names[0] ? names[c] : "Other";
}

long at(const M3gLoader* l, const void* o) {
    if (!o) return -1;
    for (u32 i = 0; i < m3g_loaderObjectCount(l); i++)
        if (m3g_loaderObject(l, i) == o) return long(i);
    return -2;
}

void floats(FILE* out, const char* name, const float* v, int n) {
    std::fprintf(out, " %s=", name);
    for (int i = 0; i < n; i++)
        std::fprintf(out, "%s%.6g", i ? "," : "", double(v[i]));
}

void node(FILE* out, const M3gNode* n) {
    floats(out, "translation", n->translation, 3);
    floats(out, "scale", n->scale, 3);
    floats(out, "orientation", n->orientation, 4);
    std::fprintf(out, " rendering=%d picking=%d alpha=%.6g scope=%u", n->rendering, n->picking,
                 double(n->alpha_factor), n->scope);
}

} // namespace

void m3g_dumpObject(FILE* out, const M3gLoader* l, const M3gObject* o) {
    std::fprintf(out, "%ld %s user=%u tracks=", at(l, o), class_name(o->class_code), o->user_id);
    for (u32 i = 0; i < o->track_count; i++)
        std::fprintf(out, "%s%ld", i ? "," : "", at(l, o->tracks[i]));
    if (m3g_isA(o, M3G_NODE_BASE)) node(out, static_cast<const M3gNode*>(o));
    switch (o->class_code) {
    case M3G_WORLD:
    case M3G_GROUP: {
        auto* g = static_cast<const M3gGroup*>(o);
        std::fprintf(out, " children=");
        for (u32 i = 0; i < g->child_count; i++)
            std::fprintf(out, "%s%ld", i ? "," : "", at(l, g->children[i]));
        if (o->class_code == M3G_WORLD) {
            auto* w = static_cast<const M3gWorld*>(o);
            std::fprintf(out, " camera=%ld background=%ld", at(l, w->active_camera),
                         at(l, w->background));
        }
        break;
    }
    case M3G_CAMERA: {
        auto* c = static_cast<const M3gCamera*>(o);
        std::fprintf(out, " projection=%u", c->projection);
        float p[4] = {c->fovy, c->aspect, c->near_plane, c->far_plane};
        floats(out, "params", p, 4);
        break;
    }
    case M3G_LIGHT: {
        auto* li = static_cast<const M3gLight*>(o);
        std::fprintf(out, " mode=%u color=%06x", li->mode, li->color);
        floats(out, "intensity", &li->intensity, 1);
        floats(out, "attenuation", li->attenuation, 3);
        break;
    }
    case M3G_BACKGROUND: {
        auto* b = static_cast<const M3gBackground*>(o);
        std::fprintf(out, " color=%08x image=%ld crop=%d,%d,%d,%d depth_clear=%d color_clear=%d",
                     b->color, at(l, b->image), b->crop[0], b->crop[1], b->crop[2], b->crop[3],
                     b->depth_clear, b->color_clear);
        break;
    }
    case M3G_MATERIAL: {
        auto* m = static_cast<const M3gMaterial*>(o);
        std::fprintf(out, " ambient=%06x diffuse=%08x emissive=%06x specular=%06x", m->ambient,
                     m->diffuse, m->emissive, m->specular);
        floats(out, "shininess", &m->shininess, 1);
        std::fprintf(out, " tracking=%d", m->vertex_color_tracking);
        break;
    }
    case M3G_COMPOSITING_MODE: {
        auto* c = static_cast<const M3gCompositingMode*>(o);
        std::fprintf(out, " depth_test=%d depth_write=%d color_write=%d blending=%u threshold=%.6g",
                     c->depth_test, c->depth_write, c->color_write, c->blending,
                     double(c->alpha_threshold));
        break;
    }
    case M3G_POLYGON_MODE: {
        auto* p = static_cast<const M3gPolygonMode*>(o);
        std::fprintf(out, " culling=%u shading=%u winding=%u", p->culling, p->shading, p->winding);
        break;
    }
    case M3G_FOG: {
        auto* f = static_cast<const M3gFog*>(o);
        std::fprintf(out, " mode=%u color=%06x", f->mode, f->color);
        float p[3] = {f->density, f->near_distance, f->far_distance};
        floats(out, "params", p, 3);
        break;
    }
    case M3G_APPEARANCE: {
        auto* a = static_cast<const M3gAppearance*>(o);
        std::fprintf(out,
                     " layer=%d compositing=%ld fog=%ld polygon=%ld material=%ld textures=%ld,%ld",
                     a->layer, at(l, a->compositing), at(l, a->fog), at(l, a->polygon),
                     at(l, a->material), at(l, a->textures[0]), at(l, a->textures[1]));
        break;
    }
    case M3G_IMAGE2D: {
        auto* img = static_cast<const M3gImage2D*>(o);
        std::fprintf(out, " format=%u width=%u height=%u mutable=%d colour=", img->format,
                     img->width, img->height, img->is_mutable);
        for (u32 i = 0; i < img->width * img->height; i++)
            std::fprintf(out, "%s%04x", i ? "," : "", img->colour[i]);
        std::fprintf(out, " alpha=");
        for (u32 i = 0; i < img->width * img->height; i++)
            std::fprintf(out, "%s%02x", i ? "," : "", img->alpha[i]);
        break;
    }
    case M3G_TEXTURE2D: {
        auto* t = static_cast<const M3gTexture2D*>(o);
        std::fprintf(out, " image=%ld blend_color=%06x blending=%u wrap=%u,%u filter=%u,%u",
                     at(l, t->image), t->blend_color, t->blending, t->wrap_s, t->wrap_t,
                     t->level_filter, t->image_filter);
        break;
    }
    case M3G_VERTEX_ARRAY: {
        auto* v = static_cast<const M3gVertexArray*>(o);
        std::fprintf(out, " size=%u components=%u vertices=%u values=", v->component_size,
                     v->component_count, v->vertex_count);
        for (u32 i = 0; i < v->vertex_count * v->component_count; i++)
            std::fprintf(out, "%s%d", i ? "," : "",
                         v->component_size == 1 ? int(static_cast<const s8*>(v->data)[i])
                                                : int(static_cast<const s16*>(v->data)[i]));
        break;
    }
    case M3G_VERTEX_BUFFER: {
        auto* vb = static_cast<const M3gVertexBuffer*>(o);
        std::fprintf(out,
                     " default_color=%08x positions=%ld normals=%ld colors=%ld texcoords=%ld,%ld",
                     vb->default_color, at(l, vb->positions), at(l, vb->normals), at(l, vb->colors),
                     at(l, vb->texcoords[0]), at(l, vb->texcoords[1]));
        floats(out, "scale", &vb->position_scale, 1);
        floats(out, "bias", vb->position_bias, 3);
        break;
    }
    case M3G_TRIANGLE_STRIP_ARRAY: {
        auto* t = static_cast<const M3gTriangleStripArray*>(o);
        std::fprintf(out, " indices=");
        for (u32 i = 0; i < t->index_count; i++)
            std::fprintf(out, "%s%u", i ? "," : "", t->indices[i]);
        std::fprintf(out, " strips=");
        for (u32 i = 0; i < t->strip_count; i++)
            std::fprintf(out, "%s%u", i ? "," : "", t->strips[i]);
        break;
    }
    case M3G_MESH:
    case M3G_MORPHING_MESH:
    case M3G_SKINNED_MESH: {
        auto* m = static_cast<const M3gMesh*>(o);
        std::fprintf(out, " vertices=%ld submeshes=", at(l, m->vertices));
        for (u32 i = 0; i < m->submesh_count; i++)
            std::fprintf(out, "%s%ld:%ld", i ? "," : "", at(l, m->index_buffers[i]),
                         at(l, m->appearances[i]));
        break;
    }
    case M3G_SPRITE3D: {
        auto* s = static_cast<const M3gSprite3D*>(o);
        std::fprintf(out, " image=%ld appearance=%ld scaled=%d crop=%d,%d,%d,%d", at(l, s->image),
                     at(l, s->appearance), s->scaled, s->crop[0], s->crop[1], s->crop[2],
                     s->crop[3]);
        break;
    }
    case M3G_KEYFRAME_SEQUENCE: {
        auto* s = static_cast<const M3gKeyframeSequence*>(o);
        std::fprintf(out,
                     " interpolation=%u repeat=%u duration=%u valid=%u,%u components=%u times=",
                     s->interpolation, s->repeat_mode, s->duration, s->valid_first, s->valid_last,
                     s->component_count);
        for (u32 i = 0; i < s->keyframe_count; i++)
            std::fprintf(out, "%s%d", i ? "," : "", s->times[i]);
        floats(out, "values", s->values, int(s->keyframe_count * s->component_count));
        break;
    }
    case M3G_ANIMATION_CONTROLLER: {
        auto* c = static_cast<const M3gAnimationController*>(o);
        std::fprintf(out, " speed=%.6g weight=%.6g active=%d,%d ref=%.6g,%d", double(c->speed),
                     double(c->weight), c->active_start, c->active_end,
                     double(c->ref_sequence_time), c->ref_world_time);
        break;
    }
    case M3G_ANIMATION_TRACK: {
        auto* t = static_cast<const M3gAnimationTrack*>(o);
        std::fprintf(out, " sequence=%ld controller=%ld property=%u", at(l, t->sequence),
                     at(l, t->controller), t->property);
        break;
    }
    default:
        break;
    }
    std::fprintf(out, "\n");
}
