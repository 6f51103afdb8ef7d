// Our small 3D engine: the scene objects of the Java 3D API, reference counted, with animation,
// picking, a loader for 3D scene files and a software rasteriser into RGB565 pixels.
//
// Every object is an M3gObject whose address is its handle. A new object carries one reference
// for its creator; objects that refer to others hold a reference on each; m3g_unref drops one
// and destroys the object at zero. Operations that can fail return 0 (or false, or null) and
// leave an error kind for m3g_lastError; every other call leaves the kind alone.
#pragma once

#include "kits/m3g/m3g_services.h"
#include "ruda/port/types.h"

// Error kinds of m3g_lastError (the Java side maps each to an exception class).
enum M3gError : u32 {
    M3G_OK = 0,
    M3G_E_RUNTIME = 1,
    M3G_E_NO_MEMORY = 2,
    M3G_E_ARITHMETIC = 3, // a singular matrix
    M3G_E_INTERNAL = 4,
    M3G_E_DIVIDE = 5,
    M3G_E_OVERFLOW = 6,
    M3G_E_RANGE = 7,
    M3G_E_INDEX = 8,
    M3G_E_IO = 9,           // not a scene file, or one this engine cannot read
    M3G_E_IO_CHECKSUM = 10, // a section's checksum does not match
    M3G_E_IO_FORMAT = 11,   // a length, count, index or value outside the file's rules
    M3G_E_IO_EXTERNAL = 12, // the file refers to other files
    M3G_E_IO_INFLATE = 13,  // a compressed section does not inflate to its declared size
    M3G_E_STATE = 14,
    M3G_E_ARGUMENT = 15,
    M3G_E_NULL = 16,
};

// Class codes: the scene file's object types, then the classes that files never hold.
enum M3gClass : u32 {
    M3G_CLASS_NONE = 0,
    M3G_ANIMATION_CONTROLLER = 1,
    M3G_ANIMATION_TRACK = 2,
    M3G_APPEARANCE = 3,
    M3G_BACKGROUND = 4,
    M3G_CAMERA = 5,
    M3G_COMPOSITING_MODE = 6,
    M3G_FOG = 7,
    M3G_POLYGON_MODE = 8,
    M3G_GROUP = 9,
    M3G_IMAGE2D = 10,
    M3G_TRIANGLE_STRIP_ARRAY = 11,
    M3G_LIGHT = 12,
    M3G_MATERIAL = 13,
    M3G_MESH = 14,
    M3G_MORPHING_MESH = 15,
    M3G_SKINNED_MESH = 16,
    M3G_TEXTURE2D = 17,
    M3G_SPRITE3D = 18,
    M3G_KEYFRAME_SEQUENCE = 19,
    M3G_VERTEX_ARRAY = 20,
    M3G_VERTEX_BUFFER = 21,
    M3G_WORLD = 22,
    M3G_TRANSFORM = 32,
    M3G_RAY_INTERSECTION = 33,
    M3G_LOADER = 34,
    M3G_GRAPHICS3D = 35,
    // The abstract classes, for m3g_isA.
    M3G_OBJECT3D_BASE = 40,
    M3G_TRANSFORMABLE_BASE = 41,
    M3G_NODE_BASE = 42,
};

// The published constants of the Java API that the engine keeps as they are.
enum : u32 {
    M3G_ALPHA = 96,
    M3G_LUMINANCE = 97,
    M3G_LUMINANCE_ALPHA = 98,
    M3G_RGB = 99,
    M3G_RGBA = 100,
    M3G_BG_BORDER = 32,
    M3G_BG_REPEAT = 33,
    M3G_BLEND_ALPHA = 64,
    M3G_BLEND_ALPHA_ADD = 65,
    M3G_BLEND_MODULATE = 66,
    M3G_BLEND_MODULATE_X2 = 67,
    M3G_BLEND_REPLACE = 68,
    M3G_FOG_EXPONENTIAL = 80,
    M3G_FOG_LINEAR = 81,
    M3G_LIGHT_AMBIENT = 128,
    M3G_LIGHT_DIRECTIONAL = 129,
    M3G_LIGHT_OMNI = 130,
    M3G_LIGHT_SPOT = 131,
    M3G_CULL_BACK = 160,
    M3G_CULL_FRONT = 161,
    M3G_CULL_NONE = 162,
    M3G_SHADE_FLAT = 164,
    M3G_SHADE_SMOOTH = 165,
    M3G_WINDING_CCW = 168,
    M3G_WINDING_CW = 169,
    M3G_INTERP_LINEAR = 176,
    M3G_INTERP_SLERP = 177,
    M3G_INTERP_SPLINE = 178,
    M3G_INTERP_SQUAD = 179,
    M3G_INTERP_STEP = 180,
    M3G_REPEAT_CONSTANT = 192,
    M3G_REPEAT_LOOP = 193,
    M3G_FILTER_BASE_LEVEL = 208,
    M3G_FILTER_LINEAR = 209,
    M3G_FILTER_NEAREST = 210,
    M3G_FUNC_ADD = 224,
    M3G_FUNC_BLEND = 225,
    M3G_FUNC_DECAL = 226,
    M3G_FUNC_MODULATE = 227,
    M3G_FUNC_REPLACE = 228,
    M3G_WRAP_CLAMP = 240,
    M3G_WRAP_REPEAT = 241,
    M3G_PROJ_GENERIC = 48,
    M3G_PROJ_PARALLEL = 49,
    M3G_PROJ_PERSPECTIVE = 50,
    M3G_COLOR_AMBIENT = 1024,
    M3G_COLOR_DIFFUSE = 2048,
    M3G_COLOR_EMISSIVE = 4096,
    M3G_COLOR_SPECULAR = 8192,
};

// Animation target properties.
enum : u32 {
    M3G_ANIM_ALPHA = 256,
    M3G_ANIM_AMBIENT_COLOR,
    M3G_ANIM_COLOR,
    M3G_ANIM_CROP,
    M3G_ANIM_DENSITY,
    M3G_ANIM_DIFFUSE_COLOR,
    M3G_ANIM_EMISSIVE_COLOR,
    M3G_ANIM_FAR_DISTANCE,
    M3G_ANIM_FIELD_OF_VIEW,
    M3G_ANIM_INTENSITY,
    M3G_ANIM_MORPH_WEIGHTS,
    M3G_ANIM_NEAR_DISTANCE,
    M3G_ANIM_ORIENTATION,
    M3G_ANIM_PICKABILITY,
    M3G_ANIM_SCALE,
    M3G_ANIM_SHININESS,
    M3G_ANIM_SPECULAR_COLOR,
    M3G_ANIM_SPOT_ANGLE,
    M3G_ANIM_SPOT_EXPONENT,
    M3G_ANIM_TRANSLATION,
    M3G_ANIM_VISIBILITY,
};

struct M3gObject;

// The engine's five properties, in record order.
struct M3gProperties {
    s32 field[5];
};

// Starting: the first call takes the services and returns true; later calls do nothing.
bool m3g_start(const M3gServices* services);
bool m3g_started();
const M3gServices* m3g_services();
M3gProperties m3g_properties();

// Errors and objects.
u32 m3g_lastError();
void m3g_setError(u32 kind);
void m3g_clearError();
// The class code of a live object, or M3G_CLASS_NONE for anything that is not one.
u32 m3g_objectType(u32 handle);
M3gObject* m3g_object(u32 handle);                     // null unless live
M3gObject* m3g_objectOf(u32 handle, u32 class_code);   // null unless live and of that class
bool m3g_isA(const M3gObject* object, u32 class_code); // the class or one derived from it
u32 m3g_handle(const M3gObject* object);
void m3g_ref(M3gObject* object);
void m3g_unref(M3gObject* object);
u32 m3g_refCount(const M3gObject* object);
u32 m3g_liveObjects();

// The Java exception class an error kind raises ("java/io/IOException" for kinds 9 to 13),
// null for kind 0 and kinds above 16.
const char* m3g_exceptionClass(u32 kind);
