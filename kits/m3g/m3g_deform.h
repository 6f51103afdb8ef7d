// The vertices of a mesh as its morph targets and bones move them, shared by rendering and
// picking so that both see the same shape.
#pragma once

#include "kits/m3g/m3g_engine.h"

// The vertex arrays of a buffer that a morphing mesh moves: positions, normals, colours and the
// texture coordinates of unit u at M3G_MORPH_TEXCOORDS + u.
enum : u32 { M3G_MORPH_POSITIONS, M3G_MORPH_NORMALS, M3G_MORPH_COLORS, M3G_MORPH_TEXCOORDS };
const M3gVertexArray* m3g_bufferArray(const M3gVertexBuffer* vb, u32 which);

// Component k of vertex v of the buffer's array `which` (which must exist and have the
// component), before scale and bias, colours as bytes 0..255: a morphing mesh's base moved
// towards each target by the target's weight. A target without that array or that vertex
// leaves the base as it is; the targets' own scale and bias are not used. mesh may be null
// (immediate mode).
float m3g_morphedComponent(const M3gMesh* mesh, const M3gVertexBuffer* vb, u32 which, u32 v, u32 k);

// Component k of vertex v's position in the mesh's space: morphed, then scaled and biased.
float m3g_meshPosition(const M3gMesh* mesh, const M3gVertexBuffer* vb, u32 v, u32 k);

// A skinned mesh's bones as they stand: each bone's transform to the mesh after the inverse of
// its rest, one matrix per bone in a block the caller frees; null when the mesh has no bones
// (then *ok is true) or when no memory is left (*ok false).
float* m3g_boneMatrices(const M3gMesh* mesh, bool* ok);

// A vertex (w 1) or normal (w 0) moved by the bones over vertex v, each by its share of their
// weights; one that no bone moves stays.
void m3g_skinVertex(const M3gMesh* mesh, const float* bones, u32 v, float* xyz, float w);
