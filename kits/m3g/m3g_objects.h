// The engine's object records. Each class's record begins with its base class's, so a pointer to
// a record is also a pointer to each of its bases; m3g_isA tells which one it may be taken as.
// References between objects are plain pointers, each holding one reference of its target.
#pragma once

#include "kits/m3g/m3g.h"

struct M3gAnimationTrack;

struct M3gObject {
    u32 class_code;
    u32 refs;
    u32 user_id;
    u32 track_count;
    M3gAnimationTrack** tracks;
};

struct M3gTransform : M3gObject {
    float m[16]; // row-major: m[row * 4 + column]
};

struct M3gTransformable : M3gObject {
    float translation[3];
    float scale[3];
    float orientation[4]; // quaternion x, y, z, w
    bool has_matrix;
    float matrix[16];
};

struct M3gNode : M3gTransformable {
    M3gNode* parent; // not a reference: a parent holds its children
    bool rendering;
    bool picking;
    float alpha_factor;
    u32 scope;
    u32 z_target, y_target; // alignment targets (144 NONE while none)
    M3gNode* z_reference;
    M3gNode* y_reference;
};

struct M3gGroup : M3gNode {
    u32 child_count;
    M3gNode** children;
};

struct M3gCamera;
struct M3gBackground;

struct M3gWorld : M3gGroup {
    M3gCamera* active_camera;
    M3gBackground* background;
};

struct M3gCamera : M3gNode {
    u32 projection;
    float fovy, aspect, near_plane, far_plane;
    float generic[16];
};

struct M3gLight : M3gNode {
    u32 mode;
    u32 color; // 0xRRGGBB
    float intensity;
    float attenuation[3]; // constant, linear, quadratic
    float spot_angle, spot_exponent;
};

struct M3gImage2D : M3gObject {
    u32 format;
    bool is_mutable;
    u32 width, height;
    u32 pitch;   // pixels per row of both planes
    u16* colour; // RGB565
    u8* alpha;
};

struct M3gTexture2D : M3gTransformable {
    M3gImage2D* image;
    u32 blend_color;
    u32 blending;
    u32 wrap_s, wrap_t;
    u32 level_filter, image_filter;
};

struct M3gCompositingMode : M3gObject {
    bool depth_test, depth_write, color_write, alpha_write;
    u32 blending;
    float alpha_threshold; // 0..1
    float depth_offset_factor, depth_offset_units;
};

struct M3gPolygonMode : M3gObject {
    u32 culling, shading, winding;
    bool two_sided, local_camera, perspective_correction;
};

struct M3gMaterial : M3gObject {
    u32 ambient, diffuse, emissive, specular; // 0xAARRGGBB (alpha used of the diffuse only)
    float shininess;
    bool vertex_color_tracking;
};

struct M3gFog : M3gObject {
    u32 mode;
    u32 color;
    float density, near_distance, far_distance;
};

struct M3gAppearance : M3gObject {
    s32 layer; // -63..63, lower drawn first
    M3gCompositingMode* compositing;
    M3gFog* fog;
    M3gPolygonMode* polygon;
    M3gMaterial* material;
    M3gTexture2D* textures[2];
};

struct M3gBackground : M3gObject {
    u32 color; // 0xAARRGGBB
    M3gImage2D* image;
    u32 mode_x, mode_y;
    s32 crop[4];
    bool depth_clear, color_clear;
};

struct M3gVertexArray : M3gObject {
    u32 component_size; // 1 or 2 bytes
    u32 component_count;
    u32 vertex_count;
    void* data; // s8 or s16 components
};

constexpr u32 kM3gTextureUnits = 2;

struct M3gVertexBuffer : M3gObject {
    u32 default_color;
    M3gVertexArray* positions;
    float position_scale, position_bias[3];
    M3gVertexArray* normals;
    M3gVertexArray* colors;
    M3gVertexArray* texcoords[kM3gTextureUnits];
    float tex_scale[kM3gTextureUnits], tex_bias[kM3gTextureUnits][3];
};

struct M3gTriangleStripArray : M3gObject {
    u32 index_count;
    u32* indices;
    u32 strip_count;
    u32* strips;
};

struct M3gMesh : M3gNode {
    M3gVertexBuffer* vertices;
    u32 submesh_count;
    M3gTriangleStripArray** index_buffers;
    M3gAppearance** appearances;
};

struct M3gMorphingMesh : M3gMesh {
    u32 target_count;
    M3gVertexBuffer** targets;
    float* weights;
};

struct M3gSkinBone {
    M3gNode* node; // a reference
    s32 weight;
    u32 first, count; // the vertices the bone moves
    float rest[16];   // the inverse of the bone's transform to the mesh when it was added
};

struct M3gSkinnedMesh : M3gMesh {
    M3gGroup* skeleton;
    u32 bone_count;
    M3gSkinBone* bones;
};

struct M3gSprite3D : M3gNode {
    M3gImage2D* image;
    M3gAppearance* appearance;
    bool scaled;
    s32 crop[4];
};

struct M3gKeyframeSequence : M3gObject {
    u32 interpolation, repeat_mode;
    u32 duration;
    u32 valid_first, valid_last;
    u32 component_count, keyframe_count;
    s32* times;
    float* values; // keyframe_count × component_count
};

struct M3gAnimationController : M3gObject {
    float speed, weight;
    s32 active_start, active_end;
    float ref_sequence_time;
    s32 ref_world_time;
};

struct M3gAnimationTrack : M3gObject {
    M3gKeyframeSequence* sequence;
    M3gAnimationController* controller;
    u32 property;
};

struct M3gRayIntersection : M3gObject {
    M3gNode* intersected;
    float distance;
    u32 submesh;
    float s[2], t[2];
    float normal[3];
    float ray[6];
};

// Memory of the engine (through the services); null with M3G_E_NO_MEMORY on failure.
void* m3g_alloc(u32 bytes);
void* m3g_allocZero(u32 bytes);
void m3g_free(void* block);
// A new object of the class: zeroed, one reference, registered as live.
M3gObject* m3g_newObject(u32 class_code, u32 bytes);
// Replaces a reference held in *slot by target (counting both).
void m3g_setRef(M3gObject** slot, M3gObject* target);
template <typename T> inline void m3g_assign(T** slot, T* target) {
    m3g_setRef(reinterpret_cast<M3gObject**>(slot), target);
}
