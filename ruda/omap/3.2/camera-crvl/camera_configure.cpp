// Configuration of the sensor and the capture DMA for a purpose (preview, still, software path)
// from the pending control changes, and the record's operations.
#include "ruda/arm/regs.h"
#include "ruda/omap/3.2/camera-crvl/camera_internal.h"
#include "ruda/port/errors/errors.h"

namespace {

constexpr u32 kNightAndBanding = 0x81, kMeteringBits = 0x18;

u32 divider_for(u32 width) {
    if (width <= 176) return 1;
    if (width <= 320) return 2;
    if (width <= 352) return 0;
    return 3;
}

u8 size_bits(u32 width) {
    switch (width) {
    case 176:
        return OV_SIZE_QCIF;
    case 320:
        return OV_SIZE_QVGA;
    case 352:
        return OV_SIZE_CIF;
    case 640:
        return OV_SIZE_VGA;
    default:
        return OV_SIZE_SXGA;
    }
}

u32 exposure_lines() {
    u32 h = cam_reg_read(OV_AECH), m = cam_reg_read(OV_AEC), l = cam_reg_read(OV_AECL);
    if (is_error(h) || is_error(m) || is_error(l)) return 0;
    return (h & 0x3F) << 10 | m << 2 | (l & 3);
}

u32 extra_lines() {
    u32 lo = cam_reg_read(OV_ADVFL), hi = cam_reg_read(OV_ADVFH);
    if (is_error(lo) || is_error(hi)) return 0;
    return lo | hi << 8;
}

void write_exposure(u32 lines) {
    if (lines > 0xFFFF) lines = 0xFFFF;
    cam_reg_write(OV_AECH, lines >> 10 & 0x3F);
    cam_reg_write(OV_AEC, lines >> 2 & 0xFF);
    u32 l = cam_reg_read(OV_AECL);
    if (!is_error(l)) cam_reg_write(OV_AECL, (l & ~3u) | (lines & 3));
}

u8 brightness_target(s32 value) {
    switch (value) {
    case -200:
        return 0x34;
    case -100:
        return 0x5C;
    case 100:
        return 0x94;
    case 200:
        return 0xB4;
    default:
        return 0x80;
    }
}

// A sensitivity of 100, 200 or 400 as the sensor's analogue gain x1, x2, x4.
u8 sensitivity_gain(s32 value) {
    switch (value) {
    case 200:
        return 0x10;
    case 400:
        return 0x30;
    default:
        return 0x00;
    }
}

// The record's operations.
u32 op_set_frame_rate(CamDevice* c, u32 index) {
    lock_acquire(&c->lock);
    c->frame_rate.current = u8(index);
    c->pending |= CAM_CHANGE_FRAME_RATE;
    lock_release(&c->lock);
    return 1;
}
u32 op_stream_on(CamDevice* c) {
    if (c->flags_b & CAM_B_STREAMING) return 0;
    c->flags_b |= CAM_B_STREAMING | CAM_B_CHANGING;
    camera_viewfinder_start(c, camera_state.resume_mode);
    return 0;
}
u32 op_stream_off(CamDevice* c) {
    if (!(c->flags_b & CAM_B_STREAMING)) return 0;
    camera_viewfinder_start(c, CAM_MODE_OFF);
    c->flags_b &= u8(~CAM_B_STREAMING);
    return 0;
}
u32 op_recorder_notice(CamDevice* c, u32 present) {
    c->recording = u8(present ? 1 : 0);
    return 0;
}
u32 op_release_picture(CamDevice* c, u8* picture) {
    camera_release_picture(picture);
    camera_viewfinder_start(c, camera_state.resume_mode);
    return 0;
}
u32 op_ready(CamDevice*) {
    return 1;
}

} // namespace

void camera_ops_install(CamDevice* c) {
    c->set_frame_rate = op_set_frame_rate;
    c->stream_on = op_stream_on;
    c->stream_off = op_stream_off;
    c->recorder_notice = op_recorder_notice;
    c->take_picture = cameraTakePicture;
    c->release_picture = op_release_picture;
    c->ready = op_ready;
    c->set_stream_mode = camera_viewfinder_start;
}

u32 camera_configure(CamDevice* c, u32 purpose, u32 piece_layout) {
    lock_acquire(&c->lock);
    c->pending |= CAM_CHANGE_STILL_SIZE | CAM_CHANGE_VIEWFINDER_SIZE;
    const CamSize* size =
        camera_size(c, purpose == CAM_PURPOSE_STILL ? CAM_STILL_SIZE : CAM_VIEWFINDER_SIZE);
    u32 divider = divider_for(size->width);
    u32 pending = c->pending;
    if (pending & (CAM_CHANGE_STILL_SIZE | CAM_CHANGE_VIEWFINDER_SIZE | CAM_CHANGE_FRAME_RATE)) {
        u32 lines = exposure_lines(), old_extra = extra_lines();
        // The display takes RGB565; the other paths YUYV (a JPEG still is compressed from it).
        bool rgb = purpose == CAM_PURPOSE_PREVIEW || size->format == CAM_FORMAT_RGB565;
        cam_reg_write(OV_COM7, size_bits(size->width) | (rgb ? OV_COM7_RGB : 0));
        u32 fps = camera_frame_rate(c);
        u32 extra = OV_LINES_PER_SECOND / 2 / (fps ? fps : 15) - OV_LINES;
        cam_reg_write(OV_CLKRC, 1);
        cam_reg_write(OV_ADVFL, extra & 0xFF);
        cam_reg_write(OV_ADVFH, extra >> 8);
        // The same exposure time in the longer or shorter frame keeps the brightness.
        if (lines) write_exposure(lines * (OV_LINES + extra) / (OV_LINES + old_extra));
        u32 com11 = cam_reg_read(OV_COM11);
        if (!is_error(com11)) {
            com11 =
                purpose == CAM_PURPOSE_STILL ? com11 & ~kNightAndBanding : com11 | kNightAndBanding;
            cam_reg_write(OV_COM11, com11);
        }
    }
    if (pending & CAM_CHANGE_BRIGHTNESS)
        cam_reg_write(OV_AEW, brightness_target(camera_control_value(c, CAM_BRIGHTNESS)));
    if (pending & CAM_CHANGE_SENSITIVITY) {
        // A chosen sensitivity is a fixed gain: the sensor's automatic gain is switched off.
        u32 com8 = cam_reg_read(OV_COM8);
        if (!is_error(com8)) cam_reg_write(OV_COM8, com8 & ~u32(OV_COM8_AGC));
        cam_reg_write(OV_GAIN, sensitivity_gain(camera_control_value(c, CAM_SENSITIVITY)));
    }
    if (pending & CAM_CHANGE_METERING) {
        u32 com11 = cam_reg_read(OV_COM11);
        u32 m = u32(camera_control_value(c, CAM_METERING)) & 3;
        if (!is_error(com11)) cam_reg_write(OV_COM11, (com11 & ~kMeteringBits) | m << 3);
    }
    if (pending & CAM_CHANGE_EFFECT) {
        s32 e = camera_control_value(c, CAM_EFFECT);
        if (e >= 0 && e <= 2) {
            cam_reg_write(OV_TSLB, e == 0 ? 0x04 : e == 1 ? 0x14 : 0x24);
            if (e) cam_reg_write(OV_FIXCOLOR, e == 1 ? 0x80 : 0x40);
        }
    }
    c->pending = 0;
    CamImage* images = purpose == CAM_PURPOSE_SOFTWARE ? camera_state.slots : &camera_state.still;
    u32 count = purpose == CAM_PURPOSE_SOFTWARE ? 2 : 1;
    if (purpose == CAM_PURPOSE_PREVIEW) images = &camera_state.preview;
    camera_dma_setup(c, purpose, piece_layout, divider, images, count);
    u32 com2 = cam_reg_read(OV_COM2);
    u32 r = is_error(com2) ? com2 : cam_reg_write(OV_COM2, com2 & ~u32(OV_COM2_SLEEP));
    lock_release(&c->lock);
    return r;
}
