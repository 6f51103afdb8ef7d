// What the camera driver's files share.
#pragma once

#include "ruda/omap/3.2/camera-crvl/camera.h"
#include "ruda/omap/3.2/camera-crvl/camif_regs.h"

struct Semaphore;

constexpr u32 CAM_FLASH_OFF = 1, CAM_FLASH_AUTO = 2, CAM_FLASH_ON = 4;

struct CamState {
    LockWord i2c_lock;
    u32 resume_open;
    // Streaming: the two capture slots of the software path.
    CamImage slots[2];
    u32 slot_phys[2];
    u32 slot_bytes;
    volatile u32 viewfinder_running;
    u32 countdown, skip;
    u32 flash_on;
    u32 exposure;
    u32 current_slot;
    // The mode streaming returns to after a stop or a still picture (0 or 1).
    u32 resume_mode;
    // Still capture and preview descriptors.
    CamImage still, preview;
    LockWord borrow_lock;
    u32 borrowing;
};
extern CamState camera_state;

u32 i2c_base();
void camera_record_init(CamDevice* camera);
void camera_ops_install(CamDevice* camera);
u32 camera_flash_mode(const CamDevice* camera);
void camera_dma_setup(CamDevice* camera, u32 purpose, u32 piece_layout, u32 divider,
                      CamImage* images, u32 count);
void camera_release_picture(u8* picture);
void camera_still_range_init();
// Physically contiguous, kernel-mapped memory (null when either step fails) and its release.
void* camera_alloc_contiguous(u32 bytes, u32* phys);
void camera_free_contiguous(void* va, u32 phys, u32 bytes);
