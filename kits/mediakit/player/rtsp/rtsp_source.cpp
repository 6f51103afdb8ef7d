#include "kits/mediakit/player/rtsp/rtsp_source.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "kits/mediakit/kit_alloc.h"
#include "kits/mediakit/oscl.h"
#include "kits/mediakit/player/rtsp/rtp_unpack.h"
#include "kits/mediakit/player/rtsp/rtsp_text.h"

namespace {

constexpr u32 kConnectMs = 5000, kReplyMs = 5000, kSilentMs = 3000;
// A second of the stream's media time is gathered before playback starts, so that the sound
// starts with that much in hand against the network's jitter (and a server held up on a loaded
// host), however late the server's first packets come (for at most two seconds).
constexpr u32 kPrerollMs = 1000, kPrerollWaitMs = 2000;
constexpr u32 kInput = 4 + 65535 + 4096;
constexpr u32 kVideoUnit = 128 * 1024, kAudioUnit = 8 * 1024;
constexpr u32 kAacFrame = 1024; // samples of an AAC frame

struct Track {
    const SdpTrack* sdp = nullptr;
    u8 channel = 0;
    u32 base = 0;
    bool have_base = false;
    RtpUnit unit{};
};

} // namespace

struct RtspSource {
    KIT_HEAP_OBJECT
    OsclTcp* tcp = nullptr;
    char url[RTSP_URL_MAX] = {}, base[RTSP_URL_MAX] = {}, session[64] = {};
    u32 cseq = 0;
    SdpSession sdp{};
    Track tracks[2]; // video, audio
    bool playing = false, ended = false, gathered = false;
    u32 width = 0, height = 0; // an H.263 track's, from its first picture header
    u64 last_data = 0;
    RtspUnit unit = nullptr;
    void* owner = nullptr;
    bool unit_video = false;
    u32 in_length = 0;
    u8 in[kInput];
    char body[RTSP_BODY_MAX + 1];
};

namespace {

bool send_request(RtspSource* s, const char* method, const char* url, const char* extra) {
    char head[1024];
    int n = snprintf(head, sizeof head,
                     "%s %s RTSP/1.0\r\nCSeq: %u\r\nUser-Agent: handset\r\n%s%s%s%s\r\n", method,
                     url, ++s->cseq, s->session[0] ? "Session: " : "", s->session,
                     s->session[0] ? "\r\n" : "", extra);
    if (n <= 0 || u32(n) >= sizeof head) return false;
    return oscl_tcp_send(s->tcp, head, u32(n), kReplyMs) == OSCL_OK;
}

// Reads until a whole frame or response is in the buffer (at most ms); false on a time-out or
// the connection's end.
bool fill(RtspSource* s, u32 ms) {
    if (s->in_length == kInput) return false;
    s32 n = oscl_tcp_recv(s->tcp, s->in + s->in_length, kInput - s->in_length, ms);
    if (n < 0) s->ended = true;
    if (n <= 0) return false;
    s->in_length += u32(n);
    s->last_data = oscl_time_now_ms();
    return true;
}

void consume(RtspSource* s, u32 n) {
    memmove(s->in, s->in + n, s->in_length - n);
    s->in_length -= n;
}

// Sends a request and waits for its response (interleaved frames before it are dropped); the
// body, when there is one, is in s->body. false when no response of the request's CSeq came.
bool transact(RtspSource* s, const char* method, const char* url, const char* extra,
              RtspResponse* r) {
    if (!send_request(s, method, url, extra)) return false;
    u64 until = oscl_time_now_ms() + kReplyMs;
    for (;;) {
        if (s->in_length && s->in[0] == '$') {
            u8 channel;
            u32 length;
            s32 f = rtsp_interleaved(s->in, s->in_length, &channel, &length);
            if (f == RTSP_COMPLETE) {
                consume(s, 4 + length);
                continue;
            }
        } else if (s->in_length) {
            s32 h = rtsp_parse_response(reinterpret_cast<const char*>(s->in), s->in_length, r);
            if (h == RTSP_MALFORMED) return false;
            if (h == RTSP_COMPLETE && s->in_length >= r->head_length + r->content_length) {
                memcpy(s->body, s->in + r->head_length, r->content_length);
                s->body[r->content_length] = 0;
                consume(s, r->head_length + r->content_length);
                if (r->cseq == s->cseq) return true;
                continue; // an answer to an older request
            }
        }
        u64 now = oscl_time_now_ms();
        if (now >= until || s->ended) return false;
        fill(s, u32(until - now));
    }
}

bool is_amr(const SdpTrack& t) {
    return !t.video && !strcmp(t.encoding, "AMR");
}

bool is_h263(const SdpTrack& t) {
    return t.video && (!strcmp(t.encoding, "H263-1998") || !strcmp(t.encoding, "H263-2000"));
}

bool playable(const SdpTrack& t) {
    if (t.clock == 0) return false;
    if (t.video) return !strcmp(t.encoding, "MP4V-ES") || is_h263(t);
    if (is_amr(t)) return t.clock == 8000 && t.octet_align && t.channels <= 1;
    return !strcmp(t.encoding, "MPEG4-GENERIC") && t.config_length && t.size_length &&
           !strncasecmp(t.mode, "AAC", 3);
}

void describe_tracks(RtspSource* s, ProbeResult* p) {
    p->kind = PROBE_KIND_RTSP;
    p->duration_ms = s->sdp.duration_ms;
    if (p->duration_ms) probe_add_number(p, "duration;valtype=uint32", p->duration_ms);
    char key[PROBE_KEY_MAX];
    u32 index = 0;
    if (const SdpTrack* v = s->tracks[0].sdp) {
        p->has_video = 1;
        p->frame_rate = v->frame_rate;
        snprintf(key, sizeof key, "track-info/video/format;valtype=char*;index=%u", index);
        probe_add_text(p, key, is_h263(*v) ? "H263-2000" : "MP4V-ES");
        snprintf(key, sizeof key, "track-info/frame-rate;valtype=uint32;index=%u", index);
        probe_add_number(p, key, p->frame_rate);
        index++;
    }
    if (const SdpTrack* a = s->tracks[1].sdp) {
        p->has_audio = 1;
        p->sample_rate = a->clock;
        p->channels = a->channels ? a->channels : 1;
        snprintf(key, sizeof key, "track-info/audio/format;valtype=char*;index=%u", index);
        probe_add_text(p, key, is_amr(*a) ? "X-AMR-IETF-SEPARATE" : "MP4A-LATM");
        index++;
    }
    probe_add_number(p, "num-tracks;valtype=uint32", index);
}

bool setup(RtspSource* s) {
    u8 channel = 0;
    for (Track& t : s->tracks) {
        if (!t.sdp) continue;
        char url[RTSP_URL_MAX], transport[96];
        if (!rtsp_track_url(s->base, t.sdp->control, url, sizeof url)) return false;
        snprintf(transport, sizeof transport,
                 "Transport: RTP/AVP/TCP;unicast;interleaved=%u-%u\r\n", channel, channel + 1);
        RtspResponse r;
        if (!transact(s, "SETUP", url, transport, &r) || r.status != 200) return false;
        if (r.session[0]) snprintf(s->session, sizeof s->session, "%s", r.session);
        t.channel = r.interleaved >= 0 ? u8(r.interleaved) : channel;
        channel += 2;
    }
    return s->session[0] != 0;
}

bool play(RtspSource* s) {
    RtspResponse r;
    if (!transact(s, "PLAY", s->base, "Range: npt=0.000-\r\n", &r) || r.status != 200) return false;
    for (Track& t : s->tracks) {
        if (!t.sdp) continue;
        t.have_base = rtsp_rtp_time(r.rtp_info, t.sdp->control, &t.base);
    }
    s->playing = true;
    s->last_data = oscl_time_now_ms();
    return true;
}

void unit_done(void* owner, const u8* data, u32 length, u32 timestamp) {
    auto* s = static_cast<RtspSource*>(owner);
    Track& t = s->tracks[s->unit_video ? 0 : 1];
    u32 ticks = timestamp - t.base;
    u32 ms = ticks >= 0x80000000u ? 0 : u32(u64(ticks) * 1000 / t.sdp->clock);
    s->unit(s->owner, s->unit_video, data, length, ms);
}

void packet(RtspSource* s, u8 channel, const u8* data, u32 length) {
    for (u32 i = 0; i < 2; i++) {
        Track& t = s->tracks[i];
        if (!t.sdp) continue;
        if (channel == t.channel + 1) { // its RTCP
            if (rtcp_has_bye(data, length)) s->ended = true;
            return;
        }
        if (channel != t.channel) continue;
        RtpPacket p;
        if (!rtp_parse(data, length, &p) || p.payload_type != t.sdp->payload) return;
        if (!t.have_base) {
            t.base = p.timestamp;
            t.have_base = true;
        }
        s->unit_video = i == 0;
        if (i == 0 && is_h263(*t.sdp))
            rtp_h263_packet(&t.unit, p, unit_done, s);
        else if (i == 0)
            rtp_video_packet(&t.unit, p, unit_done, s);
        else if (is_amr(*t.sdp))
            rtp_amr_packet(p, unit_done, s);
        else
            rtp_generic_packet(&t.unit, p, t.sdp->size_length, t.sdp->index_length,
                               t.sdp->index_delta_length, kAacFrame, unit_done, s);
        return;
    }
}

// An H.263 track's picture size is in its pictures, not in the description: the stream is played
// and what comes is looked through, none of it taken, up to the first picture header. false
// when none comes in time or within the source's buffer.
bool first_picture_size(RtspSource* s) {
    if (!play(s)) return false;
    const Track& t = s->tracks[0];
    u64 until = oscl_time_now_ms() + kReplyMs;
    for (u32 at = 0;;) {
        while (at < s->in_length) {
            u8 channel;
            u32 length;
            s32 f = rtsp_interleaved(s->in + at, s->in_length - at, &channel, &length);
            if (f == RTSP_INCOMPLETE) break;
            if (f == RTSP_MALFORMED) { // a response of the server's own
                RtspResponse r;
                s32 h = rtsp_parse_response(reinterpret_cast<const char*>(s->in + at),
                                            s->in_length - at, &r);
                if (h == RTSP_MALFORMED) return false;
                if (h == RTSP_INCOMPLETE || s->in_length - at < r.head_length + r.content_length)
                    break;
                at += r.head_length + r.content_length;
                continue;
            }
            RtpPacket p;
            if (channel == t.channel && rtp_parse(s->in + at + 4, length, &p) &&
                p.payload_type == t.sdp->payload && p.length >= 2 && (p.payload[0] & 0x04)) {
                u32 skip = 2 + ((p.payload[0] & 0x02) ? 1 : 0) +
                           (u32(p.payload[0] & 0x01) << 5 | p.payload[1] >> 3);
                u8 head[16] = {};
                u32 n = skip < p.length ? p.length - skip : 0;
                if (n > sizeof head - 2) n = sizeof head - 2;
                memcpy(head + 2, p.payload + skip, n);
                if (h263_picture_size(head, 2 + n, &s->width, &s->height)) return true;
            }
            at += 4 + length;
        }
        u64 now = oscl_time_now_ms();
        if (now >= until || s->ended || s->in_length == kInput) return false;
        fill(s, u32(until - now));
    }
}

// The media time the input holds of the sound (of the pictures when there is no sound): from
// its first packet's time to its last's. bye: the server has said the stream ends.
u32 held_ms(const RtspSource* s, bool* bye) {
    const Track& t = s->tracks[s->tracks[1].sdp ? 1 : 0];
    u32 first = 0, most = 0;
    bool any = false;
    for (u32 at = 0; at < s->in_length;) {
        u8 channel;
        u32 length;
        if (rtsp_interleaved(s->in + at, s->in_length - at, &channel, &length) != RTSP_COMPLETE)
            break; // incomplete, or a response the poll skips
        const u8* data = s->in + at + 4;
        RtpPacket p;
        if (channel == t.channel + 1 && rtcp_has_bye(data, length)) *bye = true;
        if (channel == t.channel && rtp_parse(data, length, &p) &&
            p.payload_type == t.sdp->payload) {
            if (!any) first = p.timestamp, any = true;
            u32 span = p.timestamp - first;
            if (span < 0x80000000u && span > most) most = span;
        }
        at += 4 + length;
    }
    return u32(u64(most) * 1000 / t.sdp->clock);
}

} // namespace

RtspSource* rtsp_source_open(const char* url, ProbeResult* probe, s32* outcome) {
    memset(probe, 0, sizeof *probe);
    *outcome = PROBE_UNREADABLE;
    RtspUrl parts;
    if (strlen(url) >= RTSP_URL_MAX || !rtsp_parse_url(url, &parts)) return nullptr;
    *outcome = PROBE_NO_MEMORY;
    auto* s = new RtspSource();
    if (!s) return nullptr;
    s->tracks[0].unit.capacity = kVideoUnit;
    s->tracks[1].unit.capacity = kAudioUnit;
    s->tracks[0].unit.data = static_cast<u8*>(kit_new_block(kVideoUnit));
    s->tracks[1].unit.data = static_cast<u8*>(kit_new_block(kAudioUnit));
    if (!s->tracks[0].unit.data || !s->tracks[1].unit.data) {
        rtsp_source_close(s);
        return nullptr;
    }
    snprintf(s->url, sizeof s->url, "%s", url);
    *outcome = PROBE_UNREADABLE;
    u32 address = oscl_tcp_resolve(parts.host);
    s32 error = 0;
    if (address) s->tcp = oscl_tcp_connect(address, parts.port, kConnectMs, &error);
    RtspResponse r;
    if (!s->tcp || !transact(s, "DESCRIBE", s->url, "Accept: application/sdp\r\n", &r) ||
        r.status != 200 || !sdp_parse(s->body, r.content_length, &s->sdp)) {
        rtsp_source_close(s);
        return nullptr;
    }
    snprintf(s->base, sizeof s->base, "%s", r.content_base[0] ? r.content_base : s->url);
    for (u32 i = 0; i < s->sdp.track_count; i++) {
        const SdpTrack& t = s->sdp.tracks[i];
        Track& slot = s->tracks[t.video ? 0 : 1];
        if (!slot.sdp && playable(t)) slot.sdp = &t;
    }
    if (!s->tracks[0].sdp && !s->tracks[1].sdp) {
        *outcome = PROBE_NO_TRACK;
        rtsp_source_close(s);
        return nullptr;
    }
    if (!setup(s)) {
        rtsp_source_close(s);
        return nullptr;
    }
    if (s->tracks[0].sdp && is_h263(*s->tracks[0].sdp) && !first_picture_size(s)) {
        s->tracks[0].sdp = nullptr; // no picture to show: the sound alone, if there is one
        if (!s->tracks[1].sdp || !s->playing) {
            *outcome = s->playing ? PROBE_NO_TRACK : PROBE_UNREADABLE;
            rtsp_source_close(s);
            return nullptr;
        }
    }
    describe_tracks(s, probe);
    *outcome = PROBE_OK;
    return s;
}

bool rtsp_source_track(const RtspSource* s, bool video, RtspTrackSetup* out) {
    const SdpTrack* t = s->tracks[video ? 0 : 1].sdp;
    if (!t) return false;
    *out = {t->config, t->config_length, t->clock, t->channels ? t->channels : 1, is_amr(*t),
            is_h263(*t), s->width, s->height};
    return true;
}

void rtsp_source_close(RtspSource* s) {
    if (!s) return;
    if (s->tcp && s->session[0] && !s->ended) send_request(s, "TEARDOWN", s->base, "");
    oscl_tcp_close(s->tcp);
    for (Track& t : s->tracks)
        kit_delete_block(t.unit.data);
    delete s;
}

bool rtsp_source_start(RtspSource* s) {
    if (s->gathered) return true;
    if (!s->playing && !play(s)) return false;
    s->gathered = true;
    u64 until = oscl_time_now_ms() + kPrerollWaitMs;
    bool bye = false;
    for (u64 now = oscl_time_now_ms();
         now < until && s->in_length < kInput / 2 && !s->ended && held_ms(s, &bye) < kPrerollMs &&
         !bye;
         now = oscl_time_now_ms())
        fill(s, u32(until - now));
    return true;
}

s32 rtsp_source_poll(RtspSource* s, RtspUnit unit, void* owner) {
    if (!s->playing && !play(s)) return RTSP_FAILED;
    s->unit = unit;
    s->owner = owner;
    u8 channel;
    u32 length;
    s32 f = rtsp_interleaved(s->in, s->in_length, &channel, &length);
    if (f == RTSP_INCOMPLETE && fill(s, 0))
        f = rtsp_interleaved(s->in, s->in_length, &channel, &length);
    if (f == RTSP_COMPLETE) {
        packet(s, channel, s->in + 4, length);
        consume(s, 4 + length);
        return RTSP_MORE;
    }
    if (f == RTSP_MALFORMED) {
        // A response the server sent on its own (to nothing this source asked) is skipped.
        RtspResponse r;
        s32 h = rtsp_parse_response(reinterpret_cast<const char*>(s->in), s->in_length, &r);
        if (h == RTSP_COMPLETE && s->in_length >= r.head_length + r.content_length) {
            consume(s, r.head_length + r.content_length);
            return RTSP_MORE;
        }
        if (h == RTSP_MALFORMED) return RTSP_FAILED;
        fill(s, 0);
    }
    if (s->ended || oscl_time_now_ms() - s->last_data >= kSilentMs) return RTSP_END;
    return RTSP_WAIT;
}
