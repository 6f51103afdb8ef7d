// The text side of RTSP: the parts of an rtsp:// URL, request heads, response heads (status,
// CSeq, Content-Length, Session, Content-Base, RTP-Info) and the interleaved frames that share
// the connection with them.
#pragma once

#include "ruda/port/types.h"

constexpr u32 RTSP_URL_MAX = 256;
constexpr u16 RTSP_DEFAULT_PORT = 554;

struct RtspUrl {
    char host[64];
    u16 port;
};
// false unless the text is rtsp://host[:port][/path] with a host and a port of 1..65535.
bool rtsp_parse_url(const char* url, RtspUrl* out);

// A track's URL: its control taken as it stands when absolute, else joined to base with one '/'.
// false when it does not fit size.
bool rtsp_track_url(const char* base, const char* control, char* out, u32 size);

struct RtspResponse {
    u32 status;
    u32 cseq;
    u32 content_length;
    char session[64]; // without its ";timeout=" part
    char content_base[RTSP_URL_MAX];
    char rtp_info[512];
    s32 interleaved; // the first channel of the Transport's "interleaved=", else -1
    u32 head_length; // bytes of the head, its blank line included
};

enum : s32 { RTSP_INCOMPLETE = 0, RTSP_COMPLETE = 1, RTSP_MALFORMED = -1 };
constexpr u32 RTSP_HEAD_MAX = 4096;
constexpr u32 RTSP_BODY_MAX = 8192;

// The response head at the start of data: RTSP_COMPLETE with r filled, RTSP_INCOMPLETE while the
// blank line has not come (within RTSP_HEAD_MAX), else RTSP_MALFORMED (also for a body over
// RTSP_BODY_MAX).
s32 rtsp_parse_response(const char* data, u32 length, RtspResponse* r);

// The rtptime of url's entry in an RTP-Info value (an entry matches when its url ends with the
// track's control): false when there is none.
bool rtsp_rtp_time(const char* rtp_info, const char* control, u32* rtptime);

// An interleaved frame at the start of data ('$', channel, 16-bit length): RTSP_COMPLETE with the
// channel, the payload's offset (4) and length; RTSP_INCOMPLETE while it has not all come;
// RTSP_MALFORMED when data does not start with '$'.
s32 rtsp_interleaved(const u8* data, u32 length, u8* channel, u32* payload_length);
