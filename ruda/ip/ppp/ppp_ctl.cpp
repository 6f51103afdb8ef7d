// The LCP and IPCP machines: received packets by code, the peer's Configure-Request answered
// with an Ack, Nak or Reject, the peer's Nak and Reject applied, our own requests, the phases
// and the state changes with what they start.
#include <cstring>

#include "ruda/arm/crash/panic.h"
#include "ruda/ip/ip.h"
#include "ruda/ip/ppp/ppp.h"
#include "ruda/port/print/print.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/port/time/timeconv.h"

namespace {

const char* const kPhases[] = {"Pdead", "Plink", "Pauth", "Pnet", "Pterm", "Prestart"};
const char* const kStates[] = {"Sclosed",  "Sclosing", "Sreqsent",
                               "Sackrcvd", "Sacksent", "Sopened"};

bool is_lcp(const PppCtl* m) {
    return m->protocol == PPP_LCP;
}

void clear_request_bit(PppCtl* m, u32 type) {
    if (type < 32)
        m->request_mask &= ~(1u << type);
    else if (type == 129)
        m->request_mask &= ~(1u << 4);
    else if (type == 131)
        m->request_mask &= ~(1u << 5);
}

// The reply to a peer's Configure-Request: the rejected and the NAKed options apart, so that
// the first reject drops every NAK entry.
struct Reply {
    u8* nak;
    u8* rej;
    u32 nak_len = 0, rej_len = 0;
    void add_nak(const u8* o, u32 n) {
        // A NAK entry may be longer than the option it answers: the list stays within a frame.
        if (nak_len + n > PPP_MAX_COUNTED - 8) return;
        memcpy(nak + nak_len, o, n);
        nak_len += n;
    }
    void reject(PppCtl* m, const u8* o) {
        stdio_printf("ppp: bad %ux option %d\n", m->protocol, o[0]);
        memcpy(rej + rej_len, o, o[1]);
        rej_len += o[1];
    }
};

void configure_request(PppIf* p, PppCtl* m, Netbuf* b, u32 length) {
    u8* pkt = netbuf_data(b);
    printopts(m, pkt, length);
    u8 nak_area[PPP_MAX_COUNTED], rej_area[PPP_MAX_COUNTED]; // each link on its own thread
    Reply r{nak_area, rej_area};
    u32 mru = 0, accm = 0xFFFFFFFFu, period = 0, peer_ip = 0;
    bool has_mru = false, pfc = false, acfc = false, pap = false, chap = false;
    for (u32 at = 4; at < length;) {
        const u8* o = pkt + at;
        if (length - at < 2 || o[1] < 2 || o[1] > length - at) return; // the whole request drops
        u32 n = o[1];
        at += n;
        if (is_lcp(m)) {
            switch (o[0]) {
            case 1:
                if (n >= 4)
                    mru = get16(o + 2), has_mru = true;
                else
                    r.reject(m, o);
                break;
            case 2:
                if (n >= 6)
                    accm = get32(o + 2);
                else
                    r.reject(m, o);
                break;
            case 3: {
                u32 proto = n >= 4 ? get16(o + 2) : 0;
                if (proto == PPP_PAP) {
                    pap = true;
                    stdio_printf("PPP: select PAP\n");
                } else if (proto == PPP_CHAP && n >= 5 && o[4] == PPP_CHAP_MD5) {
                    chap = true;
                } else {
                    const u8 propose[5] = {3, 5, u8(PPP_CHAP >> 8), u8(PPP_CHAP), PPP_CHAP_MD5};
                    r.add_nak(propose, 5);
                }
                break;
            }
            case 4:
                if (n >= 8 && get16(o + 2) == PPP_LQR)
                    period = (get32(o + 4) * 10 + 2999) / 3000;
                else
                    r.reject(m, o);
                break;
            case 5:
                if (n >= 6 && get32(o + 2) == p->magic) stdio_printf("ppp: possible loop\n");
                break;
            case 7:
                pfc = true;
                break;
            case 8:
                acfc = true;
                break;
            default:
                r.reject(m, o);
                break;
            }
        } else if (o[0] == 3 && n >= 6) {
            u32 v = get32(o + 2);
            if (v == 0 && p->peer_address && !r.rej_len) {
                u8 o2[6] = {3, 6};
                put32(o2 + 2, p->peer_address);
                r.add_nak(o2, 6);
            } else {
                peer_ip = v;
            }
        } else {
            r.reject(m, o);
        }
    }
    u8 code = r.rej_len ? CONFREJ : r.nak_len ? CONFNAK : CONFACK;
    Netbuf* out = ppp_packet_buffer();
    u8* o = netbuf_data(out);
    u32 olen = 4;
    if (code == CONFACK) {
        memcpy(o + 4, pkt + 4, length - 4), olen = length;
    } else if (code == CONFNAK) {
        memcpy(o + 4, r.nak, r.nak_len), olen += r.nak_len;
    } else {
        memcpy(o + 4, r.rej, r.rej_len), olen += r.rej_len;
    }
    o[0] = code, o[1] = pkt[1];
    put16(o + 2, olen);
    if (code == CONFACK) {
        if (is_lcp(m)) {
            stdio_printf("Plcp: mtu: %d %d x:%lux/r:%lux %lux\n", int(mru), int(p->mtu), p->tx_map,
                         p->rx_map, accm);
            p->lq.period = period;
            p->tx_map = accm;
            u32 mtu = has_mru ? mru : p->mtu;
            if (mtu > PPP_MAX_MTU) mtu = PPP_MAX_MTU;
            if (mtu < 128) mtu = 128;
            p->mtu = u16(mtu);
            m->negotiated |= (pfc ? PPP_NEG_PFC : 0) | (acfc ? PPP_NEG_ACFC : 0);
            p->pap_selected = pap;
            p->chap_selected = chap;
        } else if (peer_ip) {
            p->peer_address = peer_ip;
        }
    }
    putframe(p, m->protocol, o, olen);
    netbuf_free(out);
    if (pkt[1] == m->peer_id) return; // a retransmission: answered, nothing changes
    m->peer_id = pkt[1];
    bool ack = code == CONFACK;
    switch (m->state) {
    case Sclosed:
    case Sopened:
        sendconfreq(p, m, 1);
        newstate(p, m, ack ? Sacksent : Sreqsent);
        break;
    case Sreqsent:
    case Sacksent:
        newstate(p, m, ack ? Sacksent : Sreqsent);
        break;
    case Sackrcvd:
        if (ack) newstate(p, m, Sopened);
        break;
    default:
        break;
    }
}

void apply_nak_or_reject(PppIf* p, PppCtl* m, const u8* pkt, u32 length, bool reject) {
    for (u32 at = 4; at < length;) {
        const u8* o = pkt + at;
        if (length - at < 2 || o[1] < 2 || o[1] > length - at) {
            stdio_printf("ppp: bad option length %ux\n", length - at < 2 ? 0u : u32(o[1]));
            break;
        }
        u32 n = o[1], type = o[0];
        at += n;
        if (reject) {
            stdio_printf("ppp: %ux rejecting %d\n", m->protocol, int(type));
            clear_request_bit(m, type);
        } else if (!is_lcp(m)) {
            u32 v = n >= 6 ? get32(o + 2) : 0;
            if (type == 3 && n >= 6) {
                if (p->base.address == 0) p->base.address = v;
            } else if (type == 129 && n >= 6) {
                p->base.dns1 = v;
            } else if (type == 131 && n >= 6) {
                p->base.dns2 = v;
            } else if (type < 32) {
                clear_request_bit(m, type);
            }
        } else if (type == 2 && n >= 6) {
            p->rx_map = get32(o + 2);
            clear_request_bit(m, 2);
        } else {
            clear_request_bit(m, type);
        }
    }
    sendconfreq(p, m, 1);
}

void put_option32(u8* o, u32* len, u8 type, u32 v) {
    o[*len] = type, o[*len + 1] = 6;
    put32(o + *len + 2, v);
    *len += 6;
}

} // namespace

const char* ppp_phase_name(u32 phase) {
    return phase <= Prestart ? kPhases[phase] : "?";
}

const char* ppp_state_name(u32 state) {
    return state <= Sopened ? kStates[state] : "?";
}

void rcv(PppIf* p, PppCtl* m, Netbuf* b) {
    u8* pkt = netbuf_data(b);
    u32 got = u32(b->length);
    if (got < 4) {
        stdio_printf("ppp: short lcp message\n");
        return;
    }
    u32 length = get16(pkt + 2);
    if (length > got) {
        stdio_printf("ppp: short lcp/ipcp message\n");
        return;
    }
    if (length < 4) length = 4; // a length field below the header holds no options
    stdio_printf("ppp: %s: %ux rcv %d len %d id %d/%d/%d\n", "rcv", m->protocol, pkt[0],
                 int(length), pkt[1], m->request_id, m->id);
    if (!is_lcp(m) && p->lcp.state != Sopened) {
        stdio_printf("ppp: non-lcp with lcp not open\n");
        return;
    }
    lock_acquire(&p->state_lock);
    switch (pkt[0]) {
    case CONFREQ:
        configure_request(p, m, b, length);
        break;
    case CONFACK:
        if (pkt[1] != m->request_id) {
            stdio_printf("ppp: dropping confack\n");
            break;
        }
        m->id++;
        m->request_id = 0xFF;
        switch (m->state) {
        case Sreqsent:
            newstate(p, m, Sackrcvd);
            break;
        case Sacksent:
            newstate(p, m, Sopened);
            break;
        case Sackrcvd:
        case Sopened:
            sendconfreq(p, m, 1);
            newstate(p, m, Sreqsent);
            break;
        default:
            break;
        }
        break;
    case CONFNAK:
    case CONFREJ:
        if (pkt[1] != m->request_id) {
            stdio_printf("ppp: dropping confrej or confnak\n");
            break;
        }
        m->id++;
        m->request_id = 0xFF;
        if (m->state == Sreqsent || m->state == Sacksent) {
            printopts(m, pkt, length);
            apply_nak_or_reject(p, m, pkt, length, pkt[0] == CONFREJ);
        } else if (m->state == Sackrcvd || m->state == Sopened) {
            sendconfreq(p, m, 1);
            newstate(p, m, Sreqsent);
        }
        break;
    case TERMREQ:
        pkt[0] = TERMACK;
        putframe(p, m->protocol, pkt, length);
        if (m->state == Sackrcvd || m->state == Sacksent) {
            newstate(p, m, Sreqsent);
        } else if (m->state == Sopened) {
            newstate(p, m, Sclosing);
            p->ipcp.state = Sclosed;
            p->lcp.state = Sclosed;
            p->phase = Pterm;
        }
        break;
    case TERMACK:
        if (pkt[1] != m->term_id) break;
        if (is_lcp(m)) p->ipcp.state = Sclosed;
        if (m->state == Sclosing) {
            newstate(p, m, Sclosed);
        } else if (m->state == Sackrcvd) {
            newstate(p, m, Sreqsent);
        } else if (m->state == Sopened) {
            sendconfreq(p, m, 0);
            newstate(p, m, Sreqsent);
        }
        break;
    case CODEREJ:
        stdio_printf("ppp: code reject %d\n", length > 4 ? pkt[4] : 0);
        break;
    case PROTOREJ:
        stdio_printf("ppp: proto reject %lux\n", length >= 6 ? get16(pkt + 4) : 0u);
        break;
    case ECHOREQ:
        if (is_lcp(m) && m->state == Sopened) {
            pkt[0] = ECHOREP;
            // The reply carries our own magic number, so that the peer tells it from its own.
            if (length >= 8) put32(pkt + 4, p->magic);
            putframe(p, m->protocol, pkt, length);
        }
        break;
    default:
        break;
    }
    lock_release(&p->state_lock);
}

void sendconfreq(PppIf* p, PppCtl* m, u32 new_id) {
    if (new_id) {
        m->id++;
        m->retry = s32(PPP_RETRIES);
        m->request_id = m->id;
    }
    Netbuf* b = ppp_packet_buffer();
    u8* o = netbuf_data(b);
    u32 len = 4, mask = m->request_mask;
    if (is_lcp(m)) {
        if (mask >> 5 & 1) put_option32(o, &len, 5, p->magic);
        if (mask >> 1 & 1) o[len] = 1, o[len + 1] = 4, put16(o + len + 2, p->mru), len += 4;
        if (mask >> 8 & 1) o[len] = 8, o[len + 1] = 2, len += 2;
        if (mask >> 7 & 1) o[len] = 7, o[len + 1] = 2, len += 2;
        if (mask >> 2 & 1) put_option32(o, &len, 2, 0);
    } else {
        if (mask >> 3 & 1) put_option32(o, &len, 3, p->base.address);
        if (mask >> 4 & 1) put_option32(o, &len, 129, p->base.dns1);
        if (mask >> 5 & 1) put_option32(o, &len, 131, p->base.dns2);
    }
    o[0] = CONFREQ, o[1] = m->request_id;
    put16(o + 2, len);
    putframe(p, m->protocol, o, len);
    netbuf_free(b);
}

void sendtermreq(PppIf* p, PppCtl* m) {
    m->id++;
    m->term_id = m->id;
    u8 o[4] = {TERMREQ, m->term_id, 0, 4};
    putframe(p, m->protocol, o, 4);
}

void pstart(PppIf* p, PppCtl* m) {
    if (is_lcp(m)) {
        p->magic = u32(time_raw_ms());
        memset(&p->lq, 0, sizeof p->lq);
        p->ipcp.state = Sclosed;
        p->tx_map = 0xFFFFFFFFu;
        p->lcp.request_mask = p->ipcp.request_mask = 0xFFFFFFFFu;
        p->rx_map = 0;
        p->auth_refusals = 0;
    } else {
        if (!p->address_fixed) p->base.address = 0;
        p->peer_address = 0;
        m->request_mask = 0xFFFFFFFFu;
    }
    m->request_id = 0xFF;
    m->peer_id = 0xFF;
    sendconfreq(p, m, 1);
    newstate(p, m, Sreqsent);
}

void newstate(PppIf* p, PppCtl* m, u32 state) {
    u32 old = m->state;
    stdio_printf("%s: %ux %ux %s->%s ctlmap %lux/%lux flags %ux mtu %d mru %d\n", "newstate",
                 ptr_word(p), m->protocol, ppp_state_name(old), ppp_state_name(state), p->rx_map,
                 p->tx_map, m->negotiated, int(p->mtu), int(p->mru));
    if (is_lcp(m)) {
        if (state == Sopened)
            setphase(p, Pauth);
        else if (state == Sclosed)
            setphase(p, old == Sclosing ? Pdead : Prestart);
        else if (old == Sopened)
            setphase(p, Plink);
    } else if (state == Sopened) {
        if (p->base.config_flags & 1) p->base.netmask = 0xFFFFFFFFu;
        osEventPost("NetworkIf", "up", int(ptr_word(&p->base)));
        stdio_printf("IP addr=%I\n", p->base.address);
        stdio_printf("DNS addr %I\n", p->base.dns1);
        stdio_printf("DNS2 addr %I\n", p->base.dns2);
    } else if (state == Sclosing) {
        osEventPost("NetworkIf", "down", int(ptr_word(&p->base)));
    }
    m->state = u8(state);
}

void setphase(PppIf* p, u32 phase) {
    stdio_printf("PPP: %s: %s ===> %s\n", "setphase", ppp_phase_name(p->phase),
                 ppp_phase_name(phase));
    u32 old = p->phase;
    p->phase = phase;
    switch (phase) {
    case Pdead:
        deactivate_lk(p);
        break;
    case Plink:
        if (old == Pnet) newstate(p, &p->ipcp, Sclosing);
        break;
    case Pauth:
        // With CHAP agreed the link waits here for the peer's challenge.
        if (p->pap_selected)
            sendpapreq(p);
        else if (!p->chap_selected)
            setphase(p, Pnet);
        break;
    case Pnet:
        pstart(p, &p->ipcp);
        break;
    case Pterm:
        break;
    case Prestart:
        pstart(p, &p->lcp);
        setphase(p, Plink);
        break;
    default:
        panic("ruda/ip/ppp", 126, "ppp: unknown phase %d", int(phase));
    }
}

void ptimer(PppIf* p, PppCtl* m) {
    if (p->phase == Pauth && p->pap_selected) sendpapreq(p);
    m->retry--;
    switch (m->state) {
    case Sclosing:
        if (m->retry > 0) {
            sendtermreq(p, m);
            newstate(p, m, Sclosing);
        } else {
            stdio_printf("%s: no response to TERMREQ\n", "ptimer");
            newstate(p, m, Sclosed);
        }
        break;
    case Sreqsent:
    case Sacksent:
        if (m->retry > 0)
            sendconfreq(p, m, 0);
        else
            newstate(p, m, Sclosed);
        break;
    case Sackrcvd:
        if (m->retry > 0) {
            sendconfreq(p, m, 0);
            newstate(p, m, Sreqsent);
        } else {
            newstate(p, m, Sclosed);
        }
        break;
    default:
        break;
    }
}

void ppp_tick(PppIf* p) {
    ptimer(p, &p->lcp);
    if (p->running && p->lcp.state == Sopened) ptimer(p, &p->ipcp);
    if (p->running) ppp_lqr_tick(p);
}
