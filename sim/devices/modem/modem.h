// The modem processor's firmware, as the handset sees it: the mailbox register area, the
// modem's memory-management unit, the seven channel ring pairs in shared memory and the
// channel services behind them (see sim/devices/devices.h for the addresses).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim::modem {

constexpr unsigned kMailboxes = 12, kChannels = 7, kRing = 4096;
constexpr unsigned kPacketChannel = 3, kMaxFrame = 1520;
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
// The modem's file-system image in its memory and its size, or null.
uint8_t* ffs_image(uint32_t* size);

// modem_channels.cpp
void channels_reset(uint32_t channel_phys);
void channel_notified(unsigned c, const Message& m);         // mailbox 5 + c from the handset
void channel_send(unsigned c, const void* data, unsigned n); // queued, delivered as room allows
// Channel 3: one multiplexer frame (at most kMaxFrame bytes), delivered alone into an empty ring.
void channel_send_frame(const void* data, unsigned n);
size_t channel_frames_waiting();
// A notification with the current indexes and bitmap, and whatever can be delivered.
void channel_poke(unsigned c);
void channels_start();      // after the image handshake: banners and the services' first words
uint64_t channel_flow_in(); // the handset's last channel-3 flow bitmap
void channel_set_flow_out(uint64_t bits);
std::string channels_state();

// The services.
extern const Service kAtService;   // channel 0
extern const Service kEchoService; // channels 1, 4-6
extern const Service kMuxService;  // channel 3: the packet multiplexer's peer (modem_mux.cpp)
extern const Service kEtmService;  // channel 2: the test-mode service (modem_etm.cpp)
void etm_restored(const uint8_t* image, uint32_t size); // the handset answered the image request
void etm_start();                                       // the start report
std::string etm_control(const std::vector<std::string>& words); // "modem etm ..."
std::string mux_control(const std::vector<std::string>& words); // "modem mux ..."
// modem_mux.cpp: a datagram from the network to the handset on an open data DLCI.
void mux_datagram_to_handset(unsigned dlci, const uint8_t* d, unsigned n);
// modem_ppp.cpp: a data DLCI handed to a host pty with a PPP peer (its path, empty when no pty
// could be made); the handset's datagrams on it (false when the DLCI has no pty); its state.
std::string ppp_start(unsigned dlci);
bool ppp_datagram(unsigned dlci, const uint8_t* d, unsigned n);
std::string ppp_state(unsigned dlci);
// modem_tun.cpp: a data DLCI handed to a host TUN device NAME (an error text, empty when done);
// the handset's datagrams on it (false when the DLCI has no device); its counters.
std::string tun_start(unsigned dlci, const std::string& name);
bool tun_datagram(unsigned dlci, const uint8_t* d, unsigned n);
std::string tun_state(unsigned dlci);
// "mux raw": the DLCI's data bytes to and from a host pty, unchanged (modem_raw.cpp).
std::string raw_start(unsigned dlci);
bool raw_bytes(unsigned dlci, const uint8_t* d, unsigned n);
std::string raw_state(unsigned dlci);
// AT interpreter state for the control socket.
std::string at_state();
// "modem sms HEX": a received SMS-DELIVER PDU into the message store ("ok INDEX" or an error).
std::string at_store_sms(const std::vector<uint8_t>& pdu);

} // namespace sim::modem
