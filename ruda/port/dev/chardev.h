// Character devices: a record whose first word is the device's transfer function.
#pragma once

#include "ruda/port/types.h"

constexpr u32 CHARDEV_TRANSFER = 0x2000;

// One side of a transfer: a buffer word and a length; the third word is 0.
struct IoVector {
    u32 buffer;
    u32 length;
    u32 reserved;
};

struct CharDevice;
// transfer(device, CHARDEV_TRANSFER, output, input): either vector may be null; returns the
// number of bytes moved.
using CharTransferFn = s32 (*)(CharDevice* device, u32 op, IoVector* output, IoVector* input);

struct CharDevice {
    u32 transfer; // CharTransferFn
};

inline s32 chardev_transfer(CharDevice* device, IoVector* output, IoVector* input) {
    return word_fn<s32(CharDevice*, u32, IoVector*, IoVector*)>(device->transfer)(
        device, CHARDEV_TRANSFER, output, input);
}
