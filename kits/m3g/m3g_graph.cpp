// The object graph: the references an object holds, finding by user ID, copying objects, and
// the bones of skinned meshes.
#include "kits/m3g/m3g_engine.h"

namespace {

// Calls visit on every reference slot of the object, in a fixed order: animation tracks, then
// the class's own references.
template <typename F> void each_ref(M3gObject* o, F visit) {
    auto one = [&](auto*& slot) { visit(reinterpret_cast<M3gObject*&>(slot)); };
    for (u32 i = 0; i < o->track_count; i++)
        one(o->tracks[i]);
    if (m3g_isA(o, M3G_NODE_BASE)) {
        auto* n = static_cast<M3gNode*>(o);
        one(n->z_reference);
        one(n->y_reference);
    }
    if (m3g_isA(o, M3G_GROUP)) {
        auto* g = static_cast<M3gGroup*>(o);
        for (u32 i = 0; i < g->child_count; i++)
            one(g->children[i]);
    }
    if (m3g_isA(o, M3G_MESH)) {
        auto* m = static_cast<M3gMesh*>(o);
        one(m->vertices);
        for (u32 i = 0; i < m->submesh_count; i++) {
            one(m->index_buffers[i]);
            one(m->appearances[i]);
        }
    }
    switch (o->class_code) {
    case M3G_WORLD:
        one(static_cast<M3gWorld*>(o)->active_camera);
        one(static_cast<M3gWorld*>(o)->background);
        break;
    case M3G_MORPHING_MESH: {
        auto* m = static_cast<M3gMorphingMesh*>(o);
        for (u32 i = 0; i < m->target_count; i++)
            one(m->targets[i]);
        break;
    }
    case M3G_SKINNED_MESH: {
        auto* m = static_cast<M3gSkinnedMesh*>(o);
        one(m->skeleton);
        for (u32 i = 0; i < m->bone_count; i++)
            one(m->bones[i].node);
        break;
    }
    case M3G_SPRITE3D:
        one(static_cast<M3gSprite3D*>(o)->image);
        one(static_cast<M3gSprite3D*>(o)->appearance);
        break;
    case M3G_TEXTURE2D:
        one(static_cast<M3gTexture2D*>(o)->image);
        break;
    case M3G_APPEARANCE: {
        auto* a = static_cast<M3gAppearance*>(o);
        one(a->compositing);
        one(a->fog);
        one(a->polygon);
        one(a->material);
        for (M3gTexture2D*& t : a->textures)
            one(t);
        break;
    }
    case M3G_BACKGROUND:
        one(static_cast<M3gBackground*>(o)->image);
        break;
    case M3G_VERTEX_BUFFER: {
        auto* v = static_cast<M3gVertexBuffer*>(o);
        one(v->positions);
        one(v->normals);
        one(v->colors);
        for (M3gVertexArray*& t : v->texcoords)
            one(t);
        break;
    }
    case M3G_ANIMATION_TRACK:
        one(static_cast<M3gAnimationTrack*>(o)->sequence);
        one(static_cast<M3gAnimationTrack*>(o)->controller);
        break;
    default:
        break;
    }
}

// The size of the record of each class that can be copied (0 for the others).
u32 record_size(u32 class_code) {
    switch (class_code) {
    case M3G_ANIMATION_CONTROLLER:
        return sizeof(M3gAnimationController);
    case M3G_ANIMATION_TRACK:
        return sizeof(M3gAnimationTrack);
    case M3G_APPEARANCE:
        return sizeof(M3gAppearance);
    case M3G_BACKGROUND:
        return sizeof(M3gBackground);
    case M3G_CAMERA:
        return sizeof(M3gCamera);
    case M3G_COMPOSITING_MODE:
        return sizeof(M3gCompositingMode);
    case M3G_FOG:
        return sizeof(M3gFog);
    case M3G_POLYGON_MODE:
        return sizeof(M3gPolygonMode);
    case M3G_GROUP:
        return sizeof(M3gGroup);
    case M3G_IMAGE2D:
        return sizeof(M3gImage2D);
    case M3G_TRIANGLE_STRIP_ARRAY:
        return sizeof(M3gTriangleStripArray);
    case M3G_LIGHT:
        return sizeof(M3gLight);
    case M3G_MATERIAL:
        return sizeof(M3gMaterial);
    case M3G_MESH:
        return sizeof(M3gMesh);
    case M3G_MORPHING_MESH:
        return sizeof(M3gMorphingMesh);
    case M3G_SKINNED_MESH:
        return sizeof(M3gSkinnedMesh);
    case M3G_TEXTURE2D:
        return sizeof(M3gTexture2D);
    case M3G_SPRITE3D:
        return sizeof(M3gSprite3D);
    case M3G_KEYFRAME_SEQUENCE:
        return sizeof(M3gKeyframeSequence);
    case M3G_VERTEX_ARRAY:
        return sizeof(M3gVertexArray);
    case M3G_VERTEX_BUFFER:
        return sizeof(M3gVertexBuffer);
    case M3G_WORLD:
        return sizeof(M3gWorld);
    default:
        return 0;
    }
}

// A copy of a block of the original (null stays null); false when memory ran out.
template <typename T> bool copy_block(T*& block, u32 bytes) {
    if (!block || !bytes) return true;
    void* copy = m3g_alloc(bytes);
    if (!copy) {
        block = nullptr;
        return false;
    }
    m3g_services()->copy(copy, block, bytes);
    block = static_cast<T*>(copy);
    return true;
}

// Gives the copy blocks of its own for the blocks the original owns. Until this returns the
// copy's block pointers are the original's, so on failure the remaining ones are cleared.
bool copy_blocks(M3gObject* o) {
    bool ok = copy_block(o->tracks, o->track_count * u32(sizeof(void*)));
    if (m3g_isA(o, M3G_GROUP)) {
        auto* g = static_cast<M3gGroup*>(o);
        ok = copy_block(g->children, g->child_count * u32(sizeof(void*))) && ok;
    }
    if (m3g_isA(o, M3G_MESH)) {
        auto* m = static_cast<M3gMesh*>(o);
        u32 n = m->submesh_count * u32(sizeof(void*));
        ok = copy_block(m->index_buffers, n) && ok;
        ok = copy_block(m->appearances, n) && ok;
    }
    switch (o->class_code) {
    case M3G_MORPHING_MESH: {
        auto* m = static_cast<M3gMorphingMesh*>(o);
        ok = copy_block(m->targets, m->target_count * u32(sizeof(void*))) && ok;
        ok = copy_block(m->weights, m->target_count * 4) && ok;
        break;
    }
    case M3G_SKINNED_MESH: {
        auto* m = static_cast<M3gSkinnedMesh*>(o);
        ok = copy_block(m->bones, m->bone_count * u32(sizeof(M3gSkinBone))) && ok;
        break;
    }
    case M3G_IMAGE2D: {
        auto* img = static_cast<M3gImage2D*>(o);
        u32 n = img->pitch * img->height;
        ok = copy_block(img->colour, n * 2) && ok;
        ok = copy_block(img->alpha, n) && ok;
        break;
    }
    case M3G_VERTEX_ARRAY: {
        auto* va = static_cast<M3gVertexArray*>(o);
        ok =
            copy_block(va->data, va->vertex_count * va->component_count * va->component_size) && ok;
        break;
    }
    case M3G_TRIANGLE_STRIP_ARRAY: {
        auto* t = static_cast<M3gTriangleStripArray*>(o);
        ok = copy_block(t->indices, t->index_count * 4) && ok;
        ok = copy_block(t->strips, t->strip_count * 4) && ok;
        break;
    }
    case M3G_KEYFRAME_SEQUENCE: {
        auto* k = static_cast<M3gKeyframeSequence*>(o);
        ok = copy_block(k->times, k->keyframe_count * 4) && ok;
        ok = copy_block(k->values, k->keyframe_count * k->component_count * 4) && ok;
        break;
    }
    default:
        break;
    }
    return ok;
}

// Counts of the reference slots with a null check, so that a copy that failed half-way can be
// released like any object.
void clear_counts(M3gObject* o) {
    o->track_count = 0;
    if (m3g_isA(o, M3G_GROUP)) static_cast<M3gGroup*>(o)->child_count = 0;
    if (m3g_isA(o, M3G_MESH)) static_cast<M3gMesh*>(o)->submesh_count = 0;
    if (o->class_code == M3G_MORPHING_MESH) static_cast<M3gMorphingMesh*>(o)->target_count = 0;
    if (o->class_code == M3G_SKINNED_MESH) static_cast<M3gSkinnedMesh*>(o)->bone_count = 0;
}

bool reaches(M3gObject* o, u32 user_id, u32 depth, M3gObject** found) {
    if (o->user_id == user_id) {
        *found = o;
        return true;
    }
    if (depth > 64) return false; // the graph of references has no cycles deeper than this
    bool hit = false;
    each_ref(o, [&](M3gObject*& r) {
        if (!hit && r) hit = reaches(r, user_id, depth + 1, found);
    });
    return hit;
}

M3gObject* duplicate(M3gObject* o, u32 depth);

// The copy's children (and a skinned mesh's skeleton) are copies of the original's.
bool copy_descendants(M3gObject* copy, u32 depth) {
    bool ok = true;
    if (m3g_isA(copy, M3G_GROUP)) {
        auto* g = static_cast<M3gGroup*>(copy);
        for (u32 i = 0; i < g->child_count; i++) {
            auto* child = static_cast<M3gNode*>(duplicate(g->children[i], depth + 1));
            if (!child) {
                g->child_count = i; // the copies made so far go with the group
                ok = false;
                break;
            }
            g->children[i] = child;
            child->parent = g;
        }
    }
    if (copy->class_code == M3G_SKINNED_MESH) {
        auto* m = static_cast<M3gSkinnedMesh*>(copy);
        if (m->skeleton) {
            M3gGroup* skeleton =
                ok ? static_cast<M3gGroup*>(duplicate(m->skeleton, depth + 1)) : nullptr;
            m->skeleton = skeleton;
            if (skeleton) skeleton->parent = m;
            ok = ok && skeleton;
        }
    }
    return ok;
}

// The copy of target in a duplicated tree: original and copy are walked side by side.
M3gObject* counterpart(M3gObject* original, M3gObject* copy, const M3gObject* target, u32 depth) {
    if (original == target) return copy;
    if (depth > 64) return nullptr;
    if (m3g_isA(original, M3G_GROUP)) {
        auto* og = static_cast<M3gGroup*>(original);
        auto* cg = static_cast<M3gGroup*>(copy);
        for (u32 i = 0; i < og->child_count && i < cg->child_count; i++)
            if (M3gObject* found = counterpart(og->children[i], cg->children[i], target, depth + 1))
                return found;
    }
    if (original->class_code == M3G_SKINNED_MESH) {
        auto* om = static_cast<M3gSkinnedMesh*>(original);
        auto* cm = static_cast<M3gSkinnedMesh*>(copy);
        if (om->skeleton && cm->skeleton)
            return counterpart(om->skeleton, cm->skeleton, target, depth + 1);
    }
    return nullptr;
}

// References into the duplicated tree follow the copy: a world's active camera and a skinned
// mesh's bones name the copied nodes, not the original's.
void follow_copies(M3gObject* original, M3gObject* copy) {
    if (copy->class_code == M3G_WORLD) {
        auto* w = static_cast<M3gWorld*>(copy);
        if (w->active_camera)
            if (auto* c = static_cast<M3gCamera*>(counterpart(original, copy, w->active_camera, 0)))
                m3g_assign(&w->active_camera, c);
    }
    if (copy->class_code == M3G_SKINNED_MESH) {
        auto* m = static_cast<M3gSkinnedMesh*>(copy);
        for (u32 i = 0; i < m->bone_count; i++)
            if (auto* n = static_cast<M3gNode*>(counterpart(original, copy, m->bones[i].node, 0)))
                m3g_assign(&m->bones[i].node, n);
    }
}

M3gObject* duplicate(M3gObject* o, u32 depth) {
    u32 bytes = record_size(o->class_code);
    if (!bytes || depth > 64) {
        m3g_setError(bytes ? M3G_E_ARGUMENT : M3G_E_STATE);
        return nullptr;
    }
    M3gObject* copy = m3g_newObject(o->class_code, bytes);
    if (!copy) return nullptr;
    u32 refs = copy->refs;
    m3g_services()->copy(copy, o, bytes);
    copy->refs = refs;
    if (m3g_isA(copy, M3G_NODE_BASE)) static_cast<M3gNode*>(copy)->parent = nullptr;
    if (!copy_blocks(copy)) {
        // Nothing of the original's is counted yet: forget it all before releasing the copy.
        clear_counts(copy);
        each_ref(copy, [](M3gObject*& r) { r = nullptr; });
        m3g_unref(copy);
        m3g_setError(M3G_E_NO_MEMORY);
        return nullptr;
    }
    // The children are replaced by copies below; every other reference is shared and counted.
    bool descends = m3g_isA(copy, M3G_GROUP) || copy->class_code == M3G_SKINNED_MESH;
    each_ref(copy, [&](M3gObject*& r) {
        if (r) m3g_ref(r);
    });
    if (descends) {
        // Take back the counts just added to the originals' children before copying them.
        if (m3g_isA(copy, M3G_GROUP)) {
            auto* g = static_cast<M3gGroup*>(copy);
            for (u32 i = 0; i < g->child_count; i++)
                m3g_unref(g->children[i]);
        }
        if (copy->class_code == M3G_SKINNED_MESH && static_cast<M3gSkinnedMesh*>(copy)->skeleton)
            m3g_unref(static_cast<M3gSkinnedMesh*>(copy)->skeleton);
        if (!copy_descendants(copy, depth)) {
            m3g_unref(copy);
            return nullptr;
        }
        follow_copies(o, copy);
    }
    return copy;
}

} // namespace

u32 m3g_references(M3gObject* o, M3gObject** out, u32 max) {
    u32 n = 0;
    each_ref(o, [&](M3gObject*& r) {
        if (!r) return;
        if (out && n < max) out[n] = r;
        n++;
    });
    return n;
}

M3gObject* m3g_find(M3gObject* o, u32 user_id) {
    M3gObject* found = nullptr;
    return reaches(o, user_id, 0, &found) ? found : nullptr;
}

M3gObject* m3g_duplicate(M3gObject* o) {
    if (!o) {
        m3g_setError(M3G_E_NULL);
        return nullptr;
    }
    return duplicate(o, 0);
}

bool m3g_skinAddBone(M3gSkinnedMesh* m, M3gNode* bone, s32 weight, u32 first, u32 count) {
    if (!bone) {
        m3g_setError(M3G_E_NULL);
        return false;
    }
    bool in_skeleton = false;
    for (const M3gNode* n = bone; n; n = n->parent)
        in_skeleton |= n == m->skeleton;
    if (!in_skeleton || weight <= 0 || count == 0 ||
        u64(first) + count > m3g_vertexCount(m->vertices)) {
        m3g_setError(first >= 65536 || count > 65536 ? M3G_E_INDEX : M3G_E_ARGUMENT);
        return false;
    }
    // The pose at this moment is the bone's rest: there it leaves its vertices where they are.
    float to_mesh[16], rest[16];
    if (!m3g_nodeTransformTo(bone, m, to_mesh)) return false;
    if (!m3g_matInvert(rest, to_mesh)) {
        m3g_setError(M3G_E_ARITHMETIC);
        return false;
    }
    auto* grown = static_cast<M3gSkinBone*>(m3g_alloc((m->bone_count + 1) * sizeof(M3gSkinBone)));
    if (!grown) return false;
    for (u32 i = 0; i < m->bone_count; i++)
        grown[i] = m->bones[i];
    m3g_free(m->bones);
    m->bones = grown;
    m->bones[m->bone_count] = M3gSkinBone{nullptr, weight, first, count, {}};
    for (int i = 0; i < 16; i++)
        m->bones[m->bone_count].rest[i] = rest[i];
    m3g_assign(&m->bones[m->bone_count].node, bone);
    m->bone_count++;
    return true;
}
