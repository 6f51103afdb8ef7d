// The player and recorder handles as the media natives call them, declared here until the
// media framework's player and recorder land (their headers declare the same names); the least
// stand-in behind them is media_handles_standin.cpp.
#pragma once

#include "ruda/port/types.h"

struct veltra_player;
struct VeltraRecorder;
struct MediaObject;
class ScreenComponent;

struct PlayerEvent {
    u32 code;
    u64 value;
};
struct RecorderEvent {
    s32 code;
    s64 value;
};

veltra_player* veltra_player_create(void* peer);
s32 veltra_player_set_data_source(veltra_player* p, const u16* url, u32 count, u32 kind);
s32 veltra_player_prepare(veltra_player* p);
s32 veltra_player_start(veltra_player* p);
s32 veltra_player_pause(veltra_player* p);
s32 veltra_player_deallocate(veltra_player* p);
void veltra_player_close(veltra_player* p);
void veltra_player_destroy(veltra_player* p, void* unused);
PlayerEvent veltra_player_next_event(veltra_player* p);
void veltra_player_end_events(veltra_player* p);
s64 veltra_player_set_media_time(veltra_player* p, s64 ms);
s64 veltra_player_get_media_time(veltra_player* p);
s64 veltra_player_get_duration(veltra_player* p);
void veltra_player_set_loop_count(veltra_player* p, s32 count);
void veltra_player_set_stop_time(veltra_player* p, s64 ms, s64 caller_value);
s64 veltra_player_get_stop_time(veltra_player* p);
void veltra_player_reset_stop_time(veltra_player* p);
void veltra_player_set_volume(veltra_player* p, s32 level);
void veltra_player_set_display_target(veltra_player* p, ScreenComponent* target,
                                      s32 explicit_position);
void veltra_player_set_display_location(veltra_player* p, s32 x, s32 y);
void veltra_player_set_display_size(veltra_player* p, s32 width, s32 height);
s32 veltra_player_get_display_x(veltra_player* p);
s32 veltra_player_get_display_y(veltra_player* p);
s32 veltra_player_get_display_width(veltra_player* p);
s32 veltra_player_get_display_height(veltra_player* p);
s32 veltra_player_get_source_width(veltra_player* p);
s32 veltra_player_get_source_height(veltra_player* p);
s32 veltra_player_seek_frame(veltra_player* p, s32 frame);
s32 veltra_player_skip_frames(veltra_player* p, s32 count);
s64 veltra_player_frame_to_time(veltra_player* p, s32 frame);
s32 veltra_player_time_to_frame(veltra_player* p, s64 microseconds);
void veltra_player_get_metadata(veltra_player* p, const u8** artist, u32* artist_length,
                                u32* artist_encoding, const u8** title, u32* title_length,
                                u32* title_encoding, const u8** copyright, u32* copyright_length,
                                u32* copyright_encoding, const u8** date, u32* date_length,
                                u32* date_encoding);

VeltraRecorder* veltra_recorder_create(MediaObject* owner);
void veltra_recorder_destroy(VeltraRecorder* s);
s32 veltra_recorder_set_video_bitrate(VeltraRecorder* s, s32 bps);
s32 veltra_recorder_open(VeltraRecorder* s, bool audio, bool video);
s32 veltra_recorder_set_output(VeltraRecorder* s, const u16* chars, u32 length);
s32 veltra_recorder_set_max_size(VeltraRecorder* s, s32 bytes);
void veltra_recorder_set_metadata(VeltraRecorder* s, s32 index, const u16* chars, u32 length);
void veltra_recorder_set_extra_metadata(VeltraRecorder* s, const u16* chars, u32 length);
s32 veltra_recorder_prepare(VeltraRecorder* s);
s32 veltra_recorder_start(VeltraRecorder* s);
s32 veltra_recorder_pause(VeltraRecorder* s);
s32 veltra_recorder_stop(VeltraRecorder* s);
s32 veltra_recorder_reset(VeltraRecorder* s);
s32 veltra_recorder_close(VeltraRecorder* s);
s32 veltra_recorder_close_status(VeltraRecorder* s);
RecorderEvent veltra_recorder_next_event(VeltraRecorder* s);
void veltra_recorder_end_events(VeltraRecorder* s);
s64 veltra_recorder_get_duration(VeltraRecorder* s);
