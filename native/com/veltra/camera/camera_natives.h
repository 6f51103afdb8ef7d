// The camera natives' shared view of the Java camera and viewfinder objects and of the driver's
// camera record: the objects' field words, the record's eighteen settings by number, and the
// values beside them that the natives keep for the record.
#pragma once

#include "ruda/omap/3.2/camera-crvl/camdispatch.h"
#include "ruda/omap/3.2/camera-crvl/camera.h"

struct ObjHandle;

// Field words of the Java camera object.
enum CameraWord : u32 {
    kCamDevice = 0,
    kCamRecord = 1,
    kCamOwner = 2,
    kCamSizes = 4,
    kCamFormats = 5,
    kCamDefaultFormat = 6,
    kCamViewfinderRunning = 8,
    kCamOpen = 9,
    kCamViewfinderRect = 10, // x, y, width, height
    kCamViewfinderFormatSize = 14,
    kCamRefresh = 17, // the refresh native's copies start here
    kCamOverlaysEnabled = 71,
    kCamPictureWidth = 78,
    kCamPictureHeight = 79,
    kCamPictureLength = 80,
    kCamPictureFormat = 81,
    kCamPictureBytes = 82,
    kCamPicturePixels = 83,
};
constexpr u32 kCamRefreshWords = 51; // orientation up to bit 0 of the second flag byte

// Field words of the Java viewfinder object.
enum ViewfinderWord : u32 { kVfCamera = 0, kVfByRectangle = 2, kVfComponent = 3 };

// The values the record holds beside its settings: a ranged value, the maximum zoom, a second
// 16-bit value and a pair.
struct CameraExtras {
    s16 ranged_min, ranged_max, ranged_default, ranged_current;
    u16 max_zoom;
    u16 second;
    u16 pair[2];
};
extern CameraExtras camera_extras;
constexpr u32 kCamChangeRanged = 0x4000, kCamChangeFlag = 0x80;

// Setting numbers 1 to 18 of the record; null for any other number.
CamControl* camera_setting(CamDevice* camera, u32 number);
// The setting's setter with an index; false when the setting has no setter.
bool camera_setting_set(CamDevice* camera, u32 number, u32 index);
// The capture format of the still-size setting's entry, or null outside the table.
const CamSize* camera_capture_format(const CamDevice* camera, u32 index);
const CamSize* camera_viewfinder_format(const CamDevice* camera, u32 index);

// The camera object's record when it is set and no ErrorCode, else null.
CamDevice* viewfinder_getPeer(const ObjHandle* camera);
// The kernel's free memory in kilobytes.
s32 vm_freeMemoryKB();

// The number of zoom values allowed below the maximum zoom.
u32 camera_allowed_zooms(const CamDevice* camera, u32 max_zoom);

// The viewfinder rectangle: width, height, x, y.
void camera_get_rect(CamDevice* camera, u16 rect[4]);
void camera_set_rect(CamDevice* camera, const u16 rect[4]);

// The frame procedure of the viewfinder (a dispatcher client).
void viewf_buffer_proc(CamDevice* camera, CamFrame* frame, u32 viewfinder, CamAttachment* overlays,
                       u32 count);
