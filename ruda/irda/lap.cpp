// IrLAP's common part: the secondary's negotiation, the device address, the link's closing.
#include "ruda/irda/irframe.h"
#include "ruda/irda/lap.h"
#include "ruda/irda/lap_internal.h"
#include "ruda/irda/lmp.h"

namespace {

// The template of the UA's parameters: identifier, length, value.
constexpr u8 kBaud = 0x01, kTurnaround = 0x82, kDataSize = 0x83, kWindow = 0x84, kBofs = 0x85,
             kMinTurnaround = 0x86, kThreshold = 0x08;
const u8 kTemplate[] = {kBaud, 2,          0x3F, 0x00, kTurnaround, 1, 0x01, kDataSize,      1,
                        0x0F,  kWindow,    1,    0x01, kBofs,       1, 0x80, kMinTurnaround, 1,
                        0x04,  kThreshold, 1,    0x0F};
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
    for (u32 i = 0; i < sizeof kTemplate;) {
        u8 id = kTemplate[i], n = kTemplate[i + 1];
        out->bytes[w++] = id;
        if (id == kBaud) {
            out->bytes[w++] = u8(baud_length);
            out->bytes[w++] = rate_bit;
            if (baud_length == 2) out->bytes[w++] = 0;
        } else {
            out->bytes[w++] = n;
            u8 v = kTemplate[i + 2];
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
    g_irlap.max_frame = IRLAP_DEFAULT_MAX_FRAME;
    g_irlap.media_busy_watch = true;
    irda_set_rate(9600);
    g_link.last_slot = 127;
    g_link.threshold_s = 10;
    g_link.own_addr = irlap_new_address();
}

void irlap_link_closed(u8 reason) {
    irlap_watchdog_stop();
    g_irlap.link_reason = reason;
    irlap_reset();
    lmp_link_closed(reason);
}
