// The toolkit's views in the suite's life: the root view's services level and the view
// subsystem's level, and the root view as the device layer makes and tears it down.
#pragma once

#include <cstdint>

void NqRootView_Start();
void NqRootView_Stop();
void NqViewInit_Start();
void NqViewInit_Stop();
// The device layer's screen: pixel format 565 (16-bit) or 8 (indexed), transform {scale x,
// skew x, skew y, scale y, translate x, translate y} in 16.16.
void NqRootView_Create(int32_t width, int32_t height, int32_t stride, const int32_t transform[6],
                       int32_t pixelFormat);
void NqRootView_Destroy();
bool NqRootView_Exists();
