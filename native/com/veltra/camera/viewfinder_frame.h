// The viewfinder's handling of a frame's format and placement, apart from the drawing: frames
// of codes 4 (RGB565), 7 (Y0 U Y1 V) and 8 (Y, U and V planes) into RGB565 pixels, and where a
// frame of a size goes in a component for the sensor's orientation.
#pragma once

#include "ruda/port/types.h"

// The bytes a frame of the code needs, 0 for a code the viewfinder does not draw.
u32 viewfinder_frame_bytes(u32 code, u32 width, u32 height);
// The frame's pixels as width x height RGB565 pixels into out; false (out untouched) for an
// unknown code, an odd width of a YUV code or fewer bytes than the frame needs.
bool viewfinder_frame_565(const u8* pixels, u32 size, u32 width, u32 height, u32 code, u16* out);

// Where a frame's region {0, 0, width, height} is drawn: the box it covers on the surface, the
// blitter's anchor and rotation flags (0 none, 5 270 degrees, 6 90 degrees).
struct ViewfinderPlace {
    s32 left, top, width, height; // the box drawn
    s32 x, y;                     // the anchor handed to the blitter
    u32 flags;
};
// Orientation 2 turns by 270 degrees, 3 by 90; centred in the component of cw x ch unless a
// rectangle position (rx, ry) is given; offset by the component's origin.
ViewfinderPlace viewfinder_place(u32 orientation, s32 width, s32 height, s32 cw, s32 ch,
                                 bool by_rect, s32 rx, s32 ry, s32 origin_x, s32 origin_y);
