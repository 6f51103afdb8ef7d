// The MicroWire serial interface's registers (16-bit) and its interrupt line, as the driver
// programs them and the model answers.
#pragma once

#include "ruda/port/types.h"

enum : u32 {
    UWIRE_TDR = 0x00, // data to send, and the data received
    UWIRE_CSR = 0x02, // control and status of the transfer
    UWIRE_SR1 = 0x04, // chip-select setups
    UWIRE_SR2 = 0x06,
    UWIRE_SR3 = 0x08,
    UWIRE_SR4 = 0x0A,
    UWIRE_SR5 = 0x0C,
};

constexpr u16 UWIRE_CS_CMD = 1u << 12, UWIRE_START = 1u << 13, UWIRE_BUSY = 1u << 14,
              UWIRE_READY = 1u << 15;

constexpr u32 IRQ_UWIRE = 49;
