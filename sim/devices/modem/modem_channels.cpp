// The seven channel ring pairs in shared memory, from the modem's side: channel c owns 8 KB at
// c * 0x2000, its receive ring (modem to handset) first, then its transmit ring. The modem
// keeps its own two indexes (receive write, transmit read) and learns the handset's two from
// the channel notifications; bytes for the handset wait in a queue until the ring has room. The
// packet channel (3) keeps frame boundaries: one frame at a time goes into an empty ring, and
// frames of a DLCI that the handset's flow bitmap stops wait.
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "sim/devices/devices.h"
#include "sim/devices/modem/modem.h"
#include "sim/internal.h"

namespace sim::modem {

namespace {

struct Channel {
    uint32_t rx_write, tx_read;              // ours
    uint32_t rx_read, tx_write;              // the handset's, as last notified
    std::deque<uint8_t> out;                 // for the handset, not yet in the ring
    std::deque<std::vector<uint8_t>> frames; // channel 3
    uint64_t received, sent, notifications;
};

struct Channels {
    uint32_t phys;
    Channel ch[kChannels];
    uint64_t flow_in, flow_out;
    bool started;
} g;

const Service* service(unsigned c) {
    if (c == 0) return &kAtService;
    if (c == kPacketChannel) return &kMuxService;
    if (c == 2) return &kEtmService;
    return &kEchoService;
}

uint8_t* ring(unsigned c, bool transmit) {
    return phys(g.phys + c * kChannelStride + (transmit ? kRing : 0), kRing);
}

// Moves queued bytes into the receive ring and tells the handset the indexes.
// The next frame for the handset whose DLCI is not stopped, into an empty ring.
bool deliver_frame(Channel& ch, uint8_t* rx) {
    if (ch.rx_write != ch.rx_read) return false;
    for (auto it = ch.frames.begin(); it != ch.frames.end(); ++it) {
        unsigned dlci = (*it)[0] >> 2;
        if ((g.flow_in >> dlci) & 1) continue;
        for (uint8_t b : *it) {
            rx[ch.rx_write] = b;
            ch.rx_write = (ch.rx_write + 1) & (kRing - 1);
        }
        ch.sent += it->size();
        ch.frames.erase(it);
        return true;
    }
    return false;
}

void deliver(unsigned c, bool always) {
    Channel& ch = g.ch[c];
    uint8_t* rx = ring(c, false);
    bool moved = false;
    if (rx && c == kPacketChannel) {
        moved = deliver_frame(ch, rx);
    } else if (rx) {
        while (!ch.out.empty() && ((ch.rx_write - ch.rx_read) & (kRing - 1)) != kRing - 1) {
            rx[ch.rx_write] = ch.out.front();
            ch.out.pop_front();
            ch.rx_write = (ch.rx_write + 1) & (kRing - 1);
            ch.sent++;
            moved = true;
        }
    }
    if (!moved && !always) return;
    Message m{{ch.tx_read, ch.rx_write, 0, 0}};
    if (c == 3) {
        m.w[2] = uint32_t(g.flow_out);
        m.w[3] = uint32_t(g.flow_out >> 32);
    }
    post(5 + c, m);
}

} // namespace

void channels_reset(uint32_t channel_phys) {
    for (Channel& ch : g.ch) {
        ch.rx_write = ch.tx_read = ch.rx_read = ch.tx_write = 0;
        ch.out.clear();
        ch.frames.clear();
        ch.received = ch.sent = ch.notifications = 0;
    }
    g.phys = channel_phys;
    g.flow_in = g.flow_out = 0;
    g.started = false;
    for (unsigned c = 0; c < kChannels; c++)
        if (service(c)->reset) service(c)->reset();
}

void channels_start() {
    if (g.started) return;
    g.started = true;
    // The serial channels greet first: the handset's ports read this before they are offered.
    static const char kBanner[] = "\r\n+SYSSTART GSM modem model ready\r\n";
    channel_send(0, kBanner, sizeof kBanner - 1);
    channel_send(1, kBanner, sizeof kBanner - 1);
    etm_start();
}

void channel_notified(unsigned c, const Message& m) {
    if (c >= kChannels) return;
    Channel& ch = g.ch[c];
    ch.notifications++;
    ch.rx_read = m.w[0] & (kRing - 1);
    ch.tx_write = m.w[1] & (kRing - 1);
    if (c == 3) g.flow_in = m.w[2] | uint64_t(m.w[3]) << 32;
    uint8_t* tx = ring(c, true);
    uint8_t buf[kRing];
    unsigned n = 0;
    while (tx && ch.tx_read != ch.tx_write) {
        buf[n++] = tx[ch.tx_read];
        ch.tx_read = (ch.tx_read + 1) & (kRing - 1);
    }
    ch.received += n;
    if (n) service(c)->receive(c, buf, n);
    // Every notification is answered: the packet channel waits for the modem's word.
    deliver(c, true);
}

void channel_send_frame(const void* data, unsigned n) {
    if (n == 0 || n > kMaxFrame) return;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    g.ch[kPacketChannel].frames.emplace_back(p, p + n);
    if (running()) deliver(kPacketChannel, false);
}

void channel_poke(unsigned c) {
    if (c < kChannels && running()) deliver(c, true);
}

size_t channel_frames_waiting() {
    return g.ch[kPacketChannel].frames.size();
}

void channel_send(unsigned c, const void* data, unsigned n) {
    if (c >= kChannels) return;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    g.ch[c].out.insert(g.ch[c].out.end(), p, p + n);
    if (running()) deliver(c, false);
}

uint64_t channel_flow_in() {
    return g.flow_in;
}

void channel_set_flow_out(uint64_t bits) {
    g.flow_out = bits;
}

std::string channels_state() {
    std::string s;
    for (unsigned c = 0; c < kChannels; c++) {
        char b[96];
        snprintf(b, sizeof b, "ch%u=%llu/%llu/%zu ", c, (unsigned long long)g.ch[c].received,
                 (unsigned long long)g.ch[c].sent, g.ch[c].out.size() + g.ch[c].frames.size());
        s += b;
    }
    char f[64];
    snprintf(f, sizeof f, "flow_in=0x%llx", (unsigned long long)g.flow_in);
    return s + f;
}

namespace {
void echo_receive(unsigned c, const uint8_t* data, unsigned n) {
    channel_send(c, data, n);
}
} // namespace

const Service kEchoService = {nullptr, echo_receive};

} // namespace sim::modem
