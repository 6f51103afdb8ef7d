// An MPEG-4 stream's configuration as the player sizes its pictures by it (stream_decoders.cpp):
// the video headers of the input (a length, then the headers; the seeds are encoded clips of
// even and odd sizes), the size they give, the decoder they configure and the units after them
// (split at their picture start codes) decoded. A size found lies within what the player takes
// and is one it can present (even); the pictures of units that carry no headers of their own
// come at that size, as the player asks them to (it drops every other).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kits/mediakit/player/stream_decoders.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// Headers that set a picture size of their own: visual object sequence, visual object, video
// object layer.
bool has_headers(const uint8_t* p, size_t n) {
    for (size_t i = 0; i + 3 < n; i++)
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1 &&
            (p[i + 3] == 0xB0 || p[i + 3] == 0xB5 || (p[i + 3] >= 0x20 && p[i + 3] <= 0x2F) ||
             p[i + 3] < 0x20))
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t length = size_t(data[0]) << 8 | data[1];
    if (length > size - 2) length = size - 2;
    std::vector<uint8_t> config(data + 2, data + 2 + length);
    RtspTrackSetup t = {};
    t.config = config.data();
    t.config_length = u32(config.size());
    u32 width = 0, height = 0;
    if (!stream_picture_size(t, &width, &height)) return 0;
    if (width < 2 || height < 2 || width > 4096 || height > 4096) __builtin_trap();
    if ((width | height) & 1) __builtin_trap(); // a size the player cannot present
    AVCodecContext* c = open_stream_decoder(AV_CODEC_ID_MPEG4, t);
    if (!c) return 0;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // The units: from one picture start code to the next.
    const uint8_t* units = data + 2 + length;
    size_t left = size - 2 - length;
    bool own_headers = has_headers(units, left);
    std::vector<size_t> starts = {0};
    for (size_t i = 1; i + 3 < left; i++)
        if (units[i] == 0 && units[i + 1] == 0 && units[i + 2] == 1 && units[i + 3] == 0xB6)
            starts.push_back(i);
    starts.push_back(left);
    u32 ms = 0;
    for (size_t k = 0; k + 1 < starts.size(); k++) {
        size_t n = starts[k + 1] - starts[k];
        if (!n || av_new_packet(packet, int(n)) < 0) continue;
        memcpy(packet->data, units + starts[k], n);
        packet->pts = ms += 100;
        bool last = k + 2 == starts.size();
        if (avcodec_send_packet(c, packet) == 0 || last) {
            if (last) avcodec_send_packet(c, nullptr);
            while (avcodec_receive_frame(c, frame) == 0) {
                // The picture as the player is handed it, and what it asks of one.
                if (frame->format == AV_PIX_FMT_YUV420P && frame->width >= 2 &&
                    frame->height >= 2 && !own_headers &&
                    ((u32(frame->width) & ~1u) != width || (u32(frame->height) & ~1u) != height))
                    __builtin_trap(); // pictures of another size than the configuration gave
                av_frame_unref(frame);
            }
        }
        av_packet_unref(packet);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&c);
    return 0;
}
