// The player engine's demultiplexer and decoders over one clip read through the kit's file port:
// libavformat with only the engine's demuxers, libavcodec's decoders on the calling thread, PCM
// handed out as interleaved signed 16-bit samples and video as packed planar YUV 4:2:0.
#pragma once

#include "kits/mediakit/kit_file.h"
#include "kits/mediakit/player/clip_probe.h"

struct EngineSource;

struct EngineSourceSink {
    void* owner;
    // count interleaved frames of channels 16-bit samples at ms.
    void (*pcm)(void* owner, const s16* samples, u32 count, u32 channels, u32 ms);
    // One picture: planes of the given pitches, width x height (even), at ms.
    void (*picture)(void* owner, const u8* const planes[3], const s32 pitches[3], u32 width,
                    u32 height, u32 ms);
};

enum : s32 { SOURCE_MORE = 0, SOURCE_END = 1, SOURCE_WAIT = 2, SOURCE_FAILED = -1 };

// Opens the clip (its probe is filled first through the same file); null when it cannot be read
// as a clip the engine plays (*outcome: a PROBE_ outcome).
EngineSource* engine_source_open(const u16* path, ProbeResult* probe, s32* outcome);
// Opens an rtsp:// URL (UTF-16, zero-terminated) as a stream: the presentation described and its
// tracks set up, played from its start by engine_source_start. Its probe has kind
// 1501 and the picture size of the stream's video headers.
EngineSource* engine_source_open_stream(const u16* url, ProbeResult* probe, s32* outcome);
void engine_source_close(EngineSource* s);
// Reads one packet and hands what it decodes to sink: SOURCE_MORE, SOURCE_WAIT when a stream
// has nothing yet, or SOURCE_END once the clip has ended and the decoders are drained.
s32 engine_source_step(EngineSource* s, const EngineSourceSink& sink);
// Before playback first starts: a stream is asked to play and its first half second gathered
// (false when the server refuses); a file needs nothing.
bool engine_source_start(EngineSource* s);
// Moves to the nearest point at or before ms; false when the clip cannot seek.
bool engine_source_seek(EngineSource* s, u32 ms);
