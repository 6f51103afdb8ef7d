// A small command-set driver of the 0x70/0xE8/0xD0 family (command set 1) for the CFI bank model,
// and a probe of one bank through it.
#pragma once

#include "ruda/port/flash/flash.h"
#include "tests/flash/cfi_model.h"

constexpr u32 kCfiBankPhys = 0x0C000000u;

// Maps a bank at kCfiBankPhys, registers the driver and probes; the device, or null. boot_bytes:
// how much of the device the configuration table gives to the boot image.
FlashDevice* cfi_probe(CfiBank** bank, const CfiBankConfig& config, u32 boot_bytes = 0);
// The configuration table of that probe.
extern const FlashConfig kCfiConfig[1];
