#include "kits/mediakit/author/amr_encoder.h"

#include <opencore-amrnb/interf_enc.h>

AmrEncoder::~AmrEncoder() {
    if (state_) Encoder_Interface_exit(state_);
}

bool AmrEncoder::open(u32 mode) {
    if (state_ || mode > 7) return false;
    mode_ = mode;
    state_ = Encoder_Interface_init(0);
    return state_ != nullptr;
}

bool AmrEncoder::set_mode(u32 mode) {
    if (mode > 7) return false;
    mode_ = mode;
    return true;
}

bool AmrEncoder::encode(const s16* pcm, u32 samples, Sink sink, void* context) {
    if (!state_) return false;
    while (samples) {
        u32 take = AMR_FRAME_SAMPLES - pending_count_;
        if (take > samples) take = samples;
        for (u32 i = 0; i < take; i++)
            pending_[pending_count_ + i] = pcm[i];
        pending_count_ += take;
        pcm += take;
        samples -= take;
        if (pending_count_ < AMR_FRAME_SAMPLES) break;
        pending_count_ = 0;
        u8 frame[AMR_FRAME_MAX + 32];
        int n = Encoder_Interface_Encode(state_, Mode(mode_), pending_, frame, 0);
        if (n <= 0 || n > int(AMR_FRAME_MAX)) return false;
        frames_++;
        if (!sink(context, frame, u32(n))) return false;
    }
    return true;
}
