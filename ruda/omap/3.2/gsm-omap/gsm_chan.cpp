// The channel rings: reads from the receive rings, writes into the transmit rings, the
// notifications that tell the modem the new indexes, and the packet channel's frame calls.
#include <cstring>

#include "ruda/omap/3.2/gsm-omap/gsm_internal.h"

namespace {

constexpr u32 kFirstChannelMailbox = 5;

u32 available(const GsmChannel& ch) {
    return (ch.rx_write - ch.rx_read) % GSM_RING;
}

u32 free_space(const GsmChannel& ch) {
    return GSM_RING - (ch.tx_write - ch.tx_read) % GSM_RING;
}

// Copies n bytes out of channel c's receive ring and advances its read index.
void ring_take(u32 c, u8* out, u32 n) {
    GsmChannel& ch = gsm.channel[c];
    const u8* ring = gsm_ring(c, false);
    for (u32 i = 0; i < n; i++)
        out[i] = ring[(ch.rx_read + i) % GSM_RING];
    ch.rx_read = (ch.rx_read + n) % GSM_RING;
}

void ring_put(u32 c, const u8* in, u32 n) {
    GsmChannel& ch = gsm.channel[c];
    u8* ring = gsm_ring(c, true);
    for (u32 i = 0; i < n; i++)
        ring[(ch.tx_write + i) % GSM_RING] = in[i];
    ch.tx_write = (ch.tx_write + n) % GSM_RING;
}

// Waits in the channel's monitor for the modem's next change: 0, or what the caller returns with
// the monitor left (the wait's error, or -1 once the modem has stopped).
s32 wait_change(GsmChannel& ch) {
    u32 e = mon_wait(&ch.monitor, -1);
    s32 r = e ? s32(e) : gsm_running() ? 0 : -1;
    if (r) mon_exit(&ch.monitor);
    return r;
}

} // namespace

void gsm_chan_reset() {
    for (GsmChannel& ch : gsm.channel) {
        mon_init(&ch.monitor);
        ch.rx_write = ch.rx_read = ch.tx_write = ch.tx_read = 0;
    }
    gsm.flow_out = gsm.flow_in = 0;
}

void gsm_chan_notify(u32 c) {
    GsmChannel& ch = gsm.channel[c];
    u32 m[4] = {ch.rx_read, ch.tx_write, 0, 0};
    if (c == GSM_PACKET_CHANNEL) {
        m[2] = u32(gsm.flow_out);
        m[3] = u32(gsm.flow_out >> 32);
    }
    s32 r = gsm_mbox_xfer(kFirstChannelMailbox + c, 0, m);
    if (c == GSM_PACKET_CHANNEL && r == -1) gsm.packet_usable = 0;
}

s32 gsm_chan_read(u32 c, void* buffer, s32 length) {
    if (!gsm_running() || c >= GSM_CHANNELS) return -1;
    bool wait = length >= 0;
    u32 want = u32(length < 0 ? -length : length);
    GsmChannel& ch = gsm.channel[c];
    mon_enter(&ch.monitor);
    while (available(ch) == 0) {
        if (!wait) {
            mon_exit(&ch.monitor);
            return 0;
        }
        if (s32 r = wait_change(ch)) return r;
    }
    u32 n = available(ch) < want ? available(ch) : want;
    ring_take(c, static_cast<u8*>(buffer), n);
    gsm_chan_notify(c);
    mon_exit(&ch.monitor);
    return s32(n);
}

s32 gsm_chan_read_atleast(u32 c, void* buffer, u32 maximum, u32 minimum) {
    u8* out = static_cast<u8*>(buffer);
    if (minimum == 0) return gsm_chan_read(c, out, -s32(maximum));
    u32 total = 0;
    while (total < minimum) {
        s32 r = gsm_chan_read(c, out + total, s32(maximum - total));
        if (r < 0 || is_error(u32(r))) return total ? s32(total) : r;
        total += u32(r);
    }
    return s32(total);
}

// A length above the ring would never fit at once: it goes in ring-sized pieces.
s32 gsm_chan_write(u32 c, const void* bytes, u32 length) {
    if (!gsm_running() || c >= GSM_CHANNELS) return -1;
    const u8* in = static_cast<const u8*>(bytes);
    GsmChannel& ch = gsm.channel[c];
    u32 done = 0;
    mon_enter(&ch.monitor);
    while (done < length) {
        u32 piece = length - done < GSM_RING - 1 ? length - done : GSM_RING - 1;
        while (free_space(ch) <= piece) {
            if (s32 r = wait_change(ch)) return r;
        }
        ring_put(c, in + done, piece);
        done += piece;
        gsm_chan_notify(c);
    }
    mon_exit(&ch.monitor);
    return s32(length);
}

u32 gsm_chan_txspace(u32 c) {
    if (c >= GSM_CHANNELS) return 0;
    return free_space(gsm.channel[c]);
}

u32 gsm_chan_rxcount(u32 c) {
    if (c >= GSM_CHANNELS) return 0;
    return available(gsm.channel[c]);
}

s32 gsm_pktio_write(const void* frame, u32 length, u64* flow) {
    if (!gsm_running() || !gsm.packet_usable) return -1;
    GsmChannel& ch = gsm.channel[GSM_PACKET_CHANNEL];
    ring_put(GSM_PACKET_CHANNEL, static_cast<const u8*>(frame), length);
    mon_enter(&ch.monitor);
    gsm.flow_out = *flow;
    gsm.replied[kFirstChannelMailbox + GSM_PACKET_CHANNEL] = 0;
    gsm_chan_notify(GSM_PACKET_CHANNEL);
    while (!gsm.replied[kFirstChannelMailbox + GSM_PACKET_CHANNEL] && gsm.packet_usable) {
        if (mon_wait(&ch.monitor, -1)) break;
    }
    *flow = gsm.flow_in;
    mon_exit(&ch.monitor);
    return gsm.packet_usable ? s32(length) : -1;
}

s32 gsm_pktio_read(void* buffer, s32 length, u64* flow) {
    if (!gsm.packet_usable) return -1;
    s32 r = gsm_chan_read(GSM_PACKET_CHANNEL, buffer, length);
    GsmChannel& ch = gsm.channel[GSM_PACKET_CHANNEL];
    mon_enter(&ch.monitor);
    *flow = gsm.flow_in;
    if (gsm_running()) gsm_chan_notify(GSM_PACKET_CHANNEL);
    mon_exit(&ch.monitor);
    return gsm.packet_usable ? r : -1;
}
