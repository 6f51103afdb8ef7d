#include "kits/mediakit/player/clip_probe.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

namespace {

constexpr int kIoBuffer = 16 * 1024;
// The largest block the demuxers may ask for (the handset has 64 MB in all).
constexpr size_t kMaxAllocation = 32u << 20;
// Only these demuxers ever look at a clip.
constexpr const char* kFormats = "mov,mp4,m4a,3gp,3g2,mj2,mp3,wav";

int read_packet(void* opaque, uint8_t* buffer, int size) {
    auto* r = static_cast<const ProbeReader*>(opaque);
    s32 n = r->read(r->opaque, buffer, u32(size));
    if (n == 0) return AVERROR_EOF;
    return n < 0 ? AVERROR(EIO) : n;
}

int64_t seek_packet(void* opaque, int64_t offset, int whence) {
    auto* r = static_cast<const ProbeReader*>(opaque);
    if (whence == AVSEEK_SIZE) {
        s64 here = r->seek(r->opaque, 0, 1);
        s64 end = here < 0 ? -1 : r->seek(r->opaque, 0, 2);
        if (end < 0 || r->seek(r->opaque, here, 0) < 0) return -1;
        return end;
    }
    s64 at = r->seek(r->opaque, offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? -1 : at;
}

u32 kind_of(const char* demuxer) {
    if (strcmp(demuxer, "mp3") == 0) return PROBE_KIND_MP3;
    if (strcmp(demuxer, "wav") == 0) return PROBE_KIND_WAV;
    if (strncmp(demuxer, "mov", 3) == 0) return PROBE_KIND_MPEG4;
    return 0;
}

// The MIME-like format names the engine gives tracks.
const char* audio_format(AVCodecID id) {
    switch (id) {
    case AV_CODEC_ID_AAC:
        return "MP4A-LATM";
    case AV_CODEC_ID_AMR_NB:
        return "X-AMR-IETF-SEPARATE";
    case AV_CODEC_ID_MP3:
        return "MPEG-AUDIO";
    case AV_CODEC_ID_PCM_S16LE:
    case AV_CODEC_ID_PCM_U8:
        return "X-PCM-GEN";
    default:
        return nullptr; // one the handset does not play
    }
}

const char* video_format(AVCodecID id) {
    switch (id) {
    case AV_CODEC_ID_MPEG4:
        return "MP4V-ES";
    case AV_CODEC_ID_H263:
        return "H263-2000";
    default:
        return nullptr;
    }
}

ProbeValue* add(ProbeResult* r, const char* key) {
    if (r->value_count == PROBE_MAX_VALUES) return nullptr;
    ProbeValue* v = &r->values[r->value_count++];
    memset(v, 0, sizeof *v);
    snprintf(v->key, sizeof v->key, "%s", key);
    return v;
}

void add_number(ProbeResult* r, const char* key, u32 number) {
    probe_add_number(r, key, number);
}

void add_narrow(ProbeResult* r, const char* key, const char* text) {
    probe_add_text(r, key, text);
}

// UTF-8 to UTF-16 units stored big-endian, as MPEG-4 clips hand out their wide strings
// (characters beyond the basic plane become pairs; malformed bytes become U+FFFD). Truncated to
// the buffer, always terminated.
u16 big_endian(u32 unit) {
    u8 bytes[2] = {u8(unit >> 8), u8(unit)};
    u16 stored;
    memcpy(&stored, bytes, 2);
    return stored;
}

void add_wide(ProbeResult* r, const char* key, const char* utf8) {
    ProbeValue* v = add(r, key);
    if (!v) return;
    v->has_text = v->wide = 1;
    u32 n = 0;
    const auto* s = reinterpret_cast<const u8*>(utf8);
    while (*s && n + 2 < PROBE_TEXT_MAX) {
        u32 c = *s++, more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (c >= 0x80 && c < 0xC0)
            c = 0xFFFD;
        else if (more) {
            c &= 0x3F >> more;
            for (u32 i = 0; i < more; i++, s++) {
                if ((*s & 0xC0) != 0x80) {
                    c = 0xFFFD;
                    break;
                }
                c = c << 6 | (*s & 0x3F);
            }
        }
        if (c >= 0x10000 && c < 0x110000) {
            c -= 0x10000;
            v->units[n++] = big_endian(0xD800 | c >> 10);
            v->units[n++] = big_endian(0xDC00 | (c & 0x3FF));
        } else {
            v->units[n++] = big_endian(c >= 0x110000 ? 0xFFFD : c);
        }
    }
    v->units[n] = 0;
}

const char* tag(AVFormatContext* f, const char* name) {
    AVDictionaryEntry* e = av_dict_get(f->metadata, name, nullptr, 0);
    return e && e->value[0] ? e->value : nullptr;
}

void add_strings(AVFormatContext* f, ProbeResult* r) {
    if (r->kind == PROBE_KIND_MPEG4) {
        const char* artist = tag(f, "artist") ? tag(f, "artist") : tag(f, "author");
        if (artist) add_wide(r, "author;valtype=wchar*", artist);
        if (const char* t = tag(f, "title")) add_wide(r, "title;valtype=wchar*", t);
        if (const char* t = tag(f, "copyright")) add_wide(r, "copyright;valtype=wchar*", t);
        if (const char* t = tag(f, "date")) add_wide(r, "date;valtype=wchar*", t);
        return;
    }
    if (const char* t = tag(f, "artist"))
        add_narrow(r, "artist;valtype=char*;char-encoding=UTF8", t);
    if (const char* t = tag(f, "title")) add_narrow(r, "title;valtype=char*;char-encoding=UTF8", t);
    if (const char* t = tag(f, "copyright"))
        add_narrow(r, "copyright;valtype=char*;char-encoding=UTF8", t);
    const char* year = tag(f, "date") ? tag(f, "date") : tag(f, "year");
    if (year) add_narrow(r, "year;valtype=char*", year);
}

// The duration in the clip's own timescale for MPEG-4 (its first track's, when that is a whole
// number of ticks a second and the value fits 32 bits), else in milliseconds.
void add_duration(AVFormatContext* f, ProbeResult* r) {
    if (f->duration <= 0) return;
    u64 us = u64(f->duration);
    r->duration_ms = u32(us / 1000 < 0xFFFFFFFFu ? us / 1000 : 0xFFFFFFFFu);
    if (r->kind == PROBE_KIND_MPEG4 && f->nb_streams) {
        AVRational tb = f->streams[0]->time_base;
        u64 ticks = tb.num == 1 && tb.den > 0 ? us * u64(tb.den) / 1000000 : ~0ull;
        if (ticks <= 0xFFFFFFFFu) {
            char key[PROBE_KEY_MAX];
            snprintf(key, sizeof key, "duration;valtype=uint32;timescale=%d", tb.den);
            add_number(r, key, u32(ticks));
            return;
        }
    }
    add_number(r, "duration;valtype=uint32", r->duration_ms);
}

void add_tracks(AVFormatContext* f, ProbeResult* r) {
    u32 tracks = 0;
    char key[PROBE_KEY_MAX];
    for (unsigned i = 0; i < f->nb_streams; i++) {
        const AVCodecParameters* p = f->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
            const char* format = video_format(p->codec_id);
            if (!format || r->has_video) continue;
            r->has_video = 1;
            r->width = u32(p->width > 0 ? p->width : 0);
            r->height = u32(p->height > 0 ? p->height : 0);
            AVRational rate = f->streams[i]->avg_frame_rate;
            if (rate.num <= 0 || rate.den <= 0) rate = f->streams[i]->r_frame_rate;
            if (rate.num > 0 && rate.den > 0)
                r->frame_rate = u32((s64(rate.num) + rate.den / 2) / rate.den);
            snprintf(key, sizeof key, "track-info/video/format;valtype=char*;index=%u", tracks);
            add_narrow(r, key, format);
            snprintf(key, sizeof key, "track-info/frame-rate;valtype=uint32;index=%u", tracks);
            add_number(r, key, r->frame_rate);
            tracks++;
        } else if (p->codec_type == AVMEDIA_TYPE_AUDIO) {
            const char* format = audio_format(p->codec_id);
            snprintf(key, sizeof key, "track-info/audio/format;valtype=char*;index=%u", tracks);
            add_narrow(r, key, format ? format : avcodec_get_name(p->codec_id));
            tracks++;
            if (!format || r->has_audio) continue;
            r->has_audio = 1;
            r->sample_rate = u32(p->sample_rate > 0 ? p->sample_rate : 0);
            r->channels = u32(p->ch_layout.nb_channels > 0 ? p->ch_layout.nb_channels : 0);
        }
    }
    add_number(r, "num-tracks;valtype=uint32", tracks);
}

} // namespace

void probe_add_number(ProbeResult* r, const char* key, u32 number) {
    if (ProbeValue* v = add(r, key)) v->number = number;
}

void probe_add_text(ProbeResult* r, const char* key, const char* text) {
    if (ProbeValue* v = add(r, key)) {
        v->has_text = 1;
        snprintf(v->narrow, sizeof v->narrow, "%s", text);
    }
}

s32 clip_probe(const ProbeReader& reader, ProbeResult* result) {
    memset(result, 0, sizeof *result);
    // A clip's header may claim tables of any size: no single block may outgrow what a handset
    // could hold, so a damaged clip is refused instead of asking for gigabytes.
    av_max_alloc(kMaxAllocation);
    AVFormatContext* f = avformat_alloc_context();
    auto* buffer = static_cast<u8*>(av_malloc(kIoBuffer));
    AVIOContext* io =
        buffer ? avio_alloc_context(buffer, kIoBuffer, 0, const_cast<ProbeReader*>(&reader),
                                    read_packet, nullptr, seek_packet)
               : nullptr;
    if (!f || !io || !(f->format_whitelist = av_strdup(kFormats))) {
        if (io)
            av_freep(&io->buffer);
        else
            av_free(buffer);
        avio_context_free(&io);
        avformat_free_context(f);
        return PROBE_NO_MEMORY;
    }
    f->pb = io;
    f->flags |= AVFMT_FLAG_CUSTOM_IO;
    s32 outcome = PROBE_UNREADABLE;
    // avformat_open_input frees the context when it fails.
    if (avformat_open_input(&f, nullptr, nullptr, nullptr) == 0) {
        result->kind = kind_of(f->iformat->name);
        if (result->kind && avformat_find_stream_info(f, nullptr) >= 0) {
            add_duration(f, result);
            add_tracks(f, result);
            add_strings(f, result);
            outcome = result->has_audio || result->has_video ? PROBE_OK : PROBE_NO_TRACK;
        }
        avformat_close_input(&f);
    }
    av_freep(&io->buffer);
    avio_context_free(&io);
    return outcome;
}
