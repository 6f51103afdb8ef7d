// Init routines and services of drivers that this tree does not have yet. Each has an empty
// weak definition in init_standins.cpp, so the real routine wins as soon as it is linked in.
#pragma once

#include "native/voicetag_entry.h"
#include "ruda/port/types.h"

// Kernel init routines.
void keypad_device_init();

// Drivers and services started after the init routines.
void usb_start();
