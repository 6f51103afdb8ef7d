// Engine start, the last error, memory, and the live objects with their reference counts.
#include "kits/m3g/m3g_objects.h"

#include "kits/m3g/m3g_engine.h"

namespace {

const M3gServices* services;
u32 last_error;

// The live objects: an open-addressed set of handles (0 free, 1 a removed entry).
u32* live;
u32 live_capacity;
u32 live_used; // entries and removed entries
u32 live_count;

u32 slot_of(u32 handle, u32 capacity) {
    return (handle >> 4) * 2654435761u & (capacity - 1);
}

bool live_insert(u32 handle);

bool live_grow() {
    u32 capacity = live_capacity ? live_capacity * 2 : 256;
    if (live_count * 4 < live_capacity) capacity = live_capacity; // only removed entries: rehash
    u32* fresh = static_cast<u32*>(services->allocate(capacity * 4));
    if (!fresh) return false;
    services->fill(fresh, 0, capacity * 4);
    u32* old = live;
    u32 old_capacity = live_capacity;
    live = fresh;
    live_capacity = capacity;
    live_used = live_count = 0;
    for (u32 i = 0; i < old_capacity; i++)
        if (old[i] > 1) live_insert(old[i]);
    if (old) services->release(old);
    return true;
}

bool live_insert(u32 handle) {
    if ((live_used + 1) * 4 > live_capacity * 3 && !live_grow()) return false;
    u32 i = slot_of(handle, live_capacity);
    while (live[i] > 1)
        i = (i + 1) & (live_capacity - 1);
    if (live[i] == 0) live_used++;
    live[i] = handle;
    live_count++;
    return true;
}

u32* live_find(u32 handle) {
    if (!live_capacity || handle <= 1) return nullptr;
    u32 i = slot_of(handle, live_capacity);
    while (live[i] != 0) {
        if (live[i] == handle) return &live[i];
        i = (i + 1) & (live_capacity - 1);
    }
    return nullptr;
}

// The class each class derives from (M3G_CLASS_NONE above Object3D and for the non-scene
// classes).
u32 base_of(u32 c) {
    switch (c) {
    case M3G_WORLD:
        return M3G_GROUP;
    case M3G_MORPHING_MESH:
    case M3G_SKINNED_MESH:
        return M3G_MESH;
    case M3G_GROUP:
    case M3G_MESH:
    case M3G_SPRITE3D:
    case M3G_CAMERA:
    case M3G_LIGHT:
        return M3G_NODE_BASE;
    case M3G_NODE_BASE:
    case M3G_TEXTURE2D:
        return M3G_TRANSFORMABLE_BASE;
    case M3G_TRANSFORM:
    case M3G_RAY_INTERSECTION:
    case M3G_LOADER:
    case M3G_GRAPHICS3D:
    case M3G_OBJECT3D_BASE:
        return M3G_CLASS_NONE;
    default:
        return M3G_OBJECT3D_BASE;
    }
}

void release_array(M3gObject** objects, u32 count) {
    if (!objects) return;
    for (u32 i = 0; i < count; i++)
        if (objects[i]) m3g_unref(objects[i]);
    m3g_free(objects);
}

template <typename T> void drop(T*& p) {
    if (p) m3g_unref(p);
    p = nullptr;
}

template <typename T> void drop_all(T**& array, u32 count) {
    release_array(reinterpret_cast<M3gObject**>(array), count);
    array = nullptr;
}

// Drops what the object holds: its references and its own blocks.
void release_contents(M3gObject* o) {
    drop_all(o->tracks, o->track_count);
    if (m3g_isA(o, M3G_NODE_BASE)) {
        M3gNode* n = static_cast<M3gNode*>(o);
        drop(n->z_reference);
        drop(n->y_reference);
    }
    if (m3g_isA(o, M3G_GROUP)) {
        M3gGroup* g = static_cast<M3gGroup*>(o);
        for (u32 i = 0; i < g->child_count; i++)
            g->children[i]->parent = nullptr;
        drop_all(g->children, g->child_count);
    }
    if (m3g_isA(o, M3G_MESH)) {
        M3gMesh* m = static_cast<M3gMesh*>(o);
        drop(m->vertices);
        drop_all(m->index_buffers, m->submesh_count);
        drop_all(m->appearances, m->submesh_count);
    }
    switch (o->class_code) {
    case M3G_WORLD:
        drop(static_cast<M3gWorld*>(o)->active_camera);
        drop(static_cast<M3gWorld*>(o)->background);
        break;
    case M3G_MORPHING_MESH: {
        M3gMorphingMesh* m = static_cast<M3gMorphingMesh*>(o);
        drop_all(m->targets, m->target_count);
        m3g_free(m->weights);
        break;
    }
    case M3G_SKINNED_MESH: {
        M3gSkinnedMesh* m = static_cast<M3gSkinnedMesh*>(o);
        if (m->skeleton) m->skeleton->parent = nullptr;
        drop(m->skeleton);
        for (u32 i = 0; i < m->bone_count; i++)
            drop(m->bones[i].node);
        m3g_free(m->bones);
        m->bones = nullptr;
        m->bone_count = 0;
        break;
    }
    case M3G_SPRITE3D:
        drop(static_cast<M3gSprite3D*>(o)->image);
        drop(static_cast<M3gSprite3D*>(o)->appearance);
        break;
    case M3G_IMAGE2D:
        m3g_free(static_cast<M3gImage2D*>(o)->colour);
        m3g_free(static_cast<M3gImage2D*>(o)->alpha);
        break;
    case M3G_TEXTURE2D:
        drop(static_cast<M3gTexture2D*>(o)->image);
        break;
    case M3G_APPEARANCE: {
        M3gAppearance* a = static_cast<M3gAppearance*>(o);
        drop(a->compositing);
        drop(a->fog);
        drop(a->polygon);
        drop(a->material);
        for (M3gTexture2D*& t : a->textures)
            drop(t);
        break;
    }
    case M3G_BACKGROUND:
        drop(static_cast<M3gBackground*>(o)->image);
        break;
    case M3G_VERTEX_ARRAY:
        m3g_free(static_cast<M3gVertexArray*>(o)->data);
        break;
    case M3G_VERTEX_BUFFER: {
        M3gVertexBuffer* v = static_cast<M3gVertexBuffer*>(o);
        drop(v->positions);
        drop(v->normals);
        drop(v->colors);
        for (M3gVertexArray*& t : v->texcoords)
            drop(t);
        break;
    }
    case M3G_TRIANGLE_STRIP_ARRAY:
        m3g_free(static_cast<M3gTriangleStripArray*>(o)->indices);
        m3g_free(static_cast<M3gTriangleStripArray*>(o)->strips);
        break;
    case M3G_KEYFRAME_SEQUENCE:
        m3g_free(static_cast<M3gKeyframeSequence*>(o)->times);
        m3g_free(static_cast<M3gKeyframeSequence*>(o)->values);
        break;
    case M3G_ANIMATION_TRACK:
        drop(static_cast<M3gAnimationTrack*>(o)->sequence);
        drop(static_cast<M3gAnimationTrack*>(o)->controller);
        break;
    case M3G_RAY_INTERSECTION:
        drop(static_cast<M3gRayIntersection*>(o)->intersected);
        break;
    case M3G_LOADER:
        m3g_loaderRelease(o);
        break;
    case M3G_GRAPHICS3D:
        m3g_contextRelease(o);
        break;
    default:
        break;
    }
}

} // namespace

bool m3g_start(const M3gServices* table) {
    if (services) return false;
    services = table;
    return true;
}

bool m3g_started() {
    return services != nullptr;
}

const M3gServices* m3g_services() {
    return services;
}

M3gProperties m3g_properties() {
    return M3gProperties{{2, 1, 0, 403, 1}};
}

u32 m3g_lastError() {
    return last_error;
}

void m3g_setError(u32 kind) {
    last_error = kind;
}

void m3g_clearError() {
    last_error = M3G_OK;
}

void* m3g_alloc(u32 bytes) {
    void* p = services->allocate(bytes ? bytes : 1);
    if (!p) m3g_setError(M3G_E_NO_MEMORY);
    return p;
}

void* m3g_allocZero(u32 bytes) {
    void* p = m3g_alloc(bytes);
    if (p) services->fill(p, 0, bytes);
    return p;
}

void m3g_free(void* block) {
    if (block) services->release(block);
}

M3gObject* m3g_newObject(u32 class_code, u32 bytes) {
    M3gObject* o = static_cast<M3gObject*>(m3g_allocZero(bytes));
    if (!o) return nullptr;
    if (!live_insert(ptr_word(o))) {
        m3g_free(o);
        m3g_setError(M3G_E_NO_MEMORY);
        return nullptr;
    }
    o->class_code = class_code;
    o->refs = 1;
    return o;
}

u32 m3g_objectType(u32 handle) {
    return live_find(handle) ? word_ptr<M3gObject>(handle)->class_code : M3G_CLASS_NONE;
}

M3gObject* m3g_object(u32 handle) {
    return live_find(handle) ? word_ptr<M3gObject>(handle) : nullptr;
}

M3gObject* m3g_objectOf(u32 handle, u32 class_code) {
    M3gObject* o = m3g_object(handle);
    return o && m3g_isA(o, class_code) ? o : nullptr;
}

bool m3g_isA(const M3gObject* object, u32 class_code) {
    if (!object) return false;
    for (u32 c = object->class_code; c != M3G_CLASS_NONE; c = base_of(c))
        if (c == class_code) return true;
    return false;
}

u32 m3g_handle(const M3gObject* object) {
    return object ? ptr_word(object) : 0;
}

void m3g_ref(M3gObject* object) {
    if (object) object->refs++;
}

void m3g_unref(M3gObject* object) {
    if (!object || object->refs == 0) return;
    if (--object->refs) return;
    release_contents(object);
    if (u32* entry = live_find(ptr_word(object))) {
        *entry = 1;
        live_count--;
    }
    m3g_free(object);
}

u32 m3g_refCount(const M3gObject* object) {
    return object ? object->refs : 0;
}

u32 m3g_liveObjects() {
    return live_count;
}

void m3g_setRef(M3gObject** slot, M3gObject* target) {
    m3g_ref(target);
    M3gObject* old = *slot;
    *slot = target;
    m3g_unref(old);
}

const char* m3g_exceptionClass(u32 kind) {
    switch (kind) {
    case 1:
    case 4:
        return "java/lang/RuntimeException";
    case 2:
        return "java/lang/OutOfMemoryError";
    case 3:
    case 5:
    case 6:
    case 7:
        return "java/lang/ArithmeticException";
    case 8:
        return "java/lang/IndexOutOfBoundsException";
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
        return "java/io/IOException";
    case 14:
        return "java/lang/IllegalStateException";
    case 15:
        return "java/lang/IllegalArgumentException";
    case 16:
        return "java/lang/NullPointerException";
    default:
        return nullptr;
    }
}
