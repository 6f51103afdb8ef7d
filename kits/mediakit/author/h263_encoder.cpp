#include "kits/mediakit/author/h263_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstring>

#include "kits/mediakit/author/codecs.h"

H263Encoder::~H263Encoder() {
    avcodec_free_context(&codec_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
}

bool H263Encoder::open(u32 bit_rate, u32 frame_rate, u32 intra_interval) {
    if (codec_ || !frame_rate) return false;
    media_codecs_init();
    const AVCodec* c = avcodec_find_encoder(AV_CODEC_ID_H263);
    if (!c) return false;
    codec_ = avcodec_alloc_context3(c);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!codec_ || !frame_ || !packet_) return false;
    codec_->width = H263_WIDTH;
    codec_->height = H263_HEIGHT;
    codec_->pix_fmt = AV_PIX_FMT_YUV420P;
    codec_->time_base = AVRational{1, int(frame_rate)};
    codec_->framerate = AVRational{int(frame_rate), 1};
    codec_->bit_rate = bit_rate;
    codec_->gop_size = int(intra_interval);
    codec_->max_b_frames = 0;
    codec_->thread_count = 1;
    codec_->flags |= AV_CODEC_FLAG_BITEXACT;
    if (avcodec_open2(codec_, c, nullptr) < 0) return false;
    frame_->format = AV_PIX_FMT_YUV420P;
    frame_->width = H263_WIDTH;
    frame_->height = H263_HEIGHT;
    return av_frame_get_buffer(frame_, 0) == 0;
}

bool H263Encoder::drain(Sink sink, void* context) {
    for (;;) {
        int r = avcodec_receive_packet(codec_, packet_);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return false;
        bool ok = sink(context, packet_->data, u32(packet_->size), packet_->pts,
                       (packet_->flags & AV_PKT_FLAG_KEY) != 0);
        av_packet_unref(packet_);
        if (!ok) return false;
        pictures_++;
    }
}

bool H263Encoder::encode(const u8* yuv, s64 n, Sink sink, void* context) {
    if (!codec_ || !yuv || av_frame_make_writable(frame_) < 0) return false;
    const u8* planes[3] = {yuv, yuv + H263_WIDTH * H263_HEIGHT,
                           yuv + H263_WIDTH * H263_HEIGHT * 5 / 4};
    for (u32 p = 0; p < 3; p++) {
        u32 w = p ? H263_WIDTH / 2 : H263_WIDTH, h = p ? H263_HEIGHT / 2 : H263_HEIGHT;
        for (u32 y = 0; y < h; y++)
            memcpy(frame_->data[p] + y * frame_->linesize[p], planes[p] + y * w, w);
    }
    frame_->pts = n;
    if (avcodec_send_frame(codec_, frame_) < 0) return false;
    return drain(sink, context);
}

bool H263Encoder::flush(Sink sink, void* context) {
    if (!codec_) return false;
    if (avcodec_send_frame(codec_, nullptr) < 0) return false;
    return drain(sink, context);
}
