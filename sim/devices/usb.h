// The USB function controller model and its bus, and the host-controller model on the bus's
// other end (usb_host.cpp): control and bulk transfers for tests and host ends, and the "usb"
// commands of the control socket ("cable in|out", "vbus 0|1" for the host port's bus power,
// "reset", "suspend", "resume", "enumerate", "status").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ruda/omap/board/board_regs.h"

namespace sim {

constexpr unsigned kUsbBase = regblock::usb.phys;
void usb_model_init();

// One packet on the bus.
enum class UsbResult { Ack, Nak, Stall, NoDevice, Timeout };
UsbResult usb_bus_setup(const uint8_t setup[8]);
UsbResult usb_bus_in(unsigned ep, uint8_t* buf, unsigned* len); // buf holds 64 bytes
UsbResult usb_bus_out(unsigned ep, const uint8_t* data, unsigned len);
// The next packet of in-endpoint ep reaches the host damaged: the host gives no handshake, and
// that usb_bus_in answers Timeout with no data.
void usb_bus_lose_next_in(unsigned ep);
// A host end whose host controller keeps an in-transfer queued on endpoint ep: each packet the
// device readies there is taken at once, on the thread that readied it (the processor's, while
// the device's DMA fills the endpoint) and under the models' lock, and handed to packet; a
// packet that reached the host damaged, or endpoints reset by the bus, call dropped (what the
// host had of a transfer is gone). No host thread waits for these packets. nullptr: none.
struct UsbInTaker {
    void (*packet)(void* ctx, const uint8_t* data, unsigned len);
    void (*dropped)(void* ctx);
    void* ctx;
};
void usb_bus_take_in(unsigned ep, const UsbInTaker* taker);
// A host end whose host controller keeps out-transfers queued on endpoint ep: offer runs under
// the models' lock whenever the device may take a packet there (a receive transfer armed, a
// packet taken from the FIFO, the FIFO enabled), on the thread that made the room, and sends
// what the host has queued with usb_bus_out until the device NAKs; dropped runs when the
// endpoints reset (the transfer under way is lost). No host thread waits for a NAK to end.
// nullptr: none.
struct UsbOutFeeder {
    void (*offer)(void* ctx);
    void (*dropped)(void* ctx);
    void* ctx;
};
void usb_bus_feed_out(unsigned ep, const UsbOutFeeder* feeder);
// The host end queued more for endpoint ep: its feeder runs at once. Under the models' lock.
void usb_bus_out_queued(unsigned ep);
void usb_bus_reset();
// The device's changes to its endpoints and lines, counted: a serial host end that was NAKed
// waits for the next change after the count it read before the packet, instead of trying again
// blindly; false when timeout_us passed first.
uint64_t usb_bus_changes();
bool usb_bus_wait_change(uint64_t seen, unsigned timeout_us);
// The same for a host end that waits for an in-endpoint: the changes without those that only
// concern the out-endpoints (a packet the device took, a receive transfer armed or ended, a
// command on an out-endpoint), so that a host sending to the device does not wake it.
uint64_t usb_bus_in_changes();
bool usb_bus_wait_in_change(uint64_t seen, unsigned timeout_us);
void usb_bus_suspend(bool suspended);
// The cable: its detect line (GPIO 34) and, while the host's port supplies it (the default), the
// bus power (the board's bus-power lines GPIO 84 and 80, the device-state attach bit).
void usb_cable(bool in);
// The host port's bus power, apart from the cable: off, a plugged cable brings no VBUS.
void usb_port_power(bool on);

struct UsbModelState {
    bool cable, vbus, pullup;
    uint16_t devstat, irq_src, irq_en;
};
UsbModelState usb_model_state();

// The host controller. Each packet that the device NAKs is tried again every 200 µs until the
// time limit (ms) passes. Results of transfers: 0 done, else the UsbResult that ended it.
void usb_host_init();
void usb_host_set_nak_limit_ms(unsigned ms);
// A control transfer: data (IN: up to wLength bytes read; OUT: wLength bytes sent).
int usb_host_control(uint8_t type, uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                     std::vector<uint8_t>* data);
// The data packets of the last control transfer with data to the host.
unsigned usb_host_last_packets();
// Bulk IN until a short packet (or max bytes); packets counts the packets, a zero-length one too.
int usb_host_bulk_in(unsigned ep, std::vector<uint8_t>* out, unsigned max, unsigned* packets);
// Bulk OUT in 64-byte packets, with a zero-length packet after an exact multiple when zlp.
int usb_host_bulk_out(unsigned ep, const uint8_t* data, unsigned len, bool zlp);
// Reset, address 1, device and configuration descriptors: what the host saw, as text lines.
int usb_host_enumerate(std::string* report);
// Cable in, enumeration and configuration 1 unless a configuration is set already; 0 when done.
int usb_host_configure();

// Host ends (usb_serial_host.cpp): a pty bridged to the serial port "acm", "console" or "obex",
// opened for the host (DTR, or OBEX's alternate setting 1); the pty's path, or empty with the
// reason in error.
std::string usb_serial_host_start(const std::string& which, std::string* error);
// (usb_storage_host.cpp) The card of the mass-storage function: "FILE" reads it all into the
// file, "sync" writes the blocks changed in the file back, "eject" gives it back to the handset;
// the control answer.
std::string usb_storage_host(const std::string& what);
// (usb_eth_host.cpp) The Ethernet function's frames bridged to "tap:NAME" (a TAP device made
// in the process's network namespace) or "fd:N" (a descriptor that keeps frame boundaries),
// after selecting the data interface; false with the reason in error.
bool usb_eth_host_start(const std::string& where, std::string* error);
struct UsbEthHostState {
    unsigned connected; // the last NETWORK_CONNECTION value
    uint32_t bit_rate;  // the last CONNECTION_SPEED_CHANGE downstream rate
    unsigned notifications, frames_in, frames_out;
};
UsbEthHostState usb_eth_host_state();

} // namespace sim
