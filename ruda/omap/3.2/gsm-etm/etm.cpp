// Test-mode frames over modem channel 2: octets through a staging buffer, data frames and
// command frames both ways.
#include "ruda/omap/3.2/gsm-etm/etm.h"

#include <cstring>

#include "ruda/omap/3.2/gsm-omap/gsm.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u32 kChannel = 2, kStaging = 512;
constexpr u64 kRetryTicks = 650000; // 100 ms while the channel cannot be read

u8 g_staging[kStaging];
u32 g_pos, g_end;
EtmDecoder g_decoder;
u8 g_out[2 * ETM_MAX_PAYLOAD + 16];

// Feeds octets to the decoder until a frame of the kind ends.
void next_frame(u8 kind) {
    etm_decoder_reset(&g_decoder);
    for (;;)
        if (etm_decoder_put(&g_decoder, etm_getc()) && g_decoder.kind == kind) return;
}

} // namespace

u8 etm_getc() {
    while (g_pos == g_end) {
        s32 r = gsm_chan_read(kChannel, g_staging, s32(kStaging));
        if (r > 0 && !is_error(u32(r))) {
            g_pos = 0;
            g_end = u32(r);
        } else {
            sleep_ticks(kRetryTicks);
        }
    }
    return g_staging[g_pos++];
}

s32 etm_send(u8 type, const u8* payload, u32 length) {
    if (length > ETM_MAX_PAYLOAD) length = ETM_MAX_PAYLOAD;
    u32 n = etm_encode_frame(type, payload, length, g_out);
    return gsm_chan_write(kChannel, g_out, n);
}

u32 recv_etm_frame(u8* type, u8* buffer) {
    next_frame(ETM_DATA);
    u8 read_sum = 0, computed = 0;
    u32 n = etm_frame_payload(&g_decoder, &read_sum, &computed);
    if (type) *type = g_decoder.type;
    memcpy(buffer, g_decoder.data, n);
    if (read_sum != computed)
        kprintf("%s() CSUM ERROR: read 0x%02ux, calc 0x%02ux\n", "recv_etm_frame", read_sum,
                computed);
    return n;
}

s32 etm_send_command(u32 value, const char* text) {
    if (strlen(text) > ETM_MAX_PAYLOAD) return -1;
    u32 n = etm_encode_command(value, text, g_out);
    return gsm_chan_write(kChannel, g_out, n);
}

u32 etm_recv_command(u8* buffer) {
    next_frame(ETM_COMMAND);
    u32 n = g_decoder.length < ETM_MAX_PAYLOAD ? g_decoder.length : ETM_MAX_PAYLOAD;
    memcpy(buffer, g_decoder.data, n);
    return n;
}
