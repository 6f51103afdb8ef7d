// Authentication toward the peer (PAP requests, CHAP-MD5 responses) and link-quality reports.
// The secret never reaches the log.
#include <cstring>

#include "ruda/ip/ip.h"
#include "ruda/ip/ppp/ppp.h"
#include "ruda/port/board/md5_digest.h"
#include "ruda/port/print/print.h"

namespace {

// The received packet's length field, or 0 (logged) when it runs past what arrived.
u32 checked_length(Netbuf* b, const char* what) {
    u32 got = u32(b->length);
    u32 length = got >= 4 ? get16(netbuf_data(b) + 2) : 0xFFFFFFFFu;
    if (length > got || length < 4) {
        stdio_printf("ppp: short %s message\n", what);
        return 0;
    }
    return length;
}

// A refusal by the peer ends the link, so that the caller sees "down" instead of a hung link.
void refused(PppIf* p) {
    lock_acquire(&p->state_lock);
    if (p->running && p->lcp.state != Sclosing) ppp_terminate_lk(p);
    lock_release(&p->state_lock);
}

} // namespace

void sendpapreq(PppIf* p) {
    stdio_printf("PPP: pap auth as '%s'\n", p->user);
    Netbuf* b = ppp_packet_buffer();
    u8* o = netbuf_data(b);
    u32 ul = u32(strlen(p->user)), sl = u32(strlen(p->secret));
    p->pap_id++;
    u32 len = 6 + ul + sl;
    o[0] = 1, o[1] = u8(p->pap_id);
    put16(o + 2, len);
    o[4] = u8(ul);
    memcpy(o + 5, p->user, ul);
    o[5 + ul] = u8(sl);
    memcpy(o + 6 + ul, p->secret, sl);
    putframe(p, PPP_PAP, o, len);
    stdio_printf("PPP: sent pap auth req (%d)\n", int(len));
    memset(o, 0, len);
    netbuf_free(b);
}

void ppp_pap_input(PppIf* p, Netbuf* b) {
    u32 length = checked_length(b, "pap");
    if (!length) return;
    const u8* pkt = netbuf_data(b);
    switch (pkt[0]) {
    case 1:
        stdio_printf("PPP: pap request?\n");
        break;
    case 2:
        stdio_printf("PPP: PAP succeeded\n");
        lock_acquire(&p->state_lock);
        if (p->running) setphase(p, Pnet);
        lock_release(&p->state_lock);
        break;
    case 3: {
        u32 m = length >= 5 ? pkt[4] : 0;
        if (m == 0 || length < 5)
            stdio_printf("PPP: PAP failed\n");
        else
            stdio_printf("PPP: PAP failed: %.*s\n", int(m > length - 5 ? length - 5 : m), pkt + 5);
        if (++p->auth_refusals >= PPP_RETRIES) refused(p);
        break;
    }
    default:
        stdio_printf("PPP: pap code %d?\n", pkt[0]);
        break;
    }
}

void ppp_chap_input(PppIf* p, Netbuf* b) {
    u32 length = checked_length(b, "chap");
    if (!length) return;
    u8* pkt = netbuf_data(b);
    switch (pkt[0]) {
    case 1: {
        stdio_printf("PPP: chap challenge\n");
        // Only a peer that agreed CHAP with MD5 in LCP, while we authenticate, gets a digest.
        if (p->phase != Pauth || !p->chap_selected) {
            stdio_printf("PPP: chap challenge in %s dropped\n", ppp_phase_name(p->phase));
            break;
        }
        u32 size = length >= 5 ? pkt[4] : 0;
        if (length < 5 || size > length - 5 || size == 0) {
            stdio_printf("PPP: bad challenge len\n");
            break;
        }
        stdio_printf("PPP: chap as '%s' id %d\n", p->user, pkt[1]);
        u8 input[1 + 63 + 255];
        u32 sl = u32(strlen(p->secret));
        input[0] = pkt[1];
        memcpy(input + 1, p->secret, sl);
        memcpy(input + 1 + sl, pkt + 5, size);
        u8 digest[16];
        md5_digest(digest, input, 1 + sl + size);
        memset(input, 0, sizeof input);
        u32 ul = u32(strlen(p->user));
        u8 out[21 + 31];
        out[0] = 2, out[1] = pkt[1];
        put16(out + 2, 21 + ul);
        out[4] = 16;
        memcpy(out + 5, digest, 16);
        memcpy(out + 21, p->user, ul);
        putframe(p, PPP_CHAP, out, 21 + ul);
        break;
    }
    case 2:
        stdio_printf("PPP: chap response\n");
        break;
    case 3:
        stdio_printf("PPP: chap succeeded\n");
        lock_acquire(&p->state_lock);
        if (p->running && p->chap_selected && p->phase >= Pauth && p->phase <= Pnet)
            setphase(p, Pnet);
        lock_release(&p->state_lock);
        break;
    case 4:
        stdio_printf("PPP: chap failed: %.*s\n", int(length - 4), pkt + 4);
        if (p->phase == Pauth) refused(p);
        break;
    default:
        stdio_printf("PPP: chap code %d?\n", pkt[0]);
        break;
    }
}

void ppp_lqr_input(PppIf* p, Netbuf* b) {
    const u8* d = netbuf_data(b);
    if (b->length == 48) {
        p->lq.in_lqrs++;
        p->lq.peer_out_lqrs = get32(d + 36);
        p->lq.peer_out_packets = get32(d + 40);
        p->lq.peer_out_octets = get32(d + 44);
        p->lq.snap_lqrs = p->lq.in_lqrs;
        p->lq.snap_frames = p->lq.in_frames;
        p->lq.snap_octets = p->lq.in_octets;
        p->lq.snap_errors = p->lq.in_errors;
    }
    if (p->lq.period == 0) sendlqr(p);
}

void sendlqr(PppIf* p) {
    u8 o[48];
    const PppLqr& q = p->lq;
    const u32 words[12] = {0,
                           q.peer_out_lqrs,
                           q.peer_out_packets,
                           q.peer_out_octets,
                           q.snap_lqrs,
                           q.snap_frames,
                           q.snap_errors,
                           0,
                           q.snap_octets,
                           q.out_lqrs + 1,
                           q.out_frames + 1,
                           q.out_octets + 53};
    for (u32 i = 0; i < 12; i++)
        put32(o + 4 * i, words[i]);
    putframe(p, PPP_LQR, o, 48);
    p->lq.out_lqrs++;
}

void ppp_lqr_tick(PppIf* p) {
    if (!p->lq.period) return;
    if (--p->lq.countdown <= 0 || p->lq.countdown > p->lq.period) {
        p->lq.countdown = p->lq.period;
        sendlqr(p);
    }
}
