// A USB function controller in memory for the fuzz targets of the control endpoint: the fuzz
// input plays the host (setup packets, acknowledgements, the bytes in out-FIFOs, the event
// sources), and every packet the function writes is checked against what the host asked for.
#pragma once

#include "ruda/port/types.h"

namespace fakeusb {

// A new setup packet from the host: it waits in the setup FIFO, and the data stage that follows
// may carry at most its wLength bytes.
void host_setup(const u8 packet[8]);
// The status the selected endpoint shows next (ACK, STALL, ...), and the bytes an out-FIFO
// holds (at most the endpoint's size).
void host_status(u32 flags);
void host_out(u32 ep, const u8* data, u32 count);
void host_sources(u32 irq_src, u32 epn_stat, u32 devstat);
// Bytes the function sent on endpoint 0 since the last setup.
u32 sent_since_setup();

} // namespace fakeusb
