// The output tee: a character device that writes the same bytes to two devices, with which the
// loader's rejection dump reaches the console whatever the standard output was.
#pragma once

#include "ruda/port/dev/chardev.h"

// {write operation, two more words as the console device has them, first, second}: 20 bytes.
struct TeeDevice {
    u32 transfer;
    u32 reserved[2];
    u32 first;
    u32 second;
};
static_assert(sizeof(TeeDevice) == 20);

// A new tee of the two devices (from the kernel heap), or 0.
CharDevice* teeCreate(CharDevice* first, CharDevice* second);
// Writes the output to both devices; the smaller of the two counts. Input is not taken.
s32 teeWrite(CharDevice* device, u32 op, IoVector* output, IoVector* input);
void teeFree(CharDevice* tee);
// True when device is target, or a tee with target on either side (looked up recursively).
bool teeContains(CharDevice* device, CharDevice* target);
