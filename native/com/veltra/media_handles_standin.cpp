// The least stand-in for the player and recorder handles until the media framework's land: a
// handle keeps what it is handed and answers it back (a position set is the position, the
// stop time and display values are kept, one clip string "stand-in" is reported), plays and
// records nothing, and its event queue only ever holds the end of events.
#include <cstring>

#include "native/com/veltra/media_handles_standin.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/time/timeconv.h"

struct veltra_player {
    s64 position, stop_ms, stop_value;
    s32 loops, volume, x, y, w, h, explicit_position;
    u32 ended;
};

struct VeltraRecorder {
    s32 limit, bitrate, text_index;
    u32 output_length, ended;
};

namespace {

template <typename T> T* make() {
    auto* p = static_cast<T*>(emallocz(sizeof(T)));
    return is_error_ptr(p) ? nullptr : p;
}

const u8 kClipString[] = "stand-in";

} // namespace

veltra_player* veltra_player_create(void*) {
    veltra_player* p = make<veltra_player>();
    if (p) p->position = p->stop_ms = p->stop_value = -1;
    return p;
}
s32 veltra_player_set_data_source(veltra_player*, const u16*, u32 count, u32) {
    return count ? 0 : 4;
}
s32 veltra_player_prepare(veltra_player*) {
    return 0;
}
s32 veltra_player_start(veltra_player* p) {
    if (p->position < 0) p->position = 0;
    return 0;
}
s32 veltra_player_pause(veltra_player*) {
    return 0;
}
s32 veltra_player_deallocate(veltra_player* p) {
    p->position = -1;
    return 0;
}
void veltra_player_close(veltra_player* p) {
    p->position = -1;
}
void veltra_player_destroy(veltra_player* p, void*) {
    if (p) efree(p);
}
PlayerEvent veltra_player_next_event(veltra_player*) {
    return PlayerEvent{2, time_now_ms()};
}
void veltra_player_end_events(veltra_player* p) {
    p->ended = 1;
}
s64 veltra_player_set_media_time(veltra_player* p, s64 ms) {
    p->position = ms;
    return ms;
}
s64 veltra_player_get_media_time(veltra_player* p) {
    return p->position;
}
s64 veltra_player_get_duration(veltra_player*) {
    return -1;
}
void veltra_player_set_loop_count(veltra_player* p, s32 count) {
    p->loops = count;
}
void veltra_player_set_stop_time(veltra_player* p, s64 ms, s64 caller_value) {
    p->stop_ms = ms;
    p->stop_value = caller_value;
}
s64 veltra_player_get_stop_time(veltra_player* p) {
    return p->stop_value;
}
void veltra_player_reset_stop_time(veltra_player* p) {
    p->stop_ms = p->stop_value = -1;
}
void veltra_player_set_volume(veltra_player* p, s32 level) {
    p->volume = level;
}
void veltra_player_set_display_target(veltra_player* p, ScreenComponent*, s32 explicit_position) {
    p->explicit_position = explicit_position;
}
void veltra_player_set_display_location(veltra_player* p, s32 x, s32 y) {
    p->x = x;
    p->y = y;
}
void veltra_player_set_display_size(veltra_player* p, s32 width, s32 height) {
    p->w = width;
    p->h = height;
}
s32 veltra_player_get_display_x(veltra_player* p) {
    return p->x;
}
s32 veltra_player_get_display_y(veltra_player* p) {
    return p->y;
}
s32 veltra_player_get_display_width(veltra_player* p) {
    return p->w;
}
s32 veltra_player_get_display_height(veltra_player* p) {
    return p->h;
}
s32 veltra_player_get_source_width(veltra_player*) {
    return 0;
}
s32 veltra_player_get_source_height(veltra_player*) {
    return 0;
}
s32 veltra_player_seek_frame(veltra_player*, s32) {
    return 0;
}
s32 veltra_player_skip_frames(veltra_player*, s32) {
    return 0;
}
s64 veltra_player_frame_to_time(veltra_player*, s32) {
    return -1;
}
s32 veltra_player_time_to_frame(veltra_player*, s64) {
    return -1;
}
void veltra_player_get_metadata(veltra_player*, const u8** artist, u32* artist_length,
                                u32* artist_encoding, const u8** title, u32* title_length,
                                u32* title_encoding, const u8** copyright, u32* copyright_length,
                                u32* copyright_encoding, const u8** date, u32* date_length,
                                u32* date_encoding) {
    *artist = nullptr, *artist_length = 0, *artist_encoding = 0;
    *title = kClipString, *title_length = u32(strlen(reinterpret_cast<const char*>(kClipString)));
    *title_encoding = 0;
    *copyright = nullptr, *copyright_length = 0, *copyright_encoding = 0;
    *date = nullptr, *date_length = 0, *date_encoding = 0;
}

VeltraRecorder* veltra_recorder_create(MediaObject*) {
    return make<VeltraRecorder>();
}
void veltra_recorder_destroy(VeltraRecorder* s) {
    if (s) efree(s);
}
s32 veltra_recorder_set_video_bitrate(VeltraRecorder* s, s32 bps) {
    s->bitrate = bps;
    return 0;
}
s32 veltra_recorder_open(VeltraRecorder*, bool audio, bool video) {
    return audio || video ? 0 : 4;
}
s32 veltra_recorder_set_output(VeltraRecorder* s, const u16*, u32 length) {
    s->output_length = length;
    return 0;
}
s32 veltra_recorder_set_max_size(VeltraRecorder* s, s32 bytes) {
    s->limit = bytes;
    return 0;
}
void veltra_recorder_set_metadata(VeltraRecorder* s, s32 index, const u16*, u32) {
    s->text_index = index;
}
void veltra_recorder_set_extra_metadata(VeltraRecorder*, const u16*, u32) {}
s32 veltra_recorder_prepare(VeltraRecorder*) {
    return 0;
}
s32 veltra_recorder_start(VeltraRecorder*) {
    return 0;
}
s32 veltra_recorder_pause(VeltraRecorder*) {
    return 0;
}
s32 veltra_recorder_stop(VeltraRecorder*) {
    return 0;
}
s32 veltra_recorder_reset(VeltraRecorder*) {
    return 0;
}
s32 veltra_recorder_close(VeltraRecorder*) {
    return 0;
}
s32 veltra_recorder_close_status(VeltraRecorder*) {
    return 0;
}
RecorderEvent veltra_recorder_next_event(VeltraRecorder*) {
    return RecorderEvent{2, s64(time_now_ms())};
}
void veltra_recorder_end_events(VeltraRecorder* s) {
    s->ended = 1;
}
s64 veltra_recorder_get_duration(VeltraRecorder*) {
    return 0;
}
