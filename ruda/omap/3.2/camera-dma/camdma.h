// The camera's capture DMA: descriptors filled by the DMA; the completion interrupt stamps and
// swaps them and wakes camera_wait_frame.
#pragma once

#include "ruda/omap/3.2/camera-crvl/camera.h"

void camera_dma_stop(CamDevice* camera);
CamImage* camera_wait_frame();
// The software path's consumer gives a descriptor back; the DMA restarts into it after an
// overrun.
void camera_frame_consumed(CamImage* image);
bool camdma_irq(u32 line);
u32 camera_overruns();
u32 camera_dma_errors(); // DMA errors that restarted a transfer
