// The descriptor sets (the composite function's device with two configurations of nine
// interfaces, and the "Kernel Debug" device) and the string table.
#pragma once

#include "ruda/port/types.h"

constexpr u32 USB_CONFIG_TOTAL = 275;    // the composite configuration
constexpr u32 USB_DBG_CONFIG_TOTAL = 67; // the debug device's configuration
constexpr u32 USB_STRINGS_MAX = 24;
constexpr u32 USB_STRING_POOL = 1024;

// The string table: descriptors {length, 3, UTF-16LE characters}; index 0 the language list.
u32 usb_strings_reset();
// UTF-16 text of count characters; the new index, or -1 when the table is full.
s32 usb_string_add(const u16* text, u32 count);
s32 usb_string_add_ascii(const char* text);
const u8* usb_string_get(u32 index); // null at or beyond the count
u32 usb_string_count();

// The composite descriptor set.
extern u8 usb_device_desc[18];
extern u8 usb_config_desc[2][USB_CONFIG_TOTAL];
// Function start: strings and identifiers entered; configuration 2 copied from 1.
// host_mac: the host-side Ethernet address.
void usb_descriptors_start(u64 die_id, const u8 host_mac[6]);
// 1 swapped pattern (configuration 1 100 mA, 2 500 mA), 2 normal; others change nothing.
void usb_config_power(u32 pattern);

// The debug device's set.
extern u8 usbdbg_device_desc[18];
extern u8 usbdbg_config_desc[USB_DBG_CONFIG_TOTAL];
void usbdbg_descriptors_start();

// Vendor and product identifiers (build settings).
#ifndef USB_VENDOR_ID
#define USB_VENDOR_ID 0x5654
#endif
#ifndef USB_PRODUCT_ID
#define USB_PRODUCT_ID 0x0730
#endif
