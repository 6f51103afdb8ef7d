// The engine's operations on its records: creation, scene links, transforms, animation,
// picking, rendering and loading. A failed operation returns 0, false or null and leaves its
// error kind for m3g_lastError.
#pragma once

#include "kits/m3g/m3g_objects.h"

// Math: row-major 4×4 matrices acting on column vectors; quaternions x, y, z, w.
void m3g_matIdentity(float* m);
void m3g_matMul(float* out, const float* a, const float* b);
bool m3g_matInvert(float* out, const float* m);
void m3g_matTranspose(float* out, const float* m);
void m3g_matApply(const float* m, const float* v4, float* out4);
void m3g_quatFromAxisAngle(float* q, float degrees, float ax, float ay, float az);
void m3g_quatToAxisAngle(const float* q, float* angle_axis);
void m3g_quatNormalize(float* q);
void m3g_quatSlerp(float* out, const float* a, const float* b, float t);
void m3g_quatToMatrix(const float* q, float* m);
void m3g_transformableInit(M3gTransformable* t);
void m3g_composite(const M3gTransformable* t, float* out);
void m3g_nodeToWorld(const M3gNode* n, float* out);
bool m3g_nodeTransformTo(const M3gNode* from, const M3gNode* to, float* out);

// Objects with defaults: Group, World, Camera, Light, Sprite3D, Appearance, Background,
// CompositingMode, PolygonMode, Material, Fog, AnimationController, RayIntersection, Transform.
M3gObject* m3g_create(u32 class_code);
M3gImage2D* m3g_imageCreate(u32 format, u32 width, u32 height, bool is_mutable);
u32 m3g_imageBytesPerPixel(u32 format);
void m3g_imageSetPixel(M3gImage2D* image, u32 x, u32 y, const u8* pixel);
M3gVertexArray* m3g_vertexArrayCreate(u32 vertex_count, u32 component_count, u32 component_size);
// Components of count vertices from first, into or out of the array; the values must have the
// array's component size (else M3G_E_STATE), the vertices must lie in it (else M3G_E_INDEX).
bool m3g_vertexArraySet(M3gVertexArray* va, u32 first, u32 count, const void* values,
                        u32 value_size);
bool m3g_vertexArrayGet(const M3gVertexArray* va, u32 first, u32 count, void* values,
                        u32 value_size);
float m3g_vertexComponent(const M3gVertexArray* va, u32 vertex, u32 component);
M3gVertexBuffer* m3g_vertexBufferCreate();
u32 m3g_vertexCount(const M3gVertexBuffer* vb);
bool m3g_vertexBufferSetPositions(M3gVertexBuffer* vb, M3gVertexArray* va, float scale,
                                  u32 bias_count, const float* bias);
// Explicit indices, or (indices null) consecutive ones from first.
M3gTriangleStripArray* m3g_stripsCreate(const u32* indices, u32 index_count, u32 first,
                                        const u32* strips, u32 strip_count);
M3gMesh* m3g_meshCreate(u32 class_code, M3gVertexBuffer* vb, u32 count,
                        M3gTriangleStripArray** index_buffers, M3gAppearance** appearances);
bool m3g_groupAddChild(M3gGroup* g, M3gNode* child);
bool m3g_groupRemoveChild(M3gGroup* g, M3gNode* child);
M3gNode* m3g_groupChild(const M3gGroup* g, u32 index);
bool m3g_objectAddTrack(M3gObject* o, M3gAnimationTrack* track);

// Animation.
M3gKeyframeSequence* m3g_sequenceCreate(u32 keyframes, u32 components, u32 interpolation);
M3gAnimationTrack* m3g_trackCreate(M3gKeyframeSequence* s, u32 property);
bool m3g_animate(M3gObject* o, s32 world_time);
float m3g_colorChannel(u32 argb, int shift);

// The object graph: the objects an object refers to directly (the count of all of them, at most
// max written to out), the first object with the user ID reachable from o (o itself first),
// and a copy of o that holds the same references (a node's descendants are copied too).
u32 m3g_references(M3gObject* o, M3gObject** out, u32 max);
M3gObject* m3g_find(M3gObject* o, u32 user_id);
M3gObject* m3g_duplicate(M3gObject* o);
// A bone of a skinned mesh: a node of its skeleton moving count vertices from first.
bool m3g_skinAddBone(M3gSkinnedMesh* m, M3gNode* bone, s32 weight, u32 first, u32 count);

// Picking: the nearest pickable submesh of the group's scope that the ray from origin along
// direction (in the group's space) meets, the triangles where morph targets and bones put them;
// false when none (not an error), or with M3G_E_NO_MEMORY when the vertices could not be placed.
bool m3g_pickRay(M3gGroup* g, u32 scope, const float* origin, const float* direction,
                 M3gRayIntersection* result);
// The ray through viewport point (x, y) in 0..1 of the camera.
bool m3g_pickCamera(M3gGroup* g, u32 scope, float x, float y, M3gCamera* camera,
                    M3gRayIntersection* result);

// Rendering contexts (Graphics3D): a bound RGB565 target with its own depth buffer.
struct M3gContext;
M3gContext* m3g_contextCreate();
M3gObject* m3g_contextAsObject(M3gContext* c);
bool m3g_contextBindPixels(M3gContext* c, u32 width, u32 height, u32 stride_bytes, u16* pixels);
void m3g_contextRelease(M3gObject* context);
// Forgets the bound pixels (the depth buffer stays).
void m3g_contextReleaseTarget(M3gContext* c);
// Binds a mutable RGB or RGBA image as the target, holding it until another binding (null
// unbinds it).
bool m3g_contextBindImage(M3gContext* c, M3gImage2D* image);
// Whether the target has a depth buffer, and the rendering hints.
void m3g_contextSetMode(M3gContext* c, bool depth_buffer, u32 hints);
bool m3g_contextSetViewport(M3gContext* c, s32 x, s32 y, s32 width, s32 height);
bool m3g_contextSetDepthRange(M3gContext* c, float near_depth, float far_depth);
bool m3g_contextSetCamera(M3gContext* c, M3gCamera* camera, const float* transform);
bool m3g_contextAddLight(M3gContext* c, M3gLight* light, const float* transform);
void m3g_contextResetLights(M3gContext* c);
// Replaces the light at an index below the count (null leaves the place empty).
bool m3g_contextSetLight(M3gContext* c, u32 index, M3gLight* light, const float* transform);
u32 m3g_contextLightCount(const M3gContext* c);
// The pixels the last bound target spans from its first (0 when none was bound), and a new
// binding of pixels with that geometry.
u32 m3g_contextTargetExtent(const M3gContext* c);
bool m3g_contextBindAgain(M3gContext* c, u16* pixels);
bool m3g_contextClear(M3gContext* c, M3gBackground* background);
bool m3g_renderWorld(M3gContext* c, M3gWorld* world);
bool m3g_renderNode(M3gContext* c, M3gNode* node, const float* transform);
bool m3g_renderSubmesh(M3gContext* c, M3gVertexBuffer* vb, M3gTriangleStripArray* ib,
                       M3gAppearance* app, const float* transform, u32 scope);
void m3g_cameraProjection(const M3gCamera* camera, float aspect, float* out);

// Loading: a scene file fed in pieces; the objects are handed out afterwards.
struct M3gLoader;
M3gLoader* m3g_loaderCreate();
M3gObject* m3g_loaderAsObject(M3gLoader* l);
void m3g_loaderRelease(M3gObject* loader);
// Adds bytes; true while they are well formed so far.
bool m3g_loaderFeed(M3gLoader* l, const u8* bytes, u32 length);
// Makes room for a file of the given length at once (refused above the largest file).
bool m3g_loaderReserve(M3gLoader* l, u32 bytes);
bool m3g_loaderFailed(const M3gLoader* l); // the input was refused
u32 m3g_loaderLength(const M3gLoader* l);  // the bytes taken so far
// Ends the input: true when the file was complete and every object loaded, or when the loading
// waits for the object of an external reference (m3g_loaderWaiting). The input may be a scene
// file or a PNG picture, which loads as one immutable Image2D.
bool m3g_loaderFinish(M3gLoader* l);
// External references: the name of the file the loading waits for (its byte count; at most
// capacity bytes copied, no NUL), and the object that name stands for, handed in by the caller,
// after which m3g_loaderFinish goes on. A null object refuses the reference: the loading fails
// with M3G_E_IO_EXTERNAL.
constexpr u32 kM3gMaxExternals = 64;
constexpr u32 kM3gMaxExternalName = 1024;
bool m3g_loaderWaiting(const M3gLoader* l);
u32 m3g_loaderExternalName(const M3gLoader* l, u8* out, u32 capacity);
bool m3g_loaderSetExternal(M3gLoader* l, M3gObject* object);
u32 m3g_loaderRootCount(const M3gLoader* l); // the objects no other object refers to
M3gObject* m3g_loaderRoot(const M3gLoader* l, u32 index);
u32 m3g_loaderObjectCount(const M3gLoader* l); // every object, in file order
M3gObject* m3g_loaderObject(const M3gLoader* l, u32 index);
// The whole of a file in one call, external references refused: the loader, or null with the
// error kind.
M3gLoader* m3g_loadFile(const u8* bytes, u32 length);
