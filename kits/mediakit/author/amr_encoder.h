// AMR-NB encoding of 8000 Hz mono 16-bit PCM by opencore-amrnb: 160 samples (20 ms) a frame,
// each frame in storage form (a mode byte, then the speech bits). PCM that does not fill a
// frame waits for the next call.
#pragma once

#include "kits/mediakit/kit_alloc.h"
#include "ruda/port/types.h"

constexpr u32 AMR_FRAME_SAMPLES = 160, AMR_FRAME_MAX = 32;

class AmrEncoder {
  public:
    KIT_HEAP_OBJECT
    AmrEncoder() = default;
    ~AmrEncoder();
    AmrEncoder(const AmrEncoder&) = delete;
    AmrEncoder& operator=(const AmrEncoder&) = delete;

    // Output modes 0 (4.75 kbit/s) to 7 (12.2 kbit/s). false: no encoder could be made.
    bool open(u32 mode);
    bool set_mode(u32 mode);
    // Calls sink(context, frame, length) for each complete frame. false when sink fails.
    using Sink = bool (*)(void* context, const u8* frame, u32 length);
    bool encode(const s16* pcm, u32 samples, Sink sink, void* context);
    u64 frames() const { return frames_; }

  private:
    void* state_ = nullptr;
    u32 mode_ = 7;
    s16 pending_[AMR_FRAME_SAMPLES];
    u32 pending_count_ = 0;
    u64 frames_ = 0;
};
