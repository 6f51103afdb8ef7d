// Device models of the simulated board.
#pragma once

namespace sim {

// Clock control and the software reset (0xFFFECE00).
void clkctl_init();

// Kernel debug channel: a byte port at 0xFFFDF000 whose host end is the launcher's standard
// output, a pty or a loopback TCP port. Registers: 0x0 data (write: send a byte; read: the next
// received byte), 0x4 status (bit 0: a received byte is waiting, bit 1: ready to send).
constexpr unsigned kDebugPortBase = 0xFFFDF000u;
void dbgport_init();

}  // namespace sim
