// The native record of a Java screen component, as the graphics side and the media video output
// share it. Handles are words naming an object's field block (GrlRef); the surface holder's
// object is the drawing surface (a GrlImage), whose monitor word, just before its fields,
// serialises drawing on it.
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/grl/image.h"

struct ScreenComponent {
    u32 parent; // handle of the parent component's record
    s32 width, height;
    u32 shown[3]; // all non-zero: shown
    u32 hidden;
    LockWord lock;          // guards owner against the owner's destruction
    s32 origin_x, origin_y; // on the surface
    u32 surface;            // handle of the drawing surface
    u32 owner;              // the video output drawing into it, or 0
    u32 changed;
    u32 top; // handle of its top-level component
};

inline bool screen_component_shown(const ScreenComponent* c) {
    return c->shown[0] && c->shown[1] && c->shown[2];
}
// The monitor word of the object a handle names.
inline volatile u32* grl_object_monitor(u32 handle) {
    return word_ptr<u32>(word_ptr<GrlRef>(handle)->data) - 1;
}
