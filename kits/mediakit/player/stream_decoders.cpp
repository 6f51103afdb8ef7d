#include "kits/mediakit/player/stream_decoders.h"

#include <cstring>

AVCodecContext* open_stream_decoder(AVCodecID id, const RtspTrackSetup& t) {
    const AVCodec* codec = avcodec_find_decoder(id);
    if (!codec) return nullptr;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    if (!c) return nullptr;
    c->thread_count = 1;
    c->pkt_timebase = AVRational{1, 1000};
    if (t.config_length) {
        c->extradata = static_cast<u8*>(av_mallocz(t.config_length + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!c->extradata) {
            avcodec_free_context(&c);
            return nullptr;
        }
        memcpy(c->extradata, t.config, t.config_length);
        c->extradata_size = int(t.config_length);
    }
    if (id == AV_CODEC_ID_H263) {
        c->width = int(t.width);
        c->height = int(t.height);
    } else if (id != AV_CODEC_ID_MPEG4) {
        c->sample_rate = int(t.clock);
        av_channel_layout_default(&c->ch_layout, int(t.channels));
    }
    if (avcodec_open2(c, codec, nullptr) < 0) avcodec_free_context(&c);
    return c;
}

bool stream_picture_size(const RtspTrackSetup& t, u32* width, u32* height) {
    AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_MPEG4);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG4);
    AVCodecContext* c = codec ? avcodec_alloc_context3(codec) : nullptr;
    auto* data = static_cast<u8*>(av_mallocz(t.config_length + AV_INPUT_BUFFER_PADDING_SIZE));
    bool found = false;
    if (parser && c && data && t.config_length) {
        memcpy(data, t.config, t.config_length);
        u8* out = nullptr;
        int out_size = 0;
        av_parser_parse2(parser, c, &out, &out_size, data, int(t.config_length), AV_NOPTS_VALUE,
                         AV_NOPTS_VALUE, 0);
        av_parser_parse2(parser, c, &out, &out_size, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        int w = parser->width > 0 ? parser->width : c->width;
        int h = parser->height > 0 ? parser->height : c->height;
        // The pictures are handed on at even sizes (4:2:0 planes): an odd column or row is cut,
        // and the size the player takes them at is the same.
        if (w >= 2 && h >= 2 && w <= 4096 && h <= 4096) {
            *width = u32(w) & ~1u;
            *height = u32(h) & ~1u;
            found = true;
        }
    }
    av_free(data);
    avcodec_free_context(&c);
    if (parser) av_parser_close(parser);
    return found;
}

