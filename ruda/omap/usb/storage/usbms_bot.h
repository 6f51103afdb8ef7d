// Bulk-Only Transport for mass storage: the command block's check, what a SCSI command moves,
// the reconciliation of the host's expectation with the device's intent (the thirteen cases),
// and the status block. Pure functions: the mass-storage thread runs them on each command.
#pragma once

#include "ruda/port/types.h"

constexpr u32 USBMS_CBW_SIZE = 31;
constexpr u32 USBMS_CSW_SIZE = 13;
constexpr u32 USBMS_CBW_SIGNATURE = 0x43425355u; // "USBC"
constexpr u32 USBMS_CSW_SIGNATURE = 0x53425355u; // "USBS"
constexpr u32 USBMS_BLOCK = 512;

enum UsbmsStatus : u8 { USBMS_PASSED = 0, USBMS_FAILED = 1, USBMS_PHASE_ERROR = 2 };
enum UsbmsDir : u8 { USBMS_NONE = 0, USBMS_TO_HOST = 1, USBMS_FROM_HOST = 2 };

struct UsbmsCbw {
    u32 tag;
    u32 length; // data transfer length
    u8 flags;   // bit 7: data to the host
    u8 lun;
    u8 cb_length;
    u8 cb[16];
};

// false unless the packet is exactly 31 bytes with the signature, a LUN of 0-15 and a command
// length of 1-16.
bool usbms_cbw_parse(const u8* packet, u32 count, UsbmsCbw* out);

// What a command moves: the direction and byte count the device means to transfer, for a medium
// of block_count blocks. Allocation lengths of the command bound the answers to the host.
struct UsbmsIntent {
    UsbmsDir dir;
    u32 length;
};
UsbmsIntent usbms_intent(const UsbmsCbw& cbw);

// The host's expectation against the device's intent: the bytes to move (never more than the
// host allows), the residue and the status (phase error on any disagreement the device cannot
// honour: direction, or the device wanting more than the host allows).
struct UsbmsPlan {
    u32 move; // bytes to send or to receive
    u32 residue;
    u8 status; // USBMS_PASSED or USBMS_PHASE_ERROR
};
UsbmsPlan usbms_plan(const UsbmsCbw& cbw, UsbmsIntent intent);

void usbms_csw_build(u32 tag, u32 residue, u8 status, u8 out[USBMS_CSW_SIZE]);
