// Test-mode frames from the modem: any octet stream decodes without reading or writing past the
// decoder's buffer, and every data frame re-encodes and decodes to the same payload.
#include <cstring>

#include "ruda/omap/3.2/gsm-etm/etm_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EtmDecoder d;
    etm_decoder_reset(&d);
    for (size_t i = 0; i < size; i++) {
        if (!etm_decoder_put(&d, data[i]) || d.kind != ETM_DATA || d.length > ETM_MAX_PAYLOAD)
            continue;
        u8 payload[ETM_MAX_PAYLOAD];
        u32 n = etm_frame_payload(&d, nullptr, nullptr);
        memcpy(payload, d.data, n);
        static u8 frame[2 * ETM_MAX_PAYLOAD + 8];
        u32 len = etm_encode_frame(d.type, payload, n, frame);
        EtmDecoder again;
        etm_decoder_reset(&again);
        bool done = false;
        for (u32 j = 0; j < len; j++)
            done = etm_decoder_put(&again, frame[j]);
        u8 read_sum, sum;
        if (!done || etm_frame_payload(&again, &read_sum, &sum) != n || read_sum != sum ||
            memcmp(again.data, payload, n) != 0)
            __builtin_trap();
    }
    return 0;
}
