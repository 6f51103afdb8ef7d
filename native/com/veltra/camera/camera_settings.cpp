// The camera record as the natives number it: settings 1 to 18 over the driver's controls (found
// by their change bits), the capture and viewfinder formats behind their size-table indexes, the
// values the natives keep beside the settings, the viewfinder rectangle and free memory.
#include "native/com/veltra/camera/camera_natives.h"

#include "jvm/runtime/objhandle.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/port/errors/errors.h"

namespace {

// Setting number - 1 -> the driver's control; 18 is the frame-rate control.
constexpr u32 kFrameRate = CAM_CONTROLS;
constexpr u32 kControlOf[18] = {
    CAM_EXTRA1,      CAM_STILL_SIZE, CAM_VIEWFINDER_SIZE, CAM_METERING, CAM_EXTRA2,
    CAM_EXTRA3,      CAM_BRIGHTNESS, CAM_EXTRA4,          CAM_ZOOM,     CAM_FLASH,
    CAM_SENSITIVITY, CAM_EXTRA5,     CAM_EFFECT,          CAM_LEVEL1,   CAM_LEVEL2,
    CAM_LEVEL3,      CAM_EXTRA6,     kFrameRate,
};

const CamSize* format_at(const CamControl& c, u32 index) {
    if (index >= c.count || !c.values) return nullptr;
    s32 entry = word_ptr<const s32>(c.values)[index];
    return entry >= 0 && u32(entry) < CAM_SIZES ? &cam_sizes[entry] : nullptr;
}

} // namespace

// The ranged value starts at its default; the maximum zoom is that of the driver's default
// capture format (640 pixels wide of 1280).
CameraExtras camera_extras = {0, 100, 50, 50, 200, 0, {0, 0}};

CamControl* camera_setting(CamDevice* camera, u32 number) {
    if (!camera || number < 1 || number > 18) return nullptr;
    u32 k = kControlOf[number - 1];
    return k == kFrameRate ? &camera->frame_rate : &camera->controls[k];
}

bool camera_setting_set(CamDevice* camera, u32 number, u32 index) {
    CamControl* c = camera_setting(camera, number);
    if (!c) return false;
    u32 k = kControlOf[number - 1];
    if (k == kFrameRate) return camera->set_frame_rate && camera->set_frame_rate(camera, index);
    if (!c->setter) return false;
    // The flash setter takes the index only when a capability bit allows it.
    if (c->change_bit == CAM_CHANGE_FLASH && !(camera->flags_a & 0x6)) return false;
    return word_fn<u32(CamDevice*, u32, u32, u32)>(c->setter)(camera, k, index, c->change_bit) != 0;
}

const CamSize* camera_capture_format(const CamDevice* camera, u32 index) {
    return format_at(camera->controls[CAM_STILL_SIZE], index);
}

const CamSize* camera_viewfinder_format(const CamDevice* camera, u32 index) {
    return format_at(camera->controls[CAM_VIEWFINDER_SIZE], index);
}

CamDevice* viewfinder_getPeer(const ObjHandle* camera) {
    if (!camera || !camera->data) return nullptr;
    u32 record = word_ptr<u32>(camera->data)[kCamRecord];
    if (!record || is_error(record)) return nullptr;
    return word_ptr<CamDevice>(record);
}

s32 vm_freeMemoryKB() {
    s64 bytes = s64(vm_stats.heap_bytes) - s64(vm_stats.kalloc_bytes) - s64(vm_stats.jalloc_bytes) +
                s64(vm_stats.free_pages) * 4096;
    return s32(bytes / 1024);
}

u32 camera_allowed_zooms(const CamDevice* camera, u32 max_zoom) {
    const CamControl& z = camera->controls[CAM_SENSITIVITY];
    if (z.count <= 1 || !z.values) return z.count;
    const s32* v = word_ptr<const s32>(z.values);
    u32 n = 1;
    for (u32 i = 1; i <= z.count; i++)
        if (v[i - 1] <= s32(max_zoom)) n = i;
    return n;
}

void camera_get_rect(CamDevice* camera, u16 rect[4]) {
    lock_acquire(&camera->lock);
    for (u32 i = 0; i < 4; i++)
        rect[i] = u16(camera->window[2 * i] | camera->window[2 * i + 1] << 8);
    lock_release(&camera->lock);
}

void camera_set_rect(CamDevice* camera, const u16 rect[4]) {
    lock_acquire(&camera->lock);
    for (u32 i = 0; i < 4; i++) {
        camera->window[2 * i] = u8(rect[i]);
        camera->window[2 * i + 1] = u8(rect[i] >> 8);
    }
    camera->pending |= CAM_CHANGE_WINDOW;
    lock_release(&camera->lock);
}
