// What an RTSP server sends the player: the input read as a session description, a response
// head, interleaved frames and RTP packets taken apart by every payload format, an H.263
// picture header's size. Every text ends
// inside its field, every unit lies inside the input, a response's head lies inside the input.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kits/mediakit/player/rtsp/rtp_unpack.h"
#include "kits/mediakit/player/rtsp/rtsp_text.h"
#include "kits/mediakit/player/rtsp/sdp.h"

namespace {

const uint8_t* g_begin;
size_t g_size;
u8 g_unit[2048], g_h263[2048];

void unit(void*, const u8* data, u32 length, u32) {
    bool in_input = data >= g_begin && data + length <= g_begin + g_size;
    bool gathered = data == g_unit && length <= sizeof g_unit;
    if (!in_input && !gathered) abort();
}

// An AMR frame as a file stores it: its table-of-contents byte (no follow bit, no padding
// bits), then at most 31 speech bytes.
void amr_frame(void*, const u8* data, u32 length, u32) {
    if (length < 1 || length > 32 || (data[0] & 0x83) != 0) abort();
}

// An H.263 picture gathered in its own buffer; its size, when its header gives one, is one an
// H.263 picture can have.
void h263_unit(void*, const u8* data, u32 length, u32) {
    if (data != g_h263 || length > sizeof g_h263) abort();
    u32 w, h;
    if (h263_picture_size(data, length, &w, &h) && (w == 0 || h == 0 || w > 2048 || h > 2048))
        abort();
}

void terminated(const char* text, size_t size) {
    if (!memchr(text, 0, size)) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_begin = data;
    g_size = size;
    char* text = static_cast<char*>(malloc(size + 1));
    memcpy(text, data, size);
    text[size] = 0;
    SdpSession s;
    if (sdp_parse(text, u32(size), &s)) {
        if (s.track_count > SDP_MAX_TRACKS) abort();
        for (u32 i = 0; i < s.track_count; i++) {
            const SdpTrack& t = s.tracks[i];
            terminated(t.encoding, sizeof t.encoding);
            terminated(t.control, sizeof t.control);
            terminated(t.mode, sizeof t.mode);
            if (t.config_length > SDP_CONFIG_MAX) abort();
        }
    }
    RtspResponse r;
    if (rtsp_parse_response(text, u32(size), &r) == RTSP_COMPLETE) {
        if (r.head_length > size || r.content_length > RTSP_BODY_MAX) abort();
        terminated(r.session, sizeof r.session);
        terminated(r.rtp_info, sizeof r.rtp_info);
        u32 time;
        rtsp_rtp_time(r.rtp_info, "stream=0", &time);
    }
    RtspUrl url;
    if (rtsp_parse_url(text, &url) && (url.port == 0 || !memchr(url.host, 0, sizeof url.host)))
        abort();
    free(text);
    // Interleaved frames, each an RTP packet given to both payload formats.
    RtpUnit video{g_unit, sizeof g_unit, 0, 0, false, false};
    RtpUnit audio{g_unit, sizeof g_unit, 0, 0, false, false};
    RtpUnit h263{g_h263, sizeof g_h263, 0, 0, false, false};
    u32 w, h;
    if (h263_picture_size(data, u32(size), &w, &h) && (w == 0 || h == 0 || w > 2048 || h > 2048))
        abort();
    for (u32 at = 0; at < size;) {
        u8 channel;
        u32 length;
        if (rtsp_interleaved(data + at, u32(size - at), &channel, &length) != RTSP_COMPLETE) break;
        const u8* p = data + at + 4;
        RtpPacket packet;
        if (rtp_parse(p, length, &packet)) {
            if (packet.payload < p || packet.payload + packet.length > p + length) abort();
            rtp_video_packet(&video, packet, unit, nullptr);
            rtp_generic_packet(&audio, packet, 13, 3, 3, 1024, unit, nullptr);
            rtp_amr_packet(packet, amr_frame, nullptr);
            rtp_h263_packet(&h263, packet, h263_unit, nullptr);
        }
        rtcp_has_bye(p, length);
        at += 4 + length;
    }
    return 0;
}
