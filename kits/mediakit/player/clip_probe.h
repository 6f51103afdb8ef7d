// The player engine's look at a clip before it plays: libavformat opens it through the caller's
// read and seek functions (never a host path), only as MPEG-4, MP3 or WAV, and the answer is
// the clip's kind, its tracks and the metadata values the engine hands the player, keyed as
// the player reads them ("duration;valtype=uint32;timescale=600", "title;valtype=wchar*",
// "artist;valtype=char*;char-encoding=UTF8", "track-info/frame-rate;valtype=uint32;index=0",
// "track-info/audio/format;valtype=char*;index=1", ...).
#pragma once

#include "ruda/port/types.h"

// The clip's reader: read answers the bytes read (0 at the end, negative on an error); seek
// takes a whence of 0 (set), 1 (current) or 2 (end) and answers the new offset or negative.
struct ProbeReader {
    void* opaque;
    s32 (*read)(void* opaque, u8* buffer, u32 size);
    s64 (*seek)(void* opaque, s64 offset, s32 whence);
};

// Clip kinds (the kit's format ids).
enum : u32 {
    PROBE_KIND_MPEG4 = 1000,
    PROBE_KIND_MP3 = 1005,
    PROBE_KIND_WAV = 1006,
    PROBE_KIND_RTSP = 1501,
};

// Outcomes.
enum : s32 {
    PROBE_OK = 0,
    PROBE_NO_MEMORY = 2,
    PROBE_UNREADABLE = 4, // not a clip of the three kinds, truncated or corrupt
    PROBE_NO_TRACK = 5,   // no stream the handset plays
};

constexpr u32 PROBE_MAX_VALUES = 100;
constexpr u32 PROBE_KEY_MAX = 64;
constexpr u32 PROBE_TEXT_MAX = 128; // 8-bit bytes or 16-bit units, with the terminator

// One metadata value: a 32-bit number, or a zero-terminated text of 8-bit bytes (narrow) or
// of UTF-16 units stored big-endian (wide), by the key's valtype.
struct ProbeValue {
    char key[PROBE_KEY_MAX];
    u32 number;
    u8 has_text, wide;
    char narrow[PROBE_TEXT_MAX];
    u16 units[PROBE_TEXT_MAX];
};

struct ProbeResult {
    u32 kind;
    u32 duration_ms; // 0 when the container does not say
    u8 has_audio, has_video;
    u32 width, height; // of the video, 0 without one
    u32 frame_rate;    // of the video, rounded; 0 without one
    u32 sample_rate;   // of the audio, 0 without one
    u32 channels;      // of the audio, 0 without one
    u32 value_count;
    ProbeValue values[PROBE_MAX_VALUES];
};

// Opens the clip through reader and fills result; PROBE_OK or a failure outcome, never a crash
// on bad input.
s32 clip_probe(const ProbeReader& reader, ProbeResult* result);

// A value added to result (dropped once PROBE_MAX_VALUES are held): a number, or 8-bit text.
void probe_add_number(ProbeResult* result, const char* key, u32 number);
void probe_add_text(ProbeResult* result, const char* key, const char* text);
