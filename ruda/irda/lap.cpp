// IrLAP's common part: the secondary's negotiation, the device address, the link's closing.
#include "ruda/irda/irframe.h"
#include "ruda/irda/lap.h"
#include "ruda/irda/lap_internal.h"

namespace {

// The template of the UA's parameters: identifier, length, value.
constexpr u8 kBaud = 0x01, kTurnaround = 0x82, kDataSize = 0x83, kWindow = 0x84, kBofs = 0x85,
             kMinTurnaround = 0x86, kThreshold = 0x08;
} // namespace

const u8 kIrlapTemplate[22] = {
    kBaud, 2,     0x3F, 0x00, kTurnaround,    1, 0x01, kDataSize,  1, 0x0F, kWindow, 1,
    0x01,  kBofs, 1,    0x80, kMinTurnaround, 1, 0x04, kThreshold, 1, 0x0F};
const u8 kIrlapDiscoveryInfo[IRLAP_DISCOVERY_INFO] = {0x92, 0x24, 0x00, 'V', 'e', 'l',
                                                      't',  'r',  'a',  ' ', 'O', 'S'};

namespace {

const u32 kRates[6] = {2400, 9600, 19200, 38400, 57600, 115200};
const u32 kThresholds[8] = {3, 8, 12, 16, 20, 25, 30, 40};

u8 highest_bit(u8 bits) {
    u8 b = 0x80;
    while (b && !(bits & b))
        b >>= 1;
    return b;
}

u32 bit_index(u8 bit) {
    u32 i = 0;
    while (bit > 1) {
        bit >>= 1;
        i++;
    }
    return i;
}

} // namespace

bool irlap_negotiate_secondary(const u8* offer, u32 length, IrlapParams* out) {
    u8 baud = 0, size = 0, threshold = 0;
    u32 baud_length = 2;
    for (u32 at = 0; at < length;) {
        if (length - at < 2) return false;
        u8 id = offer[at], n = offer[at + 1];
        if (n == 0 || n > length - at - 2) return false;
        const u8* v = offer + at + 2;
        if (id == kBaud) {
            if (n > 2) return false;
            baud = v[0];
            baud_length = n;
        } else if (n != 1 && id != kBaud) {
            // every other parameter of the template has one byte; unknown ones are skipped
            if (id == kTurnaround || id == kDataSize || id == kWindow || id == kBofs ||
                id == kMinTurnaround || id == kThreshold)
                return false;
        } else if (id == kDataSize) {
            size = v[0];
        } else if (id == kThreshold) {
            threshold = v[0];
        }
        at += 2u + n;
    }
    u8 rate_bit = highest_bit(u8(baud & 0x3E)); // 2400 is never chosen
    if (!rate_bit) rate_bit = 0x02;
    u8 size_bit = highest_bit(u8(size & 0x0F));
    if (!size_bit) size_bit = 0x01;
    u8 thresholds = u8(threshold & 0x0F);
    if (!thresholds) thresholds = 0x01;
    u32 w = 0;
    for (u32 i = 0; i < sizeof kIrlapTemplate;) {
        u8 id = kIrlapTemplate[i], n = kIrlapTemplate[i + 1];
        out->bytes[w++] = id;
        if (id == kBaud) {
            out->bytes[w++] = u8(baud_length);
            out->bytes[w++] = rate_bit;
            if (baud_length == 2) out->bytes[w++] = 0;
        } else {
            out->bytes[w++] = n;
            u8 v = kIrlapTemplate[i + 2];
            if (id == kDataSize) v = size_bit;
            if (id == kThreshold) v = thresholds;
            out->bytes[w++] = v;
        }
        i += 2u + n;
    }
    out->length = w;
    out->rate = kRates[bit_index(rate_bit)];
    out->data_size = 64u << bit_index(size_bit);
    out->threshold_s = kThresholds[bit_index(highest_bit(thresholds))];
    return true;
}

u32 irlap_new_address() {
    return (u32(irlap_ms()) | 2u) & ~1u;
}

void irlap_queue_drop() {
    lock_acquire(&g_irlap.queue_lock);
    while (g_irlap.queue_count) {
        irda_buf_free(word_ptr<IrFrame>(g_irlap.queue[g_irlap.queue_read]));
        g_irlap.queue_read = (g_irlap.queue_read + 1) % IRLAP_QUEUE;
        g_irlap.queue_count--;
    }
    lock_release(&g_irlap.queue_lock);
}

void irlap_reset() {
    irlap_queue_drop();
    lock_acquire(&g_irlap.retransmit_lock);
    while (g_irlap.retransmit) {
        IrFrame* f = word_ptr<IrFrame>(g_irlap.retransmit);
        g_irlap.retransmit = f->next;
        f->state = 0;
        irda_buf_free(f);
    }
    lock_release(&g_irlap.retransmit_lock);
    g_irlap.state = IRLAP_NDM;
    g_irlap.link_state = IRLAP_LINK_DOWN;
    g_irlap.max_frame = IRLAP_DEFAULT_MAX_FRAME;
    g_irlap.media_busy_watch = true;
    g_irlap.last_frame_ms = irlap_ms();
    g_link.final_ms = 475;
    g_link.retries = 0;
    g_link.remote_busy = false;
    g_link.disc_wanted = false;
    for (u32 i = 0; i < 4; i++)
        g_link.peer_addr[i] = 0;
    irda_set_rate(9600);
    g_link.last_slot = 127;
    g_link.threshold_s = 10;
    g_link.own_addr = irlap_new_address();
}

void irlap_link_closed(u8 reason) {
    irlap_watchdog_stop();
    irlap_final_stop();
    g_irlap.link_reason = reason;
    g_irlap_user->link_closing(reason);
    irlap_reset();
    g_irlap_user->link_closed(reason);
}

void irlap_put32(u8* p, u32 v) {
    p[0] = u8(v >> 24);
    p[1] = u8(v >> 16);
    p[2] = u8(v >> 8);
    p[3] = u8(v);
}

void irlap_send_u(u8 address, u8 control) {
    IrFrame* f = irda_buf_alloc();
    if (!f) irda_fatal(5, "ruda/irda/lap", __LINE__);
    f->data[0] = address;
    f->data[1] = control;
    f->state = IRFRAME_CONTROL;
    irda_finish(f, 2);
    irda_send(f);
}

void irlap_acknowledge(u8 nr) {
    g_link.nr = nr;
    lock_acquire(&g_irlap.retransmit_lock);
    while (g_irlap.retransmit) {
        IrFrame* f = word_ptr<IrFrame>(g_irlap.retransmit);
        if (((f->ns + 1) & 7) != nr) break;
        g_irlap.retransmit = f->next;
        f->state = 0;
        irda_buf_free(f);
    }
    lock_release(&g_irlap.retransmit_lock);
}

// TEST: the command's information echoed, source and destination swapped. A command too short
// for its two addresses is dropped.
void irlap_test_response(IrFrame* f) {
    u32 n = u32(f->length);
    if (n < 10) {
        g_link.dropped++;
        irda_buf_free(f);
        return;
    }
    u8 src[4];
    for (u32 i = 0; i < 4; i++)
        src[i] = f->data[2 + i];
    f->data[0] = g_irlap.state == IRLAP_NDM ? 0xFE : g_link.conn_addr;
    f->data[1] = 0xF3;
    irlap_put32(f->data + 2, g_link.own_addr);
    for (u32 i = 0; i < 4; i++)
        f->data[6 + i] = src[i];
    f->state = IRFRAME_TEST_ECHO;
    irda_finish(f, n);
    irda_send(f);
}

void irlap_disconnect_request() {
    if (g_irlap.role == IRLAP_PRIMARY) {
        u8 s = g_irlap.state;
        // DISC goes on the primary's next turn, never while the peer holds the line.
        if (s == IRLAP_NRMP || s == IRLAP_XMIT) g_link.disc_wanted = true;
    } else if (g_irlap.state == IRLAP_NRMS) {
        g_irlap.state = IRLAP_SCLOSE;
        irlap_link_closed(1);
    }
}

bool irlap_negotiate_primary(const u8* params, u32 length, IrlapChoice* c) {
    u8 baud = 0, size = 0, threshold = 0, turnaround = 0;
    for (u32 at = 0; at < length;) {
        if (length - at < 2) return false;
        u8 id = params[at], n = params[at + 1];
        if (n == 0 || n > length - at - 2) return false;
        const u8* v = params + at + 2;
        if (id == kBaud) baud = v[0];
        if (id == kDataSize) size = v[0];
        if (id == kThreshold) threshold = v[0];
        if (id == kTurnaround) turnaround = v[0];
        at += 2u + n;
    }
    static const u32 kPrimaryRates[6] = {2400, 9600, 19200, 38400, 57600, 115200};
    u8 rate_bit = highest_bit(u8(baud & 0x3E));
    c->rate = rate_bit ? kPrimaryRates[bit_index(rate_bit)] : 9600;
    u8 size_bit = highest_bit(u8(size & 0x3F));
    c->data_size = size_bit ? 64u << bit_index(size_bit) : 64;
    if (c->data_size > 512) c->data_size = 512;
    u8 t = highest_bit(threshold);
    c->threshold_s = t ? kThresholds[bit_index(t)] : 3;
    c->n2 = c->threshold_s * 1000 / 475;
    static const u32 kTurnarounds[4] = {500, 250, 100, 50};
    c->turnaround_ms = 500;
    if (c->rate == 115200) {
        for (int i = 3; i >= 0; i--)
            if (turnaround & (1 << i)) {
                c->turnaround_ms = kTurnarounds[i];
                break;
            }
    }
    return true;
}
