// The charging screen's pictures, drawn by splashgen and held in the image's read-only data:
// eight JPEG frames of the battery filling (frame 0 empty to frame 7 full) and the picture shown
// when the start-up goes on.
#pragma once

#include "ruda/port/types.h"

struct ChargingPicture {
    const u8* data;
    u32 size;
};

constexpr u32 kChargingFrames = 8;
extern const ChargingPicture charging_frames[kChargingFrames];
extern const ChargingPicture charging_continue_picture;
