// The raw voice recording: up to 64000 bytes of microphone PCM captured into one heap buffer,
// played back once at the voice rate and freed. A second capture before the playback frees
// the first recording. The capture is mono and the playback queue takes stereo frames, so each
// sample is played on both channels.
#include <cstring>

#include "native/com/veltra/voice/voicetag_natives.h"
#include "native/stub_preamble.h"
#include "ruda/arm/sync/mon.h"
#include "ruda/omap/3.2/eac-crvl/eac.h"
#include "ruda/omap/3.2/eac-crvl/eac_internal.h"
#include "ruda/port/audio/audio_queue.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timeconv.h"
#include "ruda/port/time/timer.h"
#include "sound/snd_engine.h"

namespace {

constexpr u32 kRecordingBytes = 64000;
constexpr u64 kTicksPerMs = 6500;

u8* recording;

bool captureVoiceTag() {
    if (recording) efree(recording);
    recording = nullptr;
    auto* buffer = static_cast<u8*>(emallocz(kRecordingBytes));
    if (is_error_ptr(buffer)) return false;
    if (voicetag_capture_start() != 0) {
        stdio_printf("captureVoiceTag: pcm_capture_start() failed\n");
        voicetag_capture_done();
        efree(buffer);
        return false;
    }
    AudioQueue* q = aq_capture_queue();
    u64 start = time_now_ms();
    aq_read_full(q, buffer, kRecordingBytes);
    kprintf("Got %ld ms of data\n", long(time_now_ms() - start));
    aq_stop(q);
    for (u32 i = 0; i < 200 && eac_capture_running; i++)
        sleep_ticks(10 * kTicksPerMs);
    voicetag_capture_done();
    recording = buffer;
    return true;
}

} // namespace

NATIVE_METHOD("com/veltra/voice/VoiceTag", "capture", "()Z", voiceNative_capture) {
    return native_return(p, captureVoiceTag() ? 1 : 0);
}

NATIVE_METHOD("com/veltra/voice/VoiceTag", "playCapture", "()V", voiceNative_playCapture) {
    if (!recording) return p;
    if (snd_mixer) {
        mon_enter(&snd_mixer->monitor);
        snd_mixer->mixed_frames += kRecordingBytes / 2;
        mon_exit(&snd_mixer->monitor);
    }
    aq_set_rate(8000);
    audioDeviceOpen();
    AudioQueue* q = aq_playback_queue();
    u32 sent = 0;
    while (sent < kRecordingBytes) {
        u32 size = 0;
        AudioBuffer* b = aq_get_empty(q, &size);
        if (!b || ptr_word(b) == AQ_CLOSED || is_error_ptr(b)) break;
        u32 frames = size / 4, left = (kRecordingBytes - sent) / 2;
        u32 n = frames < left ? frames : left;
        const auto* from = reinterpret_cast<const s16*>(recording + sent);
        auto* to = reinterpret_cast<s16*>(b->data);
        for (u32 i = 0; i < n; i++)
            to[2 * i] = to[2 * i + 1] = from[i];
        aq_put_full(q, b, n * 4);
        sent += n * 2;
    }
    aq_end(q);
    audioDeviceClose();
    efree(recording);
    recording = nullptr;
    return p;
}
