// A session description as an RTSP server answers DESCRIBE: the session's range and control,
// and per media section its payload, encoding, clock, channels, control and format parameters
// (the hex config, the AU header sizes of the generic MPEG-4 payload, the frame rate).
#pragma once

#include "ruda/port/types.h"

constexpr u32 SDP_MAX_TRACKS = 4;
constexpr u32 SDP_TEXT_MAX = 160;
constexpr u32 SDP_CONFIG_MAX = 128;

struct SdpTrack {
    u8 video; // 1 video, 0 audio; other media sections are not kept
    u8 payload;
    char encoding[24]; // upper case, as in the rtpmap
    u32 clock, channels;
    char control[SDP_TEXT_MAX];
    u8 config[SDP_CONFIG_MAX];
    u32 config_length;
    u32 size_length, index_length, index_delta_length;
    char mode[16];
    u8 octet_align; // the AMR payload's octet-aligned form (octet-align=1)
    u32 frame_rate; // rounded; 0 when not given
};

struct SdpSession {
    u32 duration_ms; // of the range's end less its start; 0 when open or absent
    char control[SDP_TEXT_MAX];
    u32 track_count;
    SdpTrack tracks[SDP_MAX_TRACKS];
};

// false when the text is no session description (no v=0 line, or a line over 1024 bytes).
bool sdp_parse(const char* text, u32 length, SdpSession* out);
