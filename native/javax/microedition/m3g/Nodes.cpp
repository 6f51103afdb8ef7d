// Natives of the scene graph's nodes: Node, Group (children and picking), World, Camera and
// Transformable.
#include "native/javax/microedition/m3g/m3g_jni.h"
#include "native/stub_preamble.h"

#include <cmath>

namespace {

// Alignment targets: none, the reference's origin, or one of its axes.
constexpr u32 kNone = 144, kOrigin = 145, kZAxis = 148;

M3gTransform* transform_arg(JNIEnv* env, JniRef t, bool* ok) {
    return m3g_peerAs<M3gTransform>(env, t, kSlotTransform, M3G_TRANSFORM, ok);
}

// Writes the receiver's composite or own matrix into a Transform.
void put_matrix(ExecEnv* e, JniRef self, JniRef transform, bool composite) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* t = m3g_self<M3gTransformable>(env, self, kSlotObject3D, M3G_TRANSFORMABLE_BASE, &ok);
    auto* out = transform_arg(env, transform, &ok);
    if (!ok) return;
    m3g_call(env, [&] {
        if (!out) return m3g_fail(M3G_E_NULL);
        if (composite) {
            m3g_composite(t, out->m);
        } else if (t->has_matrix) {
            for (int i = 0; i < 16; i++)
                out->m[i] = t->matrix[i];
        } else {
            m3g_matIdentity(out->m);
        }
        return true;
    });
}

// Picking through the engine: false without a hit (no error), raising on an error.
bool pick(JNIEnv* env, M3gGroup* g, JniRef ray_object, bool* ok,
          bool (*run)(M3gGroup*, M3gRayIntersection*, const void*), const void* what) {
    auto* ri = m3g_peerAs<M3gRayIntersection>(env, ray_object, kSlotRay, M3G_RAY_INTERSECTION, ok);
    if (!*ok) return false;
    m3g_lockEngine(env);
    m3g_clearError();
    bool hit = run(g, ri, what);
    u32 kind = m3g_lastError();
    m3g_unlockEngine(env);
    if (!hit && kind) m3g_raiseKind(env, kind);
    return hit;
}

struct RayPick {
    s32 scope;
    float origin[3], direction[3];
};

struct CameraPick {
    s32 scope;
    float x, y;
    M3gCamera* camera;
};

} // namespace

extern "C" float m3g_Node_getAlphaFactor(ExecEnv* e, JniRef self) {
    return m3g_get<M3gNode, float>(e, self, M3G_NODE_BASE,
                                   [](M3gNode* n) { return n->alpha_factor; });
}
NATIVE_JNI("javax/microedition/m3g/Node", "getAlphaFactor", "()F", m3g_Node_getAlphaFactor);

extern "C" s32 m3g_Node_getParent(ExecEnv* e, JniRef self) {
    return m3g_getObject<M3gNode>(e, self, M3G_NODE_BASE, [](M3gNode* n) { return n->parent; });
}
NATIVE_JNI("javax/microedition/m3g/Node", "getParentImpl", "()I", m3g_Node_getParent);

extern "C" s32 m3g_Node_getScope(ExecEnv* e, JniRef self) {
    return m3g_get<M3gNode, s32>(e, self, M3G_NODE_BASE, [](M3gNode* n) { return s32(n->scope); });
}
NATIVE_JNI("javax/microedition/m3g/Node", "getScope", "()I", m3g_Node_getScope);

extern "C" u8 m3g_Node_isPickingEnabled(ExecEnv* e, JniRef self) {
    return m3g_get<M3gNode, u8>(e, self, M3G_NODE_BASE, [](M3gNode* n) { return u8(n->picking); });
}
NATIVE_JNI("javax/microedition/m3g/Node", "isPickingEnabled", "()Z", m3g_Node_isPickingEnabled);

extern "C" u8 m3g_Node_isRenderingEnabled(ExecEnv* e, JniRef self) {
    return m3g_get<M3gNode, u8>(e, self, M3G_NODE_BASE,
                                [](M3gNode* n) { return u8(n->rendering); });
}
NATIVE_JNI("javax/microedition/m3g/Node", "isRenderingEnabled", "()Z", m3g_Node_isRenderingEnabled);

extern "C" void m3g_Node_setAlphaFactor(ExecEnv* e, JniRef self, float alpha) {
    m3g_set<M3gNode>(e, self, M3G_NODE_BASE, [&](M3gNode* n) {
        if (!(alpha >= 0 && alpha <= 1)) return m3g_fail(M3G_E_ARGUMENT);
        n->alpha_factor = alpha;
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Node", "setAlphaFactor", "(F)V", m3g_Node_setAlphaFactor);

extern "C" void m3g_Node_setPickingEnable(ExecEnv* e, JniRef self, u8 enable) {
    m3g_set<M3gNode>(e, self, M3G_NODE_BASE,
                     [&](M3gNode* n) { return (n->picking = enable), true; });
}
NATIVE_JNI("javax/microedition/m3g/Node", "setPickingEnable", "(Z)V", m3g_Node_setPickingEnable);

extern "C" void m3g_Node_setRenderingEnable(ExecEnv* e, JniRef self, u8 enable) {
    m3g_set<M3gNode>(e, self, M3G_NODE_BASE,
                     [&](M3gNode* n) { return (n->rendering = enable), true; });
}
NATIVE_JNI("javax/microedition/m3g/Node", "setRenderingEnable", "(Z)V",
           m3g_Node_setRenderingEnable);

extern "C" void m3g_Node_setScope(ExecEnv* e, JniRef self, s32 scope) {
    m3g_set<M3gNode>(e, self, M3G_NODE_BASE,
                     [&](M3gNode* n) { return (n->scope = u32(scope)), true; });
}
NATIVE_JNI("javax/microedition/m3g/Node", "setScope", "(I)V", m3g_Node_setScope);

// The matrix taking this node's coordinates to the target's; false when the two are not in one
// scene graph.
extern "C" u8 m3g_Node_getTransformTo(ExecEnv* e, JniRef self, JniRef target, JniRef transform) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* n = m3g_self<M3gNode>(env, self, kSlotObject3D, M3G_NODE_BASE, &ok);
    auto* to = m3g_peerAs<M3gNode>(env, target, kSlotObject3D, M3G_NODE_BASE, &ok);
    auto* out = transform_arg(env, transform, &ok);
    if (!ok) return 0;
    if (!to || !out) {
        m3g_raiseKind(env, M3G_E_NULL);
        return 0;
    }
    m3g_lockEngine(env);
    m3g_clearError();
    float m[16];
    bool connected = m3g_nodeTransformTo(n, to, m);
    u32 kind = m3g_lastError();
    if (connected)
        for (int i = 0; i < 16; i++)
            out->m[i] = m[i];
    m3g_unlockEngine(env);
    // Nodes of different scene graphs answer false; a singular matrix on the way raises.
    if (!connected && kind && kind != M3G_E_ARGUMENT) m3g_raiseKind(env, kind);
    return connected;
}
NATIVE_JNI("javax/microedition/m3g/Node", "getTransformTo",
           "(Ljavax/microedition/m3g/Node;Ljavax/microedition/m3g/Transform;)Z",
           m3g_Node_getTransformTo);

extern "C" void m3g_Node_setAlignment(ExecEnv* e, JniRef self, JniRef z_ref, s32 z_target,
                                      JniRef y_ref, s32 y_target) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* n = m3g_self<M3gNode>(env, self, kSlotObject3D, M3G_NODE_BASE, &ok);
    auto* zr = m3g_peerAs<M3gNode>(env, z_ref, kSlotObject3D, M3G_NODE_BASE, &ok);
    auto* yr = m3g_peerAs<M3gNode>(env, y_ref, kSlotObject3D, M3G_NODE_BASE, &ok);
    if (!ok) return;
    auto valid = [](s32 t) { return t >= s32(kNone) && t <= s32(kZAxis); };
    m3g_call(env, [&] {
        if (!valid(z_target) || !valid(y_target)) return m3g_fail(M3G_E_ARGUMENT);
        if ((zr == n || yr == n) || (z_target == y_target && z_target != s32(kNone) && zr == yr))
            return m3g_fail(M3G_E_ARGUMENT);
        n->z_target = u32(z_target);
        n->y_target = u32(y_target);
        m3g_assign(&n->z_reference, z_target == s32(kNone) ? nullptr : zr);
        m3g_assign(&n->y_reference, y_target == s32(kNone) ? nullptr : yr);
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Node", "setAlignmentImpl",
           "(Ljavax/microedition/m3g/Node;ILjavax/microedition/m3g/Node;I)V",
           m3g_Node_setAlignment);

// Turns the node so that its Z axis points at its Z reference's target and its Y axis towards
// its Y reference's (relative to the node's parent); the reference node given stands for a
// missing reference.
extern "C" void m3g_Node_align(ExecEnv* e, JniRef self, JniRef reference) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* n = m3g_self<M3gNode>(env, self, kSlotObject3D, M3G_NODE_BASE, &ok);
    auto* r = m3g_peerAs<M3gNode>(env, reference, kSlotObject3D, M3G_NODE_BASE, &ok);
    if (!ok) return;
    m3g_call(env, [&] {
        if (n->z_target == kNone && n->y_target == kNone) return true;
        const M3gNode* space = n->parent ? n->parent : n;
        // A target point or axis of the reference, in the parent's space, and the node's origin.
        auto target = [&](const M3gNode* ref, u32 which, float* out, bool* point) {
            static const float kV[4][4] = {{0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
            float m[16];
            if (!ref || !m3g_nodeTransformTo(ref, space, m)) return false;
            m3g_matApply(m, kV[which - kOrigin], out);
            *point = which == kOrigin;
            return true;
        };
        float origin[3] = {n->translation[0], n->translation[1], n->translation[2]};
        auto direction = [&](u32 which, M3gNode* ref, float* d) {
            float v[4];
            bool point = false;
            if (!target(ref ? ref : r, which, v, &point)) return false;
            for (int i = 0; i < 3; i++)
                d[i] = point ? v[i] - origin[i] : v[i];
            float len = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            if (!(len > 0)) return false;
            float inv = 1.0f / std::sqrt(len);
            for (int i = 0; i < 3; i++)
                d[i] *= inv;
            return true;
        };
        float z[3] = {0, 0, 1}, y[3] = {0, 1, 0};
        bool has_z = n->z_target != kNone, has_y = n->y_target != kNone;
        if (has_z && !direction(n->z_target, n->z_reference, z)) return m3g_fail(M3G_E_ARITHMETIC);
        if (has_y && !direction(n->y_target, n->y_reference, y)) return m3g_fail(M3G_E_ARITHMETIC);
        if (!has_z) {
            // Only Y given: the smallest turn of the current axes that takes Y there.
            z[0] = 0, z[1] = 0, z[2] = 1;
            if (std::fabs(y[2]) > 0.999f) z[0] = 1, z[2] = 0;
        }
        // x = y × z, then y = z × x makes the frame right-handed and orthonormal.
        float x[3] = {y[1] * z[2] - y[2] * z[1], y[2] * z[0] - y[0] * z[2],
                      y[0] * z[1] - y[1] * z[0]};
        float xl = x[0] * x[0] + x[1] * x[1] + x[2] * x[2];
        if (!(xl > 1e-12f)) {
            // Y along Z: any perpendicular Y will do.
            float up[3] = {0, 1, 0};
            if (std::fabs(z[1]) > 0.999f) up[1] = 0, up[0] = 1;
            x[0] = up[1] * z[2] - up[2] * z[1];
            x[1] = up[2] * z[0] - up[0] * z[2];
            x[2] = up[0] * z[1] - up[1] * z[0];
            xl = x[0] * x[0] + x[1] * x[1] + x[2] * x[2];
        }
        float inv = 1.0f / std::sqrt(xl);
        for (int i = 0; i < 3; i++)
            x[i] *= inv;
        if (has_z || !has_y) {
            y[0] = z[1] * x[2] - z[2] * x[1];
            y[1] = z[2] * x[0] - z[0] * x[2];
            y[2] = z[0] * x[1] - z[1] * x[0];
        } else {
            z[0] = x[1] * y[2] - x[2] * y[1];
            z[1] = x[2] * y[0] - x[0] * y[2];
            z[2] = x[0] * y[1] - x[1] * y[0];
        }
        // The quaternion of the rotation whose columns are x, y, z.
        float m00 = x[0], m11 = y[1], m22 = z[2], q[4];
        float trace = m00 + m11 + m22;
        if (trace > 0) {
            float s = std::sqrt(trace + 1) * 2;
            q[3] = s / 4;
            q[0] = (y[2] - z[1]) / s;
            q[1] = (z[0] - x[2]) / s;
            q[2] = (x[1] - y[0]) / s;
        } else if (m00 > m11 && m00 > m22) {
            float s = std::sqrt(1 + m00 - m11 - m22) * 2;
            q[3] = (y[2] - z[1]) / s;
            q[0] = s / 4;
            q[1] = (y[0] + x[1]) / s;
            q[2] = (z[0] + x[2]) / s;
        } else if (m11 > m22) {
            float s = std::sqrt(1 + m11 - m00 - m22) * 2;
            q[3] = (z[0] - x[2]) / s;
            q[0] = (y[0] + x[1]) / s;
            q[1] = s / 4;
            q[2] = (z[1] + y[2]) / s;
        } else {
            float s = std::sqrt(1 + m22 - m00 - m11) * 2;
            q[3] = (x[1] - y[0]) / s;
            q[0] = (z[0] + x[2]) / s;
            q[1] = (z[1] + y[2]) / s;
            q[2] = s / 4;
        }
        m3g_quatNormalize(q);
        for (int i = 0; i < 4; i++)
            n->orientation[i] = q[i];
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Node", "align", "(Ljavax/microedition/m3g/Node;)V",
           m3g_Node_align);

extern "C" s32 m3g_Group_getChildCount(ExecEnv* e, JniRef self) {
    return m3g_get<M3gGroup, s32>(e, self, M3G_GROUP,
                                  [](M3gGroup* g) { return s32(g->child_count); });
}
NATIVE_JNI("javax/microedition/m3g/Group", "getChildCount", "()I", m3g_Group_getChildCount);

extern "C" s32 m3g_Group_getChild(ExecEnv* e, JniRef self, s32 index) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* g = m3g_self<M3gGroup>(env, self, kSlotObject3D, M3G_GROUP, &ok);
    M3gNode* child = nullptr;
    if (!ok || !m3g_call(env, [&] {
            if (index < 0) return m3g_fail(M3G_E_INDEX);
            child = m3g_groupChild(g, u32(index));
            if (child) m3g_ref(child);
            return child != nullptr;
        }))
        return 0;
    return s32(m3g_handle(child));
}
NATIVE_JNI("javax/microedition/m3g/Group", "getChildImpl", "(I)I", m3g_Group_getChild);

extern "C" void m3g_Group_removeChild(ExecEnv* e, JniRef self, JniRef child) {
    m3g_setWith<M3gGroup, M3gNode>(
        e, self, M3G_GROUP, child, M3G_NODE_BASE,
        [](M3gGroup* g, M3gNode* c) { return !c || m3g_groupRemoveChild(g, c); });
}
NATIVE_JNI("javax/microedition/m3g/Group", "removeChild", "(Ljavax/microedition/m3g/Node;)V",
           m3g_Group_removeChild);

extern "C" u8 m3g_Group_pickRay(ExecEnv* e, JniRef self, s32 scope, float ox, float oy, float oz,
                                float dx, float dy, float dz, JniRef ray) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* g = m3g_self<M3gGroup>(env, self, kSlotObject3D, M3G_GROUP, &ok);
    if (!ok) return 0;
    RayPick what{scope, {ox, oy, oz}, {dx, dy, dz}};
    return pick(
        env, g, ray, &ok,
        [](M3gGroup* g, M3gRayIntersection* ri, const void* w) {
            auto* p = static_cast<const RayPick*>(w);
            return m3g_pickRay(g, u32(p->scope), p->origin, p->direction, ri);
        },
        &what);
}
NATIVE_JNI("javax/microedition/m3g/Group", "pickRay",
           "(IFFFFFFLjavax/microedition/m3g/RayIntersection;)Z", m3g_Group_pickRay);

extern "C" u8 m3g_Group_pickCamera(ExecEnv* e, JniRef self, s32 scope, float x, float y,
                                   JniRef camera, JniRef ray) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* g = m3g_self<M3gGroup>(env, self, kSlotObject3D, M3G_GROUP, &ok);
    auto* c = m3g_peerAs<M3gCamera>(env, camera, kSlotObject3D, M3G_CAMERA, &ok);
    if (!ok) return 0;
    CameraPick what{scope, x, y, c};
    return pick(
        env, g, ray, &ok,
        [](M3gGroup* g, M3gRayIntersection* ri, const void* w) {
            auto* p = static_cast<const CameraPick*>(w);
            return m3g_pickCamera(g, u32(p->scope), p->x, p->y, p->camera, ri);
        },
        &what);
}
NATIVE_JNI("javax/microedition/m3g/Group", "pickCamera",
           "(IFFLjavax/microedition/m3g/Camera;Ljavax/microedition/m3g/RayIntersection;)Z",
           m3g_Group_pickCamera);

extern "C" s32 m3g_World_getBackground(ExecEnv* e, JniRef self) {
    return m3g_getObject<M3gWorld>(e, self, M3G_WORLD, [](M3gWorld* w) { return w->background; });
}
NATIVE_JNI("javax/microedition/m3g/World", "getBackgroundImpl", "()I", m3g_World_getBackground);

extern "C" void m3g_Camera_setParallel(ExecEnv* e, JniRef self, float fovy, float aspect,
                                       float near_plane, float far_plane) {
    m3g_set<M3gCamera>(e, self, M3G_CAMERA, [&](M3gCamera* c) {
        if (!(fovy > 0 && aspect > 0) || near_plane == far_plane) return m3g_fail(M3G_E_ARGUMENT);
        c->projection = M3G_PROJ_PARALLEL;
        c->fovy = fovy;
        c->aspect = aspect;
        c->near_plane = near_plane;
        c->far_plane = far_plane;
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Camera", "setParallel", "(FFFF)V", m3g_Camera_setParallel);

extern "C" void m3g_Camera_setGeneric(ExecEnv* e, JniRef self, JniRef transform) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* c = m3g_self<M3gCamera>(env, self, kSlotObject3D, M3G_CAMERA, &ok);
    auto* t = transform_arg(env, transform, &ok);
    if (!ok) return;
    m3g_call(env, [&] {
        if (!t) return m3g_fail(M3G_E_NULL);
        c->projection = M3G_PROJ_GENERIC;
        for (int i = 0; i < 16; i++)
            c->generic[i] = t->m[i];
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Camera", "setGeneric", "(Ljavax/microedition/m3g/Transform;)V",
           m3g_Camera_setGeneric);

// The projection's kind, with its four parameters (field of view or height, aspect, near, far)
// in a float[] of 4 when one is given.
extern "C" s32 m3g_Camera_getProjectionArray(ExecEnv* e, JniRef self, JniRef params) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* c = m3g_self<M3gCamera>(env, self, kSlotObject3D, M3G_CAMERA, &ok);
    if (!ok) return 0;
    m3g_lockEngine(env);
    float v[4] = {c->fovy, c->aspect, c->near_plane, c->far_plane};
    s32 kind = s32(c->projection);
    m3g_unlockEngine(env);
    if (params && kind != s32(M3G_PROJ_GENERIC) && !m3g_putFloats(env, params, v, 4)) return 0;
    return kind;
}
NATIVE_JNI("javax/microedition/m3g/Camera", "getProjectionArray", "([F)I",
           m3g_Camera_getProjectionArray);

// The projection's kind, with its matrix in a Transform when one is given.
extern "C" s32 m3g_Camera_getProjectionTransform(ExecEnv* e, JniRef self, JniRef transform) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* c = m3g_self<M3gCamera>(env, self, kSlotObject3D, M3G_CAMERA, &ok);
    auto* t = transform_arg(env, transform, &ok);
    if (!ok) return 0;
    m3g_lockEngine(env);
    if (t) m3g_cameraProjection(c, 1, t->m);
    s32 kind = s32(c->projection);
    m3g_unlockEngine(env);
    return kind;
}
NATIVE_JNI("javax/microedition/m3g/Camera", "getProjectionTransform",
           "(Ljavax/microedition/m3g/Transform;)I", m3g_Camera_getProjectionTransform);

// Transformable: translation, orientation and scale, and the general matrix.
extern "C" void m3g_Transformable_getOrientation(ExecEnv* e, JniRef self, JniRef out) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* t = m3g_self<M3gTransformable>(env, self, kSlotObject3D, M3G_TRANSFORMABLE_BASE, &ok);
    if (!ok) return;
    float v[4];
    m3g_lockEngine(env);
    m3g_quatToAxisAngle(t->orientation, v);
    m3g_unlockEngine(env);
    m3g_putFloats(env, out, v, 4);
}
NATIVE_JNI("javax/microedition/m3g/Transformable", "getOrientation", "([F)V",
           m3g_Transformable_getOrientation);

namespace {

void get3(ExecEnv* e, JniRef self, JniRef out, float (M3gTransformable::*field)[3]) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* t = m3g_self<M3gTransformable>(env, self, kSlotObject3D, M3G_TRANSFORMABLE_BASE, &ok);
    if (!ok) return;
    float v[3];
    m3g_lockEngine(env);
    const float* f = t->*field;
    for (int i = 0; i < 3; i++)
        v[i] = f[i];
    m3g_unlockEngine(env);
    m3g_putFloats(env, out, v, 3);
}

} // namespace

extern "C" void m3g_Transformable_getScale(ExecEnv* e, JniRef self, JniRef out) {
    get3(e, self, out, &M3gTransformable::scale);
}
NATIVE_JNI("javax/microedition/m3g/Transformable", "getScale", "([F)V", m3g_Transformable_getScale);

extern "C" void m3g_Transformable_getTranslation(ExecEnv* e, JniRef self, JniRef out) {
    get3(e, self, out, &M3gTransformable::translation);
}
NATIVE_JNI("javax/microedition/m3g/Transformable", "getTranslation", "([F)V",
           m3g_Transformable_getTranslation);

extern "C" void m3g_Transformable_scale(ExecEnv* e, JniRef self, float sx, float sy, float sz) {
    m3g_set<M3gTransformable>(e, self, M3G_TRANSFORMABLE_BASE, [&](M3gTransformable* t) {
        t->scale[0] *= sx;
        t->scale[1] *= sy;
        t->scale[2] *= sz;
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Transformable", "scale", "(FFF)V", m3g_Transformable_scale);

extern "C" void m3g_Transformable_translate(ExecEnv* e, JniRef self, float tx, float ty, float tz) {
    m3g_set<M3gTransformable>(e, self, M3G_TRANSFORMABLE_BASE, [&](M3gTransformable* t) {
        t->translation[0] += tx;
        t->translation[1] += ty;
        t->translation[2] += tz;
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Transformable", "translate", "(FFF)V",
           m3g_Transformable_translate);

namespace {

// Multiplies the orientation by a rotation: after it (post) or before it (pre).
void rotate(ExecEnv* e, JniRef self, float angle, float ax, float ay, float az, bool post) {
    m3g_set<M3gTransformable>(e, self, M3G_TRANSFORMABLE_BASE, [&](M3gTransformable* t) {
        if (angle != 0 && ax == 0 && ay == 0 && az == 0) return m3g_fail(M3G_E_ARGUMENT);
        float r[4];
        m3g_quatFromAxisAngle(r, angle, ax, ay, az);
        const float* a = post ? t->orientation : r;
        const float* b = post ? r : t->orientation;
        float q[4] = {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
                      a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
                      a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
                      a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
        m3g_quatNormalize(q);
        for (int i = 0; i < 4; i++)
            t->orientation[i] = q[i];
        return true;
    });
}

} // namespace

extern "C" void m3g_Transformable_postRotate(ExecEnv* e, JniRef self, float angle, float ax,
                                             float ay, float az) {
    rotate(e, self, angle, ax, ay, az, true);
}
NATIVE_JNI("javax/microedition/m3g/Transformable", "postRotate", "(FFFF)V",
           m3g_Transformable_postRotate);

extern "C" void m3g_Transformable_preRotate(ExecEnv* e, JniRef self, float angle, float ax,
                                            float ay, float az) {
    rotate(e, self, angle, ax, ay, az, false);
}
NATIVE_JNI("javax/microedition/m3g/Transformable", "preRotate", "(FFFF)V",
           m3g_Transformable_preRotate);

extern "C" void m3g_Transformable_getCompositeTransform(ExecEnv* e, JniRef self, JniRef out) {
    put_matrix(e, self, out, true);
}
NATIVE_JNI("javax/microedition/m3g/Transformable", "getCompositeTransform",
           "(Ljavax/microedition/m3g/Transform;)V", m3g_Transformable_getCompositeTransform);

extern "C" void m3g_Transformable_getTransform(ExecEnv* e, JniRef self, JniRef out) {
    put_matrix(e, self, out, false);
}
NATIVE_JNI("javax/microedition/m3g/Transformable", "getTransform",
           "(Ljavax/microedition/m3g/Transform;)V", m3g_Transformable_getTransform);

// The general matrix: null sets the identity. A node's bottom row must stay 0 0 0 1.
extern "C" void m3g_Transformable_setTransform(ExecEnv* e, JniRef self, JniRef transform) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* t = m3g_self<M3gTransformable>(env, self, kSlotObject3D, M3G_TRANSFORMABLE_BASE, &ok);
    auto* from = transform_arg(env, transform, &ok);
    if (!ok) return;
    m3g_call(env, [&] {
        if (!from) {
            t->has_matrix = false;
            m3g_matIdentity(t->matrix);
            return true;
        }
        const float* m = from->m;
        if (m3g_isA(t, M3G_NODE_BASE) && (m[12] != 0 || m[13] != 0 || m[14] != 0 || m[15] != 1))
            return m3g_fail(M3G_E_ARGUMENT);
        for (int i = 0; i < 16; i++)
            t->matrix[i] = m[i];
        t->has_matrix = true;
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Transformable", "setTransform",
           "(Ljavax/microedition/m3g/Transform;)V", m3g_Transformable_setTransform);
