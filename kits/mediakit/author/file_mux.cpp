#include "kits/mediakit/author/file_mux.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

#include "kits/mediakit/author/codecs.h"
#include "kits/mediakit/oscl.h"

namespace {

constexpr int kIoBuffer = 4096;
constexpr const char* kStringKeys[MUX_STRINGS] = {"title",   "author", "copyright",
                                                  "comment", "genre",  "date"};
extern "C" const AVOutputFormat ff_tgp_muxer, ff_amr_muxer;

} // namespace

FileMux::~FileMux() {
    if (format_) {
        av_dict_free(&format_->metadata);
        avformat_free_context(format_);
    }
    if (io_) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
}

int FileMux::write_cb(void* opaque, u8* buf, int size) {
    FileMux* m = static_cast<FileMux*>(opaque);
    if (m->failed_ || size <= 0) return size <= 0 ? 0 : AVERROR(EIO);
    if (media_file_write(buf, u32(size), 1, m->file_) != 1) {
        m->failed_ = true;
        return AVERROR(EIO);
    }
    m->position_ += u32(size);
    if (m->position_ > m->end_) {
        m->bytes_ += m->position_ - m->end_;
        m->end_ = m->position_;
    }
    return size;
}

s64 FileMux::seek_cb(void* opaque, s64 offset, int whence) {
    FileMux* m = static_cast<FileMux*>(opaque);
    if (whence == AVSEEK_SIZE) return m->end_;
    s64 to = offset;
    if ((whence & 3) == SEEK_CUR) to = m->position_ + offset;
    if ((whence & 3) == SEEK_END) to = m->end_ + offset;
    if (to < 0 || to > m->end_ || m->failed_) return AVERROR(EINVAL);
    if (media_file_seek(m->file_, s32(to), 0) != 0) {
        m->failed_ = true;
        return AVERROR(EIO);
    }
    m->position_ = u32(to);
    return to;
}

s32 FileMux::open(VeltraFile* file, MuxKind kind, bool video, bool audio) {
    if (format_ || !file || (kind == MuxKind::Amr && (video || !audio)) || (!video && !audio))
        return -1;
    media_codecs_init();
    file_ = file;
    u8* buffer = static_cast<u8*>(av_malloc(kIoBuffer));
    if (!buffer) return -1;
    io_ = avio_alloc_context(buffer, kIoBuffer, 1, this, nullptr, write_cb, seek_cb);
    if (!io_) {
        av_free(buffer);
        return -1;
    }
    io_->seekable = AVIO_SEEKABLE_NORMAL;
    format_ = avformat_alloc_context();
    if (!format_) return -1;
    format_->oformat = kind == MuxKind::Amr ? &ff_amr_muxer : &ff_tgp_muxer;
    format_->pb = io_;
    format_->flags |= AVFMT_FLAG_BITEXACT;
    if (video) {
        AVStream* s = avformat_new_stream(format_, nullptr);
        if (!s) return -1;
        s->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        s->codecpar->codec_id = AV_CODEC_ID_H263;
        s->codecpar->width = 176;
        s->codecpar->height = 144;
        s->time_base = AVRational{1, 1000};
        video_index_ = s->index;
    }
    if (audio) {
        AVStream* s = avformat_new_stream(format_, nullptr);
        if (!s) return -1;
        s->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        s->codecpar->codec_id = AV_CODEC_ID_AMR_NB;
        s->codecpar->sample_rate = 8000;
        av_channel_layout_default(&s->codecpar->ch_layout, 1);
        s->codecpar->frame_size = 160;
        s->time_base = AVRational{1, 8000};
        audio_index_ = s->index;
    }
    return 0;
}

s32 FileMux::set_string(MuxString which, const char* utf8) {
    if (!format_ || begun_ || which >= MUX_STRINGS || !utf8) return -1;
    return av_dict_set(&format_->metadata, kStringKeys[which], utf8, 0) < 0 ? -1 : 0;
}

s32 FileMux::begin() {
    if (!format_ || begun_) return -1;
    begun_ = true;
    if (avformat_write_header(format_, nullptr) < 0 || failed_) {
        failed_ = true;
        return -1;
    }
    return 0;
}

s32 FileMux::write_audio(const u8* frame, u32 length, s64 sample) {
    if (!begun_ || finished_ || failed_ || audio_index_ < 0 || !length) return -1;
    AVPacket* p = av_packet_alloc();
    if (!p) return -1;
    s32 r = -1;
    if (av_new_packet(p, int(length)) == 0) {
        memcpy(p->data, frame, length);
        p->stream_index = audio_index_;
        AVRational tb = format_->streams[audio_index_]->time_base;
        p->pts = p->dts = av_rescale_q(sample, AVRational{1, 8000}, tb);
        p->duration = av_rescale_q(160, AVRational{1, 8000}, tb);
        p->flags = AV_PKT_FLAG_KEY;
        r = av_interleaved_write_frame(format_, p) < 0 || failed_ ? -1 : 0;
    }
    av_packet_free(&p);
    if (r) failed_ = true;
    return r;
}

s32 FileMux::write_video(const u8* data, u32 length, s64 ms, u32 duration_ms, bool key) {
    if (!begun_ || finished_ || failed_ || video_index_ < 0 || !length) return -1;
    AVPacket* p = av_packet_alloc();
    if (!p) return -1;
    s32 r = -1;
    if (av_new_packet(p, int(length)) == 0) {
        memcpy(p->data, data, length);
        p->stream_index = video_index_;
        AVRational tb = format_->streams[video_index_]->time_base;
        p->pts = p->dts = av_rescale_q(ms, AVRational{1, 1000}, tb);
        p->duration = av_rescale_q(duration_ms, AVRational{1, 1000}, tb);
        p->flags = key ? AV_PKT_FLAG_KEY : 0;
        r = av_interleaved_write_frame(format_, p) < 0 || failed_ ? -1 : 0;
    }
    av_packet_free(&p);
    if (r) failed_ = true;
    return r;
}

s32 FileMux::finish() {
    if (!begun_ || finished_) return -1;
    finished_ = true;
    if (av_write_trailer(format_) < 0) failed_ = true;
    avio_flush(io_);
    return failed_ ? -1 : 0;
}
