// The kernel debug channel's byte port (32-bit registers at regblock::debug_port), as the debug
// channel drives it and the port's model answers: writing the data register sends a byte,
// reading it takes the next received byte (0xFFFFFFFF when none waits).
#pragma once

#include "ruda/port/types.h"

constexpr u32 DBGPORT_DATA = 0x0, DBGPORT_STATUS = 0x4;
constexpr u32 DBGPORT_RX_READY = 1, DBGPORT_TX_READY = 2; // of the status
constexpr u32 DBGPORT_NONE = 0xFFFFFFFFu;
