// The player's frame/time mapping over the engine's frame/time interface: frame numbers to
// media time in microseconds and back, through the clip's video tracks. Times in microseconds
// are 64-bit all the way, so clips longer than 2^32 microseconds (about 71 minutes) map
// without wrapping.
#pragma once

#include "kits/mediakit/kit_frame_time.h"

constexpr u32 PLAYER_MAX_TRACKS = 8;

struct PlayerFrameTime {
    KitFrameTime* frame_time; // null when there is none
    KitTrackInfo tracks[PLAYER_MAX_TRACKS];
    KitTrackList track_list; // over tracks
};

// Whether a track's MIME type is one of the video formats.
bool player_is_video_mime(const char* mime_type);

// Keeps the interface: adds a reference and lets it fill the track list. A held interface is
// released first.
void player_keep_frame_time(PlayerFrameTime* p, KitFrameTime* frame_time);

// Empties the track list and releases the interface; nothing without one.
void player_release_frame_time(PlayerFrameTime* p);

// The frame at a media time: the first video track whose mapping succeeds decides; -1 when
// there is no track or none answers.
s32 player_time_to_frame(const PlayerFrameTime* p, s64 microseconds);

// The media time of a frame in microseconds: the first video track whose mapping succeeds
// decides; -1 when none does.
s64 player_frame_to_time(const PlayerFrameTime* p, s32 frame);
