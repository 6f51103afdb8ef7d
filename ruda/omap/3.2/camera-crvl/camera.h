// The camera: one static record (`CamDevice`) shared by the camera natives, the frame
// dispatcher, still capture and the viewfinder; the "Camera" device with its power hooks, the
// sensor's power-up and identification over I2C, the controls, the capture DMA with its
// completion interrupt, streaming (preview into the display or the software path) and still
// pictures as EXIF JPEG.
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/port/types.h"

struct Device;
struct KernelThread;
struct CamDispatch;

// Pixel formats of a size: 4 RGB565, 7 YUYV (2 bytes a pixel), 9 JPEG (captured as 7).
enum : u32 { CAM_FORMAT_RGB565 = 4, CAM_FORMAT_YUYV = 7, CAM_FORMAT_JPEG = 9 };

struct CamSize {
    u32 width, height, format;
};
constexpr u32 CAM_SIZES = 17;
extern const CamSize cam_sizes[CAM_SIZES];

// A captured picture: its size entry, extra pixels per line, bytes, pixels and time.
struct CamImage {
    u32 size;  // const CamSize*
    u32 extra; // pixels per line beyond the width
    u32 bytes;
    u32 pixels; // u8*
    u64 time;   // ticks when captured (milliseconds once handed out by camera_wait_frame)
};

struct CamDevice;
using CamControlSetter = u32 (*)(CamDevice* camera, u32 control, u32 index, u32 change_bit);

struct CamControl {
    u8 count;         // values
    u8 default_index; // 254: none
    u8 current;
    u8 reserved;
    u32 values; // table of the values (s32, or u16 for the frame rate)
    u32 setter; // CamControlSetter
    u32 change_bit;
};

enum CamControlIndex : u32 {
    CAM_STILL_SIZE,
    CAM_VIEWFINDER_SIZE,
    CAM_METERING,
    CAM_BRIGHTNESS,
    CAM_SENSITIVITY,
    CAM_ZOOM,
    CAM_EFFECT,
    CAM_LEVEL1,
    CAM_LEVEL2,
    CAM_LEVEL3,
    CAM_FLASH,
    CAM_EXTRA1,
    CAM_EXTRA2,
    CAM_EXTRA3,
    CAM_EXTRA4,
    CAM_EXTRA5,
    CAM_EXTRA6,
    CAM_CONTROLS
};

// Change bits of the pending changes.
enum : u32 {
    CAM_CHANGE_STILL_SIZE = 0x1,
    CAM_CHANGE_VIEWFINDER_SIZE = 0x2,
    CAM_CHANGE_FRAME_RATE = 0x4,
    CAM_CHANGE_SENSITIVITY = 0x10,
    CAM_CHANGE_FLASH = 0x40,
    CAM_CHANGE_LEVEL1 = 0x200,
    CAM_CHANGE_LEVEL2 = 0x400,
    CAM_CHANGE_LEVEL3 = 0x800,
    CAM_CHANGE_METERING = 0x2000,
    CAM_CHANGE_BRIGHTNESS = 0x8000,
    CAM_CHANGE_EFFECT = 0x20000,
    CAM_CHANGE_ZOOM = 0x40000,
    CAM_CHANGE_WINDOW = 0x80000,
};

// Flag byte A and B bits.
enum : u8 {
    CAM_A_CAPABILITIES = 0x3F,
    CAM_A_HOLD_PREVIEW = 0x40,
    CAM_A_POWERED = 0x80,
    CAM_B_STREAMING = 0x1,
    CAM_B_CHANGING = 0x2,
};
// Stream modes.
enum : u32 { CAM_MODE_PREVIEW = 0, CAM_MODE_SOFTWARE = 1, CAM_MODE_OFF = 2 };
// Purposes of camera_configure.
enum : u32 { CAM_PURPOSE_PREVIEW = 2, CAM_PURPOSE_STILL = 3, CAM_PURPOSE_SOFTWARE = 4 };

using CamFrameSink = void (*)(CamDevice* camera, CamImage* image);

struct CamDevice {
    u32 device; // Device
    LockWord lock;
    u32 pending; // change bits
    u32 attribute_hook;
    CamControl controls[CAM_CONTROLS];
    u32 control_hooks[3];
    char sensor_name[20];
    u8 window[8];
    CamControl frame_rate;
    // Operations.
    u32 (*set_frame_rate)(CamDevice* camera, u32 index);
    u32 (*stream_on)(CamDevice* camera);
    u32 (*stream_off)(CamDevice* camera);
    u32 (*recorder_notice)(CamDevice* camera, u32 present);
    u32 (*take_picture)(CamDevice* camera, u8** picture, u32* length, u32* buffers);
    u32 (*release_picture)(CamDevice* camera, u8* picture);
    u32 (*ready)(CamDevice* camera);
    u32 (*set_stream_mode)(CamDevice* camera, u32 mode);
    u8 flags_a;
    u8 flags_b;
    u8 stream_mode;
    u8 recording; // the recorder notice's last value
    CamFrameSink frame_sink;
    CamDispatch* dispatcher;
    KernelThread* viewfinder_thread;
};

extern CamDevice camera_device;

void camera_init();
void camera_pins_init();
u32 camera_control_set(CamDevice* camera, u32 control, u32 index, u32 change_bit);
u32 camera_configure(CamDevice* camera, u32 purpose, u32 piece_layout);
void camera_flash(CamDevice* camera, u32 on);
u32 camera_open(CamDevice* camera);   // power up and identify (the device's open hook)
void camera_close(CamDevice* camera); // power down

// Sensor registers over I2C: a value, 0 or 0x80500000 ("hardware error").
u32 cam_reg_read(u32 reg);
u32 cam_reg_write(u32 reg, u32 value);
u32 cam_reg_write_list(const u8* pairs, u32 count);
constexpr u32 CAM_HW_ERROR = 0x80500000u;

// The value of a control's current entry (s32 table; the frame rate's u16 table).
s32 camera_control_value(const CamDevice* camera, u32 control);
u32 camera_frame_rate(const CamDevice* camera);
const CamSize* camera_size(const CamDevice* camera, u32 control);

// The capture DMA is ruda/omap/3.2/camera-dma/camdma.h.

// Streaming for the viewfinder: the set-stream-mode operation and its helpers.
u32 camera_viewfinder_start(CamDevice* camera, u32 mode);
u32 camera_flash_update(CamDevice* camera, u32 want);
u32 camera_exposure_measure();
bool camera_viewfinder_running();
void camera_factory_flash_test();
void camera_factory_preview_test();

// Still pictures.
u32 cameraTakePicture(CamDevice* camera, u8** picture, u32* length, u32* buffers);
s32 cam_tojpeg(const u32* pixels, u32 width, u32 height, u8* out, u32 out_size,
               const char* dates[3]);

// The camera interface's register block: its physical address while the memory unit is off,
// else its kernel mapping, made on first use (the camera, its DMA and the fast DMA chain).
u32 camif_base();
