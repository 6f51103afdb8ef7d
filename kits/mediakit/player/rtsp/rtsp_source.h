// An RTSP presentation as the player engine's source: DESCRIBE, SETUP of one MPEG-4 or H.263
// video and one AAC or AMR-NB track (RTP interleaved on the RTSP connection, channels 0 and 2),
// PLAY when playback starts (at the open for H.263, whose picture size only its pictures give),
// TEARDOWN at the close. The connection is the kit's TCP port. Units come out with
// their media time in milliseconds from the start of the range (by the RTP-Info times, else by each
// track's first packet).
#pragma once

#include "kits/mediakit/player/clip_probe.h"
#include "kits/mediakit/player/rtsp/sdp.h"

struct RtspSource;

struct RtspTrackSetup {
    const u8* config; // the decoder's configuration (the VOL headers, the AudioSpecificConfig)
    u32 config_length;
    u32 clock, channels;
    bool amr; // the audio is AMR-NB (no configuration), not AAC
    bool h263; // the video is H.263 (no configuration), not MPEG-4
    u32 width, height; // an H.263 track's picture size
};

// Opens url (zero-terminated text); null with *outcome (a PROBE_ outcome) when the server cannot
// be reached, answers an error, or describes no track the player plays. The probe gets kind
// 1501, the duration, the tracks' flags, formats, frame rate and sample rate.
RtspSource* rtsp_source_open(const char* url, ProbeResult* probe, s32* outcome);
// The track's set-up; false when the presentation has no such track.
bool rtsp_source_track(const RtspSource* s, bool video, RtspTrackSetup* out);
void rtsp_source_close(RtspSource* s);

enum : s32 { RTSP_MORE = 0, RTSP_END = 1, RTSP_WAIT = 2, RTSP_FAILED = -1 };
// Sends PLAY and gathers a second of the stream's media time (or half the source's buffer,
// or what comes in two seconds, or up to the stream's end): false when the server refuses. The
// first poll does it when nothing did before.
bool rtsp_source_start(RtspSource* s);
// Takes what has come, one interleaved frame at a time, and hands every complete unit to unit.
// RTSP_WAIT when nothing has come yet; RTSP_END once the server said BYE, closed the
// connection, or sent nothing for three seconds.
using RtspUnit = void (*)(void* owner, bool video, const u8* data, u32 length, u32 ms);
s32 rtsp_source_poll(RtspSource* s, RtspUnit unit, void* owner);
