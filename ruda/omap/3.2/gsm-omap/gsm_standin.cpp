// Stand-in until the audio-profile set-up over the test channel lands: the test channel is read
// and its bytes discarded.
#include "ruda/omap/3.2/gsm-omap/gsm_internal.h"

u32 gsm_audio_profiles_sync(u32) {
    static u8 buffer[511];
    for (;;)
        if (gsm_chan_read(GSM_TEST_CHANNEL, buffer, sizeof buffer) < 0) return 0;
}

u32 gsm_profile_count() {
    return 0;
}
