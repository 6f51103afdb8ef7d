// The player handle: the C-callable face of one media player, called by the player natives from
// Java threads. Each call checks the handle's state, posts a numbered request to the player
// interface on the handle's own engine thread, waits for the reply and answers a small status:
// 0 success, 2 out of memory, 3 wrong state, 4 failed or aborted, 5 the wait was interrupted.
// What the engine reports on its own (end of media, stop time, loop restarts, errors) comes back
// as player events, drained by one Java thread with veltra_player_next_event. Times are in
// milliseconds except the caller's own stop time value and the frame/time mapping (microseconds).
#pragma once

#include "ruda/port/types.h"
#include "ruda/pvmedia/player/player_events.h"

struct veltra_player;
struct KernelThread;
struct MediaObject;
class ScreenComponent;
class VeltraVideoPlaybackPvmi;
class VeltraPvPlayerInterface;

// Statuses.
enum : s32 {
    PLAYER_OK = 0,
    PLAYER_NO_MEMORY = 2,
    PLAYER_WRONG_STATE = 3,
    PLAYER_FAILED = 4,
    PLAYER_INTERRUPTED = 5,
};

// Clip kinds.
enum : u32 {
    PLAYER_CLIP_MPEG4 = 1000,
    PLAYER_CLIP_MP3 = 1005,
    PLAYER_CLIP_WAV = 1006,
    PLAYER_CLIP_RTSP = 1501,
};

// Handle states.
enum : u32 {
    PLAYER_STATE_NONE = 0,     // no engine yet, or back before the clip
    PLAYER_STATE_CREATED = 1,  // engine made, no clip
    PLAYER_STATE_CLIP = 2,     // clip set and its information read
    PLAYER_STATE_PREPARED = 3, // output components attached
    PLAYER_STATE_PLAYING = 4,
    PLAYER_STATE_PAUSED = 5, // paused or at the end
    PLAYER_STATE_CLOSED = 6,
};

// Creates the handle and its engine thread and waits until the engine exists; null on failure.
// peer is the Java player's native object (the engine thread registers itself for it).
veltra_player* veltra_player_create(void* peer);
// url: count UTF-16 characters (a media path or an RTSP URL); kind: a clip kind above.
s32 veltra_player_set_data_source(veltra_player* p, const u16* url, u32 count, u32 kind);
s32 veltra_player_prepare(veltra_player* p);
s32 veltra_player_start(veltra_player* p);
s32 veltra_player_pause(veltra_player* p); // always 0
s32 veltra_player_deallocate(veltra_player* p);
void veltra_player_close(veltra_player* p);
void veltra_player_destroy(veltra_player* p, void* unused); // null is accepted

// Blocks for the next player event (codes in player_events.h).
PlayerEvent veltra_player_next_event(veltra_player* p);
// Queues event 2 with the wall-clock time, which ends a reader's loop.
void veltra_player_end_events(veltra_player* p);

s64 veltra_player_set_media_time(veltra_player* p, s64 ms);     // media time after the seek, or -1
s64 veltra_player_get_media_time(veltra_player* p);             // -1 when not playing or paused
s64 veltra_player_get_duration(veltra_player* p);               // -1 while unknown
void veltra_player_set_loop_count(veltra_player* p, s32 count); // -1 endless
void veltra_player_set_stop_time(veltra_player* p, s64 ms, s64 caller_value);
s64 veltra_player_get_stop_time(veltra_player* p); // the caller's value, -1 when none
void veltra_player_reset_stop_time(veltra_player* p);
void veltra_player_set_volume(veltra_player* p, s32 level);

void veltra_player_set_display_target(veltra_player* p, ScreenComponent* target,
                                      s32 explicit_position);
void veltra_player_set_display_location(veltra_player* p, s32 x, s32 y);
void veltra_player_set_display_size(veltra_player* p, s32 width, s32 height);
void veltra_player_set_rotation(veltra_player* p, s32 degrees);
s32 veltra_player_get_display_x(veltra_player* p);
s32 veltra_player_get_display_y(veltra_player* p);
s32 veltra_player_get_display_width(veltra_player* p);
s32 veltra_player_get_display_height(veltra_player* p);
s32 veltra_player_get_source_width(veltra_player* p);
s32 veltra_player_get_source_height(veltra_player* p);

s32 veltra_player_seek_frame(veltra_player* p, s32 frame);    // the frame reached, 0 on failure
s32 veltra_player_skip_frames(veltra_player* p, s32 count);   // frames moved, 0 on failure
s64 veltra_player_frame_to_time(veltra_player* p, s32 frame); // microseconds, -1 none
s32 veltra_player_time_to_frame(veltra_player* p, s64 microseconds); // -1 none

// The four strings as the engine thread keeps them (copy at once): buffer, length in bytes and
// encoding (0 8-bit, 1 UTF-8, 2 UTF-16 big-endian, 3 the engine's 16-bit units) each. Outputs are
// left as they are when there is no engine.
void veltra_player_get_metadata(veltra_player* p, const u8** artist, u32* artist_length,
                                u32* artist_encoding, const u8** title, u32* title_length,
                                u32* title_encoding, const u8** copyright, u32* copyright_length,
                                u32* copyright_encoding, const u8** date, u32* date_length,
                                u32* date_encoding);

// Asks a video output component (not null) to present its held frame again.
void veltra_player_repaint_video(VeltraVideoPlaybackPvmi* video);

// For tools and tests: the handle's state, the rotation it keeps and whether prepare attached an
// audio and a video output.
u32 veltra_player_state(veltra_player* p);
s32 veltra_player_get_rotation(veltra_player* p);
void veltra_player_outputs(veltra_player* p, bool* audio, bool* video);
// For tests of the requests the handle never posts: the interface below it (null before the
// engine thread made it or after it ended).
VeltraPvPlayerInterface* veltra_player_interface(veltra_player* p);

// For the player interface on the engine thread.
void veltra_player_complete(veltra_player* p, u32 request, s32 status, s64 value, u32 value_a,
                            u32 value_b);
void veltra_player_engine_event(veltra_player* p, u32 code, s64 value);
void veltra_player_set_aborted(veltra_player* p);
bool veltra_player_is_aborted(veltra_player* p);
// The handle's stop-time flag, read by the interface's end-time handling.
bool veltra_player_stop_time_set(veltra_player* p);
// The engine thread's entry (argument: the handle).
void veltra_player_engine_thread(void* handle);

// The Java media object hook: the media natives set it to tell a player's peer (its media
// object) which kernel thread runs its engine (null once that thread ends).
extern void (*player_engine_thread_hook)(MediaObject* peer, KernelThread* thread);
