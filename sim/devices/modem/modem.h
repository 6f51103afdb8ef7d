// The modem processor's firmware, as the handset sees it: the mailbox register area, the
// modem's memory-management unit, the seven channel ring pairs in shared memory and the
// channel services behind them (see sim/devices/devices.h for the addresses).
#pragma once

#include <cstdint>
#include <string>

namespace sim::modem {

constexpr unsigned kMailboxes = 12, kChannels = 7, kRing = 4096;
constexpr uint32_t kChannelStride = 0x2000;

// A 16-byte mailbox message as four words.
struct Message {
    uint32_t w[4];
};

// What a channel service gets and gives: bytes from the handset (tx ring) in, bytes to the
// handset (rx ring) out through channel_send.
struct Service {
    void (*reset)();
    void (*receive)(unsigned channel, const uint8_t* data, unsigned n);
};

// modem_mailbox.cpp: posts a message to the handset in mailbox n (pending bit, interrupt line).
void post(unsigned n, const Message& m);
bool running();
// The modem memory at a modem-side offset (code memory), or null.
uint8_t* code_memory(uint32_t offset, uint32_t length);

// modem_channels.cpp
void channels_reset(uint32_t channel_phys);
void channel_notified(unsigned c, const Message& m);         // mailbox 5 + c from the handset
void channel_send(unsigned c, const void* data, unsigned n); // queued, delivered as room allows
void channels_start();      // after the image handshake: banners and the services' first words
uint64_t channel_flow_in(); // the handset's last channel-3 flow bitmap
void channel_set_flow_out(uint64_t bits);
std::string channels_state();

// The services.
extern const Service kAtService;   // channel 0
extern const Service kEchoService; // channels 1, 4-6
// AT interpreter state for the control socket.
std::string at_state();

} // namespace sim::modem
