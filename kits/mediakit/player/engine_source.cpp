#include "kits/mediakit/player/engine_source.h"

#include <cstring>
#include <initializer_list>

#include "kits/mediakit/player/rtsp/rtsp_source.h"
#include "kits/mediakit/player/rtsp/rtsp_text.h"
#include "kits/mediakit/player/stream_decoders.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

constexpr int kIoBuffer = 16 * 1024;
constexpr const char* kFormats = "mov,mp4,m4a,3gp,3g2,mj2,mp3,wav";
constexpr u32 kMostSamples = 8192;

} // namespace

struct EngineSource {
    KIT_HEAP_OBJECT
    KitFile file;
    ProbeReader reader;
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* audio = nullptr;
    AVCodecContext* video = nullptr;
    int audio_index = -1, video_index = -1;
    // The time bases of the decoders' timestamps and the tracks' first times.
    AVRational audio_base{1, 1000}, video_base{1, 1000};
    s64 audio_start = AV_NOPTS_VALUE, video_start = AV_NOPTS_VALUE;
    RtspSource* rtsp = nullptr;
    const EngineSourceSink* sink = nullptr; // while a stream's units are decoded
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    bool draining = false;
    s16 samples[kMostSamples * 2];
};

namespace {

s32 file_read(void* opaque, u8* buffer, u32 size) {
    auto* s = static_cast<EngineSource*>(opaque);
    return s32(s->file.read(buffer, 1, size));
}

s64 file_seek(void* opaque, s64 offset, s32 whence) {
    auto* s = static_cast<EngineSource*>(opaque);
    if (offset < -0x7FFFFFFF || offset > 0x7FFFFFFF) return -1;
    if (s->file.seek(s32(offset), whence) != 0) return -1;
    return s->file.tell();
}

int read_packet(void* opaque, uint8_t* buffer, int size) {
    s32 n = file_read(opaque, buffer, u32(size));
    return n <= 0 ? AVERROR_EOF : n;
}

int64_t seek_packet(void* opaque, int64_t offset, int whence) {
    if (whence == AVSEEK_SIZE) {
        s64 here = file_seek(opaque, 0, 1);
        s64 end = here < 0 ? -1 : file_seek(opaque, 0, 2);
        if (end < 0 || file_seek(opaque, here, 0) < 0) return -1;
        return end;
    }
    return file_seek(opaque, offset, whence & ~AVSEEK_FORCE);
}

AVCodecContext* open_decoder(AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    if (!c) return nullptr;
    c->thread_count = 1;
    if (avcodec_parameters_to_context(c, stream->codecpar) < 0 ||
        avcodec_open2(c, codec, nullptr) < 0)
        avcodec_free_context(&c);
    return c;
}

u32 ms_of(const AVFrame* f, AVRational base, s64 start) {
    s64 pts = f->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) return 0;
    if (start != AV_NOPTS_VALUE) pts -= start;
    s64 ms = av_rescale_q(pts, base, AVRational{1, 1000});
    return ms < 0 ? 0 : u32(ms);
}

s16 to_s16(float v) {
    v *= 32768.0f;
    return v >= 32767.0f ? 32767 : v <= -32768.0f ? -32768 : s16(v);
}

void hand_pcm(EngineSource* s, const EngineSourceSink& sink) {
    const AVFrame* f = s->frame;
    u32 channels = u32(f->ch_layout.nb_channels);
    if (channels == 0 || channels > 2) return;
    u32 ms = ms_of(f, s->audio_base, s->audio_start);
    for (u32 at = 0; at < u32(f->nb_samples);) {
        u32 n = u32(f->nb_samples) - at < kMostSamples ? u32(f->nb_samples) - at : kMostSamples;
        for (u32 i = 0; i < n; i++) {
            for (u32 c = 0; c < channels; c++) {
                u32 k = at + i;
                s16 v = 0;
                switch (f->format) {
                case AV_SAMPLE_FMT_S16:
                    v = reinterpret_cast<const s16*>(f->data[0])[k * channels + c];
                    break;
                case AV_SAMPLE_FMT_S16P:
                    v = reinterpret_cast<const s16*>(f->data[c])[k];
                    break;
                case AV_SAMPLE_FMT_FLT:
                    v = to_s16(reinterpret_cast<const float*>(f->data[0])[k * channels + c]);
                    break;
                case AV_SAMPLE_FMT_FLTP:
                    v = to_s16(reinterpret_cast<const float*>(f->data[c])[k]);
                    break;
                case AV_SAMPLE_FMT_U8:
                    v = s16((s32(f->data[0][k * channels + c]) - 128) << 8);
                    break;
                default:
                    return;
                }
                s->samples[i * channels + c] = v;
            }
        }
        sink.pcm(sink.owner, s->samples, n, channels,
                 ms + u32(u64(at) * 1000 / u32(f->sample_rate)));
        at += n;
    }
}

void hand_picture(EngineSource* s, const EngineSourceSink& sink) {
    const AVFrame* f = s->frame;
    if (f->format != AV_PIX_FMT_YUV420P || f->width < 2 || f->height < 2) return;
    const u8* planes[3] = {f->data[0], f->data[1], f->data[2]};
    s32 pitches[3] = {f->linesize[0], f->linesize[1], f->linesize[2]};
    sink.picture(sink.owner, planes, pitches, u32(f->width) & ~1u, u32(f->height) & ~1u,
                 ms_of(f, s->video_base, s->video_start));
}

// Takes every frame a decoder has ready.
void receive(EngineSource* s, AVCodecContext* c, const EngineSourceSink& sink) {
    while (avcodec_receive_frame(c, s->frame) == 0) {
        if (c == s->audio)
            hand_pcm(s, sink);
        else
            hand_picture(s, sink);
        av_frame_unref(s->frame);
    }
}

void stream_unit(void* owner, bool video, const u8* data, u32 length, u32 ms) {
    auto* s = static_cast<EngineSource*>(owner);
    AVCodecContext* c = video ? s->video : s->audio;
    if (!c || av_new_packet(s->packet, int(length)) < 0) return;
    memcpy(s->packet->data, data, length);
    s->packet->pts = ms;
    if (avcodec_send_packet(c, s->packet) == 0) receive(s, c, *s->sink);
    av_packet_unref(s->packet);
}

s32 stream_step(EngineSource* s, const EngineSourceSink& sink) {
    s->sink = &sink;
    s32 r = rtsp_source_poll(s->rtsp, stream_unit, s);
    s->sink = nullptr;
    if (r == RTSP_MORE) return SOURCE_MORE;
    if (r == RTSP_WAIT) return SOURCE_WAIT;
    for (AVCodecContext* c : {s->audio, s->video}) { // the end: what the decoders hold plays
        if (!c) continue;
        avcodec_send_packet(c, nullptr);
        receive(s, c, sink);
    }
    s->draining = true;
    return SOURCE_END;
}

} // namespace

EngineSource* engine_source_open_stream(const u16* url, ProbeResult* probe, s32* outcome) {
    *outcome = PROBE_UNREADABLE;
    char text[RTSP_URL_MAX];
    u32 n = 0;
    for (; url[n] && n + 1 < sizeof text; n++) {
        if (url[n] < 0x21 || url[n] > 0x7E) return nullptr; // a URL is printable ASCII
        text[n] = char(url[n]);
    }
    if (url[n]) return nullptr;
    text[n] = 0;
    auto* s = new EngineSource();
    if (!s) {
        *outcome = PROBE_NO_MEMORY;
        return nullptr;
    }
    s->rtsp = rtsp_source_open(text, probe, outcome);
    s->packet = av_packet_alloc();
    s->frame = av_frame_alloc();
    if (!s->rtsp || !s->packet || !s->frame) {
        if (s->rtsp) *outcome = PROBE_NO_MEMORY;
        engine_source_close(s);
        return nullptr;
    }
    RtspTrackSetup t;
    if (probe->has_video && rtsp_source_track(s->rtsp, true, &t)) {
        if (t.h263) {
            probe->width = t.width;
            probe->height = t.height;
            s->video = open_stream_decoder(AV_CODEC_ID_H263, t);
        } else if (stream_picture_size(t, &probe->width, &probe->height)) {
            s->video = open_stream_decoder(AV_CODEC_ID_MPEG4, t);
        }
    }
    if (probe->has_audio && rtsp_source_track(s->rtsp, false, &t))
        s->audio = open_stream_decoder(t.amr ? AV_CODEC_ID_AMR_NB : AV_CODEC_ID_AAC, t);
    probe->has_video = s->video != nullptr;
    probe->has_audio = s->audio != nullptr;
    if (!s->audio && !s->video) {
        *outcome = PROBE_NO_TRACK;
        engine_source_close(s);
        return nullptr;
    }
    *outcome = PROBE_OK;
    return s;
}

EngineSource* engine_source_open(const u16* path, ProbeResult* probe, s32* outcome) {
    auto* s = new EngineSource();
    *outcome = PROBE_NO_MEMORY;
    if (!s) return nullptr;
    s->reader = {s, file_read, file_seek};
    if (s->file.open(path, KIT_FILE_READ) != 0) {
        *outcome = PROBE_UNREADABLE;
        delete s;
        return nullptr;
    }
    *outcome = clip_probe(s->reader, probe);
    if (*outcome != PROBE_OK || file_seek(s, 0, 0) != 0) {
        if (*outcome == PROBE_OK) *outcome = PROBE_UNREADABLE;
        engine_source_close(s);
        return nullptr;
    }
    *outcome = PROBE_NO_MEMORY;
    s->format = avformat_alloc_context();
    auto* buffer = static_cast<u8*>(av_malloc(kIoBuffer));
    s->io = buffer ? avio_alloc_context(buffer, kIoBuffer, 0, s, read_packet, nullptr, seek_packet)
                   : nullptr;
    s->packet = av_packet_alloc();
    s->frame = av_frame_alloc();
    if (!s->io) av_free(buffer);
    if (!s->format || !s->io || !s->packet || !s->frame ||
        !(s->format->format_whitelist = av_strdup(kFormats))) {
        engine_source_close(s);
        return nullptr;
    }
    s->format->pb = s->io;
    s->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    *outcome = PROBE_UNREADABLE;
    if (avformat_open_input(&s->format, nullptr, nullptr, nullptr) != 0 ||
        avformat_find_stream_info(s->format, nullptr) < 0) {
        engine_source_close(s);
        return nullptr;
    }
    for (unsigned i = 0; i < s->format->nb_streams; i++) {
        AVStream* st = s->format->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && !s->audio && probe->has_audio) {
            if ((s->audio = open_decoder(st))) {
                s->audio_index = int(i);
                s->audio_base = st->time_base;
                s->audio_start = st->start_time;
            }
        } else if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !s->video &&
                   probe->has_video) {
            if ((s->video = open_decoder(st))) {
                s->video_index = int(i);
                s->video_base = st->time_base;
                s->video_start = st->start_time;
            }
        }
    }
    if (!s->audio && !s->video) {
        *outcome = PROBE_NO_TRACK;
        engine_source_close(s);
        return nullptr;
    }
    *outcome = PROBE_OK;
    return s;
}

void engine_source_close(EngineSource* s) {
    if (!s) return;
    rtsp_source_close(s->rtsp);
    avcodec_free_context(&s->audio);
    avcodec_free_context(&s->video);
    av_packet_free(&s->packet);
    av_frame_free(&s->frame);
    if (s->format && s->format->iformat) {
        avformat_close_input(&s->format);
    } else {
        avformat_free_context(s->format);
    }
    if (s->io) av_freep(&s->io->buffer);
    avio_context_free(&s->io);
    s->file.close();
    delete s;
}

s32 engine_source_step(EngineSource* s, const EngineSourceSink& sink) {
    if (s->draining) return SOURCE_END;
    if (s->rtsp) return stream_step(s, sink);
    int r = av_read_frame(s->format, s->packet);
    if (r < 0) { // the end, or a clip cut short: what the decoders hold still plays
        for (AVCodecContext* c : {s->audio, s->video}) {
            if (!c) continue;
            avcodec_send_packet(c, nullptr);
            receive(s, c, sink);
        }
        s->draining = true;
        return SOURCE_END;
    }
    AVCodecContext* c = s->packet->stream_index == s->audio_index   ? s->audio
                        : s->packet->stream_index == s->video_index ? s->video
                                                                    : nullptr;
    if (c && avcodec_send_packet(c, s->packet) == 0) receive(s, c, sink);
    av_packet_unref(s->packet);
    return SOURCE_MORE;
}

bool engine_source_start(EngineSource* s) {
    return !s->rtsp || rtsp_source_start(s->rtsp);
}

bool engine_source_seek(EngineSource* s, u32 ms) {
    if (s->rtsp) return false; // a stream plays from where it is
    if (avformat_seek_file(s->format, -1, INT64_MIN, s64(ms) * 1000, s64(ms) * 1000, 0) < 0 &&
        av_seek_frame(s->format, -1, s64(ms) * 1000, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    for (AVCodecContext* c : {s->audio, s->video})
        if (c) avcodec_flush_buffers(c);
    s->draining = false;
    return true;
}
