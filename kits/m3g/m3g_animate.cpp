// Keyframe sequences, animation controllers and tracks, and the animation of a scene at a time.
#include "kits/m3g/m3g_engine.h"

#include <cmath>

namespace {

constexpr u32 kMaxComponents = 16;

// Sums of the weighted values of one property of one object.
struct Accumulator {
    float value[kMaxComponents];
    float weight;
    u32 components;
};

float unpack(u32 argb, int shift) {
    return float((argb >> shift) & 0xFF) / 255.0f;
}

// A colour channel of 0..1 as a byte (NaN as 0).
u32 byte_of(float v) {
    if (!(v > 0)) return 0;
    return v >= 1 ? 255 : u32(v * 255.0f + 0.5f);
}

u32 pack(const float* rgb, u32 alpha_byte) {
    return alpha_byte << 24 | byte_of(rgb[0]) << 16 | byte_of(rgb[1]) << 8 | byte_of(rgb[2]);
}

// The keyframe before (dir < 0) or after k in the valid range and the time between the two;
// false at the ends of a sequence that does not loop, where a spline's tangent is zero.
bool neighbour(const M3gKeyframeSequence* s, u32 k, int dir, u32 first, u32 last, bool loops,
               u32* out, float* gap) {
    float d = float(s->duration);
    if (dir < 0) {
        if (k > first)
            *out = k - 1;
        else if (loops)
            *out = last;
        else
            return false;
        *gap = float(s->times[k]) - float(s->times[*out]) + (k > first ? 0 : d);
    } else {
        if (k < last)
            *out = k + 1;
        else if (loops)
            *out = first;
        else
            return false;
        *gap = float(s->times[*out]) - float(s->times[k]) + (k < last ? 0 : d);
    }
    return true;
}

// A Catmull-Rom segment from keyframe a to b at u, its tangents scaled for keyframes that are
// not evenly spaced: the outgoing one at a by 2·seg / (before + seg), the incoming one at b by
// 2·seg / (seg + after).
void spline(const M3gKeyframeSequence* s, u32 a, u32 b, float seg, float u, u32 first, u32 last,
            bool loops, float* out) {
    u32 n = s->component_count, pa = a, nb = b;
    float before = 0, after = 0;
    bool has_before = neighbour(s, a, -1, first, last, loops, &pa, &before);
    bool has_after = neighbour(s, b, 1, first, last, loops, &nb, &after);
    float fa = has_before && before + seg > 0 ? 2 * seg / (before + seg) : 0;
    float fb = has_after && seg + after > 0 ? 2 * seg / (seg + after) : 0;
    const float* v = s->values;
    float u2 = u * u, u3 = u2 * u;
    float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
    for (u32 c = 0; c < n; c++) {
        float ta = has_before ? fa * 0.5f * (v[b * n + c] - v[pa * n + c]) : 0;
        float tb = has_after ? fb * 0.5f * (v[nb * n + c] - v[a * n + c]) : 0;
        out[c] = h00 * v[a * n + c] + h10 * ta + h01 * v[b * n + c] + h11 * tb;
    }
}

// Quaternions x, y, z, w: the product, the conjugate (the inverse of a unit one), the logarithm
// of a unit quaternion (half its angle times its axis) and the exponential of such a vector.
void quat_mul(const float* a, const float* b, float* out) {
    float x = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
    float y = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
    float z = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
    float w = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

void quat_log(const float* q, float* out3) {
    float s = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    float half = std::atan2(s, q[3]);
    float f = s > 1e-7f ? half / s : 1;
    for (int i = 0; i < 3; i++)
        out3[i] = q[i] * f;
}

void quat_exp(const float* v3, float* out) {
    float half = std::sqrt(v3[0] * v3[0] + v3[1] * v3[1] + v3[2] * v3[2]);
    float f = half > 1e-7f ? std::sin(half) / half : 1;
    for (int i = 0; i < 3; i++)
        out[i] = v3[i] * f;
    out[3] = std::cos(half);
}

// log(a⁻¹ b): the turn from a to b, b taken on a's side of the sphere.
void quat_step(const float* a, const float* b, float* out3) {
    float ia[4] = {-a[0], -a[1], -a[2], a[3]}, d[4];
    quat_mul(ia, b, d);
    if (d[3] < 0)
        for (float& c : d)
            c = -c;
    quat_log(d, out3);
}

// A unit copy of keyframe k's quaternion.
void key_quat(const M3gKeyframeSequence* s, u32 k, float* q) {
    for (int i = 0; i < 4; i++)
        q[i] = s->values[k * 4 + i];
    m3g_quatNormalize(q);
}

// Spherical quadrangle interpolation from keyframe a to b at u: slerp(slerp(qa, qb, u),
// slerp(A, B, u), 2u(1 - u)), with the inner quaternions made from tangents in the logarithm
// space like the spline's: the tangent at a key is the mean of its turns from the key before and
// to the key after, scaled for uneven spacing as the spline scales it, and zero at the ends of a
// sequence that does not loop. A = qa exp((Ta - log(qa⁻¹ qb)) / 2) and
// B = qb exp((log(qa⁻¹ qb) - Tb) / 2).
void squad(const M3gKeyframeSequence* s, u32 a, u32 b, float seg, float u, u32 first, u32 last,
           bool loops, float* out) {
    u32 pa = a, nb = b;
    float before = 0, after = 0;
    bool has_before = neighbour(s, a, -1, first, last, loops, &pa, &before);
    bool has_after = neighbour(s, b, 1, first, last, loops, &nb, &after);
    float qa[4], qb[4];
    key_quat(s, a, qa);
    key_quat(s, b, qb);
    if (qa[0] * qb[0] + qa[1] * qb[1] + qa[2] * qb[2] + qa[3] * qb[3] < 0)
        for (float& c : qb)
            c = -c;
    float step[3], ta[3] = {0, 0, 0}, tb[3] = {0, 0, 0};
    quat_step(qa, qb, step);
    if (has_before && before + seg > 0) {
        float qp[4], in[3];
        key_quat(s, pa, qp);
        quat_step(qp, qa, in);
        float f = 2 * seg / (before + seg);
        for (int i = 0; i < 3; i++)
            ta[i] = f * 0.5f * (in[i] + step[i]);
    }
    if (has_after && seg + after > 0) {
        float qn[4], outward[3];
        key_quat(s, nb, qn);
        quat_step(qb, qn, outward);
        float f = 2 * seg / (seg + after);
        for (int i = 0; i < 3; i++)
            tb[i] = f * 0.5f * (step[i] + outward[i]);
    }
    float va[3], vb[3], ea[4], eb[4], inner_a[4], inner_b[4];
    for (int i = 0; i < 3; i++) {
        va[i] = 0.5f * (ta[i] - step[i]);
        vb[i] = 0.5f * (step[i] - tb[i]);
    }
    quat_exp(va, ea);
    quat_exp(vb, eb);
    quat_mul(qa, ea, inner_a);
    quat_mul(qb, eb, inner_b);
    float outer[4], inner[4];
    m3g_quatSlerp(outer, qa, qb, u);
    m3g_quatSlerp(inner, inner_a, inner_b, u);
    m3g_quatSlerp(out, outer, inner, 2 * u * (1 - u));
}

// The sequence's value at a sequence time.
void sample(const M3gKeyframeSequence* s, float t, float* out) {
    u32 n = s->component_count;
    if (s->repeat_mode == M3G_REPEAT_LOOP && s->duration > 0) {
        t = std::fmod(t, float(s->duration));
        if (t < 0) t += float(s->duration);
    }
    u32 first = s->valid_first, last = s->valid_last;
    if (last >= s->keyframe_count) last = s->keyframe_count - 1;
    if (first > last) first = last;
    const float* v = s->values;
    float t_first = float(s->times[first]), t_last = float(s->times[last]);
    // A looping sequence goes on from its last keyframe to the first one again, which comes
    // back one duration later.
    bool wraps = s->repeat_mode == M3G_REPEAT_LOOP && s->duration > 0 && first != last &&
                 t_last - t_first < float(s->duration);
    u32 from, to;
    float t0, t1;
    if (t < t_first || t >= t_last) {
        if (!wraps) {
            u32 k = t < t_first ? first : last;
            for (u32 c = 0; c < n; c++)
                out[c] = v[k * n + c];
            return;
        }
        from = last;
        to = first;
        t0 = t >= t_last ? t_last : t_last - float(s->duration);
        t1 = t >= t_last ? t_first + float(s->duration) : t_first;
    } else {
        u32 k = first;
        while (k < last && float(s->times[k + 1]) <= t)
            k++;
        from = k;
        to = k + 1;
        t0 = float(s->times[k]);
        t1 = float(s->times[k + 1]);
    }
    float u = t1 > t0 ? (t - t0) / (t1 - t0) : 0;
    if (s->interpolation == M3G_INTERP_STEP) u = 0;
    if (s->interpolation == M3G_INTERP_SPLINE) {
        spline(s, from, to, t1 - t0, u, first, last, wraps, out);
        return;
    }
    if (s->interpolation == M3G_INTERP_SQUAD && n == 4) {
        squad(s, from, to, t1 - t0, u, first, last, wraps, out);
        return;
    }
    if (s->interpolation == M3G_INTERP_SLERP && n == 4) {
        m3g_quatSlerp(out, v + from * n, v + to * n, u);
        return;
    }
    for (u32 c = 0; c < n; c++)
        out[c] = v[from * n + c] * (1 - u) + v[to * n + c] * u;
}

bool active(const M3gAnimationController* c, s32 world_time) {
    if (c->active_start == c->active_end) return true;
    return world_time >= c->active_start && world_time < c->active_end;
}

void apply(M3gObject* o, u32 property, const Accumulator& a) {
    const float* v = a.value;
    auto node = m3g_isA(o, M3G_NODE_BASE) ? static_cast<M3gNode*>(o) : nullptr;
    auto tr = m3g_isA(o, M3G_TRANSFORMABLE_BASE) ? static_cast<M3gTransformable*>(o) : nullptr;
    switch (property) {
    case M3G_ANIM_TRANSLATION:
        if (tr && a.components >= 3)
            for (int i = 0; i < 3; i++)
                tr->translation[i] = v[i];
        break;
    case M3G_ANIM_SCALE:
        if (tr)
            for (int i = 0; i < 3; i++)
                tr->scale[i] = a.components >= 3 ? v[i] : v[0];
        break;
    case M3G_ANIM_ORIENTATION:
        if (tr && a.components == 4) {
            for (int i = 0; i < 4; i++)
                tr->orientation[i] = v[i];
            m3g_quatNormalize(tr->orientation);
        }
        break;
    case M3G_ANIM_ALPHA:
        if (node) node->alpha_factor = float(byte_of(v[0])) / 255.0f;
        if (o->class_code == M3G_MATERIAL) {
            M3gMaterial* m = static_cast<M3gMaterial*>(o);
            m->diffuse = (m->diffuse & 0xFFFFFF) | byte_of(v[0]) << 24;
        }
        break;
    case M3G_ANIM_VISIBILITY:
        if (node) node->rendering = v[0] >= 0.5f;
        break;
    case M3G_ANIM_PICKABILITY:
        if (node) node->picking = v[0] >= 0.5f;
        break;
    case M3G_ANIM_INTENSITY:
        if (o->class_code == M3G_LIGHT) static_cast<M3gLight*>(o)->intensity = v[0];
        break;
    case M3G_ANIM_COLOR:
        if (a.components < 3) break;
        if (o->class_code == M3G_LIGHT) static_cast<M3gLight*>(o)->color = pack(v, 0);
        if (o->class_code == M3G_FOG) static_cast<M3gFog*>(o)->color = pack(v, 0);
        if (o->class_code == M3G_BACKGROUND) {
            M3gBackground* b = static_cast<M3gBackground*>(o);
            b->color = pack(v, a.components >= 4 ? byte_of(v[3]) : b->color >> 24);
        }
        break;
    case M3G_ANIM_DIFFUSE_COLOR:
        if (o->class_code == M3G_MATERIAL && a.components >= 3) {
            M3gMaterial* m = static_cast<M3gMaterial*>(o);
            m->diffuse = pack(v, a.components >= 4 ? byte_of(v[3]) : m->diffuse >> 24);
        }
        break;
    case M3G_ANIM_AMBIENT_COLOR:
        if (o->class_code == M3G_MATERIAL && a.components >= 3)
            static_cast<M3gMaterial*>(o)->ambient = pack(v, 0);
        break;
    case M3G_ANIM_EMISSIVE_COLOR:
        if (o->class_code == M3G_MATERIAL && a.components >= 3)
            static_cast<M3gMaterial*>(o)->emissive = pack(v, 0);
        break;
    case M3G_ANIM_SPECULAR_COLOR:
        if (o->class_code == M3G_MATERIAL && a.components >= 3)
            static_cast<M3gMaterial*>(o)->specular = pack(v, 0);
        break;
    case M3G_ANIM_SHININESS:
        if (o->class_code == M3G_MATERIAL) static_cast<M3gMaterial*>(o)->shininess = v[0];
        break;
    case M3G_ANIM_DENSITY:
        if (o->class_code == M3G_FOG) static_cast<M3gFog*>(o)->density = v[0];
        break;
    case M3G_ANIM_FIELD_OF_VIEW:
        if (o->class_code == M3G_CAMERA) static_cast<M3gCamera*>(o)->fovy = v[0];
        break;
    case M3G_ANIM_NEAR_DISTANCE:
        if (o->class_code == M3G_CAMERA) static_cast<M3gCamera*>(o)->near_plane = v[0];
        if (o->class_code == M3G_FOG) static_cast<M3gFog*>(o)->near_distance = v[0];
        break;
    case M3G_ANIM_FAR_DISTANCE:
        if (o->class_code == M3G_CAMERA) static_cast<M3gCamera*>(o)->far_plane = v[0];
        if (o->class_code == M3G_FOG) static_cast<M3gFog*>(o)->far_distance = v[0];
        break;
    case M3G_ANIM_SPOT_ANGLE:
        if (o->class_code == M3G_LIGHT) static_cast<M3gLight*>(o)->spot_angle = v[0];
        break;
    case M3G_ANIM_SPOT_EXPONENT:
        if (o->class_code == M3G_LIGHT) static_cast<M3gLight*>(o)->spot_exponent = v[0];
        break;
    case M3G_ANIM_MORPH_WEIGHTS:
        if (o->class_code == M3G_MORPHING_MESH) {
            M3gMorphingMesh* m = static_cast<M3gMorphingMesh*>(o);
            for (u32 i = 0; i < m->target_count; i++)
                m->weights[i] = i < a.components ? v[i] : 0;
        }
        break;
    default:
        break;
    }
}

// Applies the object's own tracks at the world time.
void animate_one(M3gObject* o, s32 world_time) {
    u32 done = 0; // tracks already folded into an earlier property's sum
    for (u32 i = 0; i < o->track_count && i < 32; i++) {
        if (done & (1u << i)) continue;
        u32 property = o->tracks[i]->property;
        Accumulator acc{};
        for (u32 j = i; j < o->track_count && j < 32; j++) {
            M3gAnimationTrack* t = o->tracks[j];
            if (t->property != property) continue;
            done |= 1u << j;
            M3gAnimationController* c = t->controller;
            M3gKeyframeSequence* s = t->sequence;
            if (!c || !s || !active(c, world_time) || c->weight == 0 || !s->keyframe_count)
                continue;
            float seq_time = c->ref_sequence_time +
                             c->speed * float(double(world_time) - double(c->ref_world_time));
            float value[kMaxComponents];
            u32 n = s->component_count < kMaxComponents ? s->component_count : kMaxComponents;
            sample(s, seq_time, value);
            for (u32 k = 0; k < n; k++)
                acc.value[k] += c->weight * value[k];
            acc.weight += c->weight;
            acc.components = n;
        }
        if (acc.weight <= 0) continue;
        if (property == M3G_ANIM_ORIENTATION) m3g_quatNormalize(acc.value);
        apply(o, property, acc);
    }
}

void animate_tree(M3gObject* o, s32 world_time, u32 depth) {
    if (!o || depth > 64) return;
    animate_one(o, world_time);
    auto each = [&](M3gObject* child) { animate_tree(child, world_time, depth + 1); };
    if (m3g_isA(o, M3G_GROUP)) {
        M3gGroup* g = static_cast<M3gGroup*>(o);
        for (u32 i = 0; i < g->child_count; i++)
            each(g->children[i]);
    }
    if (m3g_isA(o, M3G_MESH)) {
        M3gMesh* m = static_cast<M3gMesh*>(o);
        for (u32 i = 0; i < m->submesh_count; i++)
            each(m->appearances[i]);
    }
    switch (o->class_code) {
    case M3G_WORLD:
        each(static_cast<M3gWorld*>(o)->background);
        break;
    case M3G_SKINNED_MESH:
        each(static_cast<M3gSkinnedMesh*>(o)->skeleton);
        break;
    case M3G_SPRITE3D:
        each(static_cast<M3gSprite3D*>(o)->appearance);
        break;
    case M3G_APPEARANCE: {
        M3gAppearance* a = static_cast<M3gAppearance*>(o);
        each(a->material);
        each(a->fog);
        for (M3gTexture2D* t : a->textures)
            each(t);
        break;
    }
    default:
        break;
    }
}

} // namespace

M3gKeyframeSequence* m3g_sequenceCreate(u32 keyframes, u32 components, u32 interpolation) {
    // Slerp and squad turn quaternions, so they take four components.
    bool quaternion = interpolation == M3G_INTERP_SLERP || interpolation == M3G_INTERP_SQUAD;
    if (keyframes < 1 || keyframes > 65535 || components < 1 || components > 255 ||
        interpolation < M3G_INTERP_LINEAR || interpolation > M3G_INTERP_STEP ||
        (quaternion && components != 4)) {
        m3g_setError(M3G_E_ARGUMENT);
        return nullptr;
    }
    auto* s = static_cast<M3gKeyframeSequence*>(
        m3g_newObject(M3G_KEYFRAME_SEQUENCE, sizeof(M3gKeyframeSequence)));
    if (!s) return nullptr;
    s->interpolation = interpolation;
    s->repeat_mode = M3G_REPEAT_CONSTANT;
    s->keyframe_count = keyframes;
    s->component_count = components;
    s->valid_last = keyframes - 1;
    s->times = static_cast<s32*>(m3g_allocZero(keyframes * 4));
    s->values = static_cast<float*>(m3g_allocZero(keyframes * components * 4));
    if (!s->times || !s->values) {
        m3g_unref(s);
        m3g_setError(M3G_E_NO_MEMORY);
        return nullptr;
    }
    return s;
}

M3gAnimationTrack* m3g_trackCreate(M3gKeyframeSequence* s, u32 property) {
    if (!s) {
        m3g_setError(M3G_E_NULL);
        return nullptr;
    }
    if (property < M3G_ANIM_ALPHA || property > M3G_ANIM_VISIBILITY) {
        m3g_setError(M3G_E_ARGUMENT);
        return nullptr;
    }
    auto* t = static_cast<M3gAnimationTrack*>(
        m3g_newObject(M3G_ANIMATION_TRACK, sizeof(M3gAnimationTrack)));
    if (!t) return nullptr;
    m3g_assign(&t->sequence, s);
    t->property = property;
    return t;
}

bool m3g_animate(M3gObject* o, s32 world_time) {
    if (!o) {
        m3g_setError(M3G_E_NULL);
        return false;
    }
    animate_tree(o, world_time, 0);
    return true;
}

float m3g_colorChannel(u32 argb, int shift) {
    return unpack(argb, shift);
}
