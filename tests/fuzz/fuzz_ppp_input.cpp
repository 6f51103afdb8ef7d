// Bytes from a serial port into a PPP link: the deframer (escapes, maps, FCS, overruns) and the
// dispatch of every frame to LCP, IPCP, PAP, CHAP, LQR and IP, with the link set up by the first
// byte in one of its phases. Nothing may read outside its frame, the link may not loop, no frame
// leaves a lock of the link taken, and after the link is stopped every network buffer is free
// again.
#include <cstdlib>
#include <cstring>

#include "ruda/arm/sync/lock.h"
#include "ruda/ip/ip.h"
#include "ruda/ip/ppp/ppp.h"

namespace {

struct Feed {
    PppSerialPort port;
    const u8* data;
    size_t size, at;
    u32 written;
} g_feed;

u32 feed_read(PppSerialPort*, void* buffer, u32 max) {
    if (g_feed.at >= g_feed.size) return 0x80100000u; // the port closes at the end of the input
    u32 n = u32(g_feed.size - g_feed.at);
    if (n > max) n = max;
    if (n > 7) n = 7; // the link reads in pieces
    memcpy(buffer, g_feed.data + g_feed.at, n);
    g_feed.at += n;
    return n;
}

u32 feed_write(PppSerialPort*, const void*, u32 count) {
    g_feed.written += count;
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (netbufs(), true);
    (void)ready;
    if (size < 1) return 0;
    u8 mode = data[0];
    g_feed = Feed{};
    g_feed.port.read_op = fn_word(feed_read);
    g_feed.port.write_op = fn_word(feed_write);
    strcpy(g_feed.port.name, "COM2");
    g_feed.data = data + 1, g_feed.size = size - 1;
    PppIf* p = ppp_attach(&g_feed.port);
    if (!p) abort();
    pppopen(p, 0, 0, 1500, 0, "user", "secret");
    if (mode & 1) p->lcp.state = Sopened;
    if (mode & 2) p->ipcp.state = Sopened;
    if (mode & 4) p->phase = Pauth, p->chap_selected = 1;
    if (mode & 8) p->pap_selected = 1;
    if (mode & 16) p->lcp.negotiated = PPP_NEG_PFC | PPP_NEG_ACFC;
    if (mode & 32) p->rx_map = 0xFFFFFFFFu;
    ip_log_flags = mode >> 6 & 1;
    for (u32 frames = 0; p->running; frames++) {
        if (frames > size) abort(); // every frame takes at least one byte of input
        Netbuf* b = netbuf_alloc();
        if (!b) abort();
        s32 protocol = getframe(p, b);
        if (protocol < 0) {
            netbuf_free(b);
            break;
        }
        if (b->length < 0 || netbuf_data(b) + b->length > b->payload + NETBUF_PAYLOAD) abort();
        if (!ppp_dispatch(p, b, u32(protocol))) netbuf_free(b);
        if (mode & 128) {
            // As the link's timer thread ticks: under the state lock, while the link runs.
            lock_acquire(&p->state_lock);
            if (p->running) ppp_tick(p);
            lock_release(&p->state_lock);
        }
        // A peer's frame never leaves a lock of the link taken.
        if (p->state_lock || p->output_lock) abort();
    }
    ppp_detach(p);
    if (netbuf_free_count() != NETBUF_POOL) abort();
    return 0;
}
